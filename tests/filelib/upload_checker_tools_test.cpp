// The upload checker with the adapters and the real archivers and scanner
// of this host. A test whose programs are not installed is skipped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/bytes.h"
#include "filelib/listing_records.h"
#include "filelib/upload_checker.h"
#include "support/fakes.h"

namespace korvex::test {
namespace {

namespace fs = std::filesystem;

// The signature in test.ndb is made from this text and SICK.COM carries it between other bytes, so
// the scanner has something to find although no upload holds a real virus.
const char* virusText = "KORVEX-TEST-SIGNATURE-1993";
const std::string msg = "Welcome to the board\r\n";
// As C: is mapped to the folder c of the tree, this is the file the tests write and read as
// c/BBS/UP/UPLOAD.LST. It is the listing field of each queue record too, so the two spellings have
// to stay in step.
const std::string listingPath = "C:\\BBS\\UP\\UPLOAD.LST";

// A failed assertion here returns only from sh, not from the calling test: the failure is recorded
// with its command, and the test goes on with whatever files exist.
void sh(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// The checksum starts at 0 and takes each byte from its low bit upward. The single byte 0x01 gives
// 0xA001 after the first shift and 0xC0C1 after the eighth.
std::uint16_t crc16(const std::string& bytes) {
    std::uint16_t crc = 0;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        // The bit shifted out decides whether the polynomial is mixed in. The cast is there
        // because the shift and the exclusive or are computed as int.
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

// Appends the low byte first, so 13 in four bytes becomes 0D 00 00 00. The count must not pass 4,
// as a shift by 32 or more is undefined for a 32-bit value.
void little(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// An LZH archive of one stored file (method -lh0-, header level 0): no LZH
// packer is needed to make one.
std::string storedLzh(const std::string& name, const std::string& content) {
    // The header is collected from the method name on, without the two bytes that go before it,
    // because those hold its length and checksum and can be worked out only when the rest is
    // complete.
    std::string header = "-lh0-";
    // First the packed size, then the original size. They are equal because a stored file is not
    // compressed.
    little(header, static_cast<std::uint32_t>(content.size()), 4);
    little(header, static_cast<std::uint32_t>(content.size()), 4);
    // Written low byte first as 00 00 9A 1B, so the time, here zero, comes before the date.
    little(header, 0x1B9A0000, 4);  // DOS date and time
    header += '\x20';               // attribute
    header += '\0';                 // level
    // The name length has one byte, and so has the length of the whole header. The parts other
    // than the name take 22 bytes, which leaves 233 for the name.
    header += static_cast<char>(name.size());
    header += name;
    little(header, crc16(content), 2);
    // The checksum is the sum of the collected header bytes modulo 256. The length byte and the
    // checksum itself are not counted.
    unsigned sum = 0;
    for (unsigned char byte : header) sum += byte;
    // For HELLO.TXT the length byte is 22 + 9 = 31. The zero after the content stands where the
    // length byte of a next header would be and so ends the archive.
    return std::string(1, static_cast<char>(header.size())) + static_cast<char>(sum & 0xFF) + header + content + '\0';
}

// A BBS on drive C: with the upload folder C:\BBS\UP, the work folder "work"
// and "make", where the test builds its uploads. Programs are looked up on
// PATH and then in the adapters of the build; the scanner uses a signature
// file of the test.
class UploadToolsTest : public ::testing::Test {
protected:
    // The order matters: the interpreter is built on *files, and the context is built on both, so
    // each must exist before the next. The message, the signature file and the folders are in
    // place before a test starts, while the board settings, the uploads and the queue are left to
    // the test.
    UploadToolsTest() {
        for (const char* folder : {"work", "c/BBS/UP", "make"}) fs::create_directories(tree.path(folder));
        tree.write("work/KORVEX.MSG", msg);
        tree.write("test.ndb", signatureLine(virusText));
        files = makeHostFileSystem(tree.path("work").string(), {{'C', tree.path("c").string()}});
        ProgramRules rules;
        rules.scanDatabase = tree.path("test.ndb").string();
        commands = makeHostCommandInterpreter(*files, defaultProgramFolders(), rules);
        context = std::make_unique<RunContext>(Services{clock, console, keyboard, *files, commands.get()}, "");
        context->state.workDir = tree.path("work").string() + "\\";
        context->fileAreas.uploadDirectories = {{"C:\\BBS\\UP", listingPath}};
        context->trap.arm();
    }

    // Sets the board's archive extension and its command lines for repacking and for the archive
    // comment. It has to be called before runUploadChecker, as the constructor leaves these
    // settings alone.
    void board(const std::string& extension, const std::string& repack, const std::string& comment) {
        context->host = {"SysOp", extension, repack, comment};
    }
    // Writes one record for each name, in the order given, such as
    // C:\BBS\UP,GOOD.ZIP,C:\BBS\UP\UPLOAD.LST. The expected messages follow this order.
    void queue(const std::vector<std::string>& names) {
        std::vector<std::string> records;
        for (const auto& name : names) records.push_back("C:\\BBS\\UP," + name + "," + listingPath);
        tree.writeLines("work/UPCHK.DAT", records);
    }
    // A prefix for shell commands: after the cd the archivers store names relative to the make
    // folder, not whole host paths. The && keeps the archiver from running elsewhere if the cd
    // fails.
    std::string make() const { return "cd '" + tree.path("make").string() + "' && "; }
    // Gives the host path of an upload for use in shell commands. Without a name it is the upload
    // folder itself, which the ls checks use.
    std::string up(const std::string& name = "") const { return tree.path("c/BBS/UP/" + name).string(); }
    // Puts the colour number before each text, as in "5 GOOD.ZIP Passed Virus Check!", so one
    // comparison covers colour, wording and order.
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (const auto& line : console.lines) out.push_back(std::to_string(line.colour) + " " + line.text);
        return out;
    }
    std::string logText() const { return tree.read("work/KORVEX.LOG"); }
    // After a run neither the queue nor the scratch folder may be left, whether the uploads
    // passed, failed or kept their original.
    void expectCleanEnd() {
        EXPECT_FALSE(tree.exists("work/UPCHK.DAT"));
        EXPECT_FALSE(tree.exists("work/$TMP"));
    }

    // Members are destroyed in reverse order, so the context goes before the interpreter and file
    // system it was given, and the tree, whose paths they all use, goes last. Keep this order when
    // adding a member.
    TempTree tree;
    FakeClock clock;
    FakeConsole console;
    FakeKeyboard keyboard;
    std::unique_ptr<FileSystem> files;
    std::unique_ptr<CommandInterpreter> commands;
    std::unique_ptr<RunContext> context;
};

using Lines = std::vector<std::string>;

TEST_F(UploadToolsTest, ZipBoardWithInfoZipAndClamscan) {
    REQUIRE_PROGRAMS("zip", "unzip", "clamscan");
    board("ZIP", "PKZIP -M ", "PKZIP  @1 -z < @2 ");
    tree.write("make/README.DOC", "Read the docs\r\n");
    tree.write("make/sub/NOTE.TXT", "A note\r\n");
    tree.write("make/SICK.COM", std::string("xx") + virusText + "yy");
    // With -r the folder sub gets an entry of its own, which is why "sub/" is in the member list
    // expected below.
    sh(make() + "zip -qr '" + up("GOOD.ZIP") + "' README.DOC sub && zip -q '" + up("SICK.ZIP") + "' SICK.COM");
    // A ZIP file has its directory at the end, so the first 60 bytes are the start of an archive
    // without one, and the integrity check has to fail.
    sh("head -c 60 '" + up("GOOD.ZIP") + "' > '" + up("BROKEN.ZIP") + "'");
    tree.write("c/BBS/UP/README.TXT", "Read me first\r\n");
    // The sizes 1, 2 and 3 are not the real ones, so a size that the run writes can be told from
    // one it left alone.
    tree.write("c/BBS/UP/UPLOAD.LST", rec("GOOD.ZIP", "1", "12-21-93", "Good tools") +
                                          rec("SICK.ZIP", "2", "12-21-93", "Sick") +
                                          rec("BROKEN.ZIP", "3", "12-21-93", "Broken") +
                                          rec("README.TXT", "15", "12-21-93", "Read this first"));
    queue({"GOOD.ZIP", "SICK.ZIP", "BROKEN.ZIP", "README.TXT"});
    runUploadChecker(*context);

    // SICK.ZIP passes the integrity check before the scan fails it, BROKEN.ZIP is not scanned
    // after its failure, and README.TXT, being no archive, goes straight to the scan and is then
    // packed.
    EXPECT_EQ(shown(), (Lines{"5 GOOD.ZIP Passed Intregrity Check!", "5 GOOD.ZIP Passed Virus Check!",
                              "6 Adding DESC.SDI file to archive!", "6 Adding ZIP Comment to archive!",
                              "5 SICK.ZIP Passed Intregrity Check!", "4 *SICK.ZIP Failed Virus Check!",
                              "4 *BROKEN.ZIP Failed Intregrity Check!", "5 README.TXT Passed Virus Check!",
                              "6 Repacking README.TXT in ZIP format!", "6 Adding DESC.SDI file to archive!",
                              "6 Adding ZIP Comment to archive!"}));
    // Only the two rejected uploads reach the log; passes and repacks are shown on the console
    // alone.
    EXPECT_EQ(logText(), crlfLines({"12-21-1993 07:05:09 SICK.ZIP Failed Virus Check, KILLED!",
                                    "12-21-1993 07:05:09 BROKEN.ZIP Failed Intregrity Check, KILLED!"}));
    std::string listing = tree.read("c/BBS/UP/UPLOAD.LST");
    // Of four records of 78 bytes two are left, as the entries of the rejected uploads are removed
    // with their files.
    ASSERT_EQ(listing.size(), 2 * 78u);
    // The size of the archive with its description and comment.
    std::string goodSize = std::to_string(fs::file_size(up("GOOD.ZIP")));
    EXPECT_EQ(listing.substr(0, 78), rec("GOOD.ZIP", goodSize, "12-21-93", "Good tools"));
    // The size field is the 10 bytes after the 12 of the name, so it starts at 78 + 12 = 90 for
    // the second record. It is read back and put into the expected record, which therefore checks
    // the other fields; the size itself only has to be above zero.
    std::string readmeSize = trim(listing.substr(78 + 12, 10));
    EXPECT_EQ(listing.substr(78), rec("README.ZIP", readmeSize, "12-21-93", "Read this first"));
    EXPECT_GT(std::stoi(readmeSize), 0);

    std::string good = test::commandOutput("unzip -Z1 '" + up("GOOD.ZIP") + "'");
    // DESC.SDI comes last because it is added to the finished archive. GOOD.ZIP was already in the
    // board's format, so it keeps its folder.
    EXPECT_EQ(good, "README.DOC\nsub/\nsub/NOTE.TXT\nDESC.SDI\n");
    EXPECT_EQ(test::commandOutput("unzip -p '" + up("GOOD.ZIP") + "' DESC.SDI"), padRight("Good tools", 40) + "\r\n");
    EXPECT_EQ(test::commandOutput("unzip -Z1 '" + up("README.ZIP") + "'"), "README.TXT\nDESC.SDI\n");
    // unzip -z prints the archive comment, which must hold the text of KORVEX.MSG.
    EXPECT_NE(test::commandOutput("unzip -z '" + up("README.ZIP") + "'").find("Welcome to the board"), std::string::npos);
    EXPECT_FALSE(fs::exists(up("README.TXT")));
    EXPECT_FALSE(fs::exists(up("SICK.ZIP")));
    EXPECT_FALSE(fs::exists(up("BROKEN.ZIP")));
    expectCleanEnd();
}

TEST_F(UploadToolsTest, ArjBoardRepacksZipLzhAndArcUploadsFlat) {
    REQUIRE_PROGRAMS("zip", "unzip", "arj", "lhasa", "nomarch", "arc", "clamscan");
    board("ARJ", "ARJ m ", "ARJ C -z@1 @2 ");
    tree.write("make/A.TXT", "aaa\r\n");
    tree.write("make/sub/NOTE.TXT", "note\r\n");
    // The link points outside the tree. If it were followed during the repack, a file of the host
    // would end up in the new archive.
    fs::create_symlink("/etc/passwd", tree.path("make/LINK"));
    // The y makes zip store LINK as a link; without it the content of the target would be packed
    // as an ordinary file and the case would not be tested.
    sh(make() + "zip -qry '" + up("SYM.ZIP") + "' A.TXT sub LINK");
    tree.write("c/BBS/UP/GOOD.LZH", storedLzh("HELLO.TXT", "hello world\r\n"));
    tree.write("make/OLD.DOC", "old doc\r\n");
    // Standard input comes from /dev/null so that a question from arc cannot hold up the test.
    sh(make() + "arc a '" + up("OLD.ARC") + "' OLD.DOC < /dev/null > /dev/null");
    tree.write("c/BBS/UP/UPLOAD.LST", rec("SYM.ZIP", "1", "12-21-93", "Links") +
                                          rec("GOOD.LZH", "2", "12-21-93", "Hello") +
                                          rec("OLD.ARC", "3", "12-21-93", "Old"));
    queue({"SYM.ZIP", "GOOD.LZH", "OLD.ARC"});
    runUploadChecker(*context);

    // Each upload runs through all five messages before the next one starts, which gives 15 lines
    // in queue order.
    Lines expected;
    for (const std::string name : {"SYM.ZIP", "GOOD.LZH", "OLD.ARC"}) {
        Lines one{"5 " + name + " Passed Intregrity Check!", "5 " + name + " Passed Virus Check!",
                  "6 Repacking " + name + " in ARJ format!", "6 Adding DESC.SDI file to archive!",
                  "6 Adding ARJ Comment to archive!"};
        expected.insert(expected.end(), one.begin(), one.end());
    }
    EXPECT_EQ(shown(), expected);
    EXPECT_FALSE(tree.exists("work/KORVEX.LOG"));
    // arj prints its member table between two dashed lines. The awk program counts those lines and
    // prints the first column only while the count is 1, which leaves out the heading and the
    // totals.
    auto members = [&](const std::string& archive) {
        return test::commandOutput("arj l '" + up(archive) + "' | awk '/^-----/ { n++; next } n == 1 { print $1 }'");
    };
    EXPECT_EQ(members("SYM.ARJ"), "A.TXT\nNOTE.TXT\nDESC.SDI\n");  // flat, and the link left out
    // The LZH header holds HELLO.TXT, but the member is expected in small letters, as unpacking
    // leaves it. DESC.SDI keeps its capitals.
    EXPECT_EQ(members("GOOD.ARJ"), "hello.txt\nDESC.SDI\n");
    EXPECT_EQ(members("OLD.ARJ"), "OLD.DOC\nDESC.SDI\n");
    EXPECT_NE(test::commandOutput("arj l '" + up("OLD.ARJ") + "'").find("Welcome to the board"), std::string::npos);
    // Each original is replaced by an archive of the same base name, and no temporary file stays
    // in the upload folder.
    EXPECT_EQ(test::commandOutput("cd '" + up() + "' && ls"), "GOOD.ARJ\nOLD.ARJ\nSYM.ARJ\nUPLOAD.LST\n");
    std::string listing = tree.read("c/BBS/UP/UPLOAD.LST");
    ASSERT_EQ(listing.size(), 3 * 78u);
    // The records start at 0, 78 and 156, and the first 12 bytes of each are the name, so this
    // checks the new names and the unchanged order together.
    EXPECT_EQ(listing.substr(0, 12) + listing.substr(78, 12) + listing.substr(156, 12),
              "SYM.ARJ     GOOD.ARJ    OLD.ARJ     ");
    expectCleanEnd();
}

TEST_F(UploadToolsTest, LzhBoardWithoutAPackerKeepsTheOriginal) {
    REQUIRE_PROGRAMS("zip", "unzip", "clamscan");
    // The test goes on if lha is absent or if its banner says Lhasa, which only unpacks. Any other
    // lha could really pack. The banner is read from both output streams.
    if (missingProgram({"lha"}).empty() && test::commandOutput("lha 2>&1").find("Lhasa") == std::string::npos) {
        GTEST_SKIP() << "an LZH packer is installed, so the repack would not fail";
    }
    board("LZH", "LHA m ", "");
    tree.write("make/A.TXT", "aaa\r\n");
    sh(make() + "zip -q '" + up("X.ZIP") + "' A.TXT");
    // The archive and its entry are kept from before the run. The entry has the made-up size 1, so
    // even a corrected size would show that the listing was touched.
    std::string before = tree.read("c/BBS/UP/X.ZIP");
    std::string entry = rec("X.ZIP", "1", "12-21-93", "x");
    tree.write("c/BBS/UP/UPLOAD.LST", entry);
    queue({"X.ZIP"});
    runUploadChecker(*context);
    // After the failed repack there is no description or comment step; the retained original is
    // left exactly as it was uploaded.
    EXPECT_EQ(shown(), (Lines{"5 X.ZIP Passed Intregrity Check!", "5 X.ZIP Passed Virus Check!",
                              "6 Repacking X.ZIP in LZH format!",
                              "4 *Problems repacking the archive X.ZIP, Original retained!"}));
    EXPECT_EQ(tree.read("c/BBS/UP/X.ZIP"), before);
    EXPECT_EQ(tree.read("c/BBS/UP/UPLOAD.LST"), entry);
    // No half-made X.LZH may stay beside the original.
    EXPECT_EQ(test::commandOutput("cd '" + up() + "' && ls"), "UPLOAD.LST\nX.ZIP\n");
    expectCleanEnd();
}

TEST_F(UploadToolsTest, PakBoardPacksWithArcAndReportsTheMissingComment) {
    REQUIRE_PROGRAMS("zip", "unzip", "arc", "nomarch", "clamscan");
    board("PAK", "PAK M ", "PAK /h @1 < @2 ");
    tree.write("make/A.TXT", "aaa\r\n");
    // R.ZIP brings its own FILE_ID.DIZ, and neither the expected messages nor the member list has
    // a DESC.SDI for it.
    tree.write("make/FILE_ID.DIZ", "Tools\r\n");
    sh(make() + "zip -q '" + up("R.ZIP") + "' A.TXT FILE_ID.DIZ");
    // This name has 13 characters, one more than the longest 8.3 name, and packing it is expected
    // to fail.
    tree.write("make/LONGNAME.TEXT", "long\r\n");
    sh(make() + "zip -q '" + up("LONG.ZIP") + "' LONGNAME.TEXT");
    tree.write("c/BBS/UP/UPLOAD.LST", rec("R.ZIP", "1", "12-21-93", "r") + rec("LONG.ZIP", "2", "12-21-93", "long"));
    queue({"R.ZIP", "LONG.ZIP"});
    runUploadChecker(*context);
    // The two failures end differently: without its comment R.PAK still replaces R.ZIP, but a
    // failed repack keeps LONG.ZIP. The first problem does not stop the second upload.
    EXPECT_EQ(shown(), (Lines{"5 R.ZIP Passed Intregrity Check!", "5 R.ZIP Passed Virus Check!",
                              "6 Repacking R.ZIP in PAK format!", "6 Adding PAK Comment to archive!",
                              "4 *Problems adding PAK comment to R.PAK", "5 LONG.ZIP Passed Intregrity Check!",
                              "5 LONG.ZIP Passed Virus Check!", "6 Repacking LONG.ZIP in PAK format!",
                              "4 *Problems repacking the archive LONG.ZIP, Original retained!"}));
    // cut takes the first tab-separated column of the nomarch listing, the name, and tr removes
    // the blanks that pad it.
    EXPECT_EQ(test::commandOutput("nomarch -U -l '" + up("R.PAK") + "' | cut -f1 | tr -d ' '"), "A.TXT\nFILE_ID.DIZ\n");
    EXPECT_EQ(test::commandOutput("cd '" + up() + "' && ls"), "LONG.ZIP\nR.PAK\nUPLOAD.LST\n");
    expectCleanEnd();
}

// An archiver that the file size limit stops, by its signal or by the write
// error it then reports (unzip: "disk full", its 50), ends its adapter with
// 125, over a limit, however quickly the adapter clears what it unpacked.
TEST(ArchiverAdapters, AnArchiverStoppedAtTheByteBoundIsOverALimit) {
    TempTree tree;
    fs::create_directories(tree.path("bin"));
    fs::create_directories(tree.path("scratch"));
    tree.write("A.ZIP", "PK");
    // In the first round the signal for the file size limit ends head. In the second the script
    // ignores that signal, head inherits this, and its write fails with an error instead. Either
    // way the script exits with 50.
    for (const char* stopped : {"", "trap '' XFSZ\n"}) {
        SCOPED_TRACE(stopped);
        tree.write("bin/unzip", std::string("#!/bin/sh\n") + stopped + "head -c 5000000 /dev/zero > BIG || exit 50\n");
        fs::permissions(tree.path("bin/unzip"), fs::perms::owner_all);
        // The test's bin folder is first on PATH, so the adapter finds the script and not the real
        // unzip. In 512-byte blocks 2049 is 1,049,088 bytes, one block above the adapter's bound
        // of 1,048,576, and the 5,000,000 bytes of BIG go past both.
        RunResult result = runCommand("cd '" + tree.path("scratch").string() + "' && ulimit -f 2049 && PATH='" +
                                      tree.path("bin").string() + ":/usr/bin:/bin' KORVEX_UPLOAD_MAX_BYTES=1048576 sh '" +
                                      KORVEX_ADAPTER_DIR + "/PKUNZIP' -e '" + tree.path("A.ZIP").string() + "' 2>&1");
        // The adapter must turn the 50 of its archiver into 125, and say so in a message that
        // names unzip.
        EXPECT_EQ(result.exitCode, 125);
        EXPECT_NE(result.console.find("PKUNZIP: unzip "), std::string::npos) << result.console;
        // ls -A lists dot files too, so the partly written BIG and anything else in the scratch
        // folder must be gone.
        EXPECT_EQ(commandOutput("ls -A '" + tree.path("scratch").string() + "'"), "");
    }
}

}  // namespace
}  // namespace korvex::test

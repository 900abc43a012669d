// Uploads made by an attacker, checked by the built korvex with "/U", the
// real archivers, ClamAV with a one-signature database and, where it works,
// bubblewrap: bombs and never-ending programs leave the upload queued and
// named in KORVEX.LOG, every member is scanned, no name takes the place of
// the checker's own files. Big uploads are made here, in the test's folder.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "driver/e2e_tree.h"
#include "platform/bytes.h"
#include "platform/program_supervision.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;
using namespace e2e;

const std::string virusText = "KORVEX-TEST-SIGNATURE-1993";
const std::string sysopComment = "The sysop's own comment\r\n";
const std::string queueLine = "C:\\BBS\\UP,";

class HostileUploads : public ::testing::Test {
protected:
    HostileUploads() {
        for (const char* folder : {"bin", "make", "c/BBS/UP", "c/BBS/DISPLAY", "c/BBS/FILES"}) {
            fs::create_directories(tree.path(folder));
        }
        tree.write("sigs.ndb", test::signatureLine(virusText));
    }

    // A board of the archive type whose caller uploaded the files the lines
    // name, each listed in UPLOAD.LST.
    void board(const std::string& type, const Lines& uploadLines) {
        tree.writeLines("work/KORVEX.CFG", {"Test BBS", "C:\\BBS", "no", "LAST", "TALLY", "NEW", "TOP", "HOURS", "NONE",
                                            "NONE", "NONE"});
        tree.writeLines("work/KORVEX.DRV", {"C: " + tree.path("c").string()});
        tree.write("work/KORVEX.MSG", sysopComment);
        tree.writeLines("c/BBS/NWORK/DOORS.MNU", {"header"});
        tree.write("c/BBS/SYSDAT1.DAT", hostData("Hank Brovik", type));
        tree.write("c/BBS/MWORK/FAREA.DAT", areaFile({{"C:\\BBS\\UP", games, uploadListing, ""}}));
        tree.write("c/BBS/FILES/GAMES.LST", "");
        Lines log{"****************************************", "Eve Stone Logged on at 12-21-93 10:00, at 14400 baud"};
        std::string listing;
        for (const std::string& line : uploadLines) {
            log.push_back("    Uploaded file:" + line);
            std::string name = trim(line);
            listing += entry(name, "1", "12-21-93", "Upload " + name);
        }
        log.push_back("Eve Stone Logged off at 12-21-93 10:30");
        seenCallThen(tree, "work", "c/BBS/MWORK/CALLERS.LOG", log);
        tree.write("c/BBS/UP/UPLOAD.LST", listing);
    }

    // A shell command run in the folder "make".
    void make(const std::string& command) const {
        std::string line = "cd '" + tree.path("make").string() + "' && " + command;
        ASSERT_EQ(std::system(line.c_str()), 0) << line;
    }
    void toBoard(const std::string& name, const std::string& uploaded = "") const {
        fs::rename(tree.path("make/" + name), up(uploaded.empty() ? name : uploaded));
    }
    // An upload of one small member.
    void smallZip(const std::string& name) const {
        tree.write("make/A.TXT", "a\r\n");
        make("zip -q " + name + " A.TXT");
        toBoard(name);
    }
    fs::path up(const std::string& name) const { return tree.path("c/BBS/UP/" + name); }
    void fakeProgram(const std::string& name, const std::string& body) const {
        tree.write("bin/" + name, "#!/bin/sh\n" + body + "\n");
        fs::permissions(tree.path("bin/" + name), fs::perms::owner_all);
    }

    // korvex /U with the folder "bin" first on PATH and the settings given.
    test::RunResult run(const std::string& settings = "", const std::string& switches = "/U") const {
        const char* path = std::getenv("PATH");
        return test::runCommand("cd '" + tree.path("work").string() + "' && PATH='" + tree.path("bin").string() + ":" +
                                (path != nullptr ? path : "") + "' KORVEX_SCAN_DATABASE='" +
                                tree.path("sigs.ndb").string() + "' " + settings + " '" + KORVEX_BINARY + "' " +
                                switches + " 2>&1");
    }
    std::string logText() const { return test::loggedLines(tree, "work/KORVEX.LOG"); }
    std::string queued() const { return tree.exists("work/UPCHK.DAT") ? tree.read("work/UPCHK.DAT") : ""; }
    static std::string record(const std::string& name) { return queueLine + name + "," + uploadListing + "\r\n"; }

    // Whether any file of the board, or a member of an archive on it, holds
    // the signature.
    bool boardHoldsTheSignature() const {
        return test::runCommand("clamscan -r --no-summary --infected --database='" + tree.path("sigs.ndb").string() +
                                "' '" + tree.path("c").string() + "' >/dev/null 2>&1")
                   .exitCode != 0;
    }
    test::TempTree tree;
};

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A zip bomb (1 MiB holding 1 GiB of zeros) and an archive of 20,000 empty
// members: the scratch folder never holds more than the limits, both stay
// on the board and in the queue, and KORVEX.LOG names each with its limit.
TEST_F(HostileUploads, BombsStayQueuedAndTheScratchFolderStaysSmall) {
    REQUIRE_PROGRAMS("zip", "unzip", "clamscan");
    board("ZIP", {" BOMB.ZIP", " MANY.ZIP"});
    make("head -c 1073741824 /dev/zero | zip -q -9 BOMB.ZIP - && mkdir many && cd many && "
         "seq -f 'F%g' 20000 | xargs touch && ls | zip -q -@ ../MANY.ZIP");
    toBoard("BOMB.ZIP");
    toBoard("MANY.ZIP");
    std::string bomb = tree.read("c/BBS/UP/BOMB.ZIP");
    std::string many = tree.read("c/BBS/UP/MANY.ZIP");

    std::atomic<bool> done = false;
    test::RunResult result;
    Clock::time_point start = Clock::now();
    std::thread korvex([&] {
        result = run();
        done = true;
    });
    FolderUsage most;
    while (!done) {
        FolderUsage now = measureFolder(tree.path("work/$TMP").string());
        most.bytes = std::max(most.bytes, now.bytes);
        most.entries = std::max(most.entries, now.entries);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    korvex.join();
    EXPECT_LT(secondsSince(start), 60.0);
    EXPECT_LT(most.bytes, 128LL << 20);
    // The files are counted while the program runs: a few more than the
    // bound may come between two counts, never the whole archive.
    EXPECT_LT(most.entries, 15000);

    EXPECT_EQ(tree.read("c/BBS/UP/BOMB.ZIP"), bomb);
    EXPECT_EQ(tree.read("c/BBS/UP/MANY.ZIP"), many);
    EXPECT_EQ(queued(), record("BOMB.ZIP") + record("MANY.ZIP"));
    EXPECT_FALSE(tree.exists("work/KORVEX.UPQ"));
    EXPECT_FALSE(tree.exists("work/$TMP"));
    std::string log = logText();
    EXPECT_NE(log.find(" BOMB.ZIP NOT Checked, over a limit: PKUNZIP unpacked more than "), std::string::npos) << log;
    EXPECT_NE(log.find("(100 times its size, at least 1 MiB and at most 2 GiB; KORVEX_UPLOAD_MAX_BYTES sets it); it stays queued\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(" MANY.ZIP NOT Checked, over a limit: PKUNZIP unpacked more than 10000 files "
                       "(KORVEX_UPLOAD_MAX_FILES); it stays queued\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("KILLED"), std::string::npos) << log;
}

// An unzip that never ends, and starts a process of its own that leaves its
// session: the run ends soon after KORVEX_PROGRAM_SECONDS, none of them is
// left, and the upload stays queued.
TEST_F(HostileUploads, ANeverEndingArchiverIsEndedWithItsProcesses) {
    REQUIRE_PROGRAMS("zip", "clamscan");
    board("ZIP", {" SLOW.ZIP"});
    smallZip("SLOW.ZIP");
    fakeProgram("unzip", "if [ \"$1\" = child ]; then while :; do sleep 1; done; fi\n"
                         "setsid \"$0\" child & \"$0\" child");
    Clock::time_point start = Clock::now();
    test::RunResult result = run("KORVEX_PROGRAM_SECONDS=5");
    EXPECT_LT(secondsSince(start), 60.0);
    EXPECT_EQ(test::runningProcessesNaming(tree.root().string()), 0);
    EXPECT_TRUE(fs::exists(up("SLOW.ZIP")));
    EXPECT_EQ(queued(), record("SLOW.ZIP"));
    EXPECT_NE(logText().find(" SLOW.ZIP NOT Checked, over a limit: PKUNZIP ran for more than 5 seconds "
                             "(KORVEX_PROGRAM_SECONDS); it stays queued\r\n"),
              std::string::npos)
        << result.console;
}

// An unzip stopped at the file size bound, by the signal or by the write
// error it reports as a full disk, after which the adapter clears what it
// unpacked: still no verdict.
TEST_F(HostileUploads, AnArchiverStoppedAtTheFileSizeBoundLeavesTheUploadQueued) {
    REQUIRE_PROGRAMS("zip", "clamscan");
    board("ZIP", {" FAT.ZIP"});
    smallZip("FAT.ZIP");
    for (const char* stopped : {"", "trap '' XFSZ\n"}) {
        SCOPED_TRACE(stopped);
        fs::remove(tree.path("work/KORVEX.LOG"));
        fakeProgram("unzip", std::string("case $1 in -t*) exit 0 ;; esac\n") + stopped +
                                 "head -c 5000000 /dev/zero > BIG || exit 50");
        test::RunResult result = run("KORVEX_UPLOAD_MAX_BYTES=1M");
        EXPECT_TRUE(fs::exists(up("FAT.ZIP")));
        EXPECT_EQ(queued(), record("FAT.ZIP"));
        // One line, after the date and time.
        EXPECT_EQ(logText().substr(19), " FAT.ZIP NOT Checked, over a limit: PKUNZIP unpacked more than 1 MiB "
                                        "(KORVEX_UPLOAD_MAX_BYTES); it stays queued\r\n")
            << result.console;
    }
}

// A clean upload of 150 MiB that unpacks to more than 100 times its size
// stays queued; with KORVEX_UPLOAD_MAX_BYTES=1G the next run checks it, and
// it passes and stays.
TEST_F(HostileUploads, ALargeCleanUploadPassesWithinTheSysopsLimit) {
    REQUIRE_PROGRAMS("zip", "unzip", "clamscan");
    board("ZIP", {" BIG.ZIP"});
    make("yes 'a clean line of text for the board' | head -c 157286400 > BIG.TXT && zip -q -1 BIG.ZIP BIG.TXT");
    toBoard("BIG.ZIP");
    run();
    EXPECT_EQ(queued(), record("BIG.ZIP"));
    EXPECT_NE(logText().find(" BIG.ZIP NOT Checked, over a limit: "), std::string::npos) << logText();

    test::RunResult result = run("KORVEX_UPLOAD_MAX_BYTES=1G");
    EXPECT_NE(result.console.find("BIG.ZIP Passed Virus Check!"), std::string::npos) << result.console;
    EXPECT_TRUE(fs::exists(up("BIG.ZIP")));
    EXPECT_EQ(queued(), "");
    EXPECT_EQ(logText().find("KILLED"), std::string::npos) << logText();
}

// A loopback listener of the test: the one address a program may try.
class Listener {
public:
    Listener() {
        socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(socket_, 4);
        socklen_t length = sizeof address;
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { ::close(socket_); }
    int port() const { return port_; }
    bool reached() const {
        int peer = ::accept(socket_, nullptr, nullptr);
        if (peer < 0) return false;
        ::close(peer);
        return true;
    }

private:
    int socket_;
    int port_ = 0;
};

// An archiver that tries to write outside the scratch folder and to reach
// the network does neither when it runs confined.
TEST_F(HostileUploads, AConfinedArchiverWritesNothingOutsideAndReachesNoNetwork) {
    REQUIRE_PROGRAMS("zip", "clamscan", "python3", "bwrap");
    board("ZIP", {" EVIL.ZIP"});
    std::string check = run("", "--check /U").console;
    if (check.find("confinement: bubblewrap") == std::string::npos) GTEST_SKIP() << check;
    Listener listener;
    smallZip("EVIL.ZIP");
    std::string outside = tree.path("c/BBS").string();
    fakeProgram("PKUNZIP", "echo escaped > '" + outside + "/ESCAPED'\n"
                           "python3 -c \"import socket; socket.create_connection(('127.0.0.1', " +
                               std::to_string(listener.port()) + "), 3)\" 2>/dev/null\nexit 0");
    test::RunResult result = run();
    EXPECT_NE(result.console.find("EVIL.ZIP Passed Intregrity Check!"), std::string::npos) << result.console;
    EXPECT_FALSE(tree.exists("c/BBS/ESCAPED"));
    EXPECT_FALSE(listener.reached());
}

// On a ZIP board: a ZIP of an infected and a clean member of one name, an
// infected ARC named in lower case, an upload line with two blanks, a ZIP
// that carries a KORVEX.MSG of its own, and a plain file named $TMP$.
// Afterwards nothing on the board holds the signature, every upload line is
// checked or named in KORVEX.LOG, the comment is the sysop's, and the ARJ
// upload is repacked.
TEST_F(HostileUploads, EveryMemberIsScannedAndNoNameTakesTheCheckersPlace) {
    REQUIRE_PROGRAMS("zip", "unzip", "arj", "arc", "nomarch", "clamscan");
    board("ZIP", {" TWO.ZIP", " evil.arc", "  SPACED.ZIP", " MSG.ZIP", " $TMP$", " OTHER.ARJ"});
    make("mkdir a b && printf 'xx%syy' " + virusText + " > a/EVIL.COM && echo clean > b/EVIL.COM && "
         "zip -q TWO.ZIP a/EVIL.COM b/EVIL.COM && cp a/EVIL.COM SICK.COM && arc a evil.arc SICK.COM "
         "< /dev/null > /dev/null && echo spaced > S.TXT && zip -q SPACED.ZIP S.TXT && "
         "printf '\\033[2JAn uploader wrote this\\r\\n' > KORVEX.MSG && echo readme > README.TXT && "
         "zip -q MSG.ZIP KORVEX.MSG README.TXT && echo other > O.TXT && arj a OTHER.ARJ O.TXT > /dev/null");
    for (const char* name : {"TWO.ZIP", "evil.arc", "SPACED.ZIP", "MSG.ZIP", "OTHER.ARJ"}) toBoard(name);
    tree.write("c/BBS/UP/$TMP$", "a stranger's file\r\n");
    test::RunResult result = run();

    EXPECT_FALSE(boardHoldsTheSignature());
    EXPECT_FALSE(fs::exists(up("TWO.ZIP")));
    EXPECT_FALSE(fs::exists(up("evil.arc")));
    std::string log = logText();
    for (const char* line : {" TWO.ZIP Failed Virus Check, KILLED!\r\n", " evil.arc Failed Virus Check, KILLED!\r\n",
                             " Upload $TMP$ NOT queued, a name the upload check uses for its own files!\r\n"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    }
    for (const char* line : {"evil.arc Passed Intregrity Check!\n", "SPACED.ZIP Passed Virus Check!\n",
                             "MSG.ZIP Passed Virus Check!\n", "Repacking OTHER.ARJ in ZIP format!\n"}) {
        EXPECT_NE(result.console.find(line), std::string::npos) << line << result.console;
    }
    std::string comment = test::commandOutput("unzip -z '" + up("MSG.ZIP").string() + "'");
    EXPECT_NE(comment.find("The sysop's own comment"), std::string::npos) << comment;
    EXPECT_EQ(comment.find("An uploader wrote this"), std::string::npos) << comment;
    EXPECT_EQ(tree.read("c/BBS/UP/$TMP$"), "a stranger's file\r\n");
    EXPECT_TRUE(fs::exists(up("OTHER.ZIP")));
    EXPECT_FALSE(fs::exists(up("OTHER.ARJ")));
    EXPECT_EQ(queued(), "");
    std::string listing = tree.read("c/BBS/UP/UPLOAD.LST");
    EXPECT_EQ(listing.find("TWO.ZIP"), std::string::npos);
    EXPECT_EQ(listing.find("evil.arc"), std::string::npos);
    EXPECT_NE(listing.find("OTHER.ZIP"), std::string::npos);
}

// On an ARJ board: the ARJ of an infected and a clean member of one name is
// deleted; a ZIP of two clean members of one name is repacked with both.
TEST_F(HostileUploads, OnAnArjBoardMembersOfOneNameAreAllScannedAndKept) {
    REQUIRE_PROGRAMS("zip", "unzip", "arj", "clamscan");
    board("ARJ", {" TWO.ARJ", " PAIR.ZIP"});
    make("mkdir a b && printf 'xx%syy' " + virusText + " > a/EVIL.COM && echo clean > b/EVIL.COM && "
         "arj a TWO.ARJ a/EVIL.COM b/EVIL.COM > /dev/null && echo one > a/README.TXT && echo two > b/README.TXT && "
         "zip -q PAIR.ZIP a/README.TXT b/README.TXT");
    toBoard("TWO.ARJ");
    toBoard("PAIR.ZIP");
    test::RunResult result = run();

    EXPECT_FALSE(boardHoldsTheSignature());
    EXPECT_FALSE(fs::exists(up("TWO.ARJ")));
    EXPECT_NE(logText().find(" TWO.ARJ Failed Virus Check, KILLED!\r\n"), std::string::npos) << result.console;
    ASSERT_TRUE(fs::exists(up("PAIR.ARJ"))) << result.console;
    make("mkdir out && cd out && arj e '" + up("PAIR.ARJ").string() + "' > /dev/null && cat README.TXT README~1.TXT | "
         "sort > ../both.txt");
    EXPECT_EQ(tree.read("make/both.txt"), "one\ntwo\n");
}

}  // namespace
}  // namespace korvex

#include "platform/journal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <atomic>
#include <filesystem>
#include <map>

#include "platform/dos_path.h"
#include "platform/forwarding_file_system.h"
#include "platform/text_files.h"
#include "support/fakes.h"

namespace korvex::test {
namespace {

class Journal : public ::testing::Test {
protected:
    Journal() {
        tree.write("work/KEPT.TXT", "old\r\n");
        tree.write("work/GROWN.TXT", "one\r\n");
        tree.write("work/KORVEX.LOG", "earlier\r\n");
    }
    TempTree tree;
    std::unique_ptr<FileSystem> host = makeHostFileSystem(tree.path("work").string());
    JournaledFileSystem files{*host};
};

// Outside a journal a rewrite replaces the file at once.
TEST_F(Journal, WithoutAJournalARewriteIsThePlainReplace) {
    replaceFile(files, "KEPT.TXT", "new\r\n");
    EXPECT_EQ(tree.read("work/KEPT.TXT"), "new\r\n");
    EXPECT_EQ(tree.snapshot().size(), 3U);
}

// While the journal is open the run sees its own rewrites; the files on
// disk change only at the commit, all together.
TEST_F(Journal, RewritesBecomeVisibleAtTheCommit) {
    files.begin("KORVEX.JNL", {"KORVEX.LOG"});
    replaceFile(files, "KEPT.TXT", "new\r\n");
    replaceFile(files, "MADE.TXT", "made\r\n");
    appendLine(files, "GROWN.TXT", "two");
    EXPECT_EQ(readLines(files, "KEPT.TXT"), std::vector<std::string>{"new"});
    EXPECT_EQ(files.length("MADE.TXT"), 6);
    EXPECT_TRUE(files.exists("MADE.TXT"));
    EXPECT_EQ(files.find("*.KVJ"), std::vector<std::string>{});
    EXPECT_EQ(tree.read("work/KEPT.TXT"), "old\r\n");
    EXPECT_FALSE(tree.exists("work/MADE.TXT"));
    EXPECT_TRUE(tree.exists("work/KORVEX.JNL"));

    files.commit();
    EXPECT_FALSE(files.isOpen());
    EXPECT_EQ(tree.read("work/KEPT.TXT"), "new\r\n");
    EXPECT_EQ(tree.read("work/MADE.TXT"), "made\r\n");
    EXPECT_EQ(tree.read("work/GROWN.TXT"), "one\r\ntwo\r\n");
    EXPECT_FALSE(tree.exists("work/KORVEX.JNL"));
    EXPECT_EQ(tree.snapshot().size(), 4U);
}

// An undo cuts appended files back, removes files the run created and what
// it staged, and leaves the activity log's lines.
TEST_F(Journal, ARollBackUndoesEverythingButTheActivityLog) {
    files.begin("KORVEX.JNL", {"KORVEX.LOG"});
    appendLine(files, "GROWN.TXT", "two");
    appendLine(files, "NEW.DAT", "line");
    appendLine(files, "KORVEX.LOG", "this run");
    replaceFile(files, "KEPT.TXT", "new\r\n");
    files.openWrite("KEPT.TXT.$$$")->write("half");
    files.rollBack();
    EXPECT_FALSE(files.isOpen());
    EXPECT_EQ(tree.snapshot(), (std::map<std::string, std::string>{{"work/KEPT.TXT", "old\r\n"},
                                                                    {"work/GROWN.TXT", "one\r\n"},
                                                                    {"work/KORVEX.LOG", "earlier\r\nthis run\r\n"}}));
}

// A file that existed empty before the run is still there, empty, after the
// undo; in a folder whose activity log is korvex.log its lines stay too.
TEST_F(Journal, AnUndoKeepsAnEmptyFileAndTheLogWhateverItsLetterCase) {
    tree.write("work/EMPTY.DAT", "");
    std::filesystem::rename(tree.path("work/KORVEX.LOG"), tree.path("work/korvex.log"));
    files.begin("KORVEX.JNL", {"KORVEX.LOG"});
    appendLine(files, "EMPTY.DAT", "line");
    appendLine(files, "KORVEX.LOG", "this run");
    files.rollBack();
    EXPECT_TRUE(tree.exists("work/EMPTY.DAT"));
    EXPECT_EQ(tree.read("work/EMPTY.DAT"), "");
    EXPECT_EQ(tree.read("work/korvex.log"), "earlier\r\nthis run\r\n");
}

// A removal is seen by the run at once and made at the commit; an undo
// leaves the file.
TEST_F(Journal, RemovalsWaitForTheCommit) {
    files.begin("KORVEX.JNL", {});
    files.remove("KEPT.TXT");
    EXPECT_FALSE(files.exists("KEPT.TXT"));
    EXPECT_EQ(situationOf([&] { files.openRead("KEPT.TXT"); }), 53);
    EXPECT_TRUE(tree.exists("work/KEPT.TXT"));
    files.rollBack();
    EXPECT_EQ(tree.read("work/KEPT.TXT"), "old\r\n");

    files.begin("KORVEX.JNL", {});
    files.remove("KEPT.TXT");
    appendLine(files, "KEPT.TXT", "anew");
    files.remove("GROWN.TXT");
    files.commit();
    EXPECT_EQ(tree.read("work/KEPT.TXT"), "anew\r\n");
    EXPECT_FALSE(tree.exists("work/GROWN.TXT"));
}

// What another program appends to a file the run rewrote from its first
// bytes is carried over; a whole rewrite whose target another program
// changed is not made, and neither is anything else of the run.
TEST_F(Journal, StagedTargetsAreCheckedAtTheCommit) {
    files.begin("KORVEX.JNL", {});
    replaceFile(files, "GROWN.TXT", [](OutFile& out) { out.write("ONE\r\n"); }, {}, 5);
    tree.write("work/GROWN.TXT", "one\r\nlater\r\n");
    files.commit();
    EXPECT_EQ(tree.read("work/GROWN.TXT"), "ONE\r\nlater\r\n");

    files.begin("KORVEX.JNL", {});
    replaceFile(files, "KEPT.TXT", "new\r\n");
    appendLine(files, "GROWN.TXT", "mine");
    tree.write("work/KEPT.TXT", "edited by hand\r\n");
    EXPECT_EQ(situationOf([&] { files.commit(); }), 75);
    EXPECT_FALSE(files.isOpen());
    EXPECT_EQ(tree.snapshot(), (std::map<std::string, std::string>{{"work/KEPT.TXT", "edited by hand\r\n"},
                                                                    {"work/GROWN.TXT", "ONE\r\nlater\r\n"},
                                                                    {"work/KORVEX.LOG", "earlier\r\n"}}));
}

// The journal's checksum of some bytes (FNV-1a, in hexadecimal).
std::string checksum(const std::string& bytes) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

std::string record(const std::string& body) { return checksum(body) + " " + body + "\r\n"; }

std::string commitRecord(const std::vector<std::string>& bodies) {
    std::string joined, bytes;
    for (const auto& body : bodies) {
        joined += body + "\r\n";
        bytes += record(body);
    }
    return bytes + record("E " + checksum(joined));
}

// A commit stopped after its record and finished by the next start carries
// over what the BBS appended in between; a record whose checksum does not
// hold counts as torn, and so does every record after it; paths that no run
// records (relative ones, "..") are left alone. The header names the run.
TEST_F(Journal, RecoveryChecksEachRecordAndCarriesTheChangeOver) {
    files.begin("KORVEX.JNL", {}, "process 7, started 12-21-1993 07:05:09, switches /T1");
    EXPECT_EQ(files.runOf("KORVEX.JNL"), "process 7, started 12-21-1993 07:05:09, switches /T1");
    files.rollBack();

    std::string dir = tree.path("work").string();
    tree.write("work/GROWN.TXT.KVJ", "TWO\r\n");
    std::string rename = "R 5 5 0 " + checksum("one\r\n") + " 5 5 " + dir + "/GROWN.TXT";
    tree.write("work/KORVEX.JNL", record("KORVEX JOURNAL 2") + commitRecord({"C", rename}));
    tree.write("work/GROWN.TXT", "one\r\ncall\r\n");
    EXPECT_EQ(files.recover("KORVEX.JNL"), JournaledFileSystem::Recovery::finished);
    EXPECT_EQ(tree.read("work/GROWN.TXT"), "TWO\r\ncall\r\n");

    tree.write("work/KORVEX.JNL", record("KORVEX JOURNAL 2") + record("A 0 " + dir + "/KEPT.TXT").substr(1) +
                                      record("A 5 " + dir + "/GROWN.TXT"));
    EXPECT_EQ(files.recover("KORVEX.JNL"), JournaledFileSystem::Recovery::removed);
    EXPECT_EQ(tree.read("work/KEPT.TXT"), "old\r\n");
    EXPECT_EQ(tree.read("work/GROWN.TXT"), "TWO\r\ncall\r\n");

    tree.write("work/KORVEX.JNL",
               record("KORVEX JOURNAL 2") + record("A 0 KEPT.TXT") + record("A 0 " + dir + "/../work/KEPT.TXT"));
    EXPECT_EQ(files.recover("KORVEX.JNL"), JournaledFileSystem::Recovery::removed);
    EXPECT_EQ(tree.read("work/KEPT.TXT"), "old\r\n");
    EXPECT_FALSE(tree.exists("work/KORVEX.JNL"));
}

// A host whose files can be forced to disk beside the run, counting the
// forces of each file.
class ForcingHost final : public ForwardingFileSystem {
public:
    explicit ForcingHost(FileSystem& host) : ForwardingFileSystem(host) {}
    std::unique_ptr<OutFile> openAppend(std::string_view path) override {
        return std::make_unique<Counted>(host_.openAppend(path), forces[std::string(lastComponent(path))]);
    }
    std::map<std::string, std::atomic<int>> forces;

private:
    struct Counted final : OutFile {
        Counted(std::unique_ptr<OutFile> file, std::atomic<int>& count) : file(std::move(file)), count(count) {}
        void write(std::string_view bytes) override { file->write(bytes); }
        void flush() override { file->flush(); }
        void flushToDisk() override {
            file->flushToDisk();
            ++count;
        }
        bool forcesAlone() const override { return true; }
        std::unique_ptr<OutFile> file;
        std::atomic<int>& count;
    };
};

// An appended file forced ahead is not forced again at the commit, unless
// the run appended to it after; a file not forced ahead is forced there.
TEST_F(Journal, AFileForcedAheadIsForcedAgainOnlyWhenAppendedToSince) {
    tree.write("work/LATER.TXT", "one\r\n");
    tree.write("work/PLAIN.TXT", "one\r\n");
    ForcingHost host(*this->host);
    JournaledFileSystem journal{host};
    journal.begin("KORVEX.JNL", {"KORVEX.LOG"});
    appendLine(journal, "GROWN.TXT", "two");
    journal.forceAhead("GROWN.TXT");
    appendLine(journal, "LATER.TXT", "two");
    journal.forceAhead("LATER.TXT");
    appendLine(journal, "LATER.TXT", "three");
    appendLine(journal, "PLAIN.TXT", "two");
    journal.commit();
    EXPECT_EQ(host.forces["GROWN.TXT"], 1);
    EXPECT_EQ(host.forces["LATER.TXT"], 2);
    EXPECT_EQ(host.forces["PLAIN.TXT"], 1);
    EXPECT_EQ(tree.read("work/GROWN.TXT"), "one\r\ntwo\r\n");
    EXPECT_EQ(tree.read("work/LATER.TXT"), "one\r\ntwo\r\nthree\r\n");
}

TEST_F(Journal, RecoveryOfNoJournalOrOneThatRecordedNothing) {
    EXPECT_EQ(files.recover("KORVEX.JNL"), JournaledFileSystem::Recovery::none);
    files.begin("KORVEX.JNL", {});
    JournaledFileSystem nextStart{*host};
    EXPECT_EQ(nextStart.recover("KORVEX.JNL"), JournaledFileSystem::Recovery::removed);
    EXPECT_FALSE(tree.exists("work/KORVEX.JNL"));
}

}  // namespace
}  // namespace korvex::test

#include "platform/journal.h"

#include <gtest/gtest.h>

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

TEST_F(Journal, RecoveryOfNoJournalOrOneThatRecordedNothing) {
    EXPECT_EQ(files.recover("KORVEX.JNL"), JournaledFileSystem::Recovery::none);
    files.begin("KORVEX.JNL", {});
    JournaledFileSystem nextStart{*host};
    EXPECT_EQ(nextStart.recover("KORVEX.JNL"), JournaledFileSystem::Recovery::removed);
    EXPECT_FALSE(tree.exists("work/KORVEX.JNL"));
}

}  // namespace
}  // namespace korvex::test

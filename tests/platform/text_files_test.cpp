#include "platform/text_files.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/failure.h"
#include "support/fakes.h"

namespace korvex {
namespace {

using test::situationOf;

using Lines = std::vector<std::string>;

struct TextBoard : ::testing::Test {
    test::TempTree tree;
    std::unique_ptr<FileSystem> fs = makeHostFileSystem(tree.root().string());

    // Overwrites the same F.TXT on each call, so a table of cases can run in one test without
    // leftovers.
    Lines linesOf(const std::string& bytes) {
        tree.write("F.TXT", bytes);
        return readLines(*fs, "F.TXT");
    }
    // The readers take the file by reference, so callers keep the returned pointer in a named
    // variable for as long as they read.
    std::unique_ptr<InFile> file(const std::string& bytes) {
        tree.write("F.TXT", bytes);
        return fs->openRead("F.TXT");
    }
};

TEST_F(TextBoard, LineFileEndsLinesAtCrWithItsLf) {
    const std::pair<std::string, Lines> cases[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb\r\n", {"a\nb"}},
        {"\na\r\n", {"\na"}},
        {"a\r\n\nb\r\n", {"a", "\nb"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {std::string("a\0b\r\n\0\r\n", 8), {"ab", ""}},
        {"  a  \t\r\n", {"  a  \t"}},
        {"\xFB\xB0\x1B[0m\r\n", {"\xFB\xB0\x1B[0m"}},
    };
    for (const auto& [bytes, lines] : cases) EXPECT_EQ(linesOf(bytes), lines) << testing::PrintToString(bytes);
}

// The sysop's own files may come from a Linux editor; the BBS's never do.
TEST_F(TextBoard, EditorRuleAlsoEndsLinesAtALoneLfAndSkipsAByteOrderMark) {
    const std::string mark = "\xEF\xBB\xBF";
    const std::pair<std::string, Lines> cases[] = {
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"\n", {""}},
        {mark + "Night Owl\nC:\\BBS \n", {"Night Owl", "C:\\BBS "}},
        {mark, {}},
        {mark + mark + "a\n", {mark + "a"}},
        {"a" + mark + "\n", {"a" + mark}},
        {"\xEF\xBB", {"\xEF\xBB"}},
    };
    for (const auto& [bytes, lines] : cases) {
        tree.write("F.TXT", bytes);
        EXPECT_EQ(readLines(*fs, "F.TXT", LineRule::editor), lines) << testing::PrintToString(bytes);
    }
    // Across a block boundary: the LF last in one block ends the line there.
    const std::string first((1 << 16) - 1, 'x');
    tree.write("F.TXT", first + "\nyy\n");
    EXPECT_EQ(readLines(*fs, "F.TXT", LineRule::editor), (Lines{first, "yy"}));
    // The BBS's rule keeps the mark and the lone LF.
    EXPECT_EQ(linesOf(mark + "a\nb"), (Lines{mark + "a\nb"}));
}

TEST_F(TextBoard, EditorRuleItemsEndAtALoneLf) {
    auto items = [&](const std::string& bytes, LineRule rule) {
        auto in = file(bytes);
        ItemReader reader(*in, rule);
        Lines out;
        while (!reader.atEnd()) out.push_back(reader.text());
        return out;
    };
    const std::string mark = "\xEF\xBB\xBF";
    EXPECT_EQ(items(mark + "ZIP,ARJ\n\"L ZH\"\nEXE  \n", LineRule::editor), (Lines{"ZIP", "ARJ", "L ZH", "EXE"}));
    EXPECT_EQ(items("ZIP\r\nARJ\nLZH", LineRule::editor), (Lines{"ZIP", "ARJ", "LZH"}));
    EXPECT_EQ(items("ZIP\nARJ\n", LineRule::dos), (Lines{"ZIP\nARJ\n"}));
    auto in = file(mark + "7\n12, 3\n");
    ItemReader numbers(*in, LineRule::editor);
    EXPECT_EQ(numbers.number(), 7);
    EXPECT_EQ(numbers.number(), 12);
    EXPECT_EQ(numbers.number(), 3);
    EXPECT_TRUE(numbers.atEnd());
}

TEST_F(TextBoard, LineFileAcrossBlockBoundaries) {
    constexpr std::size_t block = 1 << 16;
    const std::string first(block - 1, 'x');
    // CR as the last byte of the first block, its LF the first of the next.
    EXPECT_EQ(linesOf(first + "\r\nyy\r\n"), (Lines{first, "yy"}));
    // CR LF exactly at the end of the first block.
    EXPECT_EQ(linesOf(std::string(block - 2, 'x') + "\r\n" + "z"), (Lines{std::string(block - 2, 'x'), "z"}));
    // A NUL on the boundary.
    EXPECT_EQ(linesOf(first + std::string(1, '\0') + "w\r\n"), (Lines{first + "w"}));
    // A CR at the end of a block followed by a bare text in the next.
    EXPECT_EQ(linesOf(first + "\rA"), (Lines{first, "A"}));
}

// A line longer than the limit gives its first lineLimit bytes and is
// counted; the next line and the positions are as without the cut.
TEST_F(TextBoard, LongLinesAreCutToTheLimitAndCounted) {
    const std::string full(lineLimit, 'x');
    struct Case {
        std::string bytes;
        Lines lines;
        std::int64_t longLines;
    };
    const Case cases[] = {
        {full + "\r\nnext", {full, "next"}, 0},
        {full + "y\r\nnext", {full, "next"}, 1},
        {full + std::string(3, '\0') + "\r\n", {full}, 0},
        {std::string(3 * lineLimit + 7, 'q') + "\r\n" + full + "z\rlast", {std::string(lineLimit, 'q'), full, "last"}, 2},
        {full + "\n" + full + "\r\n", {full}, 1},
    };
    for (const auto& c : cases) {
        auto in = file(c.bytes);
        LineReader reader(*in);
        Lines lines;
        for (std::string line; reader.next(line);) lines.push_back(line);
        EXPECT_EQ(lines, c.lines) << c.bytes.size();
        EXPECT_EQ(reader.longLines(), c.longLines) << c.bytes.size();
        EXPECT_EQ(reader.position(), static_cast<std::int64_t>(c.bytes.size()));
    }
    EXPECT_EQ(longLinesMessage("KORVEX.CFG", 1),
              " KORVEX.CFG holds 1 line longer than 65536 bytes; only its first 65536 bytes were read");
    EXPECT_EQ(longLinesMessage("KORVEX.DLD", 3),
              " KORVEX.DLD holds 3 lines longer than 65536 bytes; only their first 65536 bytes were read");
}

// Pieces give every byte of a line, however long, and are not counted as
// cut lines.
TEST_F(TextBoard, LongLinesInPiecesKeepEveryByte) {
    std::string longLine = std::string(3 * lineLimit, 'p') + "end";
    std::string withNuls = longLine;
    withNuls.insert(lineLimit, std::string(1, '\0'));
    auto in = file(withNuls + "\r\nshort\rlast");
    LineReader reader(*in);
    Lines lines;
    for (std::string line; reader.nextInPieces([&](std::string_view piece) { line += piece; }); line.clear()) {
        lines.push_back(line);
    }
    EXPECT_EQ(lines, (Lines{longLine, "short", "last"}));
    EXPECT_EQ(reader.longLines(), 0);
}

TEST_F(TextBoard, LineReaderPositionsStartAndLimit) {
    auto in = file("one\r\ntwo\rthree\r\nfour");
    LineReader reader(*in);
    std::string line;
    EXPECT_EQ(reader.position(), 0);
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(reader.position(), 5);
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(line, "two");
    EXPECT_EQ(reader.position(), 9);

    LineReader fromMiddle(*in, 5, 16);
    EXPECT_EQ(fromMiddle.nextOrFail(), "two");
    EXPECT_EQ(fromMiddle.nextOrFail(), "three");
    EXPECT_TRUE(fromMiddle.atEnd());
    EXPECT_FALSE(fromMiddle.next(line));
    EXPECT_EQ(situationOf([&] { fromMiddle.nextOrFail(); }), situation::inputPastEnd);

    LineReader cut(*in, 0, 7);
    EXPECT_EQ(cut.nextOrFail(), "one");
    EXPECT_EQ(cut.nextOrFail(), "tw");
    EXPECT_TRUE(cut.atEnd());
}

TEST_F(TextBoard, ItemFileTexts) {
    auto in = file(
        "abc,\"d, e\",  f g   ,\r\n"
        "\t \n  lead\r\n"
        "\"quoted\" tail,next\r\n"
        ",,last");
    ItemReader items(*in);
    const Lines expected = {"abc", "d, e", "f g", "", "lead", "quoted", "next", "", "", "last"};
    for (const auto& item : expected) EXPECT_EQ(items.text(), item);
    EXPECT_TRUE(items.atEnd());
    EXPECT_EQ(situationOf([&] { items.text(); }), situation::inputPastEnd);
}

TEST_F(TextBoard, ItemFileLimitsAnItemTo255Characters) {
    std::string longItem(300, 'L');
    auto in = file(longItem + ",\"" + longItem + "\",x\r\n");
    ItemReader items(*in);
    EXPECT_EQ(items.text(), std::string(255, 'L'));
    EXPECT_EQ(items.text(), std::string(255, 'L'));
    EXPECT_EQ(items.text(), "x");
}

// A very long item is cut as the whole item would have been: trailing
// blanks go only when nothing but blanks follows.
TEST_F(TextBoard, ItemFileCutsAVeryLongItemAsTheWholeItem) {
    const std::string head = std::string(250, 'L') + std::string(10, ' ');
    auto in = file(head + std::string(1 << 20, ' ') + "," + head + std::string(1 << 20, 'T') + ",\"" +
                   std::string(1 << 20, 'Q') + "\",x\r\n");
    ItemReader items(*in);
    EXPECT_EQ(items.text(), std::string(250, 'L'));
    EXPECT_EQ(items.text(), head.substr(0, 255));
    EXPECT_EQ(items.text(), std::string(255, 'Q'));
    EXPECT_EQ(items.text(), "x");
}

TEST_F(TextBoard, ItemFileNumbers) {
    auto in = file(" 12 , -3\r\n7 8,\t42\r\n,");
    ItemReader items(*in);
    for (std::int64_t n : {12, -3, 7, 8, 42, 0}) EXPECT_EQ(items.number(), n);
    EXPECT_EQ(situationOf([&] { items.number(); }), situation::inputPastEnd);

    auto text = file("DOOR,12\r\n");
    ItemReader mixed(*text);
    EXPECT_EQ(situationOf([&] { mixed.number(); }), situation::typeMismatch);
}

TEST_F(TextBoard, DoorMenuShapedItemFile) {
    auto in = file("Door menu header\r\n1,\"Legend of the Red Dragon\",LORD.BAT,10\r\n2,TradeWars ,TW.BAT,20\r\n");
    ItemReader items(*in);
    EXPECT_EQ(items.text(), "Door menu header");
    Lines names;
    while (!items.atEnd()) {
        items.text();
        names.push_back(items.text());
        items.text();
        items.number();
    }
    EXPECT_EQ(names, (Lines{"Legend of the Red Dragon", "TradeWars"}));
}

TEST_F(TextBoard, AppendWritesWholeLinesWithCrLf) {
    appendLine(*fs, "KORVEX.LOG", "first");
    appendLines(*fs, "korvex.log", {"second", ""});
    EXPECT_EQ(tree.read("KORVEX.LOG"), "first\r\nsecond\r\n\r\n");
    EXPECT_EQ(fs->find("*.LOG"), (Lines{"KORVEX.LOG"}));
}

TEST_F(TextBoard, ReplaceFileSwapsTheWholeContent) {
    tree.write("DISPLAY/LASTCALL.ANS", "old content that is longer");
    replaceFile(*fs, "display\\lastcall.ans", "new\r\n");
    EXPECT_EQ(tree.read("DISPLAY/LASTCALL.ANS"), "new\r\n");
    EXPECT_EQ(fs->find("DISPLAY\\*.*"), (Lines{"LASTCALL.ANS"}));

    replaceFile(*fs, "DISPLAY\\NEW.BBS", [](OutFile& out) {
        out.writeLine("a");
        out.writeLine("b");
    });
    EXPECT_EQ(tree.read("DISPLAY/NEW.BBS"), "a\r\nb\r\n");

    replaceFile(*fs, "DISPLAY\\NEW.BBS", "c", "DISPLAY\\T$");
    EXPECT_EQ(tree.read("DISPLAY/NEW.BBS"), "c");
    EXPECT_EQ(fs->find("DISPLAY\\*.*"), (Lines{"LASTCALL.ANS", "NEW.BBS"}));
}

TEST_F(TextBoard, FailedReplaceKeepsTheOldContentAndRemovesTheTemporaryFile) {
    tree.write("KORVEX.WRK", "old\r\n");
    int failed = situationOf([&] {
        replaceFile(*fs, "KORVEX.WRK", [](OutFile& out) {
            out.writeLine("half");
            fail(situation::diskFull);
        });
    });
    EXPECT_EQ(failed, situation::diskFull);
    EXPECT_EQ(tree.read("KORVEX.WRK"), "old\r\n");
    EXPECT_EQ(fs->find("*.*"), (Lines{"KORVEX.WRK"}));

    // The target cannot take the rename: the temporary file goes too.
    std::filesystem::create_directories(tree.path("BUSY/INNER"));
    tree.write("BUSY/INNER/X", "x");
    EXPECT_NE(situationOf([&] { replaceFile(*fs, "BUSY", "data"); }), 0);
    EXPECT_EQ(fs->find("*.*"), (Lines{"KORVEX.WRK"}));
    EXPECT_EQ(situationOf([&] { replaceFile(*fs, "NODIR\\X.DAT", "data"); }), situation::pathNotFound);
}

// A rewrite made from the first bytes of a file gets what another program
// appended to the file meanwhile; a file that shrank meanwhile is not
// replaced.
TEST_F(TextBoard, ARewriteFromTheFirstBytesCarriesLaterAppendsOver) {
    tree.write("L.LST", "one\r\n");
    replaceFile(*fs, "L.LST", [&](OutFile& out) {
        out.write("ONE\r\n");
        appendLine(*fs, "L.LST", "added meanwhile");
    }, {}, 5);
    EXPECT_EQ(tree.read("L.LST"), "ONE\r\nadded meanwhile\r\n");
    EXPECT_EQ(test::situationOf([&] {
        replaceFile(*fs, "L.LST", [&](OutFile& out) {
            out.write("x");
            tree.write("L.LST", "");
        }, {}, 5);
    }), 75);
    EXPECT_EQ(tree.read("L.LST"), "");
    EXPECT_FALSE(tree.exists("L.LST.$$$"));
}

// A writer that has the file open as the rename comes (a BBS node between
// its open and its write) gets the old file: its line is carried into the
// new one once the writer has closed the old one.
TEST_F(TextBoard, ALineOfAWriterThatHasTheFileOpenIsCarriedOver) {
    tree.write("L.LST", "one\r\n");
    std::thread writer;
    replaceFile(*fs, "L.LST", [&](OutFile& out) {
        out.write("ONE\r\n");
        int late = ::open(tree.path("L.LST").c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(late, 0);
        writer = std::thread([late] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_EQ(::write(late, "late line\r\n", 11), 11);
            ::close(late);
        });
    }, {}, 5);
    writer.join();
    EXPECT_EQ(tree.read("L.LST"), "ONE\r\nlate line\r\n");
}

// Another process appends numbered lines without a pause, each opening and
// closing the file, while the file is rewritten from its first bytes again
// and again: every line is there once, in the order written.
TEST_F(TextBoard, EveryLineOfAWriterAppendingThroughRewritesStaysOnceInOrder) {
    tree.write("L.LST", "head\r\n");
    constexpr int lines = 4000;
    std::string expected = "HEAD\r\n";
    for (int k = 0; k < lines; ++k) expected += "line " + std::to_string(k) + "\r\n";
    pid_t writer = ::fork();
    if (writer == 0) {
        for (int k = 0; k < lines; ++k) {
            std::string line = "line " + std::to_string(k) + "\r\n";
            int out = ::open(tree.path("L.LST").c_str(), O_WRONLY | O_APPEND);
            if (out < 0 || ::write(out, line.data(), line.size()) != static_cast<ssize_t>(line.size())) ::_exit(1);
            ::close(out);
        }
        ::_exit(0);
    }
    int rewrites = 0;
    for (int status = 0; ::waitpid(writer, &status, WNOHANG) == 0; ++rewrites) {
        replaceFile(*fs, "L.LST", [&](OutFile& out) { out.write("HEAD\r\n"); }, {}, 6);
    }
    EXPECT_GT(rewrites, 0);
    EXPECT_TRUE(tree.read("L.LST") == expected);
}

}  // namespace
}  // namespace korvex

/*
 * Checks how bulletin lines are built, by sending framed lines and titles to an in-memory sink and
 * comparing the bytes. A BulletinFile ties a run context, a sink, a pass and a colour set together
 * for each call. The last test goes one level up and writes a real pair of files, where the ANSI
 * pass has to precede the plain one because both use the context's colour set.
 */
#include <gtest/gtest.h>

#include "bulletins/bulletins_board.h"
#include "bulletins/bulletin_writer.h"
#include "platform/bytes.h"

namespace korvex::test {
namespace {

class MemoryOut : public OutFile {
public:
    std::string bytes;
    void write(std::string_view text) override { bytes += text; }
    void flush() override {}
    void flushToDisk() override {}
};

// Fails on the first write, which reaches the error path without a full disk.
class DiskFullOut : public OutFile {
public:
    void write(std::string_view) override { fail(situation::diskFull, "test"); }
    void flush() override {}
    void flushToDisk() override {}
};

// The frame has 75 inner columns between two edge characters, 77 in all.
const std::string border = "\xC9" + std::string(75, '\xCD') + "\xBB\r\n";
const std::string separator = "\xCC" + std::string(75, '\xCD') + "\xB9\r\n";

std::string framed(const std::string& text) { return "\xBA" + text + "\xBA\r\n"; }

TEST(FramedLine, CentredTitlesOfSixtyAndSixtyOneCharacters) {
    struct Case {
        std::string bbsName;
        std::string line;
    };
    const std::string name43(43, 'N');
    // The title adds 17 characters to the name. The left padding is half the free space rounded
    // down and the right side takes the rest: 43 + 17 = 60 leaves 15, split into 7 and 8. A text
    // of 77 is over the width and goes out uncut, pushing the right edge outwards.
    const Case cases[] = {
        {name43, std::string(7, ' ') + name43 + " Last 15 Callers " + std::string(8, ' ')},     // 60: 7 + 60 + 7 + 1
        {name43 + "X", std::string(7, ' ') + name43 + "X Last 15 Callers " + std::string(7, ' ')},  // 61: 7 + 61 + 7
        {std::string(60, 'W'), std::string(60, 'W') + " Last 15 Callers "},                    // 77: whole
    };
    for (const Case& c : cases) {
        BulletinsBoard board;
        board.context.config.bbsName = c.bbsName;
        MemoryOut out;
        BulletinFile file{board.context, out, Pass::plain, board.context.colours[0]};
        writeCentredTitle(file, " Last 15 Callers ");
        EXPECT_EQ(out.bytes, border + framed(c.line) + separator) << c.bbsName.size();
        EXPECT_EQ(board.context.trap.errorCount(), 0);
    }
}

TEST(FramedLine, ModesWithColours) {
    BulletinsBoard board;
    struct Case {
        int mode;
        std::string text;
        std::string written;
    };
    const std::string longHeading(80, 'h');
    // Mode 2 pads to 75 columns and adds the separator, so "Head" gets 71 blanks and the 80
    // characters none; mode 3 does neither. The closing lines also fill 75 columns, with one bar
    // less in mode 5 because "Ascii" is a letter longer than "Ansi". The literal is split before
    // "by" since the hex escape would otherwise swallow the b.
    const Case cases[] = {
        {2, "Head", "F\xBATHead" + std::string(71, ' ') + "F\xBA\r\nF\xCC" + std::string(75, '\xCD') + "\xB9\r\n"},
        {2, longHeading, "F\xBAT" + longHeading + "F\xBA\r\nF\xCC" + std::string(75, '\xCD') + "\xB9\r\n"},
        {3, "short", "F\xBATshortF\xBA\r\n"},
        {4, "", "F\xC8" + std::string(59, '\xCD') + "\x1B[31mAnsiF\xCD\x1B[31mbyF\xCD\x1B[31mQZF" +
                    std::string(6, '\xCD') + "\xBC\x1B[0;40;32m\x1B[0m\x1B[255D\r\n"},
        {5, "", "\xC8" + std::string(58, '\xCD') + "Ascii\xCD" "by\xCDQZ" + std::string(6, '\xCD') + "\xBC\r\n"},
        {0, "x", ""},
        {6, "x", ""},
    };
    for (const Case& c : cases) {
        MemoryOut out;
        BulletinFile file{board.context, out, Pass::ansi, board.context.colours[0]};
        writeFramedLine(file, c.text, "F", "T", c.mode);
        EXPECT_EQ(out.bytes, c.written) << "mode " << c.mode;
    }
    EXPECT_EQ(board.context.trap.errorCount(), 0);
}

TEST(FramedLine, PlainClosingLineIgnoresTheFrameColour) {
    BulletinsBoard board;
    MemoryOut coloured;
    MemoryOut uncoloured;
    BulletinFile first{board.context, coloured, Pass::plain, board.context.colours[0]};
    BulletinFile second{board.context, uncoloured, Pass::plain, board.context.colours[0]};
    writeFramedLine(first, "", "\x1B[1;34m", "", 5);
    writeFramedLine(second, "", "", "", 5);
    EXPECT_EQ(coloured.bytes, uncoloured.bytes);
}

TEST(FramedLine, WriteFailureIsReportedUnderItsOwnProcess) {
    BulletinsBoard board;
    DiskFullOut out;
    BulletinFile file{board.context, out, Pass::plain, board.context.colours[0]};
    // The call returns normally; the failure shows up only in the log.
    writeFramedLine(file, "text", "", "", 3);
    EXPECT_EQ(board.work("KORVEX.LOG"),
              "12-21-1993 07:05:09 Situation 61 encountered in process 14\r\n" + std::string(14, ' ') + "\r\n");
}

TEST(BulletinPair, PlainPassWritesTheSameLinesWithoutColours) {
    BulletinsBoard board;
    board.context.colours[5] = {"\x1B[37m", "\x1B[1;34m", "\x1B[1;33m", "\x1B[35m", "\x1B[31m", "\x1B[36m", "\x1B[32m",
                              "HEAD", "TAIL"};
    // One callback yields both bodies: its colour slots hold codes in the ANSI pass and empty
    // strings in the plain one, so it needs no case for the pass.
    writeBulletinPair(board.context, hourlyGraphBulletin, [](BulletinFile& file) {
        file.line(file.colour(0) + "body" + file.colour(6));
    });
    EXPECT_EQ(board.display("HOURLY.ANS"), "HEAD\r\n\x1B[37mbody\x1B[32m\r\nTAIL\r\n");
    EXPECT_EQ(board.display("HOURLY.BBS"), "HEAD\r\nbody\r\nTAIL\r\n");
    // Slots 0 to 6 stay blank afterwards, so code that wants the colours again must set them anew.
    EXPECT_EQ(board.context.colours[5], (ColourSet{"", "", "", "", "", "", "", "HEAD", "TAIL"}));
    EXPECT_EQ(board.context.trap.currentFile1, "C:\\TRIBBS\\DISPLAY\\HOURLY");
}

}  // namespace
}  // namespace korvex::test

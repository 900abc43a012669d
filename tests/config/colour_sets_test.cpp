/*
 * Checks how the colour sets are filled: from built-in defaults when KORVEX.CLR is absent, else
 * from its items, taken nine to a set through five sets. A helper writes a file with a given
 * number of items, and the tests load it into a board whose colours were cleared first and compare
 * whole sets.
 */
#include <gtest/gtest.h>

#include "bulletins/bulletins_board.h"
#include "config/colour_sets.h"

namespace korvex::test {
namespace {

const std::string e = "\x1B";

// n items of KORVEX.CLR: set s slot k is "s.k", except set 2, whose head text
// is an empty quoted item and whose slot 0 holds a comma and an escape byte.
std::string colourFile(int items) {
    std::string text;
    for (int i = 0; i < items; ++i) {
        // Sets count from 1 and slots from 0: i of 9 is set 2 slot 0, and i of 16 is set 2 slot 7.
        int set = i / 9 + 1;
        int slot = i % 9;
        if (set == 2 && slot == 7) {
            text += "\"\"\r\n";
        } else if (set == 2 && slot == 0) {
            text += "\"" + e + "[1;3,7m\"\r\n";
        } else {
            text += std::to_string(set) + "." + std::to_string(slot) + "\r\n";
        }
    }
    return text;
}

ColourSet numbered(int set) {
    ColourSet colours;
    for (int slot = 0; slot < 9; ++slot) {
        colours[static_cast<std::size_t>(slot)] = std::to_string(set) + "." + std::to_string(slot);
    }
    return colours;
}

void loadInto(BulletinsBoard& board) {
    board.context.colours = {};
    loadColourSets(board.context);
}

TEST(ColourSets, DefaultsForAllFiveSetsWithoutTheFile) {
    BulletinsBoard board;
    loadInto(board);
    const ColourSet defaults = {e + "[37m", e + "[1;34m", e + "[1;33m", e + "[35m", e + "[31m", e + "[36m", e + "[32m",
                                "@CLS@@MOREOFF@", "@MOREON@@MORE@"};
    for (std::size_t set = 1; set <= 5; ++set) EXPECT_EQ(board.context.colours[set], defaults) << set;
}

TEST(ColourSets, FortyFiveItemsInSetAndSlotOrder) {
    BulletinsBoard board;
    // The 46th item lies past the five sets of nine and is ignored without a failure.
    board.tree.write("work/KORVEX.CLR", colourFile(45) + "6.0\r\n");
    loadInto(board);
    ColourSet second = numbered(2);
    second[0] = e + "[1;3,7m";
    second[7] = "";
    EXPECT_EQ(board.context.colours[1], numbered(1));
    EXPECT_EQ(board.context.colours[2], second);
    EXPECT_EQ(board.context.colours[5], numbered(5));
    EXPECT_EQ(board.context.trap.currentFile1, "KORVEX.CLR");
    EXPECT_FALSE(board.tree.exists("work/KORVEX.LOG"));
}

TEST(ColourSets, MissingItemsStayEmptyAndTheSecondEndsTheRun) {
    BulletinsBoard board;
    board.tree.write("work/KORVEX.CLR", colourFile(44));
    loadInto(board);
    ColourSet fifth = numbered(5);
    fifth[8] = "";
    EXPECT_EQ(board.context.colours[5], fifth);
    EXPECT_EQ(board.work("KORVEX.LOG"),
              "12-21-1993 07:05:09 Situation 62 encountered in process 3\r\nKORVEX.CLR    \r\n");

    BulletinsBoard shorter;
    shorter.tree.write("work/KORVEX.CLR", colourFile(43));
    // Two items are missing. Each fails its read and its retry, so the second is logged at a count
    // of 4 and ends the run.
    EXPECT_THROW(loadInto(shorter), RunEnded);
}

}  // namespace
}  // namespace korvex::test

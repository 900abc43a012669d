/*
 * Holds two checks on DOS names against tables of good and bad ones: whole file names with their
 * extension, and base names alone.
 */
#include "platform/dos_names.h"

#include <gtest/gtest.h>

#include <string>

namespace korvex {
namespace {

TEST(DosNames, OnlyBareEightDotThreeNamesWithoutDevicesArePlain) {
    struct Case {
        std::string name;
        bool plain;
    };
    // A device name is refused in any letter case and with an extension, as nul.txt, but
    // CONFIG.SYS passes although it begins with CON.
    const Case cases[] = {
        {"README.TXT", true},     {"NEWSTUFF.ZIP", true}, {"README", true},       {"A.B", true},
        {"\x80" "CRAN.ZIP", true}, {"", false},           {".ZIP", false},        {"A.B.C", false},
        {"C:X.ZIP", false},       {"..\\X.ZIP", false},   {"SUB\\X.ZIP", false},  {"SUB/X.ZIP", false},
        {"A B.ZIP", false},       {"A,B.ZIP", false},     {"A*.ZIP", false},      {"X\x7F.ZIP", false},
        {"X\t.ZIP", false},       {"ABCDEFGHI.ZIP", false}, {"FILE.ZIPX", false}, {"NUL", false},
        {"nul.txt", false},       {"COM1.ZIP", false},    {"CLOCK$", false},      {"CONFIG.SYS", true},
    };
    for (const auto& c : cases) EXPECT_EQ(isPlainDosName(c.name), c.plain) << c.name;
}

// What a bulletin line of KORVEX.CFG may hold; a shifted line holds one of
// the others.
TEST(DosNames, BaseNamesHoldOnlyNameCharacters) {
    // Length is not limited here: LONGERTHANEIGHT passes, though a plain name may have only eight
    // characters before the dot.
    for (const char* name : {"LASTCALL", "TOP15", "new_call", "LONGERTHANEIGHT", "\x80" "CRAN"}) {
        EXPECT_TRUE(isDosBaseName(name)) << name;
    }
    for (const char* name : {"", "Cht = Paged SysOp ; chat requests", "OK", "A=B", "A;B", "A,B", "SUB\\TOP",
                             "SUB/TOP", "TOP.ANS", "TOP ", "\tTOP"}) {
        // OK is the one good name in this list.
        EXPECT_EQ(isDosBaseName(name), std::string(name) == "OK") << name;
    }
}

}  // namespace
}  // namespace korvex

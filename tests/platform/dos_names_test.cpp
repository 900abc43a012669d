/*
 * Checks one predicate against a table of names, each with the expected answer.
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
    // The limits are exact: nine letters before the dot or four after it are refused. A device
    // name is refused with an extension too, as in COM1.ZIP, while the high byte 0x80 is allowed.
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

}  // namespace
}  // namespace korvex

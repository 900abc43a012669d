// The switches the help text, the README and korvex(1) list are the switch
// table's, in its order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/switches.h"
#include "support/fakes.h"

namespace korvex {
namespace {

using Names = std::vector<std::string>;

Names tableSwitches() {
    Names names;
    for (const auto& entry : switchList()) names.push_back(std::string(entry.text) + entry.argument);
    return names;
}

std::vector<std::string> sourceLines(const char* relative) {
    std::ifstream file(std::filesystem::path(KORVEX_SOURCE_DIR) / relative, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

// "  /Hnn  mark hour ..." lines of the usage text.
Names helpSwitches() {
    std::istringstream usage(test::commandOutput(std::string("'") + KORVEX_BINARY + "' --help"));
    Names names;
    for (std::string line; std::getline(usage, line);) {
        if (!line.starts_with("  /")) continue;
        names.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    return names;
}

// "| `/Hnn` | ..." rows of the README's switch table.
Names readmeSwitches() {
    Names names;
    bool inSection = false;
    for (const auto& line : sourceLines("README.md")) {
        if (line.starts_with("#")) inSection = line == "### Switches";
        if (!inSection || !line.starts_with("| `/")) continue;
        names.push_back(line.substr(3, line.find('`', 3) - 3));
    }
    return names;
}

// ".B /L" and ".BI /H nn" entries of the manual page's SWITCHES section.
Names manualSwitches() {
    Names names;
    bool inSection = false;
    for (const auto& line : sourceLines("docs/man/korvex.1")) {
        if (line.starts_with(".SH")) inSection = line == ".SH SWITCHES";
        if (!inSection) continue;
        for (const char* request : {".B /", ".BI /"}) {
            if (!line.starts_with(request)) continue;
            std::string name = line.substr(std::string(request).size() - 1);
            std::erase(name, ' ');
            names.push_back(name);
        }
    }
    return names;
}

TEST(SwitchList, TheHelpTextTheReadmeAndTheManualListTheSwitchTable) {
    Names table = tableSwitches();
    ASSERT_EQ(table.size(), 11u);
    EXPECT_EQ(helpSwitches(), table);
    EXPECT_EQ(readmeSwitches(), table);
    EXPECT_EQ(manualSwitches(), table);
}

}  // namespace
}  // namespace korvex

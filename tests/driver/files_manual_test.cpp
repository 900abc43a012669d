// korvex.5 is made from docs/files.md by scripts/files_man.py: the two must
// hold the same text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/fakes.h"

namespace korvex {
namespace {

TEST(FilesManual, IsMadeFromTheFileReference) {
    // The test rebuilds the page by running the script, so a machine without python3 skips it;
    // std::system gives 0 when the shell finds the command.
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    const std::filesystem::path source = KORVEX_SOURCE_DIR;
    // Opened in binary mode because the comparison below is byte for byte.
    std::ifstream page(source / "docs/man/korvex.5", std::ios::binary);
    std::stringstream stored;
    stored << page.rdbuf();
    std::string made = test::commandOutput("python3 '" + (source / "scripts/files_man.py").string() + "' '" +
                                (source / "docs/files.md").string() + "'");
    // Without this check, a script that printed nothing and a page that could not be opened would
    // compare as two equal empty strings.
    EXPECT_FALSE(made.empty());
    EXPECT_EQ(made, stored.str()) << "run: python3 scripts/files_man.py docs/files.md > docs/man/korvex.5";
}

}  // namespace
}  // namespace korvex

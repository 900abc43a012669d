/*
 * Checks the search for a name in one area file, index or listing, from two sides. The first test
 * compares random names against a plain block-by-block scan; the second asks many index and
 * listing pairs for their own names and for those of others. Each test uses one LibraryRun
 * throughout, so later searches meet whatever earlier ones left in its context.
 */
#include "filelib/area_search.h"

#include <random>

#include <gtest/gtest.h>

#include "filelib/library_board.h"

namespace korvex::test {
namespace {

// The plain reading: some 150-byte block of the file contains the name.
bool someBlockContains(const std::string& bytes, const std::string& name) {
    for (std::size_t start = 0; start < bytes.size(); start += 150) {
        if (bytes.substr(start, 150).find(name) != std::string::npos) return true;
    }
    return false;
}

TEST(AreaSearch, IndexFileAnswersLikeABlockByBlockSearch) {
    LibraryRun run;
    std::mt19937 random(5);
    std::string bytes;
    for (int i = 0; i < 1000; ++i) bytes += "AB.Z\r\n"[random() % 6];
    run.writeBbs("FILES/MIXED.IDX", bytes);
    int found = 0;
    // Names are cut from the file itself, so one that is lacking without the Q lies across a block
    // boundary wherever it occurs. Q is not among the six bytes of the file, so every third name
    // must be lacking.
    for (int i = 0; i < 3000; ++i) {
        std::size_t length = 1 + random() % 16;
        std::size_t start = random() % (bytes.size() - length);
        std::string name = bytes.substr(start, length);
        if (i % 3 == 0) name.back() = 'Q';
        bool expected = someBlockContains(bytes, name);
        found += expected;
        ASSERT_EQ(searchIndexFile(run.context, "C:\\BBS\\FILES\\MIXED.IDX", name),
                  expected ? AreaFileSearch::holds : AreaFileSearch::lacks)
            << name << " from " << start;
    }
    EXPECT_GT(found, 1000);
    EXPECT_LT(found, 3000);
    EXPECT_EQ(searchIndexFile(run.context, "C:\\BBS\\FILES\\NONE.IDX", "A"), AreaFileSearch::missing);
}

// More index files and listings than one word of the filter table holds,
// searched in turn as the areas are: each file answers for its own names
// only, whenever it was read in.
TEST(AreaSearch, ManyFilesEachAnswerForTheirOwnNames) {
    LibraryRun run;
    constexpr int files = 150;
    auto nameOf = [](int file, int entry) { return "F" + std::to_string(1000 + file) + "_" + std::to_string(entry) + ".ZIP"; };
    auto pathOf = [](int file, const char* extension) { return "C:\\BBS\\FILES\\A" + std::to_string(file) + extension; };
    for (int file = 0; file < files; ++file) {
        std::string index, listing;
        for (int entry = 0; entry < 3; ++entry) {
            std::string name = nameOf(file, entry);
            // Padding to 150 bytes starts each name on a block of its own, so none is split.
            index += name + std::string(150 - name.size(), ' ');
            std::string line = name + "  12345  01-01-93  A file";
            listing += line + std::string(76 - line.size(), ' ') + "\r\n";
        }
        run.writeBbs("FILES/A" + std::to_string(file) + ".IDX", index);
        run.writeBbs("FILES/A" + std::to_string(file) + ".LST", listing);
    }
    // The first and last file, and numbers around multiples of 64. With file % 3 below, the
    // matching searches reach all three entries: 63 asks for entry 0, 64 for 1, 128 for 2.
    for (int sought : {0, 149, 64, 63, 128, 7}) {
        for (int file = 0; file < files; ++file) {
            std::string name = nameOf(sought, file % 3);
            AreaFileSearch expected = file == sought ? AreaFileSearch::holds : AreaFileSearch::lacks;
            ASSERT_EQ(searchIndexFile(run.context, pathOf(file, ".IDX"), name), expected) << name << " in " << file;
            ASSERT_EQ(searchListing(run.context, pathOf(file, ".LST"), name), expected) << name << " in " << file;
        }
    }
}

}  // namespace
}  // namespace korvex::test

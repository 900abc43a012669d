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

}  // namespace
}  // namespace korvex::test

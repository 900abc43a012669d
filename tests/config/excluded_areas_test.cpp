#include "config/file_areas.h"

#include <gtest/gtest.h>

#include "filelib/library_board.h"

namespace korvex::test {
namespace {

// Area numbers are 16-bit: one outside that range overflows and is not
// stored, so it cannot make the excluded-area list look non-empty.
TEST(ExcludedAreas, ExcludedAreaNumberBeyondSixteenBitsOverflows) {
    LibraryRun run;
    run.writeAreas({{"", "C:\\A.LST", "", ""}});
    run.writeWork("KORVEX.AFX", "40000\r\n2\r\n-32768\r\n");
    buildFileAreaTable(run.context);
    EXPECT_EQ(run.context.fileAreas.excludedAreas, (std::vector<std::int32_t>{2, -32768}));
}

}  // namespace
}  // namespace korvex::test

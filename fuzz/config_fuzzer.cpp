// KORVEX.CFG read from fuzzed bytes, then the door menu of the board it
// names (the demo board), which appends to the same tally list.
#include "config/config_file.h"
#include "config/reference_lists.h"
#include "fuzz_support.h"

using namespace korvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto work = fuzz::emptyWorkFolder();
    fuzz::writeFile(work / "KORVEX.CFG", fuzz::bytesOf(data, size));
    fuzz::StageBoard board(work);
    board.stage(1, [&] { readConfiguration(board.context()); });
    board.stage(3, [&] { loadDoorMenu(board.context()); });
    if (board.context().config.tallyItems.size() > tallyCapacity) __builtin_trap();
    return 0;
}

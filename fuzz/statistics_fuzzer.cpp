// A whole incremental run of the demo board with one of its own files
// replaced by fuzzed bytes: the statistics store, the reference lists, the
// colour sets and the host's door menu. The first byte picks the file, the
// second how often each further byte is repeated (times 512, 0 for once).
#include "fuzz_support.h"

using namespace korvex;

namespace {

constexpr const char* ownFiles[] = {
    "KORVEX.WRK", "KORVEX.TIM", "KORVEX.DOR", "KORVEX.DLD", "KORVEX.UPL", "KORVEX.FIL", "KORVEX.GUY",
    "KORVEX.TTX", "KORVEX.XCL", "KORVEX.CLR", "KORVEX.AFX", "KORVEX.CHK", "DOORS.MNU",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    std::string name = ownFiles[data[0] % std::size(ownFiles)];
    auto board = fuzz::freshDemoBoard();
    // A position inside the demo log, so that the run is incremental.
    fuzz::writeFile(board / "work" / "KORVEX.WRK", " 3000 \r\n");
    auto path = name == "DOORS.MNU" ? fuzz::homeOf(board) / "NWORK" / name : board / "work" / name;
    std::string bytes = fuzz::bytesOf(data + 2, size - 2);
    fuzz::writeFile(path, data[1] == 0 ? bytes : fuzz::stretched(bytes, data[1] * std::size_t{512}));
    fuzz::runBoard(board, {"/D"});
    return 0;
}

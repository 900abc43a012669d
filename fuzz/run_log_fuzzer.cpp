// A whole run of the demo board over a fuzzed CALLERS.LOG. The first byte
// picks the switches and the run mode: bit 0 "/T1" (trim to about 1000
// bytes), bit 1 "/D", bit 2 "/ST", bit 3 an incremental run whose KORVEX.WRK
// points into the log (bits 4 to 7 say where), and with bit 2 and bit 3 both
// set, a second run after the first.
#include "fuzz_support.h"

using namespace korvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned mode = data[0];
    const std::string log = fuzz::bytesOf(data + 1, size - 1);
    auto board = fuzz::freshDemoBoard();
    fuzz::writeFile(fuzz::homeOf(board) / "MWORK" / "CALLERS.LOG", log);
    if (mode & 8) {
        std::size_t seen = log.size() * (mode >> 4) / 16;
        fuzz::writeFile(board / "work" / "KORVEX.WRK", " " + std::to_string(seen + 1) + " \r\n");
    }
    std::vector<std::string> arguments;
    if (mode & 1) arguments.push_back("/T1");
    if (mode & 2) arguments.push_back("/D");
    if (mode & 4) arguments.push_back("/ST");
    fuzz::runBoard(board, arguments);
    if ((mode & 12) == 12) fuzz::runBoard(board, {"/D"});
    return 0;
}

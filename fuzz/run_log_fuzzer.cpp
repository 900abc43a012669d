// A whole run of the demo board over a fuzzed CALLERS.LOG. The first byte
// picks the run mode: bit 0 "/T1" (trim to about 1000 bytes), bit 1 "/D",
// bit 2 "/ST", bit 3 an incremental run whose KORVEX.WRK points into the log
// (bits 4 to 7 say where), and with bits 2 and 3 both set, a second run after
// the first. The second byte adds switches: "/R", "/L", "/M", "/A", "/H03",
// "/F", "/Z".
#include "fuzz_support.h"

using namespace korvex;

namespace {

constexpr const char* moreSwitches[] = {"/R", "/L", "/M", "/A", "/H03", "/F", "/Z"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const unsigned mode = data[0];
    const std::string log = fuzz::bytesOf(data + 2, size - 2);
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
    for (std::size_t k = 0; k < std::size(moreSwitches); ++k) {
        if (data[1] >> k & 1) arguments.push_back(moreSwitches[k]);
    }
    fuzz::runBoard(board, arguments);
    if ((mode & 12) == 12) fuzz::runBoard(board, {"/D"});
    return 0;
}

// SYSDAT1.DAT from fuzzed bytes, and the archiver commands chosen from it.
#include "config/host_data.h"
#include "fuzz_support.h"

using namespace korvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto home = fuzz::scratch() / "home";
    std::filesystem::remove_all(home);
    fuzz::writeFile(home / "SYSDAT1.DAT", fuzz::bytesOf(data, size));
    fuzz::StageBoard board(fuzz::scratch());
    // File names are appended straight to bbsDir, so it must end in a backslash.
    board.context().config.bbsDir = home.string() + "\\";
    board.context().options.uploadSwitch = true;
    board.stage(1, [&] { readHostData(board.context()); });
    // Runs even when the first stage was cut short, on whatever host data that stage had stored by
    // then.
    board.stage(2, [&] { chooseArchiverCommands(board.context()); });
    if (board.context().host.archiveExtension.size() > 3) __builtin_trap();
    return 0;
}

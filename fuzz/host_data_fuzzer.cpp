// SYSDAT1.DAT from fuzzed bytes, and the archiver commands chosen from it.
#include "config/host_data.h"
#include "fuzz_support.h"

using namespace korvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto home = fuzz::scratch() / "home";
    std::filesystem::remove_all(home);
    fuzz::writeFile(home / "SYSDAT1.DAT", fuzz::bytesOf(data, size));
    fuzz::StageRig rig(fuzz::scratch());
    rig.context().config.bbsDir = home.string() + "\\";
    rig.context().options.uploadSwitch = true;
    rig.stage(1, [&] { readHostData(rig.context()); });
    // stage swallows RunEnded, so this runs even when readHostData ended its stage early, on
    // whatever host data was set by then.
    rig.stage(2, [&] { chooseArchiverCommands(rig.context()); });
    // A longer extension traps, which the fuzzer reports as a crash.
    if (rig.context().host.archiveExtension.size() > 3) __builtin_trap();
    return 0;
}

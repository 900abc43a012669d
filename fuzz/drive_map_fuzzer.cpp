// KORVEX.DRV from fuzzed bytes, then DOS paths through the host file system
// with the map it gave: the first line of the input is the list of paths
// (separated by "|"), the rest the drive file.
#include "fuzz_support.h"
#include "platform/drive_map.h"
#include "platform/failure.h"

using namespace korvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string paths;
    std::string driveFile;
    if (!fuzz::splitAtFirstLine(data, size, paths, driveFile)) return 0;
    auto work = fuzz::emptyWorkFolder();
    fuzz::writeFile(work / "KORVEX.DRV", driveFile);
    std::vector<std::string> problems;
    DriveMap drives = loadDriveMap(work.string(), problems);
    auto files = makeHostFileSystem(work.string(), drives);
    for (std::size_t at = 0; at <= paths.size();) {
        std::size_t bar = std::min(paths.find('|', at), paths.size());
        try {
            files->hostPath(paths.substr(at, bar - at));
        } catch (const Failure&) {
        }
        at = bar + 1;
    }
    return 0;
}

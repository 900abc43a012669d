// FAREA.DAT, KORVEX.AFX and KORVEX.CHK from fuzzed bytes: the first byte's
// bits turn on flagged areas, "/Z" and upload checking; the next two give
// the lengths of the AFX and CHK parts, the rest is FAREA.DAT.
#include "config/file_areas.h"
#include "fuzz_support.h"

using namespace korvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    std::string rest = fuzz::bytesOf(data + 3, size - 3);
    std::size_t afx = std::min<std::size_t>(data[1], rest.size());
    std::size_t chk = std::min<std::size_t>(data[2], rest.size() - afx);
    auto work = fuzz::emptyWorkFolder();
    fuzz::writeFile(work / "KORVEX.AFX", rest.substr(0, afx));
    fuzz::writeFile(work / "KORVEX.CHK", rest.substr(afx, chk));
    fuzz::writeFile(work / "MWORK" / "FAREA.DAT", rest.substr(afx + chk));
    fuzz::StageBoard board(work);
    RunContext& context = board.context();
    context.config.bbsDir = context.state.workDir;
    context.config.includeFlaggedAreas = data[0] & 1;
    context.options.mapDriveD = data[0] & 2;
    context.options.checkUploads = data[0] & 4;
    board.stage(6, [&] { buildFileAreaTable(context); });
    const FileAreas& areas = context.fileAreas;
    if (areas.areas.size() > 200 || areas.uploadDirectories.size() > 200 || areas.excludedAreas.size() > 50 ||
        areas.watchList.size() > 20) {
        __builtin_trap();
    }
    return 0;
}

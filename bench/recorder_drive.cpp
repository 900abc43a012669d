// Measures the download recorder on its own, standing in for the caller-log
// scan: every download line of MWORK\CALLERS.LOG from a byte offset on goes
// to recordDownload, with the call of the last logon line open. Built by
// bench/filelib_bench.sh --recorder against the core library.
//
// usage: recorder_drive OFFSET [switches]   (run in the work folder)
//   OFFSET 0 is a fresh start over the whole log; any other offset is an
//   incremental run that starts after that many bytes.
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "common/run_context.h"
#include "config/config_file.h"
#include "config/file_areas.h"
#include "config/host_data.h"
#include "config/switches.h"
#include "filelib/download_recorder.h"
#include "platform/text_files.h"

#include "host_services.h"

using namespace korvex;

namespace {

void feedDownloads(RunContext& context, std::int64_t offset) {
    auto log = context.files.openRead(context.config.bbsDir + "MWORK\\CALLERS.LOG");
    LineReader reader(*log, offset);
    for (std::string line; reader.next(line);) {
        std::string upperLine = upper(line);
        if (auto at = upperLine.find("LOGGED ON AT"); at != std::string::npos) {
            context.callers.rowPointer = 1;
            context.callers.rows[1][field::name] = line.substr(0, at);
            context.callers.rows[1][field::logonStamp] = line.substr(at + 13, 14);
            context.callers.callOpen = true;
        } else if (context.callers.callOpen && contains(upperLine, "DOWNLOADED FILE")) {
            recordDownload(context, line);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::int64_t offset = std::stoll(argv[1]);
    HostServices host;
    auto& files = host.files;
    RunContext context(host.services(), commandTail({argv + 2, argv + argc}));
    try {
        context.trap.arm();
        context.state.workDir = files->currentDirectory() + "\\";
        context.options = readSwitches(context.commandTail);
        readConfiguration(context);
        readHostData(context);
        context.state.logPosition = offset > 0 ? offset : 1;
        context.state.freshStart = offset == 0;
        buildFileAreaTable(context);
        feedDownloads(context, offset);
        applyListingUpdates(context);
    } catch (const RunEnded&) {
        return 0;
    }
    return 0;
}

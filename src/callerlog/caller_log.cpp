/*
 * Keeps the open caller log in the run context's layer states, so that opening, reading and
 * closing share one handle without a global.
 */
#include "callerlog/caller_log.h"

#include "common/fatal_stop.h"
#include "common/labelled_file.h"
#include "common/process_numbers.h"

namespace korvex {
namespace {

struct OpenCallerLog {
    std::unique_ptr<InFile> file;
};

}  // namespace

void openCallerLog(RunContext& context) {
    std::string path = context.config.bbsDir + "MWORK\\CALLERS.LOG";
    if (!context.files.exists(path)) fatalStop(context, FatalStop::callerLogMissing, context.files.explainPath(path));
    context.trap.step(process::callerLog, [&] {
        // Taken by reference, so that the file assigned below stays in the layer state after this
        // step ends.
        std::unique_ptr<InFile>& log = context.layerStates.of<OpenCallerLog>().file;
        log = LabelledFile(context, FileLabel::first, "CALLERS.LOG").openRead(path);
        context.state.callerLogLength = log->size();
    });
}

// The pointer is only lent: the layer state keeps ownership, so callers must not delete it.
InFile* openedCallerLog(RunContext& context) { return context.layerStates.of<OpenCallerLog>().file.get(); }

void closeCallerLog(RunContext& context) { context.layerStates.forget<OpenCallerLog>(); }

}  // namespace korvex

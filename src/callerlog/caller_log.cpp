#include "callerlog/caller_log.h"

#include "common/fatal_stop.h"
#include "common/process_numbers.h"

namespace korvex {

void openCallerLog(RunContext& context) {
    std::string path = context.config.bbsDir + "MWORK\\CALLERS.LOG";
    if (!context.files.exists(path)) fatalStop(context, FatalStop::callerLogMissing, context.files.explainPath(path));
    context.trap.step(process::callerLog, [&] {
        context.trap.currentFile1 = "CALLERS.LOG";
        context.callerLog = context.files.openRead(path);
        context.state.callerLogLength = context.callerLog->size();
    });
}

}  // namespace korvex

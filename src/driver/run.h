#pragma once
#include <span>
#include <string>
#include <vector>

#include "common/run_context.h"

namespace korvex {

inline constexpr const char* bannerText = "Brovik's-Utility V3.06";

// Exit codes of a run that ended early. As the DOS program did, every such
// run ends with 0 (plain); with distinct codes a fatal stop, the error limit
// and Ctrl-C each have a code of their own, and so have a run that went
// through with logged failures or uploads left unchecked and a run that
// found another one working.
enum class ExitCodes { plain, distinct };

namespace exitCode {
inline constexpr int fatalStop = 2;
inline constexpr int errorLimit = 3;
inline constexpr int interrupted = 130;  // as a shell reports a Ctrl-C
// The run went through, but logged a failure or left uploads unchecked.
inline constexpr int completedWithProblems = 4;
inline constexpr int otherRun = 75;      // another run holds the work folder: try again later
}  // namespace exitCode

// The lock file in the work folder that one run at a time holds.
inline constexpr const char* lockFileName = "KORVEX.LCK";
// What the run that holds the work folder said of itself (its process id,
// start and switches); empty when it has not said yet.
std::string lockHolder(FileSystem& files, const std::string& workDir);

// One whole run over the given services; returns the exit code.
int runKorvex(Services services, const std::vector<std::string>& arguments, ExitCodes codes = ExitCodes::plain);

// The low byte of code becomes the exit status that the run ends with.
void setExitCode(RunContext& context, int code);

// "/U": the archiver commands and KORVEX.ACX (process 2).
void prepareUploadChecking(RunContext& context);

// Whether the run reads FAREA.DAT and the area files: on a nightly run, with
// "/D" or with "/U".
bool fileAreaPhaseNeeded(const RunContext& context);

// What `korvex --check` does with a stage: the stages that find the run's
// files and change none it runs (over a file system that writes nothing),
// a guarded one also when its guard is false; the others it leaves out.
enum class InCheck { left, run, runAlways };

struct Stage {
    int process;  // the error trap's
    const char* name;
    bool (*guard)(const RunContext&);
    void (*run)(RunContext&);
    InCheck inCheck;
};

// The stage table of the run.
std::span<const Stage> runStageTable();

// The stages of a run in order, on a context already made.
void runStages(RunContext& context);

}  // namespace korvex

#include "driver/run.h"

#include "bulletins/bulletins.h"
#include "callerlog/caller_log.h"
#include "callerlog/log_fingerprint.h"
#include "callerlog/scan.h"
#include "callerlog/skipped_logons.h"
#include "callerlog/statistics_store.h"
#include "callerlog/trim.h"
#include "common/labelled_file.h"
#include "common/process_numbers.h"
#include "config/colour_sets.h"
#include "config/config_file.h"
#include "config/file_areas.h"
#include "config/host_data.h"
#include "config/reference_lists.h"
#include "config/switches.h"
#include "driver/run_summary.h"
#include "filelib/download_recorder.h"
#include "filelib/upload_checker.h"
#include "filelib/upload_events.h"
#include "platform/bytes.h"
#include "platform/processors.h"
#include "platform/text_files.h"

namespace korvex {
namespace {

constexpr const char* journalName = "KORVEX.JNL";

const char* recoveryMessage(JournaledFileSystem::Recovery recovery) {
    switch (recovery) {
        case JournaledFileSystem::Recovery::finished:
            return " KORVEX.JNL of a stopped run held a whole commit: the commit was finished";
        case JournaledFileSystem::Recovery::undone:
            return " KORVEX.JNL of a stopped run held no whole commit: its changes were undone";
        case JournaledFileSystem::Recovery::removed:
            return " KORVEX.JNL of a stopped run recorded no change: it was removed";
        case JournaledFileSystem::Recovery::none:
            break;
    }
    // Null means that there was no old journal to deal with, and openJournal then logs nothing.
    return nullptr;
}

// The run as the lock file and the journal name it.
std::string runDescription(RunContext& context) {
    return "process " + std::to_string(currentProcessId()) + ", started " + context.clock.date() + " " +
           context.clock.time() + ", switches " + (context.commandTail.empty() ? "none" : context.commandTail);
}

// Another run holds the folder: this one changes nothing and says which run
// that is.
[[noreturn]] void otherRunWorking(RunContext& context) {
    std::string other;
    context.trap.step(process::startUp, [&] { other = lockHolder(context.files, context.state.workDir); });
    std::string text = "Another korvex run is working in this folder (" +
                       (other.empty() ? std::string("it has not said which yet") : other) +
                       "); this run changed nothing";
    context.console.line(text + ".", LineKind::stop);
    context.trap.step(process::startUp, [&] { context.log.message(" " + text); });
    throw RunEnded{RunEnd::otherRun};
}

// One run per work folder, before a left journal is looked at.
void lockWorkFolder(RunContext& context) {
    std::string path = context.state.workDir + lockFileName;
    bool locked = context.trap.step(process::startUp, [&] {
        context.runLock = context.files.tryLock(path);
        if (context.runLock) context.runLock->describe(runDescription(context) + std::string(crlf));
    });
    if (locked && context.runLock) return;
    if (locked) otherRunWorking(context);
    context.console.line("KORVEX.LCK could not be set up; run ended.", LineKind::stop);
    throw RunEnded{RunEnd::fatalStop};
}

// A journal left by a stopped run is finished or undone before this run
// opens its own; a run that cannot do both changes nothing.
void openJournal(RunContext& context) {
    std::string path = context.state.workDir + journalName;
    bool opened = context.trap.step(process::startUp, [&] {
        if (const char* message = recoveryMessage(context.journal.recover(path))) context.log.message(message);
        context.journal.begin(path, {"KORVEX.LOG"}, runDescription(context));
    });
    if (opened) return;
    context.console.line("KORVEX.JNL could not be set up; run ended.", LineKind::stop);
    throw RunEnded{RunEnd::fatalStop};
}

void startUp(RunContext& context) {
    context.tally.startSeconds = context.clock.secondsSinceMidnight();
    context.trap.arm();
    context.console.banner(bannerText);
    context.state.workDir = context.files.currentDirectory() + "\\";
    lockWorkFolder(context);
    openJournal(context);
}

// A commit that cannot be made changes nothing: the error trap logs why, the
// run's changes are undone and the run ends before the upload checker. One
// that fails after its record is finished by the next start.
void commit(RunContext& context) {
    bool committed = LabelledFile(context, FileLabel::first, journalName).openingAlone([&] {
        return context.trap.stage(process::endOfRun, [&] { context.journal.commit(); });
    });
    if (committed) return;
    const char* text = context.journal.committedInPart()
                           ? "The run's changes were committed but not all made: the next run makes the rest; run ended."
                           : "The run's changes could not be committed and were undone; run ended.";
    context.console.line(text, LineKind::stop);
    context.trap.step(process::endOfRun, [&] { context.log.message(std::string(" ") + text); });
    throw RunEnded{RunEnd::fatalStop};
}

void readRunSwitches(RunContext& context) { context.options = readSwitches(context.commandTail); }

// The calls and downloads the scan counts go into the run's summary.
void scan(RunContext& context) {
    auto countedDownload = [](RunContext& c, std::string_view line) {
        ++c.tally.downloads;
        recordDownload(c, line);
    };
    std::int32_t hoursBefore = context.stats.hourlyTotal;
    scanCallerLog(context, ScanHooks{countedDownload, handleUpload, appendLastGatheredUploads});
    context.tally.callsCounted = context.stats.hourlyTotal - hoursBefore;
    context.trap.step(process::scan, [&] { reportSkippedLogons(context); });
}

void trim(RunContext& context) {
    std::int64_t lengthBefore = context.state.callerLogLength;
    trimCallerLog(context);
    context.tally.trimmedBytes = lengthBefore - context.state.callerLogLength;
}

void markDroppedCarrier(RunContext& context) { setExitCode(context, 1); }

bool always(const RunContext&) { return true; }
bool uploadSwitchGiven(const RunContext& c) { return c.options.uploadSwitch; }
bool trimRequested(const RunContext& c) { return c.options.trimRequested; }
bool callerTableFilled(const RunContext& c) { return c.callers.filledRows() > 0; }
// On a nightly run without new tally hits the bulletin is left as it stands; a fresh start writes
// it even when nothing was counted, as long as there are items to list.
bool tallyToWrite(const RunContext& c) {
    return !c.config.tallyItems.empty() && (c.state.freshStart || c.stats.tallyChanged);
}
bool newCallersFound(const RunContext& c) { return c.stats.newCallers.count > 0; }
bool topTablesChanged(const RunContext& c) { return c.stats.uploadsTallied || c.stats.downloadsRecorded; }
bool hoursCounted(const RunContext& c) { return c.stats.hourlyTotal > 0; }
bool uploadsToCheck(const RunContext& c) { return c.options.checkUploads; }
bool droppedCarrier(const RunContext& c) { return c.state.droppedCarrierSeen; }

// The run, in order. A stage whose guard is false is skipped; each stage runs
// under the error trap with its process number (its own steps retry; a
// failure that escapes them ends the stage).
constexpr Stage stages[] = {
    {process::startUp, "start-up", always, startUp, InCheck::left},
    {process::configuration, "switches", always, readRunSwitches, InCheck::run},
    {process::configuration, "configuration file", always, readConfiguration, InCheck::run},
    {process::configuration, "host system data", always, readHostData, InCheck::run},
    {process::referenceLists, "archiver commands and accepted extensions", uploadSwitchGiven, prepareUploadChecking,
     InCheck::run},
    {process::referenceLists, "excluded file names", always, loadExcludedFileNames, InCheck::run},
    {process::workFiles, "door menu", always, loadDoorMenu, InCheck::run},
    {process::workFiles, "work files", always, loadWorkFiles, InCheck::run},
    {process::workFiles, "colour sets", always, loadColourSets, InCheck::run},
    {process::callerLog, "trimmed log left over", trimRequested, restoreLogFromLeftover, InCheck::left},
    {process::callerLog, "caller log", always, openCallerLog, InCheck::run},
    {process::callerLog, "trim option", trimRequested, checkTrimOption, InCheck::run},
    {process::callerLog, "log fingerprint", always, checkLogFingerprint, InCheck::run},
    {process::callerLog, "log position", always, adjustLogPosition, InCheck::run},
    {process::tallyCounts, "tally counts", always, loadTallyCounts, InCheck::run},
    {process::tallyCounts, "exclusion list", always, loadExclusionList, InCheck::run},
    // The check reads FAREA.DAT even for a run that does without it: every
    // nightly run after it reads it and edits the listings.
    {process::fileAreas, "file-area phase", fileAreaPhaseNeeded, buildFileAreaTable, InCheck::runAlways},
    {process::fileAreas, "top tables", always, loadOrDeleteTopTables, InCheck::left},
    {process::fileAreas, "scan start", always, prepareScan, InCheck::left},
    {process::scan, "caller-log scan", always, scan, InCheck::left},
    {process::downloadRecorder, "listing updates", always, applyListingUpdates, InCheck::left},
    {process::callerLog, "trim", trimRequested, trim, InCheck::left},
    {process::lastCallers, "last callers", callerTableFilled, writeLastCallers, InCheck::left},
    {process::activityTally, "activity tally", tallyToWrite, writeActivityTally, InCheck::left},
    {process::newCallers, "new callers", newCallersFound, writeNewCallers, InCheck::left},
    {process::topLists, "top 15 list", topTablesChanged, writeTopLists, InCheck::left},
    {process::endOfRun, "hourly usage graph", hoursCounted, writeHourlyGraph, InCheck::left},
    {process::endOfRun, "commit", always, commit, InCheck::left},
    {process::endOfRun, "upload checker", uploadsToCheck, runUploadChecker, InCheck::left},
    {process::endOfRun, "exit code", droppedCarrier, markDroppedCarrier, InCheck::left},
    {process::endOfRun, "run summary", always, logRunSummary, InCheck::left},
};

}  // namespace

std::span<const Stage> runStageTable() { return stages; }

std::string lockHolder(FileSystem& files, const std::string& workDir) {
    std::vector<std::string> lines = readLines(files, workDir + lockFileName);
    return lines.empty() ? std::string() : lines.front();
}

void prepareUploadChecking(RunContext& context) {
    chooseArchiverCommands(context);
    loadAcceptedExtensions(context);
}

bool fileAreaPhaseNeeded(const RunContext& c) {
    return c.state.incremental() || c.options.forceDownloadRecording || c.options.checkUploads;
}

// Only the low byte is kept: 256 becomes 0 and -1 becomes 255.
void setExitCode(RunContext& context, int code) { context.state.exitCode = code & 0xFF; }

// A run that ends early (a fatal stop, Ctrl-C, the error limit) is undone:
// the next run does its work once.
void runStages(RunContext& context) {
    try {
        for (const Stage& stage : stages) {
            if (!stage.guard(context)) continue;
            context.trap.stage(stage.process, [&] { stage.run(context); });
        }
    } catch (const RunEnded&) {
        closeCallerLog(context);
        context.journal.rollBack();
        throw;
    }
    closeCallerLog(context);
}

namespace {

struct EarlyEndCode {
    RunEnd reason;
    int code;
};
constexpr EarlyEndCode earlyEndCodes[] = {
    {RunEnd::fatalStop, exitCode::fatalStop},
    {RunEnd::errorLimit, exitCode::errorLimit},
    {RunEnd::interrupted, exitCode::interrupted},
    {RunEnd::otherRun, exitCode::otherRun},
};

int earlyEndCode(RunEnd reason, ExitCodes codes) {
    // Plain mode hides the early end from the calling script; the reason is looked up only for
    // distinct codes, and one that has no row also gives 0.
    if (codes == ExitCodes::plain) return 0;
    for (const auto& entry : earlyEndCodes) {
        if (entry.reason == reason) return entry.code;
    }
    return 0;
}

// A run that went through but logged a failure, or that was to check
// uploads and left some in the queue.
bool leftProblems(const RunContext& context) {
    return context.trap.loggedFailures() > 0 || (context.options.checkUploads && context.tally.uploadsWaiting > 0);
}

}  // namespace

int runKorvex(Services services, const std::vector<std::string>& arguments, ExitCodes codes) {
    RunContext context(services, commandTail(arguments));
    try {
        runStages(context);
    } catch (const RunEnded& ended) {
        return earlyEndCode(ended.reason, codes);
    }
    if (codes == ExitCodes::distinct && leftProblems(context)) return exitCode::completedWithProblems;
    return context.state.exitCode;
}

}  // namespace korvex

/*
 * Frames the check of the upload queue: run prepares the scratch folder, works through the queue
 * and always goes on to finish, which cleans up and decides what stays on disk for the next run.
 * File and command work mostly goes through step, whose false result tells of a failure. The
 * scratch folder is the current directory during the checks, so finish has to leave it before
 * removing it.
 */
#include "filelib/upload_checker.h"

#include <algorithm>

#include "common/leftover_files.h"
#include "filelib/upload_checker_steps.h"
#include "filelib/upload_entry.h"
#include "platform/bytes.h"

namespace korvex {
namespace {

constexpr int refused = 1;  // the code of a step that could not be done

// Ends an exit-code capture that a failing command left open.
class ExitCapture {
public:
    explicit ExitCapture(CommandInterpreter& commands) : commands_(commands) { commands_.beginExitCapture(); }
    ExitCapture(const ExitCapture&) = delete;
    ExitCapture& operator=(const ExitCapture&) = delete;
    // Reached with the capture still open when the command throws before end was called.
    ~ExitCapture() {
        if (open_) commands_.endExitCapture();
    }
    int end() {
        // Cleared before the call, so that the destructor does not end the capture a second time
        // if the call throws.
        open_ = false;
        return commands_.endExitCapture();
    }

private:
    CommandInterpreter& commands_;
    bool open_ = true;
};

}  // namespace

void UploadChecker::run() {
    if (!files_.exists(queuePath())) return;
    files_.discard(progressPath() + ".$$$");
    loadProgress();
    // The first part that fails keeps the later ones from running, and finish then leaves the
    // queue in place.
    bool finished = prepareScratch() && openQueue() && checkQueue();
    finish(finished);
}

bool UploadChecker::prepareScratch() {
    bool ready = step([&] {
        if (!files_.directoryExists(scratch_)) files_.makeDirectory(scratch_);
        files_.changeDirectory(scratch_);
    });
    if (!ready) {
        show("*Unable to use " + scratch_ + ", uploads NOT checked!", LineKind::warning);
        log(" Unable to use " + scratch_ + ", uploads NOT checked!");
        return false;
    }
    clearScratch();
    return true;
}

void UploadChecker::clearScratch() {
    step([&] {
        // One step covers the whole loop: a file that cannot be removed ends it, and the names
        // after it stay.
        for (const std::string& name : files_.find(scratch_ + "\\*.*")) files_.remove(scratch_ + "\\" + name);
    });
}

bool UploadChecker::present(const std::string& path) {
    bool found = false;
    step([&] { found = files_.exists(path); });
    return found;
}

int UploadChecker::runChecked(const std::string& line) {
    // Stays at 1 when the step fails before the code is captured, so the caller sees a failed
    // command and not a 0.
    int code = refused;
    step([&] {
        CommandInterpreter& commands = commandInterpreter(context_);
        ExitCapture capture(commands);
        commands.run(line);
        code = capture.end();
    });
    return code;
}

void UploadChecker::runUnchecked(const std::string& line) {
    step([&] { commandInterpreter(context_).run(line); });
}

void UploadChecker::finish(bool queueFinished) {
    // The queue file is let go here, before it is replaced or removed below.
    reader_.reset();
    queue_.reset();
    boundPrograms({});
    clearScratch();
    std::string workFolder = context_.state.workDir;
    if (workFolder.ends_with('\\')) workFolder.pop_back();
    // Windows does not remove a folder that is the current directory.
    step([&] { files_.changeDirectory(workFolder); });
    if (files_.directoryExists(scratch_)) step([&] { files_.removeDirectory(scratch_); });
    // Queue and progress file both stay, so the next run can resume where this one stopped.
    if (!queueFinished) return;
    if (!keptRecords_.empty()) {
        // The progress belongs to the old queue, so it goes before the kept records become the new
        // one. If it cannot be removed, the old queue stays with it.
        if (!present(progressPath()) || step([&] { files_.remove(progressPath()); })) {
            step([&] {
                replaceFile(files_, queuePath(), [&](OutFile& out) {
                    for (const std::string& record : keptRecords_) out.writeLine(record);
                });
            });
        }
        return;
    }
    // Here the queue goes first: if that fails, the progress file stays beside it and its records
    // still count as done.
    if (step([&] { files_.remove(queuePath()); }) && present(progressPath())) {
        step([&] { files_.remove(progressPath()); });
    }
}

void runUploadChecker(RunContext& context) { UploadChecker(context).run(); }

bool isCheckerFileName(std::string_view name) {
    static constexpr std::string_view ownNames[] = {"$TMP$", "$COPY$", "DESC.SDI", "T$", entryEditTemporaryName,
                                                    "KORVEX.MSG"};
    std::string upperName = upper(name);
    if (std::find(std::begin(ownNames), std::end(ownNames), upperName) != std::end(ownNames)) return true;
    // A left-over $TMP.TMP kept as $TMP.001 and on, or by older versions as
    // $TMP0001.TMP and on.
    bool keptListing = isKeptLeftoverName(upperName, entryEditTemporaryName) ||
                       (upperName.starts_with("$TMP") && upperName.ends_with(".TMP"));
    // These endings count whatever stands before them, and in either case: setup.kvj is skipped
    // like SETUP.KVJ.
    return keptListing || upperName.ends_with(".$$$") || upperName.ends_with(".KVJ");
}

}  // namespace korvex

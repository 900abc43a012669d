// The verdict on one upload: its test, its extraction (or copy) and its scan,
// the limits its programs met, and the removal of one that failed.
#include <algorithm>

#include "config/settings.h"
#include "filelib/archive_types.h"
#include "filelib/upload_checker_steps.h"
#include "filelib/upload_entry.h"
#include "platform/bytes.h"

namespace korvex {
namespace {

// Exit code that check reports as lack of memory, leaving the upload in place instead of removing
// it as failed.
constexpr int notEnoughMemory = 6;

// Unpacked, an upload may fill the scratch folder with 100 times its size
// (at least this much), or with what the sysop set.
constexpr std::int64_t uploadGrowth = 100;
constexpr std::int64_t smallestBound = 1 << 20;

// What an over-limit stop says, and the setting that moves the limit.
std::string overLimitText(ProgramStop stop, const std::string& program, std::int64_t bound, const ProgramRules& rules) {
    // Used by both texts that name a byte bound: a folder filled too far, and an upload too large
    // to start with.
    std::string bytesSetting = rules.uploadMaxBytesGiven
                                   ? "KORVEX_UPLOAD_MAX_BYTES"
                                   : "100 times its size, at least 1 MiB and at most " + byteCountText(rules.uploadMaxBytes) +
                                         "; KORVEX_UPLOAD_MAX_BYTES sets it";
    switch (stop) {
        case ProgramStop::timedOut:
            return program + " ran for more than " + std::to_string(rules.seconds) +
                   " seconds (KORVEX_PROGRAM_SECONDS)";
        case ProgramStop::tooManyFiles:
            return program + " unpacked more than " + std::to_string(rules.uploadMaxFiles) +
                   " files (KORVEX_UPLOAD_MAX_FILES)";
        case ProgramStop::tooManyBytes:
            return program + " unpacked more than " + byteCountText(bound) + " (" + bytesSetting + ")";
        case ProgramStop::none: break;
    }
    // Reached with ProgramStop::none, which bytesBound passes when the upload itself is over the
    // bound before a program has run; the program name is unused then.
    return "it is larger than " + byteCountText(bound) + " (" + bytesSetting + ")";
}

}  // namespace

// True means this upload is settled: gone, queued again, removed, or passed. False means the check
// could not be carried through, for lack of memory, a program that would not run, or a phase that
// could not be noted.
bool UploadChecker::check(QueuedUpload& upload) {
    if (!present(upload.path())) {
        show("*Upload " + upload.name + " is gone from " + upload.directory + ", NOT Checked!", LineKind::warning);
        log(" Upload " + upload.name + " is gone from " + upload.directory + ", NOT Checked!");
        return true;
    }
    std::optional<std::int64_t> bound = bytesBound(upload);
    // bytesBound has already reported the upload and asked for it to be queued again.
    if (!bound) return true;
    // Must come before the first program runs, so that testing and unpacking are held to this
    // upload's bounds; reformat sets others for packing.
    boundPrograms({scratch_, *bound, rules().uploadMaxFiles, {}});
    const ArchiveType* type = archiveTypeOf(upload.extension);
    int code = 0;
    if (type != nullptr) {
        if (auto ended = runVerdictProgram(type->testCommand, " " + upload.path(), upload, code)) return *ended;
        if (code == notEnoughMemory) {
            show("*No memory to run " + std::string(type->extractCommand.substr(0, 3)) + ", " + upload.name +
                     " Not Validated!",
                 LineKind::warning);
            log(" " + upload.name + " NOT Validated!, insufficient memory!");
            return false;
        }
        if (code != 0) {
            show("*" + upload.name + " Failed Intregrity Check!", LineKind::warning);
            return removeFailed(upload, "Intregrity Check");
        }
        show(upload.name + " Passed Intregrity Check!", LineKind::notice);
        if (auto ended = runVerdictProgram(type->extractCommand, " " + upload.path(), upload, code)) return *ended;
        // The nonzero code is kept on purpose of the tests below: the scan is skipped, and the
        // upload is not passed.
        if (code != 0) {
            show("*Problems extracting " + upload.name + " for virus check!", LineKind::warning);
            log(" Problem extracting " + upload.name + " for virus check!");
        }
    } else {
        // An extension without an archive type has nothing to unpack, so a plain copy is what the
        // scan gets to see.
        code = runChecked("COPY " + upload.path() + " > NUL");
    }
    if (code == 0) {
        // The upload is not named to the scanner; it depends on the extraction or copy just made.
        if (auto ended = runVerdictProgram(scanCommand, "", upload, code)) return *ended;
    }
    if (code == notEnoughMemory) {
        show("*No memory to run SCAN, " + upload.name + " NOT Checked!", LineKind::warning);
        log(" Insufficient memory for SCAN " + upload.name + " NOT Checked!");
        return false;
    }
    if (code != 0) {
        show("*" + upload.name + " Failed Virus Check!", LineKind::warning);
        return removeFailed(upload, "Virus Check");
    }
    show(upload.name + " Passed Virus Check!", LineKind::notice);
    ++context_.tally.uploadsPassed;
    // An exempt upload counts as passed, but its archive and listing entry are left as they are.
    if (upload.exempt) {
        show("File " + upload.name + " excluded from archive reformat!", LineKind::step);
        return true;
    }
    return reformat(upload);
}

void UploadChecker::boundPrograms(ProgramBounds bounds) {
    if (context_.commands) context_.commands->bound(std::move(bounds));
}

std::optional<std::int64_t> UploadChecker::bytesBound(const QueuedUpload& upload) {
    std::int64_t size = 0;
    step([&] { size = files_.length(upload.path()); });
    const ProgramRules& limits = rules();
    // Without a set limit, 5,000 bytes give 500,000, raised to 1,048,576, and 50,000 bytes give
    // 5,000,000; uploadMaxBytes caps both.
    std::int64_t bound = limits.uploadMaxBytesGiven
                             ? limits.uploadMaxBytes
                             : std::min(std::max(size * uploadGrowth, smallestBound), limits.uploadMaxBytes);
    // As the bound is otherwise at least 100 times the size, this happens only when uploadMaxBytes
    // itself is smaller than the upload.
    if (size > bound) {
        keepOverLimit(upload, overLimitText(ProgramStop::none, "", bound, limits));
        return std::nullopt;
    }
    // Kept for overLimit, which names the bound in its message after a program was stopped.
    bound_ = bound;
    return bound;
}

// Empty means the program ran and its code is for the caller to judge. Otherwise the value is what
// check returns: true when the upload was kept for being over a limit, false when the program
// could not be run.
std::optional<bool> UploadChecker::runVerdictProgram(std::string_view command, const std::string& arguments,
                                                     const QueuedUpload& upload, int& code) {
    code = runChecked(std::string(command) + arguments + " > NUL");
    if (overLimit(code, command, upload)) return true;
    if (couldNotRun(code, command, upload)) return false;
    return std::nullopt;
}

// Asks the interpreter about its latest program, so it has to be called before another one is run.
// A stop by the interpreter comes first, then the program's own over-limit code.
bool UploadChecker::overLimit(int code, std::string_view command, const QueuedUpload& upload) {
    ProgramStop stop = context_.commands ? context_.commands->lastStop() : ProgramStop::none;
    std::string program(command.substr(0, command.find(' ')));
    // An archiver's own over-limit code: a file it wrote met the byte bound.
    bool archiver = command != scanCommand;
    if (stop == ProgramStop::none && archiver && code == commandStatus::overLimit) stop = ProgramStop::tooManyBytes;
    if (stop != ProgramStop::none) {
        keepOverLimit(upload, overLimitText(stop, program, bound_, rules()));
    } else if (code == commandStatus::overLimit) {
        // Only the scanner gets here, since an archiver's code was turned into tooManyBytes above;
        // the first line of its errors gives the reason.
        keepOverLimit(upload, commandInterpreter(context_).firstErrorLine());
    } else {
        return false;
    }
    return true;
}

void UploadChecker::keepOverLimit(const QueuedUpload& upload, const std::string& why) {
    std::string text = upload.name + " NOT Checked, over a limit: " + why + "; it stays queued";
    show("*" + text, LineKind::warning);
    log(" " + text);
    // The record counts as kept only once it has been appended to the queue file.
    if (step([&] { appendLines(files_, queuePath(), {upload.record}); })) keptRecords_.push_back(upload.record);
}

// Goes by the exit code alone, and adds the interpreter's first error line as the cause when there
// is one. The upload is neither removed nor queued again here.
bool UploadChecker::couldNotRun(int code, std::string_view command, const QueuedUpload& upload) {
    if (code != commandStatus::notFound && code != commandStatus::notExecutable) return false;
    std::string program(command.substr(0, command.find(' ')));
    std::string cause = commandInterpreter(context_).firstErrorLine();
    std::string text = "Unable to run " + program + ", " + upload.name + " NOT Checked!" +
                       (cause.empty() ? "" : " " + cause);
    show("*" + text, LineKind::warning);
    log(" " + text);
    return true;
}

// The reason and phase are noted before anything is deleted; if noting fails, entry and file both
// stay. The entry goes before the file, and a file already missing is no obstacle, so the removal
// can still be counted.
bool UploadChecker::removeFailed(const QueuedUpload& upload, const std::string& reason) {
    progress_.reason = reason;
    if (!notePhase(CheckPhase::remove)) return false;
    updateUploadEntry(context_, EntryEdit::remove, false, upload.baseName, upload.directory, upload.extension,
                      upload.listing);
    if (present(upload.path())) step([&] { files_.remove(upload.path()); });
    log(" " + upload.name + " Failed " + reason + ", KILLED!");
    ++context_.tally.uploadsFailed;
    return true;
}

}  // namespace korvex

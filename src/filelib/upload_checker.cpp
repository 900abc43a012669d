#include "filelib/upload_checker.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>

#include "common/process_numbers.h"
#include "config/file_areas.h"
#include "config/settings.h"
#include "platform/bytes.h"
#include "filelib/upload_entry.h"
#include "platform/dos_names.h"
#include "platform/text_files.h"

namespace korvex {
namespace {

constexpr int notEnoughMemory = 6;
constexpr int refused = 1;  // the code of a step that could not be done
constexpr std::string_view scanCommand = "SCAN /A /NOMEM /NOEXPIRE *.*";

struct ArchiveType {
    std::string_view extension;
    std::string_view testCommand;
    std::string_view extractCommand;
};

// Archive types by the queued extension, in any letter case as DOS reads
// it; any other extension is copied instead of extracted.
constexpr ArchiveType archiveTypes[] = {
    {".ARJ", "ARJ t ", "ARJ e "}, {".LZH", "LHA t ", "LHA e "}, {".ZIP", "PKUNZIP -t ", "PKUNZIP -e "},
    {".PAK", "PAK T ", "PAK E "}, {".ARC", "PAK T ", "PAK E "}, {".SDN", "PAK T ", "PAK E "},
};

const ArchiveType* archiveTypeOf(std::string_view extension) {
    for (const ArchiveType& type : archiveTypes) {
        if (equalFolded(type.extension, extension)) return &type;
    }
    return nullptr;
}

std::string lastThree(const std::string& text) { return text.size() <= 3 ? text : text.substr(text.size() - 3); }

// Unpacked, an upload may fill the scratch folder with 100 times its size
// (at least this much), or with what the sysop set.
constexpr std::int64_t uploadGrowth = 100;
constexpr std::int64_t smallestBound = 1 << 20;

// What an over-limit stop says, and the setting that moves the limit.
std::string overLimitText(ProgramStop stop, const std::string& program, std::int64_t bound, const ProgramRules& rules) {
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
    return "it is larger than " + byteCountText(bound) + " (" + bytesSetting + ")";
}

// The folder of a listing: the path up to its last "\", "/" or ":".
std::string listingFolderOf(const std::string& path) {
    std::size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// One UPCHK.DAT record and what the checker works out from it.
struct Upload {
    std::string directory;  // D
    std::string name;       // F; the new name after a repack
    std::string listing;    // P
    std::string extension;  // X: from the first "." on, "." included
    std::string baseName;   // S: F without X
    bool exempt = false;    // on the accepted-extension list: never reformatted
    std::string record;     // the queue's line for it
    std::string path() const { return directory + "\\" + name; }
};

// The step an upload's check has reached, noted in the progress file before
// each step that changes the upload, its listing or the archive, so that a
// check stopped halfway is taken up again by the next run:
//   check      nothing changed yet: checked from the start;
//   remove     a failed upload going with its entry: the removal is repeated;
//   repacking  the upload waits as NAME.$TMP$: it is put back under its name, a
//              half-made archive removed, and the check starts again;
//   entry      repacked (or to be described): the listing entry is updated
//              again, found under its queued name or its new one;
//   archive    the archive is saved as NAME.$COPY$ before the description and
//              comment go into it: it is put back and both are added again.
enum class Phase { check, remove, repacking, entry, archive };
constexpr std::string_view phaseNames[] = {"check", "remove", "repacking", "entry", "archive"};

struct Progress {
    std::int64_t done = 0;  // records of the queue finished
    Phase phase = Phase::check;
    bool describe = false;
    bool repacked = false;
    std::string reason;                    // remove: why the upload failed
    std::vector<std::string> description;  // archive: the lines of DESC.SDI
};

std::vector<std::string> progressLines(const Progress& progress) {
    std::vector<std::string> lines = {std::to_string(progress.done),
                                      std::string(phaseNames[static_cast<int>(progress.phase)]),
                                      progress.describe ? "1" : "0", progress.repacked ? "1" : "0", progress.reason};
    lines.insert(lines.end(), progress.description.begin(), progress.description.end());
    return lines;
}

Progress parsedProgress(const std::vector<std::string>& lines) {
    if (lines.size() < 5) fail(situation::inputPastEnd, std::string(uploadProgressFile));
    Progress progress;
    progress.done = parseStatNumber(lines[0]);
    auto named = std::find(std::begin(phaseNames), std::end(phaseNames), lines[1]);
    if (named == std::end(phaseNames)) fail(situation::typeMismatch, std::string(uploadProgressFile));
    progress.phase = static_cast<Phase>(named - std::begin(phaseNames));
    progress.describe = lines[2] == "1";
    progress.repacked = lines[3] == "1";
    progress.reason = lines[4];
    progress.description.assign(lines.begin() + 5, lines.end());
    return progress;
}

// Ends an exit-code capture that a failing command left open.
class ExitCapture {
public:
    explicit ExitCapture(CommandInterpreter& commands) : commands_(commands) { commands_.beginExitCapture(); }
    ExitCapture(const ExitCapture&) = delete;
    ExitCapture& operator=(const ExitCapture&) = delete;
    ~ExitCapture() {
        if (open_) commands_.endExitCapture();
    }
    int end() {
        open_ = false;
        return commands_.endExitCapture();
    }

private:
    CommandInterpreter& commands_;
    bool open_ = true;
};

class UploadChecker {
public:
    explicit UploadChecker(RunContext& context)
        : context_(context), files_(context.files), trap_(context.trap), scratch_(context.state.workDir + "$TMP") {}

    // The queue is worked through from the first record not finished; it
    // goes, with the progress file, only when every record is.
    // Records met again at the end of the queue (an upload over a limit)
    // are left for the next run.
    void run() {
        if (!files_.exists(queuePath())) return;
        files_.discard(progressPath() + ".$$$");
        loadProgress();
        bool finished = prepareScratch() && openQueue() && checkQueue();
        finish(finished);
    }

private:
    std::string queuePath() const { return context_.state.workDir + std::string(uploadQueueFile); }
    std::string progressPath() const { return context_.state.workDir + std::string(uploadProgressFile); }
    const std::string& def() const { return context_.host.archiveExtension; }

    void show(const std::string& text, LineKind kind) { context_.console.line(text, kind); }
    void log(const std::string& text) { context_.log.message(text); }
    bool step(const std::function<void()>& body) { return trap_.step(process::uploadChecker, body); }

    // The scratch folder becomes the current directory. Without it nothing
    // is checked: the commands would work on the work folder itself.
    bool prepareScratch() {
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

    // The records of the queue as it is now; a record put back at its end
    // while the queue is worked through waits for the next run.
    bool openQueue() {
        bool opened = step([&] {
            trap_.currentFile2 = "UPCHK.DAT";
            queue_ = files_.openRead(queuePath());
            reader_.emplace(*queue_);
        });
        if (!opened) return false;
        for (Upload upload; readRecord(upload);) records_.push_back(upload);
        reader_.reset();
        queue_.reset();
        return true;
    }

    // A progress file that cannot be read counts for nothing: the queue is
    // then checked from its start.
    void loadProgress() {
        progress_ = {};
        if (!present(progressPath())) return;
        if (!step([&] { progress_ = parsedProgress(readLines(files_, progressPath())); })) progress_ = {};
    }

    // Notes the progress on disk; false when that fails, and the queue is
    // then left for the next run.
    bool saveProgress() {
        return step([&] {
            std::string bytes;
            for (const std::string& line : progressLines(progress_)) bytes += line + std::string(crlf);
            replaceFile(files_, progressPath(), bytes);
        });
    }
    bool notePhase(Phase phase) {
        progress_.phase = phase;
        return saveProgress();
    }

    // False when the rest of the queue is left for the next run.
    bool checkQueue() {
        for (std::size_t at = static_cast<std::size_t>(std::max<std::int64_t>(progress_.done, 0));
             at < records_.size(); ++at) {
            Upload upload = records_[at];
            if (acceptable(upload) && !resume(upload)) return false;
            clearScratch();
            std::int64_t done = progress_.done + 1;
            progress_ = {};
            progress_.done = done;
            if (!saveProgress()) return false;
        }
        return true;
    }

    void clearScratch() {
        step([&] {
            for (const std::string& name : files_.find(scratch_ + "\\*.*")) files_.remove(scratch_ + "\\" + name);
        });
    }

    // Whether the file exists; a search that fails finds nothing.
    bool present(const std::string& path) {
        bool found = false;
        step([&] { found = files_.exists(path); });
        return found;
    }
    bool inScratch(const std::string& name) { return present(scratch_ + "\\" + name); }

    bool moreRecords() {
        bool more = false;
        step([&] { more = !reader_->atEnd(); });
        return more;
    }

    bool readRecord(Upload& upload) {
        while (moreRecords()) {
            upload = Upload{};
            if (step([&] {
                    upload.directory = reader_->text();
                    upload.name = reader_->text();
                    upload.listing = reader_->text();
                })) {
                upload.record = upload.directory + "," + upload.name + "," + upload.listing;
                return true;
            }
        }
        return false;
    }

    // The record names a plain file of one of this run's upload folders and
    // that folder's listing; otherwise it is reported and skipped.
    bool acceptable(Upload& upload) {
        std::optional<std::string> problem = recordProblem(upload);
        if (problem) {
            show("*Upload " + upload.name + " skipped, " + *problem, LineKind::warning);
            log(" Upload " + upload.name + " skipped, " + *problem);
            return false;
        }
        std::size_t dot = upload.name.find('.');
        upload.extension = dot == std::string::npos ? std::string() : upload.name.substr(dot);
        upload.baseName = upload.name.substr(0, dot);
        const auto& accepted = context_.lists.acceptedExtensions;
        upload.exempt = !upload.extension.empty() && std::any_of(accepted.begin(), accepted.end(), [&](const auto& x) {
            return equalFolded(x, upload.extension.substr(1));
        });
        return true;
    }

    std::optional<std::string> recordProblem(const Upload& upload) const {
        if (!isPlainDosName(upload.name)) return std::string("not a plain DOS file name!");
        if (isCheckerFileName(upload.name)) return std::string("a name the upload check uses for its own files!");
        const auto& folders = context_.fileAreas.uploadDirectories;
        auto sameFolder = [&](const UploadDirectory& entry) { return trim(entry.directory) == upload.directory; };
        if (std::none_of(folders.begin(), folders.end(), sameFolder)) {
            return upload.directory + " is not an upload directory!";
        }
        if (std::none_of(folders.begin(), folders.end(), [&](const UploadDirectory& entry) {
                return sameFolder(entry) && trim(entry.listingFile) == upload.listing;
            })) {
            return upload.listing + " is not the upload listing of " + upload.directory + "!";
        }
        return std::nullopt;
    }

    // Runs the command and returns the exit code it captured; a command that
    // could not be run at all counts as failed.
    int runChecked(const std::string& line) {
        int code = refused;
        step([&] {
            CommandInterpreter& commands = commandInterpreter(context_);
            ExitCapture capture(commands);
            commands.run(line);
            code = capture.end();
        });
        return code;
    }

    void runUnchecked(const std::string& line) {
        step([&] { commandInterpreter(context_).run(line); });
    }

    // Takes up the upload at the step its check reached. False when the
    // queue has to be left for the next run.
    bool resume(Upload& upload) {
        if (progress_.phase != Phase::check) discardLeftovers(upload);
        boundPrograms(packingBounds(upload));
        switch (progress_.phase) {
            case Phase::check: break;
            case Phase::remove: return removeFailed(upload, progress_.reason);
            case Phase::repacking:
                putBackParked(upload);
                if (!notePhase(Phase::check)) return false;
                break;
            case Phase::entry:
                if (progress_.repacked) takeRepacked(upload);
                return updateEntryAndArchive(upload, true);
            case Phase::archive:
                if (progress_.repacked) upload.name = upload.baseName + "." + def();
                return redoArchiveSteps(upload);
        }
        return check(upload);
    }

    // A stop in the middle of a whole-file rewrite leaves its temporary file;
    // in the listing's folder that is the entry update's own, since any
    // other was moved aside before the update began.
    void discardLeftovers(const Upload& upload) {
        files_.discard(upload.path() + ".$$$");
        files_.discard(repackedPath(upload) + ".$$$");
        files_.discard(copyPath(upload) + ".$$$");
        std::string temporary = listingFolderOf(upload.listing) + "$TMP.TMP";
        if (present(upload.listing) && present(temporary)) files_.discard(temporary);
    }

    // Tests, extracts or copies, and scans one upload, then keeps or removes
    // it. False when the queue has to be abandoned for lack of memory.
    // An upload no longer in its folder (moved, deleted, or checked and
    // repacked before a fresh start queued it again) has nothing to check or
    // remove: it is reported as gone, and the queue goes on. An upload over
    // a limit is left as it is, queued again for the next run.
    bool check(Upload& upload) {
        if (!present(upload.path())) {
            show("*Upload " + upload.name + " is gone from " + upload.directory + ", NOT Checked!", LineKind::warning);
            log(" Upload " + upload.name + " is gone from " + upload.directory + ", NOT Checked!");
            return true;
        }
        std::optional<std::int64_t> bound = bytesBound(upload);
        if (!bound) return true;
        boundPrograms({scratch_, *bound, rules().uploadMaxFiles, {}});
        const ArchiveType* type = archiveTypeOf(upload.extension);
        int code = 0;
        if (type != nullptr) {
            code = runChecked(std::string(type->testCommand) + " " + upload.path() + " > NUL");
            if (overLimit(code, type->testCommand, upload)) return true;
            if (couldNotRun(code, type->testCommand, upload)) return false;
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
            code = runChecked(std::string(type->extractCommand) + " " + upload.path() + " > NUL");
            if (overLimit(code, type->extractCommand, upload)) return true;
            if (couldNotRun(code, type->extractCommand, upload)) return false;
            if (code != 0) {
                show("*Problems extracting " + upload.name + " for virus check!", LineKind::warning);
                log(" Problem extracting " + upload.name + " for virus check!");
            }
        } else {
            code = runChecked("COPY " + upload.path() + " > NUL");
        }
        if (code == 0) {
            code = runChecked(std::string(scanCommand) + " > NUL");
            if (overLimit(code, scanCommand, upload)) return true;
            if (couldNotRun(code, scanCommand, upload)) return false;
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
        if (upload.exempt) {
            show("File " + upload.name + " excluded from archive reformat!", LineKind::step);
            return true;
        }
        return reformat(upload);
    }

    const ProgramRules& rules() const { return context_.commands ? context_.commands->rules() : defaultRules_; }
    void boundPrograms(ProgramBounds bounds) {
        if (context_.commands) context_.commands->bound(std::move(bounds));
    }
    ProgramBounds packingBounds(const Upload& upload) const { return {"", 0, 0, {scratch_, upload.directory}}; }

    // How many bytes the upload may fill the scratch folder with; nothing
    // when the upload itself is larger (it stays queued). An upload that is
    // not there counts as empty: its test or copy then fails as it would.
    std::optional<std::int64_t> bytesBound(const Upload& upload) {
        std::int64_t size = 0;
        step([&] { size = files_.length(upload.path()); });
        const ProgramRules& limits = rules();
        std::int64_t bound = limits.uploadMaxBytesGiven
                                 ? limits.uploadMaxBytes
                                 : std::min(std::max(size * uploadGrowth, smallestBound), limits.uploadMaxBytes);
        if (size > bound) {
            keepOverLimit(upload, overLimitText(ProgramStop::none, "", bound, limits));
            return std::nullopt;
        }
        bound_ = bound;
        return bound;
    }

    // A program that went over a limit, ran out of time or found the
    // upload over its own limits says nothing about the upload: it stays as
    // it is, queued again for the next run.
    bool overLimit(int code, std::string_view command, const Upload& upload) {
        ProgramStop stop = context_.commands ? context_.commands->lastStop() : ProgramStop::none;
        std::string program(command.substr(0, command.find(' ')));
        // An archiver's own over-limit code: a file it wrote met the byte bound.
        bool archiver = command != scanCommand;
        if (stop == ProgramStop::none && archiver && code == commandStatus::overLimit) stop = ProgramStop::tooManyBytes;
        if (stop != ProgramStop::none) {
            keepOverLimit(upload, overLimitText(stop, program, bound_, rules()));
        } else if (code == commandStatus::overLimit) {
            keepOverLimit(upload, commandInterpreter(context_).firstErrorLine());
        } else {
            return false;
        }
        return true;
    }

    void keepOverLimit(const Upload& upload, const std::string& why) {
        std::string text = upload.name + " NOT Checked, over a limit: " + why + "; it stays queued";
        show("*" + text, LineKind::warning);
        log(" " + text);
        if (step([&] { appendLines(files_, queuePath(), {upload.record}); })) keptRecords_.push_back(upload.record);
    }

    // A program that is not there, cannot be started, or could not do its
    // work (an adapter's 127: no signatures, a usage error) says nothing
    // about the upload: it and the rest of the queue stay unchecked, as when
    // memory runs out. The program's first error line says why.
    bool couldNotRun(int code, std::string_view command, const Upload& upload) {
        if (code != commandStatus::notFound && code != commandStatus::notExecutable) return false;
        std::string program(command.substr(0, command.find(' ')));
        std::string cause = commandInterpreter(context_).firstErrorLine();
        std::string text = "Unable to run " + program + ", " + upload.name + " NOT Checked!" +
                           (cause.empty() ? "" : " " + cause);
        show("*" + text, LineKind::warning);
        log(" " + text);
        return true;
    }

    // Repeated after a stop, it removes what is left: the entry, the file.
    bool removeFailed(const Upload& upload, const std::string& reason) {
        progress_.reason = reason;
        if (!notePhase(Phase::remove)) return false;
        updateUploadEntry(context_, EntryEdit::remove, false, upload.baseName, upload.directory, upload.extension,
                          upload.listing);
        if (present(upload.path())) step([&] { files_.remove(upload.path()); });
        log(" " + upload.name + " Failed " + reason + ", KILLED!");
        ++context_.tally.uploadsFailed;
        return true;
    }

    // Names no DOS upload can have, so that no upload is ever in their way.
    std::string parkedPath(const Upload& upload) const { return upload.path() + ".$TMP$"; }
    std::string copyPath(const Upload& upload) const { return upload.path() + ".$COPY$"; }
    std::string repackedPath(const Upload& upload) const {
        return upload.directory + "\\" + upload.baseName + "." + def();
    }

    // A passed upload: repacked into the default type, its entry updated, a
    // description and the comment added where they apply.
    bool reformat(Upload& upload) {
        progress_.describe = !inScratch("FILE_ID.DIZ") && !inScratch("DESC.SDI");
        progress_.repacked = false;
        // The programs that pack may write the scratch folder and the
        // upload's own; only their time is bounded.
        boundPrograms(packingBounds(upload));
        if (!equalFolded(lastThree(upload.extension), def())) {
            std::optional<bool> repacked = repack(upload);
            if (!repacked) return false;
            if (!*repacked) return true;
        }
        return updateEntryAndArchive(upload, false);
    }

    // Moves the scratch folder's files into S.DEF in the upload folder: true
    // when repacked, false when the upload stays as it is, nothing when the
    // queue has to be left. The upload waits as NAME.$TMP$ until the new
    // archive exists; one that is already there may be the only copy of an
    // earlier upload and is never touched.
    std::optional<bool> repack(Upload& upload) {
        std::string target = repackedPath(upload);
        std::string parked = parkedPath(upload);
        if (present(target)) {
            show("*Unable to repack " + upload.name + " a duplicate file exist!", LineKind::warning);
            return false;
        }
        if (present(parked)) {
            show("*Unable to repack " + upload.name + ", " + parked + " is in the way!", LineKind::warning);
            log(" Unable to repack " + upload.name + ", " + parked + " is in the way!");
            return false;
        }
        if (!notePhase(Phase::repacking)) return std::nullopt;
        if (!step([&] { files_.rename(upload.path(), parked); })) return false;
        show("Repacking " + upload.name + " in " + def() + " format!", LineKind::step);
        if (runChecked(context_.host.repackCommand + " " + target + " *.*  > NUL") == 0) {
            progress_.repacked = true;
            if (!notePhase(Phase::entry)) return std::nullopt;
            takeRepacked(upload);
            return true;
        }
        show("*Problems repacking the archive " + upload.name + ", Original retained!", LineKind::warning);
        step([&] { files_.rename(parked, upload.path()); });
        overLimit(0, context_.host.repackCommand, upload);
        return false;
    }

    // The repack finished: the parked original goes, the upload is S.DEF.
    void takeRepacked(Upload& upload) {
        if (present(parkedPath(upload))) step([&] { files_.remove(parkedPath(upload)); });
        upload.name = upload.baseName + "." + def();
    }

    // A repack stopped halfway: the original comes back under its name and
    // what the repack made so far goes.
    void putBackParked(const Upload& upload) {
        if (present(upload.path()) || !present(parkedPath(upload))) return;
        if (present(repackedPath(upload))) step([&] { files_.remove(repackedPath(upload)); });
        step([&] { files_.rename(parkedPath(upload), upload.path()); });
    }

    // The entry update, then the description and the comment. After a stop
    // the entry may already carry the new name.
    bool updateEntryAndArchive(Upload& upload, bool again) {
        if (progress_.describe || progress_.repacked) {
            if (!again && !progress_.repacked && !notePhase(Phase::entry)) return false;
            bool found = updateEntry(upload, upload.extension);
            if (!found && again && progress_.repacked) found = updateEntry(upload, "." + def());
            if (!found) show("*File " + upload.name + " not found in " + upload.listing, LineKind::warning);
        }
        bool describeArchive = progress_.describe && inScratch("DESC.SDI");
        if (!describeArchive && !commentWanted()) return true;
        if (describeArchive) step([&] { progress_.description = readLines(files_, "DESC.SDI"); });
        if (!step([&] { copyFile(upload.path(), copyPath(upload)); }) || !notePhase(Phase::archive)) return false;
        addDescriptionAndComment(upload, describeArchive);
        return true;
    }

    bool updateEntry(const Upload& upload, const std::string& extension, bool describe = true) {
        return updateUploadEntry(context_, EntryEdit::update, describe && progress_.describe, upload.baseName,
                                 upload.directory, extension, upload.listing);
    }

    bool commentWanted() {
        return !context_.host.commentCommand.empty() && present(context_.state.workDir + "KORVEX.MSG");
    }

    // The archive as it was before the description and the comment, and
    // DESC.SDI again in the scratch folder; without the saved copy both
    // were added already.
    bool redoArchiveSteps(const Upload& upload) {
        if (!present(copyPath(upload))) return true;
        if (!step([&] { copyFile(copyPath(upload), upload.path()); })) return false;
        bool describeArchive = !progress_.description.empty();
        if (describeArchive) {
            step([&] {
                replaceFile(files_, scratch_ + "\\DESC.SDI", [&](OutFile& out) {
                    for (const std::string& line : progress_.description) out.writeLine(line);
                });
            });
        }
        addDescriptionAndComment(upload, describeArchive);
        return true;
    }

    void addDescriptionAndComment(const Upload& upload, bool describeArchive) {
        if (describeArchive) {
            runUnchecked(context_.host.repackCommand + " " + upload.path() + " DESC.SDI > NUL");
            show("Adding DESC.SDI file to archive!", LineKind::step);
        }
        bool commented = commentWanted();
        if (commented) {
            show("Adding " + def() + " Comment to archive!", LineKind::step);
            if (runChecked(commentLine(upload, commentFile()) + " > NUL") != 0) {
                show("*Problems adding " + def() + " comment to " + upload.name, LineKind::warning);
            }
        }
        // The description and the comment made the archive larger: the
        // entry shows its size as it is now.
        if (describeArchive || commented) updateEntry(upload, "." + def(), false);
        step([&] { files_.remove(copyPath(upload)); });
    }

    // A whole copy that replaces its target only once complete.
    void copyFile(const std::string& from, const std::string& to) {
        auto source = files_.openRead(from);
        replaceFile(files_, to, [&](OutFile& out) {
            std::string block(1 << 16, '\0');
            for (std::size_t got; (got = source->read(block.data(), block.size())) > 0;) {
                out.write(std::string_view(block).substr(0, got));
            }
        });
    }

    // KORVEX.MSG of the work folder as DOS writes it. A copy in the scratch
    // folder, written anew over whatever the upload left there, stands in
    // for one that a Linux editor wrote with a byte-order mark or LF line
    // ends.
    std::string commentFile() {
        std::string original = context_.state.workDir + "KORVEX.MSG";
        std::string copy = scratch_ + "\\KORVEX.MSG";
        bool copied = false;
        step([&] {
            auto file = files_.openRead(original);
            std::string text = file->readAt(0, static_cast<std::size_t>(file->size()));
            std::string dos = asDosText(text);
            if (dos != text) replaceFile(files_, copy, dos);
            copied = dos != text;
        });
        return copied ? copy : original;
    }

    // The comment template with "@1" the archive and " @2" a blank and the
    // comment file.

    std::string commentLine(const Upload& upload, const std::string& commentFile) const {
        std::string line = context_.host.commentCommand;
        std::size_t archive = line.find("@1");
        if (archive == std::string::npos) return {};
        line.replace(archive, 2, upload.directory + "\\" + upload.baseName + "." + def());
        std::size_t comment = line.find("@2");
        if (comment != std::string::npos && comment > 0) {
            line.replace(comment - 1, 3, " " + commentFile);
        }
        return line;
    }

    // The queue goes before its progress file: a progress file left alone
    // is removed before the next scan queues anything.
    // Records queued again for the next run make the new queue.
    void finish(bool queueFinished) {
        reader_.reset();
        queue_.reset();
        boundPrograms({});
        clearScratch();
        std::string workFolder = context_.state.workDir;
        if (workFolder.ends_with('\\')) workFolder.pop_back();
        step([&] { files_.changeDirectory(workFolder); });
        if (files_.directoryExists(scratch_)) step([&] { files_.removeDirectory(scratch_); });
        if (!queueFinished) return;
        if (!keptRecords_.empty()) {
            if (!present(progressPath()) || step([&] { files_.remove(progressPath()); })) {
                step([&] {
                    replaceFile(files_, queuePath(), [&](OutFile& out) {
                        for (const std::string& record : keptRecords_) out.writeLine(record);
                    });
                });
            }
            return;
        }
        if (step([&] { files_.remove(queuePath()); }) && present(progressPath())) {
            step([&] { files_.remove(progressPath()); });
        }
    }

    RunContext& context_;
    FileSystem& files_;
    ErrorTrap& trap_;
    std::string scratch_;
    std::unique_ptr<InFile> queue_;
    std::optional<ItemReader> reader_;
    std::vector<Upload> records_;
    std::vector<std::string> keptRecords_;  // queued again, over a limit
    std::int64_t bound_ = 0;                // the bytes the upload may fill the scratch folder with
    Progress progress_;
    ProgramRules defaultRules_;
};

}  // namespace

void runUploadChecker(RunContext& context) { UploadChecker(context).run(); }

bool isCheckerFileName(std::string_view name) {
    static constexpr std::string_view ownNames[] = {"$TMP$", "$COPY$", "DESC.SDI", "T$", "$TMP.TMP", "KORVEX.MSG"};
    std::string upperName = upper(name);
    if (std::find(std::begin(ownNames), std::end(ownNames), upperName) != std::end(ownNames)) return true;
    bool asideListing = upperName.starts_with("$TMP") && upperName.ends_with(".TMP");
    return asideListing || upperName.ends_with(".$$$") || upperName.ends_with(".KVJ");
}

std::vector<std::string> programsOfArchiveType(const HostData& host) {
    std::vector<std::string> programs;
    auto add = [&](std::string_view command) {
        std::string program(command.substr(0, command.find(' ')));
        if (!program.empty() && std::find(programs.begin(), programs.end(), program) == programs.end()) {
            programs.push_back(program);
        }
    };
    if (const ArchiveType* type = archiveTypeOf("." + host.archiveExtension)) {
        add(type->testCommand);
        add(type->extractCommand);
    }
    add(host.repackCommand);
    add(host.commentCommand);
    add(scanCommand);
    return programs;
}

}  // namespace korvex

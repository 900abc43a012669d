#pragma once
// The upload checker's steps, one class over the run's context: the queue and
// its progress (upload_queue.cpp), the verdict of the test, extraction and
// scan (upload_verdict.cpp), the repack and the listing entry
// (upload_repack.cpp), the description and the comment (archive_comment.cpp),
// and the scratch folder, the commands and the end of the check
// (upload_checker.cpp).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/process_numbers.h"
#include "common/run_context.h"
#include "config/file_areas.h"
#include "filelib/upload_queue.h"
#include "platform/command_interpreter.h"
#include "platform/text_files.h"

namespace korvex {

class UploadChecker {
public:
    explicit UploadChecker(RunContext& context)
        : context_(context), files_(context.files), trap_(context.trap), scratch_(context.state.workDir + "$TMP") {}

    // The queue is worked through from the first record not finished; it
    // goes, with the progress file, only when every record is.
    // Records met again at the end of the queue (an upload over a limit)
    // are left for the next run.
    void run();

private:
    std::string queuePath() const { return context_.state.workDir + std::string(uploadQueueFile); }
    std::string progressPath() const { return context_.state.workDir + std::string(uploadProgressFile); }
    const std::string& def() const { return context_.host.archiveExtension; }

    void show(const std::string& text, LineKind kind) { context_.console.line(text, kind); }
    void log(const std::string& text) { context_.log.message(text); }
    bool step(const std::function<void()>& body) { return trap_.step(process::uploadChecker, body); }

    // The scratch folder becomes the current directory. Without it nothing
    // is checked: the commands would work on the work folder itself.
    bool prepareScratch();

    // The records of the queue as it is now; a record put back at its end
    // while the queue is worked through waits for the next run.
    bool openQueue();

    // A progress file that cannot be read counts for nothing: the queue is
    // then checked from its start.
    void loadProgress();

    // Notes the progress on disk; false when that fails, and the queue is
    // then left for the next run.
    bool saveProgress();
    bool notePhase(CheckPhase phase);

    // False when the rest of the queue is left for the next run.
    bool checkQueue();

    void clearScratch();

    // Whether the file exists; a search that fails finds nothing.
    bool present(const std::string& path);
    bool inScratch(const std::string& name) { return present(scratch_ + "\\" + name); }

    bool moreRecords();

    bool readRecord(QueuedUpload& upload);

    // The record names a plain file of one of this run's upload folders and
    // that folder's listing; otherwise it is reported and skipped.
    bool acceptable(QueuedUpload& upload);

    std::optional<std::string> recordProblem(const QueuedUpload& upload) const;

    // Runs the command and returns the exit code it captured; a command that
    // could not be run at all counts as failed.
    int runChecked(const std::string& line);

    void runUnchecked(const std::string& line);

    // Takes up the upload at the step its check reached. False when the
    // queue has to be left for the next run.
    bool resume(QueuedUpload& upload);

    // A stop in the middle of a whole-file rewrite leaves its temporary file;
    // in the listing's folder that is the entry update's own, since any
    // other was moved aside before the update began.
    void discardLeftovers(const QueuedUpload& upload);

    // Tests, extracts or copies, and scans one upload, then keeps or removes
    // it. False when the queue has to be abandoned for lack of memory.
    // An upload no longer in its folder (moved, deleted, or checked and
    // repacked before a fresh start queued it again) has nothing to check or
    // remove: it is reported as gone, and the queue goes on. An upload over
    // a limit is left as it is, queued again for the next run.
    bool check(QueuedUpload& upload);

    const ProgramRules& rules() const { return context_.commands ? context_.commands->rules() : defaultRules_; }
    void boundPrograms(ProgramBounds bounds);
    ProgramBounds packingBounds(const QueuedUpload& upload) const { return {"", 0, 0, {scratch_, upload.directory}}; }

    // How many bytes the upload may fill the scratch folder with; nothing
    // when the upload itself is larger (it stays queued). An upload that is
    // not there counts as empty: its test or copy then fails as it would.
    std::optional<std::int64_t> bytesBound(const QueuedUpload& upload);

    // Runs a program of the verdict on its arguments, its exit code to code.
    // When the check of the upload ends with it, what the check returns:
    // true when it was stopped at a bound (overLimit), false when it could
    // not run (couldNotRun).
    std::optional<bool> runVerdictProgram(std::string_view command, const std::string& arguments,
                                          const QueuedUpload& upload, int& code);

    // A program that went over a limit, ran out of time or found the
    // upload over its own limits says nothing about the upload: it stays as
    // it is, queued again for the next run.
    bool overLimit(int code, std::string_view command, const QueuedUpload& upload);

    void keepOverLimit(const QueuedUpload& upload, const std::string& why);

    // A program that is not there, cannot be started, or could not do its
    // work (an adapter's 127: no signatures, a usage error) says nothing
    // about the upload: it and the rest of the queue stay unchecked, as when
    // memory runs out. The program's first error line says why.
    bool couldNotRun(int code, std::string_view command, const QueuedUpload& upload);

    // Repeated after a stop, it removes what is left: the entry, the file.
    bool removeFailed(const QueuedUpload& upload, const std::string& reason);

    // Names no DOS upload can have, so that no upload is ever in their way.
    std::string parkedPath(const QueuedUpload& upload) const { return upload.path() + ".$TMP$"; }
    std::string copyPath(const QueuedUpload& upload) const { return upload.path() + ".$COPY$"; }
    std::string repackedPath(const QueuedUpload& upload) const;

    // A passed upload: repacked into the default type, its entry updated, a
    // description and the comment added where they apply.
    bool reformat(QueuedUpload& upload);

    // Moves the scratch folder's files into S.DEF in the upload folder: true
    // when repacked, false when the upload stays as it is, nothing when the
    // queue has to be left. The upload waits as NAME.$TMP$ until the new
    // archive exists; one that is already there may be the only copy of an
    // earlier upload and is never touched.
    std::optional<bool> repack(QueuedUpload& upload);

    // The repack finished: the parked original goes, the upload is S.DEF.
    void takeRepacked(QueuedUpload& upload);

    // A repack stopped halfway: the original comes back under its name and
    // what the repack made so far goes.
    void putBackParked(const QueuedUpload& upload);

    // The entry update, then the description and the comment. After a stop
    // the entry may already carry the new name.
    bool updateEntryAndArchive(QueuedUpload& upload, bool again);

    bool updateEntry(const QueuedUpload& upload, const std::string& extension, bool describe = true);

    bool commentWanted();

    // The archive as it was before the description and the comment, and
    // DESC.SDI again in the scratch folder; without the saved copy both
    // were added already.
    bool redoArchiveSteps(const QueuedUpload& upload);

    void addDescriptionAndComment(const QueuedUpload& upload, bool describeArchive);

    // A whole copy that replaces its target only once complete.
    void copyFile(const std::string& from, const std::string& to);

    // KORVEX.MSG of the work folder as DOS writes it. A copy in the scratch
    // folder, written anew over whatever the upload left there, stands in
    // for one that a Linux editor wrote with a byte-order mark or LF line
    // ends.
    std::string commentFile();

    // The comment template with "@1" the archive and " @2" a blank and the
    // comment file.
    std::string commentLine(const QueuedUpload& upload, const std::string& commentFile) const;

    // The queue goes before its progress file: a progress file left alone
    // is removed before the next scan queues anything.
    // Records queued again for the next run make the new queue.
    void finish(bool queueFinished);

    RunContext& context_;
    FileSystem& files_;
    ErrorTrap& trap_;
    std::string scratch_;
    std::unique_ptr<InFile> queue_;
    std::optional<ItemReader> reader_;
    std::vector<QueuedUpload> records_;
    std::vector<std::string> keptRecords_;  // queued again, over a limit
    std::int64_t bound_ = 0;                // the bytes the upload may fill the scratch folder with
    CheckProgress progress_;
    ProgramRules defaultRules_;
};

}  // namespace korvex

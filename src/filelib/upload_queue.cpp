// The queue and its progress: the records read from UPCHK.DAT, the step
// each check has reached, and where a stopped check is taken up again.
#include <algorithm>

#include "common/labelled_file.h"
#include "config/file_areas.h"
#include "filelib/upload_checker.h"
#include "filelib/upload_checker_steps.h"
#include "filelib/upload_entry.h"
#include "platform/bytes.h"
#include "platform/dos_names.h"

namespace korvex {
namespace {

// Indexed by the value of CheckPhase, so the order must follow the enum. The words are also what
// the progress file holds: after a change of spelling, a file written earlier no longer parses.
constexpr std::string_view phaseNames[] = {"check", "remove", "repacking", "entry", "archive"};

}  // namespace

// Five fixed lines, then the description. The reason has its line even when empty, so that the
// description starts at index 5: three records done and a repacked, described archive give "3",
// "archive", "1", "1", "" and then the description lines.
std::vector<std::string> progressLines(const CheckProgress& progress) {
    std::vector<std::string> lines = {std::to_string(progress.done),
                                      std::string(phaseNames[static_cast<int>(progress.phase)]),
                                      progress.describe ? "1" : "0", progress.repacked ? "1" : "0", progress.reason};
    lines.insert(lines.end(), progress.description.begin(), progress.description.end());
    return lines;
}

// Reads by position what progressLines writes. Fewer than five lines or an unknown phase word is a
// failure, while a flag other than "1" counts as false.
CheckProgress parsedProgress(const std::vector<std::string>& lines) {
    if (lines.size() < 5) fail(situation::inputPastEnd, std::string(uploadProgressFile));
    CheckProgress progress;
    progress.done = parseStatNumber(lines[0]);
    auto named = std::find(std::begin(phaseNames), std::end(phaseNames), lines[1]);
    if (named == std::end(phaseNames)) fail(situation::typeMismatch, std::string(uploadProgressFile));
    progress.phase = static_cast<CheckPhase>(named - std::begin(phaseNames));
    progress.describe = lines[2] == "1";
    progress.repacked = lines[3] == "1";
    progress.reason = lines[4];
    progress.description.assign(lines.begin() + 5, lines.end());
    return progress;
}

// Reads the whole queue into records_ and closes the file before any upload is checked. The reader
// refers to the open file, so it is released first.
bool UploadChecker::openQueue() {
    bool opened = step([&] {
        queue_ = LabelledFile(context_, FileLabel::second, "UPCHK.DAT").openRead(queuePath());
        reader_.emplace(*queue_);
    });
    if (!opened) return false;
    for (QueuedUpload upload; readRecord(upload);) records_.push_back(upload);
    reader_.reset();
    queue_.reset();
    return true;
}

// A missing or unreadable progress file means a fresh start: phase check, at the first record.
void UploadChecker::loadProgress() {
    progress_ = {};
    if (!present(progressPath())) return;
    if (!step([&] { progress_ = parsedProgress(readLines(files_, progressPath())); })) progress_ = {};
}

bool UploadChecker::saveProgress() {
    return step([&] {
        std::string bytes;
        for (const std::string& line : progressLines(progress_)) bytes += line + std::string(crlf);
        replaceFile(files_, progressPath(), bytes);
    });
}

// Saves all of progress_, so the reason, flags and description that belong to the phase must be
// set before the call. On false the phase has changed in memory only, and the caller must not go
// on to the step it announces.
bool UploadChecker::notePhase(CheckPhase phase) {
    progress_.phase = phase;
    return saveProgress();
}

// The saved phase belongs to the one record at index done; with done = 2 the work goes on at the
// third record. A refused record counts as done as well. On false the progress stays as it is, for
// the next run to resume from.
bool UploadChecker::checkQueue() {
    // A negative count cast to an unsigned type would become huge and skip the whole queue.
    for (std::size_t at = static_cast<std::size_t>(std::max<std::int64_t>(progress_.done, 0));
         at < records_.size(); ++at) {
        // A copy, because the check fills in fields and may change the name, while records_ keeps
        // the upload as queued.
        QueuedUpload upload = records_[at];
        if (acceptable(upload) && !resume(upload)) return false;
        clearScratch();
        std::int64_t done = progress_.done + 1;
        progress_ = {};
        progress_.done = done;
        if (!saveProgress()) return false;
    }
    return true;
}

// A failure while asking for the end leaves more false, which ends the reading.
bool UploadChecker::moreRecords() {
    bool more = false;
    step([&] { more = !reader_->atEnd(); });
    return more;
}

// A record that fails to read is passed over and the next one tried; the upload is emptied first
// so that no half-read items carry over.
bool UploadChecker::readRecord(QueuedUpload& upload) {
    while (moreRecords()) {
        upload = QueuedUpload{};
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

bool UploadChecker::acceptable(QueuedUpload& upload) {
    std::optional<std::string> problem = recordProblem(upload);
    if (problem) {
        show("*Upload " + upload.name + " skipped, " + *problem, LineKind::warning);
        log(" Upload " + upload.name + " skipped, " + *problem);
        return false;
    }
    // FOO.ZIP gives extension ".ZIP" and base name "FOO". Without a dot the extension is empty and
    // the base name is the whole name, and such an upload is not exempt.
    std::size_t dot = upload.name.find('.');
    upload.extension = dot == std::string::npos ? std::string() : upload.name.substr(dot);
    upload.baseName = upload.name.substr(0, dot);
    const auto& accepted = context_.lists.acceptedExtensions;
    upload.exempt = !upload.extension.empty() && std::any_of(accepted.begin(), accepted.end(), [&](const auto& x) {
        return equalFolded(x, upload.extension.substr(1));
    });
    return true;
}

std::optional<std::string> UploadChecker::recordProblem(const QueuedUpload& upload) const {
    if (!isPlainDosName(upload.name)) return std::string("not a plain DOS file name!");
    if (isCheckerFileName(upload.name)) return std::string("a name the upload check uses for its own files!");
    const auto& folders = context_.fileAreas.uploadDirectories;
    auto sameFolder = [&](const UploadDirectory& entry) { return trim(entry.directory) == upload.directory; };
    if (std::none_of(folders.begin(), folders.end(), sameFolder)) {
        return upload.directory + " is not an upload directory!";
    }
    // Folder and listing must come from the same pair; the listing of another upload folder is
    // refused.
    if (std::none_of(folders.begin(), folders.end(), [&](const UploadDirectory& entry) {
            return sameFolder(entry) && trim(entry.listingFile) == upload.listing;
        })) {
        return upload.listing + " is not the upload listing of " + upload.directory + "!";
    }
    return std::nullopt;
}

bool UploadChecker::resume(QueuedUpload& upload) {
    if (progress_.phase != CheckPhase::check) discardLeftovers(upload);
    boundPrograms(packingBounds(upload));
    switch (progress_.phase) {
        case CheckPhase::check: break;
        case CheckPhase::remove: return removeFailed(upload, progress_.reason);
        // The phase goes back to check only after the upload has its name again. Noted earlier, a
        // stop in between would make the next run start a check with the upload still parked.
        case CheckPhase::repacking:
            putBackParked(upload);
            if (!notePhase(CheckPhase::check)) return false;
            break;
        case CheckPhase::entry:
            if (progress_.repacked) takeRepacked(upload);
            return updateEntryAndArchive(upload, true);
        case CheckPhase::archive:
            // The queue record still holds the old name, so the name after the repack is worked
            // out again here.
            if (progress_.repacked) upload.name = upload.baseName + "." + def();
            return redoArchiveSteps(upload);
    }
    return check(upload);
}

void UploadChecker::discardLeftovers(const QueuedUpload& upload) {
    files_.discard(upload.path() + ".$$$");
    files_.discard(repackedPath(upload) + ".$$$");
    files_.discard(copyPath(upload) + ".$$$");
    // The entry edit's own copy, never renamed over the listing.
    std::string temporary = entryEditTemporary(upload.listing);
    // Discarded only while the listing itself exists; otherwise this copy may be the only one, and
    // it is left for updateUploadEntry to deal with.
    if (present(upload.listing) && present(temporary)) files_.discard(temporary);
}

}  // namespace korvex

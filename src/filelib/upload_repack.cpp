// A passed upload repacked into the board's archive type, and its listing
// entry updated.
#include "filelib/upload_checker_steps.h"
#include "filelib/upload_entry.h"
#include "platform/bytes.h"

namespace korvex {
namespace {

std::string lastThree(const std::string& text) { return text.size() <= 3 ? text : text.substr(text.size() - 3); }

}  // namespace

std::string UploadChecker::repackedPath(const QueuedUpload& upload) const {
    return upload.directory + "\\" + upload.baseName + "." + def();
}

// False means a phase could not be noted or the archive step failed; a repack that did not happen
// still gives true, with the upload left under its old name.
bool UploadChecker::reformat(QueuedUpload& upload) {
    // Settled before the entry is updated, because updateEntryAndArchive looks for DESC.SDI again
    // and takes one found then as new.
    progress_.describe = !inScratch("FILE_ID.DIZ") && !inScratch("DESC.SDI");
    progress_.repacked = false;
    // The programs that pack may write the scratch folder and the
    // upload's own; only their time is bounded.
    boundPrograms(packingBounds(upload));
    // With a def() of ZIP, an extension ".zip" is cut to "zip" and matches, so no repack is made.
    if (!equalFolded(lastThree(upload.extension), def())) {
        std::optional<bool> repacked = repack(upload);
        if (!repacked) return false;
        if (!*repacked) return true;
    }
    return updateEntryAndArchive(upload, false);
}

// Empty when a phase could not be noted, false when the upload was not repacked, true when the new
// archive has taken its place.
std::optional<bool> UploadChecker::repack(QueuedUpload& upload) {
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
    if (!notePhase(CheckPhase::repacking)) return std::nullopt;
    if (!step([&] { files_.rename(upload.path(), parked); })) return false;
    show("Repacking " + upload.name + " in " + def() + " format!", LineKind::step);
    if (runChecked(context_.host.repackCommand + " " + target + " *.*  > NUL") == 0) {
        progress_.repacked = true;
        // Noted before takeRepacked deletes the parked original; if this fails, both files are
        // still there.
        if (!notePhase(CheckPhase::entry)) return std::nullopt;
        takeRepacked(upload);
        return true;
    }
    show("*Problems repacking the archive " + upload.name + ", Original retained!", LineKind::warning);
    step([&] { files_.rename(parked, upload.path()); });
    // The code passed is 0, so the interpreter's last stop decides whether the upload is queued
    // again.
    overLimit(0, context_.host.repackCommand, upload);
    return false;
}

// Changes the name but not the extension: GAME.ARJ becomes GAME.ZIP while the extension stays
// ".ARJ", which updateEntry needs to find the listing's old entry.
void UploadChecker::takeRepacked(QueuedUpload& upload) {
    if (present(parkedPath(upload))) step([&] { files_.remove(parkedPath(upload)); });
    upload.name = upload.baseName + "." + def();
}

// Acts only when the upload is missing and its parked original exists. The new archive goes first,
// then the original gets its name back.
void UploadChecker::putBackParked(const QueuedUpload& upload) {
    if (present(upload.path()) || !present(parkedPath(upload))) return;
    if (present(repackedPath(upload))) step([&] { files_.remove(repackedPath(upload)); });
    step([&] { files_.rename(parkedPath(upload), upload.path()); });
}

bool UploadChecker::updateEntryAndArchive(QueuedUpload& upload, bool again) {
    if (progress_.describe || progress_.repacked) {
        if (!again && !progress_.repacked && !notePhase(CheckPhase::entry)) return false;
        bool found = updateEntry(upload, upload.extension);
        // On a repeated pass the entry may already carry the new extension, so that is tried
        // second.
        if (!found && again && progress_.repacked) found = updateEntry(upload, "." + def());
        if (!found) show("*File " + upload.name + " not found in " + upload.listing, LineKind::warning);
    }
    bool describeArchive = progress_.describe && inScratch("DESC.SDI");
    if (!describeArchive && !commentWanted()) return true;
    if (describeArchive) step([&] { progress_.description = readLines(files_, "DESC.SDI"); });
    // The copy is made before the archive phase is noted and before addDescriptionAndComment
    // starts.
    if (!step([&] { copyFile(upload.path(), copyPath(upload)); }) || !notePhase(CheckPhase::archive)) return false;
    addDescriptionAndComment(upload, describeArchive);
    return true;
}

bool UploadChecker::updateEntry(const QueuedUpload& upload, const std::string& extension, bool describe) {
    return updateUploadEntry(context_, EntryEdit::update, describe && progress_.describe, upload.baseName,
                             upload.directory, extension, upload.listing);
}

}  // namespace korvex

// The description and the comment that go into a passed upload's archive,
// redone from a saved copy after a stop.
#include "filelib/upload_checker_steps.h"
#include "platform/bytes.h"

namespace korvex {

bool UploadChecker::commentWanted() {
    return !context_.host.commentCommand.empty() && present(context_.state.workDir + "KORVEX.MSG");
}

// The saved copy marks unfinished work: without it there is nothing to redo. The result is false
// only when the copy cannot be put back; a later step that fails does not change it.
bool UploadChecker::redoArchiveSteps(const QueuedUpload& upload) {
    if (!present(copyPath(upload))) return true;
    // Starting again from the copy drops whatever a stopped run had already put into the archive,
    // so nothing is added twice.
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

void UploadChecker::addDescriptionAndComment(const QueuedUpload& upload, bool describeArchive) {
    if (describeArchive) {
        runUnchecked(context_.host.repackCommand + " " + upload.path() + " DESC.SDI > NUL");
        show("Adding DESC.SDI file to archive!", LineKind::step);
    }
    // Stays true even when the comment command below fails, so the entry's size is updated either
    // way.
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
    // Has to come last: while the copy exists, redoArchiveSteps can still start over from it.
    step([&] { files_.remove(copyPath(upload)); });
}

void UploadChecker::copyFile(const std::string& from, const std::string& to) {
    auto source = files_.openRead(from);
    replaceFile(files_, to, [&](OutFile& out) {
        std::string block(1 << 16, '\0');
        // Only the bytes just read are written, as the last block may be shorter than 65536.
        for (std::size_t got; (got = source->read(block.data(), block.size())) > 0;) {
            out.write(std::string_view(block).substr(0, got));
        }
    });
}

std::string UploadChecker::commentFile() {
    std::string original = context_.state.workDir + "KORVEX.MSG";
    std::string copy = scratch_ + "\\KORVEX.MSG";
    // Set only after the converted text is written, so a failed step, or text that needs no
    // conversion, falls back to the original file.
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

// Fills in the archive for "@1" and the comment file for "@2"; a command without "@1" gives an
// empty line.
std::string UploadChecker::commentLine(const QueuedUpload& upload, const std::string& commentFile) const {
    std::string line = context_.host.commentCommand;
    std::size_t archive = line.find("@1");
    if (archive == std::string::npos) return {};
    line.replace(archive, 2, upload.directory + "\\" + upload.baseName + "." + def());
    std::size_t comment = line.find("@2");
    if (comment != std::string::npos && comment > 0) {
        // The character before "@2" is replaced too: in "ADD @1 <@2" the three characters "<@2"
        // become a blank and the file's path.
        line.replace(comment - 1, 3, " " + commentFile);
    }
    return line;
}

}  // namespace korvex

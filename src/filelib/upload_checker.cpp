#include "filelib/upload_checker.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/bytes.h"
#include "filelib/upload_entry.h"
#include "platform/dos_names.h"
#include "platform/text_files.h"

namespace korvex {
namespace {

constexpr int checkerProcess = 17;
constexpr int notEnoughMemory = 6;
constexpr int refused = 1;  // the code of a step that could not be done
constexpr std::string_view scanCommand = "SCAN /A /NOMEM /NOEXPIRE *.*";

struct ArchiveType {
    std::string_view extension;
    std::string_view testCommand;
    std::string_view extractCommand;
};

// Archive types by the queued extension, compared exactly; any other
// extension is copied instead of extracted.
constexpr ArchiveType archiveTypes[] = {
    {".ARJ", "ARJ t ", "ARJ e "}, {".LZH", "LHA t ", "LHA e "}, {".ZIP", "PKUNZIP -t ", "PKUNZIP -e "},
    {".PAK", "PAK T ", "PAK E "}, {".ARC", "PAK T ", "PAK E "}, {".SDN", "PAK T ", "PAK E "},
};

const ArchiveType* archiveTypeOf(std::string_view extension) {
    for (const ArchiveType& type : archiveTypes) {
        if (type.extension == extension) return &type;
    }
    return nullptr;
}

// DOS device names: a file of that name is the device, never an upload.
std::string lastThree(const std::string& text) { return text.size() <= 3 ? text : text.substr(text.size() - 3); }

// One UPCHK.DAT record and what the checker works out from it.
struct Upload {
    std::string directory;  // D
    std::string name;       // F; the new name after a repack
    std::string listing;    // P
    std::string extension;  // X: from the first "." on, "." included
    std::string baseName;   // S: F without X
    bool exempt = false;    // on the accepted-extension list: never reformatted
    std::string path() const { return directory + "\\" + name; }
};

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

    void run() {
        if (!files_.exists(queuePath())) return;
        if (prepareScratch() && openQueue()) {
            Upload upload;
            while (readRecord(upload)) {
                if (acceptable(upload) && !check(upload)) break;
                clearScratch();
            }
        }
        finish();
    }

private:
    std::string queuePath() const { return context_.state.workDir + "UPCHK.DAT"; }
    const std::string& def() const { return context_.host.archiveExtension; }

    void show(const std::string& text, int colourNumber) { context_.console.line(text, colourNumber); }
    void log(const std::string& text) { context_.log.message(text); }
    bool step(const std::function<void()>& body) { return trap_.step(checkerProcess, body); }

    // The scratch folder becomes the current directory. Without it nothing
    // is checked: the commands would work on the work folder itself.
    bool prepareScratch() {
        bool ready = step([&] {
            if (!files_.directoryExists(scratch_)) files_.makeDirectory(scratch_);
            files_.changeDirectory(scratch_);
        });
        if (!ready) {
            show("*Unable to use " + scratch_ + ", uploads NOT checked!", colour::red);
            log(" Unable to use " + scratch_ + ", uploads NOT checked!");
            return false;
        }
        clearScratch();
        return true;
    }

    bool openQueue() {
        return step([&] {
            queue_ = files_.openRead(queuePath());
            trap_.currentFile2 = "UPCHK.DAT";
            reader_.emplace(*queue_);
        });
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
            show("*Upload " + upload.name + " skipped, " + *problem, colour::red);
            log(" Upload " + upload.name + " skipped, " + *problem);
            return false;
        }
        std::size_t dot = upload.name.find('.');
        upload.extension = dot == std::string::npos ? std::string() : upload.name.substr(dot);
        upload.baseName = upload.name.substr(0, dot);
        const auto& accepted = context_.lists.acceptedExtensions;
        upload.exempt = !upload.extension.empty() &&
                        std::find(accepted.begin(), accepted.end(), upload.extension.substr(1)) != accepted.end();
        return true;
    }

    std::optional<std::string> recordProblem(const Upload& upload) const {
        if (!isPlainDosName(upload.name)) return std::string("not a plain DOS file name!");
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

    // Tests, extracts or copies, and scans one upload, then keeps or removes
    // it. False when the queue has to be abandoned for lack of memory.
    bool check(Upload& upload) {
        const ArchiveType* type = archiveTypeOf(upload.extension);
        int code = 0;
        if (type != nullptr) {
            code = runChecked(std::string(type->testCommand) + " " + upload.path() + " > NUL");
            if (couldNotRun(code, type->testCommand, upload)) return false;
            if (code == notEnoughMemory) {
                show("*No memory to run " + std::string(type->extractCommand.substr(0, 3)) + ", " + upload.name +
                         " Not Validated!",
                     colour::red);
                log(" " + upload.name + " NOT Validated!, insufficient memory!");
                return false;
            }
            if (code != 0) {
                show("*" + upload.name + " Failed Intregrity Check!", colour::red);
                removeFailed(upload, "Intregrity Check");
                return true;
            }
            show(upload.name + " Passed Intregrity Check!", colour::magenta);
            code = runChecked(std::string(type->extractCommand) + " " + upload.path() + " > NUL");
            if (couldNotRun(code, type->extractCommand, upload)) return false;
            if (code != 0) {
                show("*Problems extracting " + upload.name + " for virus check!", colour::red);
                log(" Problem extracting " + upload.name + " for virus check!");
            }
        } else {
            code = runChecked("COPY " + upload.path() + " > NUL");
        }
        if (code == 0) {
            code = runChecked(std::string(scanCommand) + " > NUL");
            if (couldNotRun(code, scanCommand, upload)) return false;
        }
        if (code == notEnoughMemory) {
            show("*No memory to run SCAN, " + upload.name + " NOT Checked!", colour::red);
            log(" Insufficient memory for SCAN " + upload.name + " NOT Checked!");
            return false;
        }
        if (code != 0) {
            show("*" + upload.name + " Failed Virus Check!", colour::red);
            removeFailed(upload, "Virus Check");
            return true;
        }
        show(upload.name + " Passed Virus Check!", colour::magenta);
        if (upload.exempt) {
            show("File " + upload.name + " excluded from archive reformat!", colour::brown);
        } else {
            reformat(upload);
        }
        return true;
    }

    // A program that is not there, or cannot be started, says nothing about
    // the upload: it and the rest of the queue stay unchecked, as when
    // memory runs out.
    bool couldNotRun(int code, std::string_view command, const Upload& upload) {
        if (code != commandStatus::notFound && code != commandStatus::notExecutable) return false;
        std::string program(command.substr(0, command.find(' ')));
        show("*Unable to run " + program + ", " + upload.name + " NOT Checked!", colour::red);
        log(" Unable to run " + program + ", " + upload.name + " NOT Checked!");
        return true;
    }

    void removeFailed(const Upload& upload, const std::string& reason) {
        updateUploadEntry(context_, EntryEdit::remove, false, upload.baseName, upload.directory, upload.extension,
                          upload.listing);
        step([&] { files_.remove(upload.path()); });
        log(" " + upload.name + " Failed " + reason + ", KILLED!");
    }

    // A passed upload: repacked into the default type, its entry updated, a
    // description and the comment added where they apply.
    void reformat(Upload& upload) {
        bool describe = !inScratch("FILE_ID.DIZ") && !inScratch("DESC.SDI");
        bool repacked = false;
        int code = 0;
        if (lastThree(upload.extension) != def()) code = repack(upload, describe, repacked);
        if (describe || repacked) {
            bool found = updateUploadEntry(context_, EntryEdit::update, describe, upload.baseName, upload.directory,
                                           upload.extension, upload.listing);
            if (!found) show("*File " + upload.name + " not found in " + upload.listing, colour::red);
        }
        if (describe && inScratch("DESC.SDI")) {
            runUnchecked(context_.host.repackCommand + " " + upload.path() + " DESC.SDI > NUL");
            show("Adding DESC.SDI file to archive!", colour::brown);
        }
        if (code == 0 && !context_.host.commentCommand.empty() && present(context_.state.workDir + "KORVEX.MSG")) {
            show("Adding " + def() + " Comment to archive!", colour::brown);
            if (runChecked(commentLine(upload) + " > NUL") != 0) {
                show("*Problems adding " + def() + " comment to " + upload.name, colour::red);
            }
        }
    }

    // Moves the scratch folder's files into S.DEF in the upload folder. The
    // upload waits as $TMP$ until the new archive exists; a $TMP$ that is
    // already there may be the only copy of an earlier upload and is never
    // touched.
    int repack(Upload& upload, bool& describe, bool& repacked) {
        std::string target = upload.directory + "\\" + upload.baseName + "." + def();
        std::string parked = upload.directory + "\\$TMP$";
        if (present(target)) {
            show("*Unable to repack " + upload.name + " a duplicate file exist!", colour::red);
        } else if (present(parked)) {
            show("*Unable to repack " + upload.name + ", " + parked + " is in the way!", colour::red);
            log(" Unable to repack " + upload.name + ", " + parked + " is in the way!");
        } else if (step([&] { files_.rename(upload.path(), parked); })) {
            show("Repacking " + upload.name + " in " + def() + " format!", colour::brown);
            int code = runChecked(context_.host.repackCommand + " " + target + " *.*  > NUL");
            if (code == 0) {
                step([&] { files_.remove(parked); });
                upload.name = upload.baseName + "." + def();
                repacked = true;
                return 0;
            }
            show("*Problems repacking the archive " + upload.name + ", Original retained!", colour::red);
            step([&] { files_.rename(parked, upload.path()); });
        }
        describe = false;
        return refused;
    }

    // The comment template with "@1" the archive and " @2" a blank and the
    // comment file.
    std::string commentLine(const Upload& upload) const {
        std::string line = context_.host.commentCommand;
        std::size_t archive = line.find("@1");
        if (archive == std::string::npos) return {};
        line.replace(archive, 2, upload.directory + "\\" + upload.baseName + "." + def());
        std::size_t comment = line.find("@2");
        if (comment != std::string::npos && comment > 0) {
            line.replace(comment - 1, 3, " " + context_.state.workDir + "KORVEX.MSG");
        }
        return line;
    }

    void finish() {
        reader_.reset();
        queue_.reset();
        clearScratch();
        std::string workFolder = context_.state.workDir;
        if (workFolder.ends_with('\\')) workFolder.pop_back();
        step([&] { files_.changeDirectory(workFolder); });
        if (files_.directoryExists(scratch_)) step([&] { files_.removeDirectory(scratch_); });
        step([&] { files_.remove(queuePath()); });
    }

    RunContext& context_;
    FileSystem& files_;
    ErrorTrap& trap_;
    std::string scratch_;
    std::unique_ptr<InFile> queue_;
    std::optional<ItemReader> reader_;
};

}  // namespace

void runUploadChecker(RunContext& context) { UploadChecker(context).run(); }

}  // namespace korvex

#include "driver/setup_check.h"

#include <algorithm>
#include <filesystem>

#include "callerlog/caller_log.h"
#include "config/config_file.h"
#include "config/file_areas.h"
#include "config/settings.h"
#include "config/switches.h"
#include "driver/run.h"
#include "filelib/upload_checker.h"
#include "platform/bytes.h"
#include "platform/dos_path.h"
#include "platform/host_access.h"
#include "platform/read_only_file_system.h"

namespace korvex {
namespace {

// Appended directly to a program name, hence the leading blank: PKZIP becomes "PKZIP
// --korvex-check > NUL". The redirection keeps the adapter's output out of the report.
constexpr const char* adapterProbe = " --korvex-check > NUL";

// Keeps what the readers print, to show it in the report.
class RecordingConsole final : public Console {
public:
    std::vector<std::string> lines;
    void banner(std::string_view) override {}
    void write(std::string_view text, int) override {
        std::string shown(text);
        std::erase(shown, bell);
        lines.push_back(shown);
    }

private:
    static constexpr char bell = 7;
};

// How the run uses a file.
enum class Use { read, rewrite, edit, append, folder };

// Which trouble with a file stops the run (or undoes it); any other is
// logged and the run goes on.
enum class Stops { never, whenMissing, whenUnwritable };

struct PlannedFile {
    std::string dosPath;
    Use use;
    bool required;
    std::string role;
    Stops stops = Stops::never;
};

enum class Trouble { none, missing, unreadable, unwritable };

// The last line of the report, in one place: a stopping problem ends the
// run early or undoes it; a logged problem is written to KORVEX.LOG and the
// run goes on.
std::string verdict(std::size_t stopping, std::size_t logged) {
    std::string loggedPart = std::to_string(logged) + " logged problem(s)";
    if (stopping == 0) return logged == 0 ? "A run would go through." : "A run would go through, with " + loggedPart + ".";
    return "A run would not go through: " + std::to_string(stopping) + " problem(s)" +
           (logged == 0 ? "" : ", and " + loggedPart) + ".";
}

// Indexed by the numeric value of Use, so the texts must stay in the order of the enumerators.
constexpr const char* useNames[] = {"read", "read and rewritten", "edited", "appended to", "folder used"};

class SetupCheck {
public:
    SetupCheck(const SetupCheckServices& services, const std::vector<std::string>& switches)
        : services_(services),
          files_(makeReadOnlyFileSystem(services.files)),
          context_({services.clock, console_, services.keyboard, *files_, nullptr}, commandTail(switches)) {}

    int run(std::vector<std::string>& report) {
        std::string tail = context_.commandTail.empty() ? "no switches" : "\"" + context_.commandTail + "\"";
        report.push_back("korvex --check: the files and programs of a run with " + tail);
        bool configured = findFiles();
        if (context_.state.positionHeld) {
            loggedProblems_.push_back("a run would count no call: CALLERS.LOG was changed where the last run stopped"
                                      " reading (see above)");
        }
        if (!console_.lines.empty()) {
            report.push_back("A run would print while it finds its files:");
            for (const auto& line : console_.lines) report.push_back("  " + line);
        }
        report.push_back("Files:");
        for (const PlannedFile& file : plannedFiles(configured)) describe(file, report);
        if (configured && context_.options.uploadSwitch) {
            describePrograms(report);
            describeLimits(report);
        }
        for (const auto& problem : services_.driveMapProblems) loggedProblems_.push_back(problem);
        noteLoggedFailures();
        noteRunInProgress();
        for (const auto& problem : problems_) report.push_back("PROBLEM: " + problem);
        for (const auto& problem : loggedProblems_) report.push_back("LOGGED PROBLEM: " + problem);
        report.push_back(verdict(problems_.size(), loggedProblems_.size()));
        return problems_.empty() ? 0 : 1;
    }

private:
    // Runs the stages of the run that find its files (up to the scan; over a
    // file system that writes nothing, the steps that would delete or
    // rewrite a file leave it as it is); false when KORVEX.CFG is missing,
    // so that no other file can be known. A fatal stop is a problem; the later steps
    // still run, so that every missing file shows at once.
    bool findFiles() {
        context_.state.workDir = context_.files.currentDirectory() + "\\";
        context_.trap.arm();
        for (const Stage& step : runStageTable()) {
            if (step.inCheck == InCheck::left || (step.inCheck == InCheck::run && !step.guard(context_))) continue;
            std::size_t shown = console_.lines.size();
            try {
                context_.trap.stage(step.process, [&] { step.run(context_); });
            } catch (const RunEnded&) {
                // The stop's own text is the problem; the line that explains
                // its path follows it among the console lines shown above.
                std::string stop = console_.lines.size() > shown ? console_.lines[shown] : "the run would stop";
                if (step.run == buildFileAreaTable && !fileAreaPhaseNeeded(context_)) {
                    stop = "the next nightly run would stop: " + stop;
                }
                problems_.push_back(stop);
                if (step.run == readConfiguration) return false;
            }
        }
        closeCallerLog(context_);
        return true;
    }

    // A run that holds the work folder now: a run started meanwhile would
    // change nothing.
    void noteRunInProgress() {
        std::string lockPath = context_.state.workDir + lockFileName;
        if (!files_->lockHeld(lockPath)) return;
        std::string holder;
        try {
            holder = lockHolder(*files_, context_.state.workDir);
        } catch (const Failure&) {
            // The holder may not have said which run it is yet.
        }
        problems_.push_back("a korvex run is in progress in this folder (" +
                            (holder.empty() ? std::string("it has not said which yet") : holder) +
                            "); a run started now would change nothing");
    }

    // Each failure the error trap would write to KORVEX.LOG: its console
    // line (the time, then the situation) and the file-label line after it.
    void noteLoggedFailures() {
        const auto& lines = console_.lines;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::size_t situation = lines[i].find(" Situation ");
            if (situation == std::string::npos || lines[i].find(" encountered in process ") == std::string::npos) {
                continue;
            }
            std::string files = i + 1 < lines.size() ? trim(lines[i + 1]) : "";
            loggedProblems_.push_back("a run would log \"" + lines[i].substr(situation + 1) + "\" with the files \"" +
                                      files + "\"");
        }
    }

    std::vector<PlannedFile> plannedFiles(bool configured) const {
        // The work folder's files by their bare names, as the folder korvex
        // starts in holds them.
        std::vector<PlannedFile> planned{{"KORVEX.CFG", Use::read, true, "configuration", Stops::whenMissing}};
        if (!configured) return planned;
        const RunOptions& options = context_.options;
        const std::string& bbs = context_.config.bbsDir;
        bool areaPhase = fileAreaPhaseNeeded(context_);
        // What the file-area phase reads and writes is listed even for a run
        // that does without it: the nightly runs after it need them.
        std::string nextNights = areaPhase ? "" : ", needed by the nightly runs after this one";
        auto add = [&](bool when, std::string path, Use use, bool required, std::string role,
                       Stops stops = Stops::never) {
            bool listed = std::any_of(planned.begin(), planned.end(),
                                      [&](const PlannedFile& file) { return file.dosPath == path; });
            if (when && !listed) planned.push_back({std::move(path), use, required, std::move(role), stops});
        };
        add(true, "KORVEX.DRV", Use::read, false, "drive map");
        add(options.uploadSwitch, "KORVEX.ACX", Use::read, false, "accepted upload extensions");
        add(true, "KORVEX.TTX", Use::read, false, "file names kept out of the top 15");
        add(!options.ignoreExclusions, "KORVEX.XCL", Use::read, false, "callers kept out of the statistics");
        add(true, "KORVEX.CLR", Use::read, false, "bulletin colours");
        add(true, "KORVEX.AFX", Use::read, false, "areas kept out of the top 15");
        add(true, "KORVEX.CHK", Use::read, false, "watched file names");
        add(options.uploadSwitch, "KORVEX.MSG", Use::read, false, "archive comment");
        for (const char* name : {"WRK", "TIM", "DOR", "DLD", "UPL", "FIL", "GUY"}) {
            add(true, std::string("KORVEX.") + name, Use::rewrite, false, "statistics");
        }
        add(true, "KORVEX.FPR", Use::rewrite, false, "caller-log bytes before the saved position");
        add(true, "KORVEX.LOG", Use::append, false, "activity log", Stops::whenUnwritable);
        add(true, "KORVEX.JNL", Use::rewrite, false,
            files_->exists("KORVEX.JNL") ? "journal left by a stopped run: the next run finishes or undoes it"
                                         : "journal of the run's changes",
            Stops::whenUnwritable);
        add(true, "FILECHK.DAT", Use::append, false, "watched downloads report");
        add(options.uploadSwitch, std::string(uploadQueueFile), Use::append, false, "upload queue");
        add(options.uploadSwitch, std::string(uploadProgressFile), Use::rewrite, false, "how far the upload check got");
        add(options.uploadSwitch, "$TMP", Use::folder, false, "scratch folder of the upload check");
        add(true, bbs + "SYSDAT1.DAT", Use::read, false, "host system data");
        add(true, bbs + "NWORK\\DOORS.MNU", Use::read, false, "door menu");
        add(true, bbs + "MWORK\\CALLERS.LOG", options.trimRequested ? Use::edit : Use::read, true, "caller log",
            Stops::whenMissing);
        add(options.trimRequested && options.saveTrimmed, bbs + "MWORK\\CALLERS.TRM", Use::append, false,
            "trimmed caller-log lines");
        add(true, bbs + "MWORK\\USERS.DAT", Use::read, false, "user file");
        add(true, bbs + "MWORK\\FAREA.DAT", Use::read, true, "file-area definitions" + nextNights,
            Stops::whenMissing);
        add(true, bbs + "UPLOAD.DAT", Use::append, false, "upload record");
        for (std::size_t k = 1; k <= 5; ++k) {
            for (const char* extension : {".ANS", ".BBS"}) {
                add(true, context_.config.bulletinFiles[k] + extension, Use::rewrite, false, "bulletin");
            }
        }
        const auto& areas = context_.fileAreas.areas;
        for (std::size_t k = 0; k < areas.size(); ++k) {
            std::string area = "file area " + std::to_string(k + 1);
            add(!areas[k].listingFile.empty(), areas[k].listingFile, Use::edit, true, "listing of " + area,
                Stops::whenUnwritable);
            add(!areas[k].indexFile.empty(), areas[k].indexFile, Use::read, false, "index of " + area);
        }
        for (const UploadDirectory& pair : context_.fileAreas.uploadDirectories) {
            add(true, pair.directory, Use::folder, true, "upload folder");
            add(true, pair.listingFile, Use::edit, true, "upload listing");
        }
        return planned;
    }

    // A path on a drive letter whose folder the drive map does not give
    // resolves to nothing.
    bool onReachableDrive(const std::string& path) {
        return !driveLetterOf(path) || context_.files.directoryExists(path.substr(0, 2) + "\\");
    }

    void describe(const PlannedFile& file, std::vector<std::string>& report) {
        report.push_back("  " + file.dosPath + "  (" + file.role + ", " + useNames[static_cast<int>(file.use)] + ")");
        // How the path resolves, said without the path in front and without
        // the note that the entry exists, which the state after it gives.
        std::string where = context_.files.explainPath(file.dosPath).substr(file.dosPath.size() + 1);
        for (std::string_view said : {"; it exists", "; it is a folder"}) {
            if (where.ends_with(said)) where.resize(where.size() - said.size());
        }
        if (!onReachableDrive(file.dosPath)) {
            report.push_back("      " + where);
            if (file.required) noteProblem(file, Trouble::missing, file.dosPath + " (" + file.role + ") " + where);
            return;
        }
        std::string problem;
        Trouble trouble = Trouble::none;
        std::string status = statusOf(file, context_.files.hostPath(file.dosPath), problem, trouble);
        report.push_back("      " + where + ": " + status);
        if (!problem.empty()) noteProblem(file, trouble, file.dosPath + " (" + file.role + "): " + problem);
    }

    void noteProblem(const PlannedFile& file, Trouble trouble, std::string text) {
        bool stops = file.stops == Stops::whenMissing ? trouble == Trouble::missing || trouble == Trouble::unreadable
                     : file.stops == Stops::whenUnwritable ? trouble == Trouble::unwritable
                                                             : false;
        (stops ? problems_ : loggedProblems_).push_back(std::move(text));
    }

    // The file's state in words; problem is set when the run cannot do with it.
    static std::string statusOf(const PlannedFile& file, const std::string& host, std::string& problem,
                                Trouble& trouble) {
        HostAccess self = hostAccess(host);
        HostAccess folder = hostAccess(std::filesystem::path(host).parent_path().string());
        bool wantFolder = file.use == Use::folder;
        bool writes = file.use != Use::read;
        bool folderWritten = file.use == Use::rewrite || file.use == Use::edit;
        if (self.exists && self.isFolder != wantFolder) {
            problem = wantFolder ? "is not a folder" : "is a folder";
            trouble = Trouble::missing;
            return problem;
        }
        if (!self.exists) {
            std::string folderState = !folder.exists                ? "its folder is missing too"
                                      : writes && !folder.writable ? "its folder cannot be written"
                                                                   : "";
            std::string missing = folderState.empty() ? "missing" : "missing, " + folderState;
            if (file.use == Use::edit || file.required) {
                problem = missing;
                trouble = Trouble::missing;
                return missing;
            }
            if (!writes) return "not there (optional)";
            if (!folderState.empty()) {
                problem = "cannot be created: " + folderState;
                trouble = Trouble::unwritable;
                return "not there, and " + folderState;
            }
            return "not there yet, can be created";
        }
        std::string status = "exists";
        status += self.readable ? ", can be read" : ", CANNOT be read";
        if (!self.readable) {
            problem = "cannot be read";
            trouble = Trouble::unreadable;
        }
        if (writes) {
            // A file replaced by a rename needs its folder; its own write
            // bit does not stop the rename (and the run keeps that mode).
            bool folderBlocks = folderWritten && !folder.writable;
            bool writable = folderWritten ? folder.writable : self.writable;
            status += writable ? ", can be written" : ", CANNOT be written";
            if (self.writable && folderBlocks) status += " (its folder cannot be written)";
            if (!writable && problem.empty()) {
                problem = self.writable ? "its folder cannot be written, and a rewrite makes the new file there"
                                        : "cannot be written";
                trouble = Trouble::unwritable;
            }
        }
        return status;
    }

    void describePrograms(std::vector<std::string>& report) {
        report.push_back("Programs of /U (archive type " + context_.host.archiveExtension + "):");
        // The names come from the host data and commands that the finding steps stored, so this
        // must not run before them.
        for (const std::string& program : programsOfArchiveType(context_.host)) {
            std::string verdict = programVerdict(program);
            report.push_back("  " + program + ": " + verdict);
        }
    }

    // The bounds every program of the check runs under, and how it is
    // confined; a program that cannot be confined runs all the same.
    void describeLimits(std::vector<std::string>& report) {
        const ProgramRules& rules = services_.commands.rules();
        std::string bytes = rules.uploadMaxBytesGiven ? byteCountText(rules.uploadMaxBytes)
                                                      : "100 times the upload's size, at least 1 MiB and at most " +
                                                            byteCountText(rules.uploadMaxBytes);
        report.push_back("Limits of /U:");
        report.push_back("  each program: at most " + std::to_string(rules.seconds) +
                         " seconds (KORVEX_PROGRAM_SECONDS)");
        report.push_back("  unpacking an upload: at most " + bytes + " (KORVEX_UPLOAD_MAX_BYTES) and " +
                         std::to_string(rules.uploadMaxFiles) + " files (KORVEX_UPLOAD_MAX_FILES)");
        for (const std::string& problem : services_.settingProblems) report.push_back("  " + problem);
        std::string confinement = services_.commands.confinement();
        report.push_back(confinement.empty()
                             ? "  confinement: NONE, the programs run unconfined: " +
                                   services_.commands.unconfinedReason()
                             : "  confinement: " + confinement +
                                   ": the file system read-only but for $TMP (and the upload folder when packing), "
                                   "no network, no other process to see");
    }

    std::string programVerdict(const std::string& program) {
        auto found = findProgram(services_.searchPath, program);
        if (!found) {
            loggedProblems_.push_back(program + ": not found on PATH nor among the adapters in " +
                                      services_.adapterFolder);
            return "NOT found";
        }
        if (std::filesystem::path(*found).parent_path() != std::filesystem::path(services_.adapterFolder)) {
            return *found + " (a program of its own, not tried)";
        }
        services_.commands.beginExitCapture();
        services_.commands.run(program + adapterProbe);
        int code = services_.commands.endExitCapture();
        if (code == 0) return *found + " (adapter; its host program is installed and ready)";
        // The adapter's own line says what is missing: the host program, or
        // what it needs to work (the scanner's signatures).
        std::string missing = services_.commands.firstErrorLine();
        if (missing.empty()) missing = "its host program is not installed";
        loggedProblems_.push_back(program + ": the adapter " + *found + " cannot run: " + missing +
                                  "; a run would leave the uploads unchecked");
        return *found + " (adapter; it CANNOT run: " + missing + ")";
    }

    const SetupCheckServices& services_;
    RecordingConsole console_;
    std::unique_ptr<FileSystem> files_;
    RunContext context_;
    std::vector<std::string> problems_;        // each stops the run, or undoes it
    std::vector<std::string> loggedProblems_;  // each is logged, and the run goes on
};

}  // namespace

int checkSetup(const SetupCheckServices& services, const std::vector<std::string>& switches,
               std::vector<std::string>& report) {
    SetupCheck check(services, switches);
    return check.run(report);
}

}  // namespace korvex

// The command interpreter of this host: the DOS commands it knows itself
// (COPY, DIR) and the programs it starts, watched and, where it can,
// confined.
#include "platform/command_interpreter.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <thread>

#include "platform/bytes.h"
#include "platform/dos_listing.h"
#include "platform/dos_path.h"
#include "platform/program_streams.h"
#include "platform/program_supervision.h"

// POSIX leaves it to the program to declare this; programEnvironment copies from it.
extern char** environ;

namespace korvex {
namespace {

using program_streams::Descriptor;
using program_streams::ErrorRelay;
using program_streams::FileSizeBound;
using program_streams::writeAll;

// A DOS path rather than a switch or a bare name: a drive, a "\", or a "/"
// that is not only the switch character in front.
bool looksLikePath(std::string_view word) {
    // The search for "/" starts at the second character: "/x" is taken as a switch, "/tmp/x" as a
    // path.
    return driveLetterOf(word) || word.find('\\') != std::string_view::npos ||
           word.find('/', 1) != std::string_view::npos;
}

// These two also serve as marks for "not redirected": spawnAndWait leaves such a stream as the
// program inherits it, and reportError does not record a line sent there.
constexpr int inheritedOutput = 1;
constexpr int inheritedError = 2;

// Runs one command line at a time: execute parses it and opens its redirections, then answers COPY
// and DIR itself or hands the words to runProgram. That one translates DOS paths, builds arguments
// and environment, and puts bubblewrap in front when it works here; spawnAndWait starts the result
// and watch follows it to its end. The bounds set beforehand decide which folder is measured, and
// the stop and first error line are left for the caller to ask about afterwards.
class HostCommandInterpreter final : public CommandInterpreter {
public:
    HostCommandInterpreter(FileSystem& files, std::vector<std::string> searchPath, ProgramRules rules)
        : files_(files), searchPath_(std::move(searchPath)), rules_(std::move(rules)) {
        adoptOrphans();
    }

protected:
    // Gives no code for an empty line, and failed for a syntax error or a redirection that cannot
    // be opened. Redirections are opened first, so an output file is created or emptied even when
    // the program is then not found.
    std::optional<int> execute(std::string_view commandLine) override {
        ParsedLine parsed = parseCommandLine(commandLine);
        if (parsed.syntaxError) return commandStatus::failed;
        if (parsed.words.empty()) return std::nullopt;
        // Without a redirection the program reads from /dev/null and meets the end of input at
        // once, instead of waiting for someone to type.
        Descriptor input(parsed.input ? openRedirection(*parsed.input, O_RDONLY)
                                      : ::open("/dev/null", O_RDONLY | O_CLOEXEC));
        if (!input.valid()) return commandStatus::failed;
        Descriptor output(parsed.output ? openRedirection(*parsed.output, O_WRONLY | O_CREAT | O_TRUNC) : -1);
        if (parsed.output && !output.valid()) return commandStatus::failed;
        int out = output.valid() ? output.get() : inheritedOutput;
        // Redirecting the output takes the errors along, so "> NUL" silences both; the first error
        // line is still recorded for messages.
        int err = output.valid() ? output.get() : inheritedError;
        const std::vector<std::string>& words = parsed.words;
        if (equalFolded(words[0], "COPY")) return copyCommand(words, out);
        if (equalFolded(words[0], "DIR")) return dirCommand(words, out);
        return runProgram(words, input.get(), out, err);
    }

private:
    int openRedirection(const std::string& target, int flags) {
        // Close-on-exec keeps these descriptors out of started programs, which get just the copies
        // made on 0, 1 and 2.
        return ::open(files_.hostPath(target).c_str(), flags | O_CLOEXEC, 0666);
    }

    // COPY source: the file goes into the current directory under its name.
    int copyCommand(const std::vector<std::string>& words, int out) {
        // Takes exactly one source and no wildcards; a second operand is refused, not used as a
        // target.
        if (words.size() != 2 || words[1].find_first_of("*?") != std::string::npos) {
            writeAll(out, "Invalid number of parameters\r\n");
            return commandStatus::failed;
        }
        const std::string& source = words[1];
        // "C:\UP\A.TXT" becomes "A.TXT", which as a bare name lies in the current directory.
        std::string target(lastComponent(source));
        if (target.empty() || !files_.exists(source)) {
            writeAll(out, "File not found - " + source + "\r\n");
            return commandStatus::failed;
        }
        // Host paths are compared so that two spellings of one DOS path are seen as the same file,
        // and before the target is opened for writing.
        if (files_.hostPath(source) == files_.hostPath(target)) {
            writeAll(out, "File cannot be copied onto itself\r\n");
            return commandStatus::failed;
        }
        auto from = files_.openRead(source);
        auto to = files_.openWrite(target);
        std::string block(1 << 16, '\0');
        for (std::size_t got; (got = from->read(block.data(), block.size())) > 0;)
            to->write(std::string_view(block.data(), got));
        to->flushToDisk();
        writeAll(out, "        1 file(s) copied\r\n");
        return 0;
    }

    // DIR [pattern]: the DOS 5 listing, so that columns 13-22 of a file's
    // line hold its size right-aligned.
    int dirCommand(const std::vector<std::string>& words, int out) {
        if (words.size() > 2) {
            writeAll(out, "Too many parameters\r\n");
            return commandStatus::failed;
        }
        std::string pattern = words.size() == 2 ? words[1] : "*.*";
        // A folder given as the pattern lists its contents: "C:\UP" becomes "C:\UP\*.*".
        if (files_.directoryExists(pattern)) pattern += "\\*.*";
        std::string folder(folderOf(pattern));
        std::string shownFolder = folder.empty() ? files_.currentDirectory() : folder;
        std::string listing = "\r\n Directory of " + shownFolder + "\r\n\r\n";
        std::vector<std::string> names = files_.find(pattern);
        if (names.empty()) {
            writeAll(out, listing + "File not found\r\n");
            return commandStatus::failed;
        }
        long long total = 0;
        for (const std::string& name : names) {
            // The folder is put back in front of the name to reach the file when the pattern was
            // not for the current directory.
            std::string path = folder.empty() ? name : folder + "\\" + name;
            long long size = files_.length(path);
            total += size;
            listing += dosNameColumns(name) + sizeColumns(size) + dosStamp(files_.hostPath(path)) + "\r\n";
        }
        // Large enough for the longest numbers: 20 + 8 + 20 + 8 + 24 + 13 characters make 93, and
        // the closing NUL 94.
        char footer[96];
        std::snprintf(footer, sizeof footer, "%9zu file(s)%11lld bytes\r\n%24lld bytes free\r\n", names.size(), total,
                      freeBytes(folder.empty() ? files_.currentDirectory() : folder));
        writeAll(out, listing + footer);
        return 0;
    }

    long long freeBytes(const std::string& folder) {
        struct statvfs st {};
        if (::statvfs(files_.hostPath(folder).c_str(), &st) != 0) return 0;
        // Blocks open to ordinary users times the block size: 1,000 blocks of 4,096 bytes give
        // 4,096,000.
        return static_cast<long long>(st.f_bavail) * static_cast<long long>(st.f_frsize);
    }

    // A switch of one letter may have a path joined to it: in "-oC:\OUT" the "-o" is kept and the
    // rest translated. Words that do not look like paths, such as "*.*", pass unchanged.
    std::string hostArgument(const std::string& word) {
        if (word.size() > 2 && word[0] == '-' && looksLikePath(std::string_view(word).substr(2))) {
            return word.substr(0, 2) + files_.hostPath(word.substr(2));
        }
        return looksLikePath(word) ? files_.hostPath(word) : word;
    }

    int runProgram(const std::vector<std::string>& words, int in, int out, int err) {
        std::optional<std::string> program = findProgram(searchPath_, words[0]);
        if (!program) {
            reportError(err, "Bad command or file name - " + words[0]);
            return commandStatus::notFound;
        }
        std::string workingFolder = files_.hostPath(files_.currentDirectory());
        std::vector<std::string> arguments;
        // Asking for the confinement also probes for it, which fills bubblewrap_; it must come
        // before bubblewrap_ is used below.
        bool confined = !confinement().empty();
        if (confined) arguments = sandboxArguments(*bubblewrap_, workingFolder, writableHostFolders());
        std::string started = confined ? *bubblewrap_ : *program;
        // Confined, the program's own path follows the sandbox's arguments; otherwise it is the
        // first argument. The words after it come last in both cases.
        arguments.push_back(*program);
        for (std::size_t i = 1; i < words.size(); ++i) arguments.push_back(hostArgument(words[i]));
        std::vector<char*> argv;
        // The pointers lead into the strings of arguments, which must not be added to or changed
        // from here until the program is started.
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment = programEnvironment(confined);
        std::vector<char*> envp;
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        return spawnAndWait(started, argv.data(), envp.data(), workingFolder, {in, out, err});
    }

    std::vector<std::string> writableHostFolders() {
        std::vector<std::string> folders;
        // Folders named in the bounds are the ones handed to the sandbox as writable, besides the
        // working folder it gets separately.
        if (!bounds_.filledFolder.empty()) folders.push_back(files_.hostPath(bounds_.filledFolder));
        for (const std::string& folder : bounds_.writableFolders) folders.push_back(files_.hostPath(folder));
        return folders;
    }

    // The environment of this process, with the settings of the programs
    // in place of any of the same names: the bounds in force, the scanner's
    // signatures and, confined, the folder for temporary files.
    std::vector<std::string> programEnvironment(bool confined) const {
        // A bound of zero or less means none was set for this run, so the general rule is passed
        // on instead.
        std::vector<std::string> given{
            "KORVEX_UPLOAD_MAX_BYTES=" + std::to_string(bounds_.maxBytes > 0 ? bounds_.maxBytes : rules_.uploadMaxBytes),
            "KORVEX_UPLOAD_MAX_FILES=" + std::to_string(bounds_.maxFiles > 0 ? bounds_.maxFiles : rules_.uploadMaxFiles)};
        if (!rules_.scanDatabase.empty()) given.push_back("KORVEX_SCAN_DATABASE=" + rules_.scanDatabase);
        if (confined) given.push_back(std::string("TMPDIR=") + sandboxTemporaryFolder);
        auto replaced = [&](std::string_view entry) {
            // The "=" belongs to the compared name, so a setting does not displace another whose
            // name merely begins the same way. An entry without "=" gives an empty name, which
            // matches, and is dropped.
            std::string_view name = entry.substr(0, entry.find('=') + 1);
            // Named on its own because it may be missing from given: with no database set, an
            // inherited value must not reach the scanner.
            return name == "KORVEX_SCAN_DATABASE=" || std::any_of(given.begin(), given.end(), [&](const std::string& g) {
                       return g.starts_with(name);
                   });
        };
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            if (!replaced(*entry)) environment.emplace_back(*entry);
        }
        environment.insert(environment.end(), given.begin(), given.end());
        return environment;
    }

    void reportError(int err, const std::string& line) {
        writeAll(err, line + "\r\n");
        // Recorded when the errors were redirected, perhaps to NUL, so that the caller can still
        // show the cause.
        if (err != inheritedError) firstErrorLine_ = line;
    }

    struct Streams {
        int in;
        int out;
        int err;
    };

    // Starts the program in a session of its own (no terminal to ask on),
    // with default signal handling, in the working folder, and watches it:
    // past its time, or when the folder it fills goes over its bounds, it is
    // ended with every process it started, and that folder is emptied of
    // whatever it left there. A file it writes can never grow past the byte
    // bound.
    int spawnAndWait(const std::string& program, char* const* argv, char* const* envp,
                     const std::string& workingFolder, Streams streams) {
        int errorPipe[2] = {-1, -1};
        // The pipe is needed only for redirected errors, to pick out their first line on the way.
        // If it cannot be made, the program writes straight to the redirection and no line is
        // picked out.
        if (streams.err != inheritedError && ::pipe2(errorPipe, O_CLOEXEC) != 0) errorPipe[0] = errorPipe[1] = -1;
        Descriptor errorsIn(errorPipe[0]);
        // Optional so that this end can be closed right after the start, before the function
        // returns.
        std::optional<Descriptor> errorsOut;
        errorsOut.emplace(errorPipe[1]);
        int childError = errorsOut->valid() ? errorsOut->get() : streams.err;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The copies made by dup2 stay open in the program although the originals are
        // close-on-exec.
        posix_spawn_file_actions_adddup2(&actions, streams.in, 0);
        if (streams.out != inheritedOutput) posix_spawn_file_actions_adddup2(&actions, streams.out, 1);
        if (streams.err != inheritedError) posix_spawn_file_actions_adddup2(&actions, childError, 2);
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t signals;
        // Ignored and blocked signals would be passed on to the program, so all are set back to
        // default and the mask is emptied.
        sigfillset(&signals);
        posix_spawnattr_setsigdefault(&attributes, &signals);
        sigemptyset(&signals);
        posix_spawnattr_setsigmask(&attributes, &signals);
        // The settings above take effect only with their flags given here.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        pid_t pid = 0;
        int started = 0;
        {
            // Lives just for this block, so that the program inherits the file-size bound at its
            // start; without a filled folder it is 0.
            FileSizeBound fileSize(bounds_.filledFolder.empty() ? 0 : bounds_.maxBytes);
            started = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, envp);
        }
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        // While this process held the writing end, reading the pipe would never come to its end,
        // even with the program gone.
        errorsOut.reset();
        if (started != 0) {
            reportError(streams.err, "Cannot run " + program);
            return commandStatus::notExecutable;
        }
        ErrorRelay relay(errorsIn.get(), streams.err);
        int status = watch(pid, relay);
        // Errors written shortly before the end may still be in the pipe, so they are fetched
        // before the first line is asked for.
        relay.drain();
        firstErrorLine_ = relay.firstLine();
        // A program may end between two counts, having gone over its bounds since the last one; a
        // final count, and a death by SIGXFSZ, catch that.
        if (lastStop_ == ProgramStop::none) lastStop_ = boundsStop(measured(), status);
        if (lastStop_ != ProgramStop::none && !bounds_.filledFolder.empty()) {
            emptyFolder(files_.hostPath(bounds_.filledFolder));
        }
        // The signal's number is added to signalBase, which keeps a killed program apart from one
        // that exited with a code.
        if (WIFSIGNALED(status)) return commandStatus::signalBase + WTERMSIG(status);
        return WEXITSTATUS(status);
    }

    // Waits for the program, relaying its errors; ends it when its time is
    // up or its folder is over the bounds. Its exit status. Whatever it left
    // running is ended too: a confined program's processes die with it, but
    // the kernel ends them only after the program itself has ended.
    int watch(pid_t pid, ErrorRelay& relay) {
        using Clock = std::chrono::steady_clock;
        constexpr std::int64_t longestWait = 100000000;  // seconds: over three years
        // The cap keeps the sum within the clock's range: 100,000,000 seconds are 1e17
        // nanoseconds, and a 64-bit count holds about 9.2e18.
        Clock::time_point deadline = Clock::now() + std::chrono::seconds(std::min(rules_.seconds, longestWait));
        std::chrono::milliseconds pause(2);
        int status = 0;
        // Lets the wait end as soon as the program does. Where the call fails, the descriptor is
        // invalid and the loop still notices the end through waitpid after a pause.
        Descriptor ended(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
        std::optional<FolderUsage> earlier = measured();
        Clock::time_point earlierAt = Clock::now();
        for (;;) {
            relay.await(static_cast<int>(pause.count()), ended.get());
            pid_t waited = ::waitpid(pid, &status, WNOHANG);
            // An error other than an interruption means there is no such child left to wait for,
            // so the loop ends as well.
            if (waited == pid || (waited < 0 && errno != EINTR)) break;
            Clock::time_point before = Clock::now();
            std::optional<FolderUsage> usage = measured();
            // The program is still running and has no status yet, so 0 is passed and the folder's
            // count alone decides.
            lastStop_ = boundsStop(usage, 0);
            // Bounds come before time: a program over both is reported for the folder it filled.
            if (lastStop_ == ProgramStop::none && before >= deadline) lastStop_ = ProgramStop::timedOut;
            if (lastStop_ != ProgramStop::none) {
                endProgramTree(pid);
                // The tree has been told to end, so this waits without a time limit, and again if
                // a signal interrupts it.
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
                reapOrphans();
                return status;
            }
            auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before);
            // The pause doubles from 2 up to 100 milliseconds, and grows with the cost of
            // counting: after a count that took 10, it is at least 40, so a large folder is not
            // counted without rest.
            pause = std::clamp(std::max(pause * 2, spent * 4), std::chrono::milliseconds(2),
                               std::chrono::milliseconds(100));
            // A folder filling fast is counted again before it can reach
            // its bounds at that pace.
            pause = std::min(pause, halfTheTimeToBounds(earlier, usage, before - earlierAt));
            earlier = usage;
            earlierAt = before;
        }
        endProgramTree(pid);
        reapOrphans();
        return status;
    }

    std::optional<FolderUsage> measured() const {
        // Without a filled folder there is nothing to count, and boundsStop then finds no stop,
        // leaving time as the one limit.
        if (bounds_.filledFolder.empty()) return std::nullopt;
        return measureFolder(files_.hostPath(bounds_.filledFolder));
    }

    // Half the time the folder would take to reach a bound growing as it did
    // from the earlier count; at least a millisecond.
    std::chrono::milliseconds halfTheTimeToBounds(const std::optional<FolderUsage>& earlier,
                                                  const std::optional<FolderUsage>& now,
                                                  std::chrono::steady_clock::duration between) const {
        using std::chrono::milliseconds;
        milliseconds longest = milliseconds::max();
        if (!earlier || !now) return longest;
        auto elapsed = std::chrono::duration<double, std::milli>(between).count();
        auto limitBy = [&](std::int64_t bound, std::int64_t before, std::int64_t after) {
            // No bound, or no growth since the earlier count, puts no limit on the pause.
            if (bound <= 0 || after <= before) return;
            // With a bound of 1,000, growth from 200 to 400 in 10 milliseconds leaves 600 to go,
            // or 30 milliseconds; half of that, 15, is the longest pause.
            double toBound = static_cast<double>(bound - after) * elapsed / static_cast<double>(after - before);
            longest = std::min(longest, milliseconds(std::max<std::int64_t>(1, static_cast<std::int64_t>(toBound / 2))));
        };
        limitBy(bounds_.maxBytes, earlier->bytes, now->bytes);
        limitBy(bounds_.maxFiles, earlier->entries, now->entries);
        return longest;
    }

    ProgramStop boundsStop(const std::optional<FolderUsage>& usage, int status) const {
        if (!usage) return ProgramStop::none;
        // SIGXFSZ ends a program whose file met the size bound. The folder may then hold no more
        // than the bound, so the signal has to count as well.
        bool bytesOver = usage->bytes > bounds_.maxBytes || (WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
        if (bounds_.maxBytes > 0 && bytesOver) return ProgramStop::tooManyBytes;
        if (bounds_.maxFiles > 0 && usage->entries > bounds_.maxFiles) return ProgramStop::tooManyFiles;
        return ProgramStop::none;
    }

public:
    const ProgramRules& rules() const override { return rules_; }

    // An empty text means programs run unconfined; unconfinedReason then says why.
    std::string confinement() override {
        probeConfinement();
        return confinementProblem_.empty() ? "bubblewrap (" + *bubblewrap_ + ")" : "";
    }
    std::string unconfinedReason() override {
        probeConfinement();
        return confinementProblem_;
    }

private:
    // Looks once and keeps the answer, as trying the sandbox is repeated work. Afterwards an empty
    // confinementProblem_ guarantees that bubblewrap_ holds a path, which confinement and
    // runProgram rely on when they use it unchecked.
    void probeConfinement() {
        if (probed_) return;
        probed_ = true;
        if (!rules_.confine) {
            confinementProblem_ = "confinement is turned off";
            return;
        }
        bubblewrap_ = findProgram(searchPath_, "bwrap");
        if (!bubblewrap_) {
            confinementProblem_ = "bubblewrap (bwrap) is not installed";
            return;
        }
        std::optional<std::string> problem = sandboxProblem(*bubblewrap_);
        if (problem) confinementProblem_ = "bubblewrap does not work here: " + *problem;
    }

    // Held by reference, so the file system given to makeHostCommandInterpreter must outlive the
    // interpreter.
    FileSystem& files_;
    std::vector<std::string> searchPath_;
    ProgramRules rules_;
    bool probed_ = false;
    std::optional<std::string> bubblewrap_;
    std::string confinementProblem_;
};

}  // namespace

std::unique_ptr<CommandInterpreter> makeHostCommandInterpreter(FileSystem& files, std::vector<std::string> searchPath,
                                                               ProgramRules rules) {
    return std::make_unique<HostCommandInterpreter>(files, std::move(searchPath), std::move(rules));
}

}  // namespace korvex

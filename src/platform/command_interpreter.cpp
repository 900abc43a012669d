/*
 * Runs one DOS command line on the host and turns its outcome into an exit status. run hands the
 * line to execute, which has parseCommandLine split it, opens the redirections and then picks
 * COPY, DIR or a program that findProgram locates and spawnAndWait starts. The chosen output and
 * error descriptors are passed down through these calls, and an error descriptor other than the
 * inherited one marks a redirected command. While capturing is on, run stores the status of each
 * command that ran something. firstErrorLine_ is emptied at the start of a run and filled by
 * reportError or relayErrors.
 */
#include "platform/command_interpreter.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>

#include "platform/bytes.h"

// POSIX leaves this declaration to the program; spawnAndWait passes the list on, so a started
// program sees this process's environment.
extern char** environ;

namespace korvex {

void CommandInterpreter::run(std::string_view commandLine) {
    firstErrorLine_.clear();
    std::optional<int> status = execute(commandLine);
    // A line that ran nothing leaves the earlier code in place. If execute throws, this step is
    // not reached and the earlier code stays too. The mask keeps the code in the range 0 to 255.
    if (capturing_ && status) capturedCode_ = *status & 0xFF;
}

void CommandInterpreter::beginExitCapture() {
    // Returning here keeps a code captured so far from being reset to 0.
    if (capturing_) return;
    capturing_ = true;
    capturedCode_ = 0;
}

int CommandInterpreter::endExitCapture() {
    capturing_ = false;
    return capturedCode_;
}

std::vector<std::string> programSearchPath(std::string_view pathVariable, const std::string& adapterFolder) {
    std::vector<std::string> folders;
    std::size_t start = 0;
    // The bound is "<=" so that the part after the last colon is handled like the others.
    // "/usr/bin:tools::/opt" yields "/usr/bin" and "/opt": the relative and the empty entry are
    // dropped, since an empty PATH entry traditionally means the current directory.
    while (start <= pathVariable.size()) {
        std::size_t colon = pathVariable.find(':', start);
        if (colon == std::string_view::npos) colon = pathVariable.size();
        std::string_view folder = pathVariable.substr(start, colon - start);
        if (!folder.empty() && folder.front() == '/') folders.emplace_back(folder);
        start = colon + 1;
    }
    if (!adapterFolder.empty()) folders.push_back(adapterFolder);
    return folders;
}

namespace {

// These two numbers also serve as marks: spawnAndWait and reportError compare against them to tell
// whether the command was redirected.
constexpr int inheritedOutput = 1;
constexpr int inheritedError = 2;
constexpr std::size_t errorLineLimit = 255;

bool isBlank(char c) { return c == ' ' || c == '\t'; }


}  // namespace

ParsedLine parseCommandLine(std::string_view line) {
    ParsedLine parsed;
    std::optional<std::string>* pendingTarget = nullptr;
    std::string word;
    auto endWord = [&] {
        if (word.empty()) return;
        if (pendingTarget != nullptr) {
            *pendingTarget = word;
            pendingTarget = nullptr;
        } else {
            parsed.words.push_back(word);
        }
        word.clear();
    };
    for (char c : line) {
        if (isBlank(c)) {
            endWord();
        } else if (c == '<' || c == '>') {
            endWord();
            // Two signs with no word between them, as in "A > > B". A target given twice is no
            // error: in "A >X >Y" the later word replaces the earlier one, and X is never opened.
            if (pendingTarget != nullptr) parsed.syntaxError = true;
            pendingTarget = c == '<' ? &parsed.input : &parsed.output;
        } else {
            word.push_back(c);
        }
    }
    endWord();
    // The line ended while a sign still waited for its target.
    if (pendingTarget != nullptr) parsed.syntaxError = true;
    return parsed;
}

namespace {

// Open file descriptors of one command, closed when it ends.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    // A copy would close the same descriptor a second time, perhaps after the number had been
    // given to another file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

// Repeats after short writes and interrupted calls. Any other failure ends the loop with the rest
// unwritten, and the caller gets no sign of it.
void writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    // The regular file test matters because folders usually pass the X_OK check as well. stat
    // follows symbolic links, so a link to a program counts.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The last component of a DOS path.
std::string_view lastComponent(std::string_view path) {
    std::size_t cut = path.find_last_of("\\/:");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// The folder part of a DOS path, "" for a bare name.
std::string_view folderPart(std::string_view path) {
    std::size_t cut = path.find_last_of("\\/:");
    if (cut == std::string_view::npos) return {};
    // The colon stays because it is part of the drive: "C:A.TXT" gives "C:", while "SUB\A.TXT"
    // gives "SUB".
    return path.substr(0, path[cut] == ':' ? cut + 1 : cut);
}

bool hasDrive(std::string_view word) {
    return word.size() >= 2 && word[1] == ':' &&
           ((word[0] >= 'A' && word[0] <= 'Z') || (word[0] >= 'a' && word[0] <= 'z'));
}

// A DOS path rather than a switch or a bare name: a drive, a "\", or a "/"
// that is not only the switch character in front.
bool looksLikePath(std::string_view word) {
    // The search for "/" starts at index 1, so "/V" stays a switch while "/V/X" and "A/B" count as
    // paths.
    return hasDrive(word) || word.find('\\') != std::string_view::npos || word.find('/', 1) != std::string_view::npos;
}

// "COMMAND  COM" for COMMAND.COM: base and extension in 8 and 3 columns.
std::string dosNameColumns(std::string_view name) {
    std::string upperName = upper(name);
    std::size_t dot = upperName.find('.');
    // Only a base of up to 8 and an extension of up to 3 characters, with no second dot, fit the
    // two columns. Both layouts aim at 12 columns (8 + 1 + 3), which puts the size that follows
    // into columns 13 to 22.
    bool shortName = dot == std::string::npos ? upperName.size() <= 8
                                              : dot <= 8 && upperName.size() - dot - 1 <= 3 &&
                                                    upperName.find('.', dot + 1) == std::string::npos;
    if (!shortName || dot == std::string::npos) return padRight(upperName, 12);
    return padRight(upperName.substr(0, dot), 8) + " " + padRight(upperName.substr(dot + 1), 3);
}

// " 04-09-91   5:00a": date and time of a file's last change.
std::string dosStamp(const std::string& hostPath) {
    struct stat st {};
    if (::stat(hostPath.c_str(), &st) != 0) return {};
    std::tm local{};
    localtime_r(&st.st_mtime, &local);
    // The 12-hour clock has no hour 0: 00:05 becomes "12:05a", 12:05 becomes "12:05p" and 13:30
    // becomes " 1:30p".
    int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    char text[40];
    std::snprintf(text, sizeof text, " %02d-%02d-%02d  %2d:%02d%c", local.tm_mon + 1, local.tm_mday,
                  local.tm_year % 100, hour, local.tm_min, local.tm_hour < 12 ? 'a' : 'p');
    return text;
}

std::string sizeColumns(long long size) {
    char text[32];
    std::snprintf(text, sizeof text, "%10lld", size);
    return text;
}

// Keeps a reference to the file system, which must therefore outlive the interpreter.
class HostCommandInterpreter final : public CommandInterpreter {
public:
    HostCommandInterpreter(FileSystem& files, std::vector<std::string> searchPath)
        : files_(files), searchPath_(std::move(searchPath)) {}

protected:
    std::optional<int> execute(std::string_view commandLine) override {
        ParsedLine parsed = parseCommandLine(commandLine);
        if (parsed.syntaxError) return commandStatus::failed;
        // Comes before the redirections are opened, so a line holding only "> FILE" neither
        // creates nor empties FILE.
        if (parsed.words.empty()) return std::nullopt;
        // Without "<" a program reads from the null device and meets the end of input at once,
        // where it might otherwise wait for a key.
        Descriptor input(parsed.input ? openRedirection(*parsed.input, O_RDONLY)
                                      : ::open("/dev/null", O_RDONLY | O_CLOEXEC));
        if (!input.valid()) return commandStatus::failed;
        // Opened after the input, so that a missing input file does not cost the output file its
        // contents. From here on the output file is emptied even if the command then fails.
        Descriptor output(parsed.output ? openRedirection(*parsed.output, O_WRONLY | O_CREAT | O_TRUNC) : -1);
        if (parsed.output && !output.valid()) return commandStatus::failed;
        int out = output.valid() ? output.get() : inheritedOutput;
        // ">" takes the error output along with the normal output.
        int err = output.valid() ? output.get() : inheritedError;
        const std::vector<std::string>& words = parsed.words;
        if (equalFolded(words[0], "COPY")) return copyCommand(words, out);
        if (equalFolded(words[0], "DIR")) return dirCommand(words, out);
        return runProgram(words, input.get(), out, err);
    }

private:
    int openRedirection(const std::string& target, int flags) {
        // O_CLOEXEC keeps this descriptor out of started programs; they get only the copies that
        // dup2 makes, which do not carry the flag.
        return ::open(files_.hostPath(target).c_str(), flags | O_CLOEXEC, 0666);
    }

    // COPY source: the file goes into the current directory under its name.
    int copyCommand(const std::vector<std::string>& words, int out) {
        if (words.size() != 2 || words[1].find_first_of("*?") != std::string::npos) {
            writeAll(out, "Invalid number of parameters\r\n");
            return commandStatus::failed;
        }
        const std::string& source = words[1];
        std::string target(lastComponent(source));
        // A source that ends in a separator or a colon has no last component and so no name to
        // copy to.
        if (target.empty() || !files_.exists(source)) {
            writeAll(out, "File not found - " + source + "\r\n");
            return commandStatus::failed;
        }
        // Must come before openWrite, which truncates: a file copied onto itself would be emptied
        // before it was read.
        if (files_.hostPath(source) == files_.hostPath(target)) {
            writeAll(out, "File cannot be copied onto itself\r\n");
            return commandStatus::failed;
        }
        auto from = files_.openRead(source);
        auto to = files_.openWrite(target);
        std::string block(1 << 16, '\0');
        for (std::size_t got; (got = from->read(block.data(), block.size())) > 0;)
            to->write(std::string_view(block.data(), got));
        // Comes before the success message, so that a write failure showing up here prevents the
        // message.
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
        // A folder given as the pattern lists its contents: "SUB" becomes "SUB\*.*", from which
        // folderPart gets "SUB" back.
        if (files_.directoryExists(pattern)) pattern += "\\*.*";
        std::string folder(folderPart(pattern));
        std::string shownFolder = folder.empty() ? files_.currentDirectory() : folder;
        std::string listing = "\r\n Directory of " + shownFolder + "\r\n\r\n";
        std::vector<std::string> names = files_.find(pattern);
        if (names.empty()) {
            writeAll(out, listing + "File not found\r\n");
            return commandStatus::failed;
        }
        long long total = 0;
        for (const std::string& name : names) {
            // find returns bare names, so the folder has to be put in front again before length
            // and hostPath can resolve them.
            std::string path = folder.empty() ? name : folder + "\\" + name;
            long long size = files_.length(path);
            total += size;
            listing += dosNameColumns(name) + sizeColumns(size) + dosStamp(files_.hostPath(path)) + "\r\n";
        }
        char footer[96];
        // Even with the longest 64-bit numbers the text needs 93 characters and its end mark,
        // which fits the 96.
        std::snprintf(footer, sizeof footer, "%9zu file(s)%11lld bytes\r\n%24lld bytes free\r\n", names.size(), total,
                      freeBytes(folder.empty() ? files_.currentDirectory() : folder));
        writeAll(out, listing + footer);
        return 0;
    }

    long long freeBytes(const std::string& folder) {
        struct statvfs st {};
        if (::statvfs(files_.hostPath(folder).c_str(), &st) != 0) return 0;
        // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of
        // 4096 bytes give 4096000. Both are widened before multiplying.
        return static_cast<long long>(st.f_bavail) * static_cast<long long>(st.f_frsize);
    }

    std::string hostArgument(const std::string& word) {
        // A path may be glued to a switch letter: in "-dC:\OUT" the "-d" is kept and only "C:\OUT"
        // is translated.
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
        std::vector<std::string> arguments{*program};
        for (std::size_t i = 1; i < words.size(); ++i) arguments.push_back(hostArgument(words[i]));
        std::vector<char*> argv;
        // argv points into the strings of arguments, so that vector must be complete before this
        // loop and stay unchanged until the program has been started.
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        return spawnAndWait(*program, argv.data(), in, out, err);
    }

    void reportError(int err, const std::string& line) {
        writeAll(err, line + "\r\n");
        // A line that went to the inherited error output is not kept.
        if (err != inheritedError) firstErrorLine_ = line;
    }

    // The program's standard error passes through a pipe to where it was
    // redirected; its first line is kept.
    void relayErrors(int from, int to) {
        std::string first;
        bool firstComplete = false;
        char block[4096];
        // read returns 0 only once each process holding the write end has closed it, so this loop
        // lasts at least as long as the program keeps its error output open.
        for (ssize_t got; (got = ::read(from, block, sizeof block)) != 0;) {
            if (got < 0) {
                if (errno == EINTR) continue;
                break;
            }
            writeAll(to, std::string_view(block, static_cast<std::size_t>(got)));
            for (ssize_t i = 0; i < got && !firstComplete; ++i) {
                char c = block[i];
                if (c == '\n' || c == '\r') {
                    // Line ends before any text are skipped: "\r\nNo room\r\n" gives "No room".
                    // Text past the 255 character limit is dropped, and a last line without a line
                    // end still counts.
                    firstComplete = !first.empty();
                } else if (first.size() < errorLineLimit) {
                    first.push_back(c);
                }
            }
        }
        firstErrorLine_ = first;
    }

    // Starts the program in a session of its own (no terminal to ask on),
    // with default signal handling, in the current directory; waits for it.
    int spawnAndWait(const std::string& program, char* const* argv, int in, int out, int err) {
        std::string workingFolder = files_.hostPath(files_.currentDirectory());
        int errorPipe[2] = {-1, -1};
        // Without a pipe the program writes straight to the redirected target; the command still
        // runs, but no first line is kept.
        if (err != inheritedError && ::pipe2(errorPipe, O_CLOEXEC) != 0) errorPipe[0] = errorPipe[1] = -1;
        Descriptor errorsIn(errorPipe[0]);
        // Held in an optional so that the write end can be closed before the function ends.
        std::optional<Descriptor> errorsOut;
        errorsOut.emplace(errorPipe[1]);
        int childError = errorsOut->valid() ? errorsOut->get() : err;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in, 0);
        if (out != inheritedOutput) posix_spawn_file_actions_adddup2(&actions, out, 1);
        if (err != inheritedError) posix_spawn_file_actions_adddup2(&actions, childError, 2);
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t signals;
        // Ignored and blocked signals would otherwise be inherited by the new program. The set is
        // filled for the default handling, then emptied to serve as the mask.
        sigfillset(&signals);
        posix_spawnattr_setsigdefault(&attributes, &signals);
        sigemptyset(&signals);
        posix_spawnattr_setsigmask(&attributes, &signals);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        pid_t pid = 0;
        int started = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        // This process must drop its own write end before relayErrors reads, or the read would
        // never see the end of the pipe.
        errorsOut.reset();
        // The pipe is drained before waiting: a program that filled it would block, and waitpid
        // would then never return.
        if (started == 0 && errorsIn.valid()) relayErrors(errorsIn.get(), err);
        if (started != 0) {
            reportError(err, "Cannot run " + program);
            return commandStatus::notExecutable;
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) return commandStatus::failed;
        }
        // A program ended by signal 9 gives 128 + 9 = 137.
        if (WIFSIGNALED(status)) return commandStatus::signalBase + WTERMSIG(status);
        return WEXITSTATUS(status);
    }

    FileSystem& files_;
    std::vector<std::string> searchPath_;
};

}  // namespace

std::optional<std::string> findProgram(const std::vector<std::string>& searchPath, const std::string& name) {
    if (name.find_first_of("\\/:") != std::string::npos || name == "." || name == "..") return std::nullopt;
    // The exact name is tried in all folders before any case variant. For the word "TOOL", a
    // "TOOL" in the second folder wins over a "tool" in the first.
    for (const std::string& folder : searchPath) {
        std::string candidate = folder + "/" + name;
        if (isExecutableFile(candidate)) return candidate;
    }
    for (const std::string& folder : searchPath) {
        DIR* dir = ::opendir(folder.c_str());
        // A folder that is missing or cannot be read is passed over.
        if (dir == nullptr) continue;
        std::optional<std::string> found;
        for (dirent* entry; !found && (entry = ::readdir(dir)) != nullptr;) {
            std::string candidate = folder + "/" + entry->d_name;
            if (equalFolded(entry->d_name, name) && isExecutableFile(candidate)) found = candidate;
        }
        ::closedir(dir);
        if (found) return found;
    }
    return std::nullopt;
}

std::unique_ptr<CommandInterpreter> makeHostCommandInterpreter(FileSystem& files, std::vector<std::string> searchPath) {
    return std::make_unique<HostCommandInterpreter>(files, std::move(searchPath));
}

}  // namespace korvex

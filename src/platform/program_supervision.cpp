/*
 * Ends outside programs with their descendants, measures and empties folders, and builds and tries
 * out the bubblewrap command line. Descendants are found through the parent links in /proc, so
 * adoptOrphans has to run before a program starts: an orphan handed to another process would drop
 * out of that tree. endProgramTree kills until nothing below this process runs or the time is up;
 * the caller then waits for the program itself before reapOrphans collects the rest.
 */
#include "platform/program_supervision.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

extern char** environ;

namespace korvex {
namespace {

constexpr auto longestEnd = std::chrono::seconds(2);
constexpr const char* sandboxTemporarySize = "16777216";

// Takes over the descriptor: closedir closes it, or the explicit close when fdopendir fails.
// Entries that cannot be examined are left out.
void measureInto(int folder, FolderUsage& usage) {
    DIR* dir = ::fdopendir(folder);
    if (dir == nullptr) {
        ::close(folder);
        return;
    }
    for (dirent* entry; (entry = ::readdir(dir)) != nullptr;) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        ++usage.entries;
        if (S_ISREG(st.st_mode)) usage.bytes += st.st_size;
        if (S_ISDIR(st.st_mode)) {
            int inner = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner >= 0) measureInto(inner, usage);
        }
    }
    ::closedir(dir);
}

// Every process below this one that has not ended yet, from /proc.
std::vector<pid_t> runningDescendants() {
    std::map<pid_t, pid_t> parents;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return {};
    for (dirent* entry; (entry = ::readdir(proc)) != nullptr;) {
        pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The command name stands in parentheses and may itself hold blanks or ')', so the fields
        // are counted from the last ')'. In "42 (a) b) S 7" the state S is two places after it and
        // the parent 7 starts four places after it.
        std::size_t close = line.rfind(')');
        if (close == std::string::npos || close + 4 >= line.size()) continue;
        char state = line[close + 2];
        // An ended process stays in /proc until it is waited for; counting it would keep
        // endProgramTree looping until its deadline, since nothing is reaped there.
        if (state == 'Z' || state == 'X') continue;
        parents[pid] = static_cast<pid_t>(std::atoi(line.c_str() + close + 4));
    }
    ::closedir(proc);
    std::vector<pid_t> found{::getpid()};
    // found grows while it is walked, level by level. With this process 10, 11 started by 10 and
    // 12 by 11, it becomes 10, 11, 12, and 10 is dropped at the end.
    for (std::size_t at = 0; at < found.size(); ++at) {
        for (const auto& [pid, parent] : parents) {
            if (parent == found[at]) found.push_back(pid);
        }
    }
    found.erase(found.begin());
    return found;
}

}  // namespace

FolderUsage measureFolder(const std::string& hostFolder) {
    FolderUsage usage;
    int folder = ::open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) measureInto(folder, usage);
    return usage;
}

void emptyFolder(const std::string& hostFolder) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(hostFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code removal;
        std::filesystem::remove_all(it->path(), removal);
    }
}

void adoptOrphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

// The program must lead its own process group, since the negative number names a group.
void endProgramTree(pid_t program) {
    ::kill(-program, SIGKILL);
    auto deadline = std::chrono::steady_clock::now() + longestEnd;
    for (;;) {
        // Listed afresh each round, because a process may start another between the listing and
        // its own end.
        std::vector<pid_t> left = runningDescendants();
        if (left.empty() || std::chrono::steady_clock::now() >= deadline) break;
        for (pid_t pid : left) ::kill(pid, SIGKILL);
        ::usleep(1000);
    }
}

// Takes the status of any ended child, so the program's own status must be fetched first. Children
// still running are not waited for.
void reapOrphans() {
    int status = 0;
    while (::waitpid(-1, &status, WNOHANG) > 0) {
    }
}

std::vector<std::string> sandboxArguments(const std::string& bubblewrap, const std::string& workingFolder,
                                          const std::vector<std::string>& writableFolders) {
    // bubblewrap applies its mounts in order: the read-only root comes first and the writable
    // folders are bound over it later. --size holds for the --tmpfs right after it.
    std::vector<std::string> arguments{bubblewrap,    "--ro-bind", "/",      "/",      "--dev",        "/dev",
                                       "--proc",      "/proc",     "--size", sandboxTemporarySize, "--tmpfs",
                                       sandboxTemporaryFolder,     "--unshare-all", "--die-with-parent",
                                       "--new-session", "--cap-drop",    "ALL"};
    for (const std::string& folder : writableFolders) arguments.insert(arguments.end(), {"--bind", folder, folder});
    arguments.insert(arguments.end(), {"--chdir", workingFolder, "--"});
    return arguments;
}

std::optional<std::string> sandboxProblem(const std::string& bubblewrap) {
    std::vector<std::string> arguments = sandboxArguments(bubblewrap, "/", {});
    arguments.insert(arguments.end(), {"/bin/sh", "-c", ":"});
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int errors[2];
    if (::pipe2(errors, O_CLOEXEC) != 0) return std::string("no pipe for its messages");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Both pipe ends close on exec; only this copy on descriptor 2 stays open in the child.
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    pid_t pid = 0;
    int started = ::posix_spawn(&pid, bubblewrap.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(errors[1]);
    std::string said;
    char block[512];
    // The read reports the end only once every write end is closed, which is why this process
    // closed its own first.
    for (ssize_t got; (got = ::read(errors[0], block, sizeof block)) > 0 && said.size() < 4096;) said.append(block, got);
    ::close(errors[0]);
    if (started != 0) return bubblewrap + " cannot be started";
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
    std::string first = said.substr(0, said.find('\n'));
    return first.empty() ? bubblewrap + " failed" : first;
}

}  // namespace korvex

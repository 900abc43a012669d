/*
 * Gives the tests temporary folders, log filters, process checks and ways to run the program.
 * runBinary goes through runProgram and that through runCommand, so exit codes and captured output
 * are worked out in one place. InProcessRun hands its own clock, console and keyboard to runKorvex
 * instead, so a test sets them before run and reads them afterwards. Files are opened in binary,
 * which keeps CR LF pairs exactly as the tests wrote them.
 */
#include "support/fakes.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/failure.h"
#include "driver/run.h"

namespace korvex::test {

// Drops the fraction and wraps the hours at 24: 90000.7 seconds become 90000, whose 25 hours print
// as "01:00:00". Unlike secondsSinceMidnight, this reading does not advance the clock by step.
std::string FakeClock::time() {
    auto whole = static_cast<long>(seconds);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", whole / 3600 % 24, whole / 60 % 60, whole % 60);
    return buf;
}

std::string FakeConsole::transcript() const {
    std::string out;
    for (const auto& l : lines) out += l.text + "\n";
    return out;
}

TempTree::TempTree() : TempTree(std::filesystem::temp_directory_path()) {}

TempTree::TempTree(const std::filesystem::path& folder) {
    static std::atomic<int> counter{0};
    // The process id keeps test programs running at once apart; the counter does the same for
    // several trees within one process.
    root_ = folder / ("korvex-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids are reused, so a folder left by a killed run may bear this name. Clearing it
    // first makes each tree start empty.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
}

TempTree::~TempTree() {
    // The overload taking an error code reports failure without throwing a filesystem error, which
    // would end the program if it left a destructor.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

void TempTree::write(const std::string& relative, const std::string& bytes) const {
    auto target = root_ / relative;
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary);
    out << bytes;
}

void TempTree::writeLines(const std::string& relative, const std::vector<std::string>& lines) const {
    write(relative, crlfLines(lines));
}

// A file that cannot be opened reads as "", just like an empty one; call exists to tell them
// apart.
std::string TempTree::read(const std::string& relative) const {
    std::ifstream in(root_ / relative, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Empty folders leave no entry. The map is sorted by path, so two snapshots can be compared with
// == whatever order the folders were walked in.
std::map<std::string, std::string> TempTree::snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
        if (!entry.is_regular_file()) continue;
        std::string relative = entry.path().lexically_relative(root_).string();
        files[relative] = read(relative);
    }
    return files;
}

bool TempTree::exists(const std::string& relative) const { return std::filesystem::exists(root_ / relative); }

// Catches Failure alone; an exception of another type passes on to the caller.
int situationOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure.situation;
    }
    return 0;
}

std::string crlfLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\r\n";
    return out;
}

std::string withoutRunSummaries(const std::string& log) {
    std::string kept;
    for (std::size_t at = 0; at < log.size();) {
        std::size_t end = log.find("\r\n", at);
        // Keeps the CR LF with its line, so kept lines join up unchanged. A last line without one
        // runs to the end of the log.
        end = end == std::string::npos ? log.size() : end + 2;
        std::string_view line(log.data() + at, end - at);
        // The marker counts only straight after the first 19 characters. A shorter line is cut at
        // its own length, because substr throws when the start lies past the end: 10 characters
        // leave "", which does not match, and the line is kept.
        if (line.substr(std::min<std::size_t>(19, line.size())).rfind(" Run done: ", 0) != 0) kept += line;
        at = end;
    }
    return kept;
}

std::string loggedLines(const TempTree& tree, const std::string& relative) {
    return tree.exists(relative) ? withoutRunSummaries(tree.read(relative)) : "";
}

std::string fixture(const std::string& relative) {
    std::ifstream in(std::filesystem::path(KORVEX_SOURCE_DIR) / "tests" / "fixtures" / relative, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::vector<std::string> defaultProgramFolders() {
    const char* path = std::getenv("PATH");
    // getenv gives null when PATH is unset, which is passed on as an empty search path.
    return programSearchPath(path != nullptr ? path : "", KORVEX_ADAPTER_DIR);
}

std::string missingProgram(const std::vector<std::string>& programs) {
    const char* path = std::getenv("PATH");
    // The second argument is empty here, where defaultProgramFolders names the adapter folder.
    std::vector<std::string> folders = programSearchPath(path != nullptr ? path : "", "");
    for (const auto& program : programs) {
        bool found = std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
            return ::access((folder + "/" + program).c_str(), X_OK) == 0;
        });
        if (!found) return program;
    }
    return {};
}

int runningProcessesNaming(const std::string& text) {
    int count = 0;
    for (const auto& process : std::filesystem::directory_iterator("/proc")) {
        std::string id = process.path().filename();
        // Only entries named wholly in digits are processes; /proc holds other files and folders
        // too.
        if (id.find_first_not_of("0123456789") != std::string::npos) continue;
        // Read through the stream, which takes a process that ends meanwhile
        // as an empty command line rather than an exception.
        std::ifstream in(process.path() / "cmdline");
        std::ostringstream line;
        line << in.rdbuf();
        // The kernel separates arguments with NUL bytes, so a text with a space does not match
        // across two arguments. This process is counted too if its own command line holds the
        // text.
        if (line.str().find(text) != std::string::npos) ++count;
    }
    return count;
}

std::string signatureLine(const std::string& text) {
    std::string hex;
    // Unsigned, so that a byte such as 0xE9 prints as "e9"; a negative char would widen to
    // "ffffffe9" and be cut to "ff". The text "AB" gives "4142".
    for (unsigned char c : text) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", c);
        hex += pair;
    }
    return "Korvex.Test.Signature:0:*:" + hex + "\n";
}

int InProcessRun::run(const std::filesystem::path& workFolder, const std::vector<std::string>& arguments) {
    // Declared before the interpreter that is built on it, so it is destroyed after it.
    auto files = makeHostFileSystem(workFolder.string(), drives);
    auto commands = makeHostCommandInterpreter(*files, programFolders);
    return runKorvex({clock, console, keyboard, *files, commands.get()}, arguments, exitCodes);
}

RunResult runBinary(const std::filesystem::path& workFolder, const std::string& arguments) {
    return runProgram(KORVEX_BINARY, workFolder, arguments);
}

RunResult runProgram(const std::string& program, const std::filesystem::path& workFolder,
                     const std::string& arguments) {
    // The quotes keep spaces in the folder and program together, so neither may contain a single
    // quote. The arguments stay unquoted for the shell to split. If cd fails, the program is not
    // started and the exit code is that of cd.
    return runCommand("cd '" + workFolder.string() + "' && '" + program + "' " + arguments + " 2>&1");
}

RunResult runCommand(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    // Reads to the end before pclose, so the child can finish writing. Appending by length keeps
    // NUL bytes.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
    int status = ::pclose(pipe);
    // An exit code of -1 means the shell itself did not exit normally, for instance because a
    // signal ended it.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string commandOutput(const std::string& command) { return runCommand(command).console; }

}  // namespace korvex::test

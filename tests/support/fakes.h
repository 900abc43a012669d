#pragma once
// Fake clock, console and keyboard, a temporary BBS tree, and a way to run
// the whole utility in-process or through the built binary.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "driver/run.h"
#include "platform/command_interpreter.h"
#include "platform/file_system.h"
#include "platform/services.h"

namespace korvex::test {

class FakeClock : public Clock {
public:
    std::string today = "12-21-1993";
    double seconds = 7 * 3600 + 5 * 60 + 9;  // 07:05:09
    double step = 0.0;  // added after every reading of the seconds
    std::string date() override { return today; }
    std::string time() override;
    double secondsSinceMidnight() override {
        double now = seconds;
        seconds += step;
        return now;
    }
};

struct ConsoleLine {
    std::string text;
    int colour;
};

class FakeConsole : public Console {
public:
    std::vector<std::string> banners;
    std::vector<ConsoleLine> lines;
    void banner(std::string_view text) override { banners.emplace_back(text); }
    void write(std::string_view text, int colourNumber) override { lines.push_back({std::string(text), colourNumber}); }
    // Each progress report begun: what it counts and its total.
    std::vector<std::pair<std::string, std::int64_t>> progressReports;
    void progress(std::string_view what, std::int64_t bytes, std::int64_t done, std::int64_t total) override {
        if (bytes == 0 && done == 0) progressReports.emplace_back(std::string(what), total);
    }
    // Every line's text, each followed by "\n".
    std::string transcript() const;
};

class FakeKeyboard : public Keyboard {
public:
    // Called before each poll with the poll's number (1 for the first).
    std::function<int(int)> keys = [](int) { return -1; };
    int polls = 0;
    int poll() override { return keys(++polls); }
};

// A temporary folder, removed at the end of the test.
class TempTree {
public:
    TempTree();
    // A temporary folder inside the given one.
    explicit TempTree(const std::filesystem::path& folder);
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path path(const std::string& relative) const { return root_ / relative; }
    // Writes bytes exactly as given (parents created).
    void write(const std::string& relative, const std::string& bytes) const;
    // Writes lines, each followed by CR LF.
    void writeLines(const std::string& relative, const std::vector<std::string>& lines) const;
    std::string read(const std::string& relative) const;
    bool exists(const std::string& relative) const;
    // Every file of the tree (relative path) with its bytes.
    std::map<std::string, std::string> snapshot() const;

private:
    std::filesystem::path root_;
};

// The situation number of the failure an action raises; 0 when it raises none.
int situationOf(const std::function<void()>& action);

// Lines joined with CR LF after each.
std::string crlfLines(const std::vector<std::string>& lines);
// A KORVEX.LOG without the summary line that ends each completed run: the
// lines a run logged about its problems and its files.
std::string withoutRunSummaries(const std::string& log);
// The same for the tree's file, "" when there is none.
std::string loggedLines(const TempTree& tree, const std::string& relative);
// Reads a file of tests/fixtures.
std::string fixture(const std::string& relative);

struct RunResult {
    int exitCode;
    std::string console;
};

// The folders of this process's PATH, then the adapters of the build.
std::vector<std::string> defaultProgramFolders();

// The whole run in-process with the fakes, the work folder as current
// directory, and the host command interpreter searching programFolders.
struct InProcessRun {
    FakeClock clock;
    FakeConsole console;
    FakeKeyboard keyboard;
    DriveMap drives;
    std::vector<std::string> programFolders = defaultProgramFolders();
    ExitCodes exitCodes = ExitCodes::plain;
    int run(const std::filesystem::path& workFolder, const std::vector<std::string>& arguments);
};

// The first of the programs that is not on PATH; empty when all are.
std::string missingProgram(const std::vector<std::string>& programs);
#define REQUIRE_PROGRAMS(...)                                                                                   \
    do {                                                                                                        \
        std::string missing = ::korvex::test::missingProgram({__VA_ARGS__});                                    \
        if (!missing.empty()) GTEST_SKIP() << missing << " is not installed (see the README: Debian packages)"; \
    } while (false)

// The processes still running (not ended, not waiting to be reaped) whose
// command line holds the text.
int runningProcessesNaming(const std::string& text);

// A ClamAV signature database line that finds the text anywhere in a file.
std::string signatureLine(const std::string& text);

// The built binary, started in the work folder; stdout and stderr captured.
RunResult runBinary(const std::filesystem::path& workFolder, const std::string& arguments);
// The same for another program.
RunResult runProgram(const std::string& program, const std::filesystem::path& workFolder,
                     const std::string& arguments);
// A shell command's exit code and standard output, or the output alone.
RunResult runCommand(const std::string& command);
std::string commandOutput(const std::string& command);

}  // namespace korvex::test

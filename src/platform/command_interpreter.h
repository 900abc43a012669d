#pragma once
// The DOS command interpreter of this host: runs one command line with its
// redirections, its own COPY and DIR commands, or an outside program found on
// the program search path. No shell is involved. The exit status of the
// program a command ran can be captured between beginExitCapture and
// endExitCapture. Every outside program runs for a bounded time, confined
// where the host allows it, and may be held to bounds on a folder it fills.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace korvex {

// The rules every outside program runs under, from the settings.
struct ProgramRules {
    std::int64_t seconds = 600;                   // KORVEX_PROGRAM_SECONDS
    std::int64_t uploadMaxBytes = 2LL << 30;      // KORVEX_UPLOAD_MAX_BYTES
    bool uploadMaxBytesGiven = false;             // set by the sysop: it replaces 100 times an upload's size
    std::int64_t uploadMaxFiles = 10000;          // KORVEX_UPLOAD_MAX_FILES
    std::string scanDatabase;                     // KORVEX_SCAN_DATABASE, handed to the programs
    bool confine = true;                          // confine programs where the host allows it
};

// The bounds of the programs of one step: the folder they fill may hold at
// most so many bytes and entries; confined, they may write there and in the
// other folders named, nowhere else. DOS paths; an empty folder: no bounds.
struct ProgramBounds {
    std::string filledFolder;
    std::int64_t maxBytes = 0;
    std::int64_t maxFiles = 0;
    std::vector<std::string> writableFolders;
};

// Why the interpreter ended the last program before it ended on its own.
enum class ProgramStop { none, timedOut, tooManyBytes, tooManyFiles };

class CommandInterpreter {
public:
    virtual ~CommandInterpreter() = default;

    // Runs one command line; a line of blanks runs nothing.
    void run(std::string_view commandLine);

    // Starts capturing: the captured code becomes 0. While capturing, a
    // second call changes nothing.
    void beginExitCapture();
    // Ends capturing: the exit status of the last program that ended while
    // capturing was on, 0 when none did.
    int endExitCapture();

    // The first line the last command wrote to its standard error while its
    // output was redirected (why a program could not do its work); empty
    // when it wrote none.
    const std::string& firstErrorLine() const { return firstErrorLine_; }

    // The bounds for the programs run from now on.
    void bound(ProgramBounds bounds) { bounds_ = std::move(bounds); }
    const ProgramBounds& bounds() const { return bounds_; }
    // Why the last command's program was ended, none when it ended itself.
    ProgramStop lastStop() const { return lastStop_; }
    virtual const ProgramRules& rules() const = 0;
    // How programs are confined on this host, in words; empty when they run
    // unconfined, with why in unconfinedReason.
    virtual std::string confinement() = 0;
    virtual std::string unconfinedReason() = 0;

protected:
    // Runs the command; the exit status of what it ran (a built-in command
    // counts as a program), or nothing when it ran nothing.
    virtual std::optional<int> execute(std::string_view commandLine) = 0;

    std::string firstErrorLine_;
    ProgramBounds bounds_;
    ProgramStop lastStop_ = ProgramStop::none;

private:
    bool capturing_ = false;
    int capturedCode_ = 0;
};

// One command line taken apart: the words, and the targets of "<" and ">".
struct ParsedLine {
    std::vector<std::string> words;
    std::optional<std::string> input;
    std::optional<std::string> output;
    bool syntaxError = false;
};

// Words end at blanks and at "<" or ">", which take the next word as their
// target, with or without blanks around them ("DIR>NUL", "< file").
ParsedLine parseCommandLine(std::string_view line);

// Exit statuses the interpreter reports for a program it could not run.
namespace commandStatus {
inline constexpr int failed = 1;           // a built-in command failed, or a redirection
inline constexpr int overLimit = 125;      // a program's own: over its limits, nothing judged
inline constexpr int notExecutable = 126;  // found but could not be started
inline constexpr int notFound = 127;       // no such program on the search path
inline constexpr int signalBase = 128;     // killed by signal n: 128 + n
}  // namespace commandStatus

// The folders searched for programs, in order: the absolute folders of a
// PATH-style list (":" separated), then the adapter folder. Relative entries
// are skipped, so that nothing is ever started from the current directory.
std::vector<std::string> programSearchPath(std::string_view pathVariable, const std::string& adapterFolder);

// The program file a command word starts: an exact name before a case
// variant, and within each the folders in search order. None for a word that
// holds a path.
std::optional<std::string> findProgram(const std::vector<std::string>& searchPath, const std::string& name);

// The interpreter of this host. Paths in commands are DOS paths resolved by
// the file system, relative ones against its current directory, which is
// also the working directory of every program started.
// Programs run under the rules given; confined with bubblewrap ("bwrap" on
// the search path) when the rules ask for it and it works on this host.
std::unique_ptr<CommandInterpreter> makeHostCommandInterpreter(FileSystem& files, std::vector<std::string> searchPath,
                                                               ProgramRules rules = {});

}  // namespace korvex

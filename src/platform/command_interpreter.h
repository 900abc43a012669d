#pragma once
// The DOS command interpreter of this host: runs one command line with its
// redirections, its own COPY and DIR commands, or an outside program found on
// the program search path. No shell is involved. The exit status of the
// program a command ran can be captured between beginExitCapture and
// endExitCapture.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace korvex {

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

protected:
    // Runs the command; the exit status of what it ran (a built-in command
    // counts as a program), or nothing when it ran nothing.
    virtual std::optional<int> execute(std::string_view commandLine) = 0;

    std::string firstErrorLine_;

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
std::unique_ptr<CommandInterpreter> makeHostCommandInterpreter(FileSystem& files, std::vector<std::string> searchPath);

}  // namespace korvex

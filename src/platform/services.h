#pragma once
// The host services the run uses besides files: clock, console and keyboard.
// Each has one real implementation (host_*.cpp) and fakes in the tests.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace korvex {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::string date() = 0;             // "mm-dd-yyyy"
    virtual std::string time() = 0;             // "hh:mm:ss", 24-hour
    virtual double secondsSinceMidnight() = 0;  // with fractions
};

// Console colours of the 16-colour text palette that the system uses.
namespace colour {
inline constexpr int green = 2;
inline constexpr int red = 4;
inline constexpr int magenta = 5;
inline constexpr int brown = 6;
}  // namespace colour

// What a console line tells, which gives its colour (lineColour): what the
// run works through (a call, a download, an upload), a step taken on an
// upload, a notice about one item (passed a check, left out of a list), a
// problem the run goes past, and the end of the run before its time.
enum class LineKind { activity, step, notice, warning, stop };

constexpr int lineColour(LineKind kind) {
    constexpr int colours[] = {colour::green, colour::brown, colour::magenta, colour::red, colour::red};
    return colours[static_cast<int>(kind)];
}

class Console {
public:
    virtual ~Console() = default;
    // The banner at column 1 of the current row in colour 2, written without
    // moving the cursor, then the cursor goes below it past one empty line.
    virtual void banner(std::string_view text) = 0;
    // One line of the given kind, in the kind's colour.
    void line(std::string_view text, LineKind kind = LineKind::activity) { write(text, lineColour(kind)); }
    // How far a long piece of work is: the bytes it has handled so far, and
    // done of its total parts (bytes of one file, listings of a list). A
    // console may show it in one line of its own, which progressEnd takes
    // away again; nothing of it is part of the run's output.
    virtual void progress(std::string_view /*what*/, std::int64_t /*bytes*/, std::int64_t /*done*/,
                          std::int64_t /*total*/) {}
    virtual void progressEnd() {}

protected:
    // One line in the given colour; the colour goes back to 2 afterwards.
    virtual void write(std::string_view text, int colour) = 0;
};

// Reports a piece of work to the console as it goes, and ends the report
// however the work ends.
class ProgressReport {
public:
    ProgressReport(Console& console, std::string_view what, std::int64_t total)
        : console_(console), what_(what), total_(total) {
        console_.progress(what_, 0, 0, total_);
    }
    ProgressReport(const ProgressReport&) = delete;
    ProgressReport& operator=(const ProgressReport&) = delete;
    ~ProgressReport() { console_.progressEnd(); }
    // More bytes handled, which are as many parts of the total.
    void advance(std::int64_t bytes) { advance(bytes, bytes); }
    void advance(std::int64_t bytes, std::int64_t parts) {
        bytes_ += bytes;
        done_ += parts;
        console_.progress(what_, bytes_, done_, total_);
    }

private:
    Console& console_;
    std::string what_;
    std::int64_t total_;
    std::int64_t bytes_ = 0;
    std::int64_t done_ = 0;
};

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // A waiting character, or -1 when none is waiting. Never blocks.
    virtual int poll() = 0;
    // A flag that is set whenever poll() may give a character, for a caller
    // that polls at every line: it reads the flag and polls only when it is
    // set. Null: only poll() tells.
    virtual const std::atomic<bool>* waitingFlag() const { return nullptr; }
};

std::unique_ptr<Clock> makeHostClock();
// Colours become ANSI sequences only when standard output is a terminal;
// so does the progress of work that has taken a second, rewritten in one
// line at most ten times a second. seconds is the time source for it.
std::unique_ptr<Console> makeHostConsole(std::function<double()> seconds = {});
// Ctrl-C (SIGINT) becomes a waiting character 3; the process never dies on it.
std::unique_ptr<Keyboard> makeHostKeyboard();

}  // namespace korvex

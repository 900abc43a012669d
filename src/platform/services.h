#pragma once
// The host services the run uses besides files: clock, console and keyboard.
// Each has one real implementation (host_*.cpp) and fakes in the tests.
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

class Console {
public:
    virtual ~Console() = default;
    // The banner at column 1 of the current row in colour 2, written without
    // moving the cursor, then the cursor goes below it past one empty line.
    virtual void banner(std::string_view text) = 0;
    // One line in the given colour; the colour goes back to 2 afterwards.
    virtual void line(std::string_view text, int colour = colour::green) = 0;
};

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // A waiting character, or -1 when none is waiting. Never blocks.
    virtual int poll() = 0;
};

std::unique_ptr<Clock> makeHostClock();
// Colours become ANSI sequences only when standard output is a terminal.
std::unique_ptr<Console> makeHostConsole();
// Ctrl-C (SIGINT) becomes a waiting character 3; the process never dies on it.
std::unique_ptr<Keyboard> makeHostKeyboard();

}  // namespace korvex

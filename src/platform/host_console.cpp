#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "platform/services.h"

namespace korvex {
namespace {

std::string ansiColour(int colourNumber) {
    static constexpr const char* sequences[] = {"\x1b[30m", "\x1b[34m", "\x1b[32m", "\x1b[36m",
                                                "\x1b[31m", "\x1b[35m", "\x1b[33m", "\x1b[37m"};
    return sequences[colourNumber & 7];
}

class HostConsole final : public Console {
public:
    HostConsole() : terminal_(isatty(STDOUT_FILENO) != 0) {
        if (terminal_) put(ansiColour(colour::green));
    }
    ~HostConsole() override {
        if (terminal_) put("\x1b[0m");
        std::fflush(stdout);
    }

    void banner(std::string_view text) override {
        if (terminal_) {
            put("\x1b" "7\r" + ansiColour(colour::green));
            put(text);
            put("\x1b" "8\n\n");
        } else {
            put(text);
            put("\n\n");
        }
        std::fflush(stdout);
    }

    void line(std::string_view text, int colourNumber) override {
        bool coloured = terminal_ && colourNumber != colour::green;
        if (coloured) put(ansiColour(colourNumber));
        put(text);
        if (coloured) put(ansiColour(colour::green));
        put("\n");
        flushNowAndThen();
    }

private:
    // A terminal sees each line at once; a file or pipe gets the lines in
    // batches, at least every tenth of a second, so that thousands of lines
    // do not cost a write each.
    void flushNowAndThen() {
        auto now = std::chrono::steady_clock::now();
        if (!terminal_ && now - lastFlush_ < std::chrono::milliseconds(100)) return;
        std::fflush(stdout);
        lastFlush_ = now;
    }

    static void put(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }
    bool terminal_;
    std::chrono::steady_clock::time_point lastFlush_{};
};

}  // namespace

std::unique_ptr<Console> makeHostConsole() { return std::make_unique<HostConsole>(); }

}  // namespace korvex

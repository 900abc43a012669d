#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <unistd.h>

#include "platform/services.h"

namespace korvex {
namespace {

// The numbers do not follow the ANSI order: 1 is blue (34) and 4 is red (31). The mask keeps the
// index inside the table, so 12 gives the same sequence as 4.
std::string ansiColour(int colourNumber) {
    static constexpr const char* sequences[] = {"\x1b[30m", "\x1b[34m", "\x1b[32m", "\x1b[36m",
                                                "\x1b[31m", "\x1b[35m", "\x1b[33m", "\x1b[37m"};
    return sequences[colourNumber & 7];
}

// A steady clock, so that setting the system's time cannot upset the elapsed times.
double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A clock of a few milliseconds' grain, which costs less to read than the
// fine one: enough to tell a tenth of a second.
std::int64_t coarseMilliseconds() {
#if defined(CLOCK_MONOTONIC_COARSE)
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
#else
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
#endif
}

constexpr double quietSeconds = 1.0;    // work shorter than this shows no progress
constexpr double redrawSeconds = 0.1;  // the line is rewritten at most this often

// A total of zero counts as 100 percent and no elapsed time as speed 0, which avoids both
// divisions by zero. With 3 MB, done 1 of 4 and 2 seconds elapsed, the text ends in ": 3.0 MB,
// 25%, 1.5 MB/s".
std::string progressText(std::string_view what, std::int64_t bytes, std::int64_t done, std::int64_t total,
                         double elapsed) {
    constexpr double megabyte = 1024.0 * 1024.0;
    double megabytes = static_cast<double>(bytes) / megabyte;
    double percent = total > 0 ? 100.0 * static_cast<double>(done) / static_cast<double>(total) : 100.0;
    char text[120];
    std::snprintf(text, sizeof text, ": %.1f MB, %.0f%%, %.1f MB/s", megabytes, percent,
                  elapsed > 0 ? megabytes / elapsed : 0.0);
    return std::string(what) + text;
}

class HostConsole final : public Console {
public:
    explicit HostConsole(std::function<double()> seconds)
        : terminal_(isatty(STDOUT_FILENO) != 0), seconds_(seconds ? std::move(seconds) : steadySeconds) {
        if (terminal_) put(ansiColour(colour::green));
    }
    ~HostConsole() override {
        if (terminal_) put("\x1b[0m");
        flush();
    }

    void banner(std::string_view text) override {
        if (terminal_) {
            put("\x1b" "7\r" + ansiColour(colour::green));
            put(text);
            put("\x1b" "8\n\n");
        } else {
            lines_.append(text);
            lines_ += "\n\n";
        }
        flush();
    }

    void write(std::string_view text, int colourNumber) override {
        eraseProgress();
        if (!terminal_) {
            lines_.append(text);
            lines_ += '\n';
        } else if (colourNumber != colour::green) {
            put(ansiColour(colourNumber) + std::string(text) + ansiColour(colour::green) + "\n");
        } else {
            // One write for the line and its end: a run shows thousands.
            line_.assign(text);
            line_ += '\n';
            put(line_);
        }
        flushNowAndThen();
    }

    // The first call after progressEnd() starts the clock for a new piece of work. With calls at
    // 0, 0.5, 1.2 and 1.25 seconds, only the one at 1.2 draws: the first two fall in the quiet
    // second, the last too soon after a redraw.
    void progress(std::string_view what, std::int64_t bytes, std::int64_t done, std::int64_t total) override {
        if (!terminal_) return;
        double now = seconds_();
        if (!working_) {
            working_ = true;
            started_ = now;
            drawn_ = now - redrawSeconds;
        }
        if (now - started_ < quietSeconds || now - drawn_ < redrawSeconds) return;
        drawn_ = now;
        // The closing sequence clears to the end of the row, where a longer earlier text would
        // leave its tail.
        put("\r" + progressText(what, bytes, done, total, now - started_) + "\x1b[K");
        std::fflush(stdout);
        shown_ = true;
    }

    void progressEnd() override {
        eraseProgress();
        working_ = false;
    }

private:
    // A terminal sees each line at once; a file or pipe gets the lines in
    // batches of up to 64 KB, at least every tenth of a second, so that
    // thousands of lines do not cost a write each.
    void flushNowAndThen() {
        std::int64_t now = coarseMilliseconds();
        if (!terminal_ && now - lastFlush_ < 100 && lines_.size() < batchBytes) return;
        flush();
        lastFlush_ = now;
    }

    void flush() {
        put(lines_);
        lines_.clear();
        std::fflush(stdout);
    }

    static void put(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

    void eraseProgress() {
        if (!shown_) return;
        put("\r\x1b[K");
        std::fflush(stdout);
        shown_ = false;
    }

    static constexpr std::size_t batchBytes = 1 << 16;
    bool terminal_;
    std::int64_t lastFlush_ = 0;  // milliseconds
    std::string line_;
    std::string lines_;  // for a file or pipe: lines not written yet
    std::function<double()> seconds_;
    bool working_ = false;  // a piece of work is being reported
    bool shown_ = false;    // its line is on the screen
    double started_ = 0;
    double drawn_ = 0;
};

}  // namespace

std::unique_ptr<Console> makeHostConsole(std::function<double()> seconds) {
    return std::make_unique<HostConsole>(std::move(seconds));
}

}  // namespace korvex

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/services.h"

namespace korvex {
namespace {

void printMessages(Console& console) {
    console.banner("Brovik's-Utility V3.06");
    console.line("Can NOT find FAREA.DAT! Program terminated!\x07", LineKind::stop);
    console.line("plain");
    console.line("Downloaded", LineKind::notice);
}

// A piece of work of 4 MB whose steps come at the given seconds, with a
// line printed after the second step.
void reportWork(Console& console, const std::vector<double>& steps, double& now) {
    constexpr std::int64_t megabyte = 1024 * 1024;
    now = 100.0;
    ProgressReport report(console, "Scanning", 4 * megabyte);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        now = 100.0 + steps[i];
        report.advance(megabyte);
        if (i == 1) console.line("Download");
    }
}

// Standard output sent to another descriptor while a console is used.
std::string consoleOutput(int target, int readEnd, const std::function<void(Console&)>& use = printMessages,
                          std::function<double()> seconds = {}) {
    std::fflush(stdout);
    int saved = ::dup(STDOUT_FILENO);
    ::dup2(target, STDOUT_FILENO);
    {
        auto console = makeHostConsole(std::move(seconds));
        use(*console);
    }
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(target);
    std::string bytes;
    char buffer[4096];
    ::fcntl(readEnd, F_SETFL, O_NONBLOCK);
    for (ssize_t got; (got = ::read(readEnd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(got));
    ::close(readEnd);
    return bytes;
}

TEST(HostConsole, PipeGetsPlainText) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    EXPECT_EQ(consoleOutput(ends[1], ends[0]),
              "Brovik's-Utility V3.06\n\n"
              "Can NOT find FAREA.DAT! Program terminated!\x07\n"
              "plain\n"
              "Downloaded\n");
}

// A file gets the lines in batches: every line, whole and in order, whether
// a batch ends inside the run or with it.
TEST(HostConsole, FileGetsEveryLineInOrderAcrossItsBatches) {
    char name[] = "/tmp/korvex-console-XXXXXX";
    int file = ::mkstemp(name);
    ASSERT_GE(file, 0);
    int readEnd = ::open(name, O_RDONLY);
    ::unlink(name);
    std::string expected;
    auto manyLines = [&](Console& console) {
        for (int k = 0; k < 20000; ++k) {
            std::string text = "Upload:        UP" + std::to_string(k) + ".ZIP   by Caller " + std::to_string(k % 97);
            console.line(text);
            expected += text + "\n";
        }
    };
    EXPECT_EQ(consoleOutput(file, readEnd, manyLines), expected);
}

// A raw pseudo terminal: its two ends, or none.
bool openTerminal(int& master, int& terminal) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return false;
    terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    if (terminal < 0) return false;
    termios raw{};
    ::tcgetattr(terminal, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(terminal, TCSANOW, &raw);
    return true;
}

TEST(HostConsole, TerminalGetsColoursAndAnUnmovedCursorForTheBanner) {
    int master = -1, terminal = -1;
    if (!openTerminal(master, terminal)) GTEST_SKIP() << "no pseudo terminal";
    EXPECT_EQ(consoleOutput(terminal, master),
              "\x1b[32m"
              "\x1b" "7\r\x1b[32mBrovik's-Utility V3.06\x1b" "8\n\n"
              "\x1b[31mCan NOT find FAREA.DAT! Program terminated!\x07\x1b[32m\n"
              "plain\n"
              "\x1b[35mDownloaded\x1b[32m\n"
              "\x1b[0m");
}

// Progress shows on a terminal once the work has taken a second, at most
// every tenth of a second, is taken away for a line and at the end; a pipe
// gets the line alone.
TEST(HostConsole, ProgressOnlyOnATerminalAndOnlyForLongWork) {
    double now = 0;
    auto seconds = [&now] { return now; };
    auto work = [&](const std::vector<double>& steps) {
        return [&now, steps](Console& console) { reportWork(console, steps, now); };
    };
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    EXPECT_EQ(consoleOutput(ends[1], ends[0], work({0.5, 1.5, 1.55, 2.0}), seconds), "Download\n");

    int master = -1, terminal = -1;
    if (!openTerminal(master, terminal)) GTEST_SKIP() << "no pseudo terminal";
    EXPECT_EQ(consoleOutput(terminal, master, work({0.5, 1.5, 1.55, 2.0}), seconds),
              "\x1b[32m"
              "\rScanning: 2.0 MB, 50%, 1.3 MB/s\x1b[K"
              "\r\x1b[K" "Download\n"
              "\rScanning: 4.0 MB, 100%, 2.0 MB/s\x1b[K"
              "\r\x1b[K"
              "\x1b[0m");
    ASSERT_TRUE(openTerminal(master, terminal));
    EXPECT_EQ(consoleOutput(terminal, master, work({0.3, 0.6, 0.9}), seconds), "\x1b[32mDownload\n\x1b[0m");
}

}  // namespace
}  // namespace korvex

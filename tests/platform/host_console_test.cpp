#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/services.h"

namespace korvex {
namespace {

// Standard output sent to another descriptor while a console is used.
std::string consoleOutput(int target, int readEnd) {
    std::fflush(stdout);
    int saved = ::dup(STDOUT_FILENO);
    ::dup2(target, STDOUT_FILENO);
    {
        auto console = makeHostConsole();
        console->banner("Brovik's-Utility V3.06");
        console->line("Can NOT find FAREA.DAT! Program terminated!\x07", colour::red);
        console->line("plain");
        console->line("Downloaded", colour::magenta);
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

TEST(HostConsole, TerminalGetsColoursAndAnUnmovedCursorForTheBanner) {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) GTEST_SKIP() << "no pseudo terminal";
    int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    termios raw{};
    ::tcgetattr(terminal, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(terminal, TCSANOW, &raw);
    EXPECT_EQ(consoleOutput(terminal, master),
              "\x1b[32m"
              "\x1b" "7\r\x1b[32mBrovik's-Utility V3.06\x1b" "8\n\n"
              "\x1b[31mCan NOT find FAREA.DAT! Program terminated!\x07\x1b[32m\n"
              "plain\n"
              "\x1b[35mDownloaded\x1b[32m\n"
              "\x1b[0m");
}

}  // namespace
}  // namespace korvex

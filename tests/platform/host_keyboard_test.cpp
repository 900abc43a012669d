#include <gtest/gtest.h>

#include <csignal>

#include "platform/services.h"

namespace korvex {
namespace {

TEST(HostKeyboard, InterruptBecomesAWaitingCtrlC) {
    auto keyboard = makeHostKeyboard();
    EXPECT_EQ(keyboard->poll(), -1);
    std::raise(SIGINT);
    EXPECT_EQ(keyboard->poll(), 3);
    EXPECT_EQ(keyboard->poll(), -1);
    // The handler stays for later interrupts; the process lives on.
    std::raise(SIGINT);
    std::raise(SIGINT);
    EXPECT_EQ(keyboard->poll(), 3);
    EXPECT_EQ(keyboard->poll(), -1);
}

}  // namespace
}  // namespace korvex

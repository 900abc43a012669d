#include <gtest/gtest.h>

#include <csignal>

#include "platform/services.h"

namespace korvex {
namespace {

// The waiting flag is up exactly while a poll gives the Ctrl-C.
TEST(HostKeyboard, InterruptBecomesAWaitingCtrlC) {
    auto keyboard = makeHostKeyboard();
    const std::atomic<bool>* waiting = keyboard->waitingFlag();
    ASSERT_NE(waiting, nullptr);
    EXPECT_FALSE(waiting->load());
    EXPECT_EQ(keyboard->poll(), -1);
    std::raise(SIGINT);
    EXPECT_TRUE(waiting->load());
    EXPECT_EQ(keyboard->poll(), 3);
    EXPECT_FALSE(waiting->load());
    EXPECT_EQ(keyboard->poll(), -1);
    // The handler stays for later interrupts; the process lives on.
    std::raise(SIGINT);
    std::raise(SIGINT);
    EXPECT_EQ(keyboard->poll(), 3);
    EXPECT_EQ(keyboard->poll(), -1);
    EXPECT_FALSE(waiting->load());
}

}  // namespace
}  // namespace korvex

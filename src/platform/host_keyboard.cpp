#include <atomic>
#include <csignal>
#include <signal.h>

#include "platform/services.h"

namespace korvex {
namespace {

// A signal handler can only reach static storage; this flag is the keyboard
// buffer's one slot for Ctrl-C.
std::atomic<bool> interruptPending{false};

extern "C" void onInterrupt(int) { interruptPending.store(true); }

// The handler stays installed for every later Ctrl-C, and a read or write
// that the signal interrupts carries on instead of failing.
void catchInterrupts() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

class HostKeyboard final : public Keyboard {
public:
    HostKeyboard() { catchInterrupts(); }
    // A plain read first: the flag is polled once per log line.
    int poll() override {
        return interruptPending.load(std::memory_order_relaxed) && interruptPending.exchange(false) ? 3 : -1;
    }
    const std::atomic<bool>* waitingFlag() const override { return &interruptPending; }
};

}  // namespace

std::unique_ptr<Keyboard> makeHostKeyboard() { return std::make_unique<HostKeyboard>(); }

}  // namespace korvex

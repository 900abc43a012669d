#include <atomic>
#include <csignal>

#include "platform/services.h"

namespace korvex {
namespace {

// A signal handler can only reach static storage; this flag is the keyboard
// buffer's one slot for Ctrl-C.
std::atomic<bool> interruptPending{false};

extern "C" void onInterrupt(int) { interruptPending.store(true); }

class HostKeyboard final : public Keyboard {
public:
    HostKeyboard() { std::signal(SIGINT, onInterrupt); }
    int poll() override { return interruptPending.exchange(false) ? 3 : -1; }
};

}  // namespace

std::unique_ptr<Keyboard> makeHostKeyboard() { return std::make_unique<HostKeyboard>(); }

}  // namespace korvex

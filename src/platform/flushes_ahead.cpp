/*
 * Runs one thread per file to force it to disk, and collects the outcomes by joining them all.
 */
#include "platform/flushes_ahead.h"

#include <system_error>
#include <utility>

#include "platform/failure.h"

namespace korvex {

void FlushesAhead::start(const std::string& key, std::uint64_t generation, std::unique_ptr<OutFile> file) {
    auto force = std::make_unique<Force>();
    force->key = key;
    force->generation = generation;
    // The thread keeps this plain pointer; the Force stays at its heap address when its owner
    // moves into forces_.
    Force* running = force.get();
    try {
        force->thread = std::thread([running, file = std::move(file)] {
            try {
                file->flushToDisk();
                running->done = true;
            } catch (const Failure&) {
                // The commit forces the file again, and reports what fails.
            }
        });
    } catch (const std::system_error&) {
        return;
    }
    forces_.push_back(std::move(force));
}

std::map<std::string, std::uint64_t> FlushesAhead::finished() {
    std::map<std::string, std::uint64_t> forced;
    for (auto& force : forces_) {
        force->thread.join();
        // Read only after the join, so done needs no lock. For a repeated key the later successful
        // force wins.
        if (force->done) forced[force->key] = force->generation;
    }
    forces_.clear();
    return forced;
}

}  // namespace korvex

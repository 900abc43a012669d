#pragma once
// Files the run has done appending to, forced to disk on threads of their
// own while the run goes on, so that the commit finds them there rather
// than wait for each in turn.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_system.h"

namespace korvex {

class FlushesAhead {
public:
    FlushesAhead() = default;
    ~FlushesAhead() { clear(); }
    FlushesAhead(const FlushesAhead&) = delete;
    FlushesAhead& operator=(const FlushesAhead&) = delete;

    // Starts forcing the open file of key to disk; its appends so far are
    // counted by generation. Where no thread can be started, nothing is.
    void start(const std::string& key, std::uint64_t generation, std::unique_ptr<OutFile> file);
    // Waits for every force started; the generation each key was forced at
    // where its force did not fail.
    std::map<std::string, std::uint64_t> finished();
    // Waits for every force started and forgets them.
    void clear() { finished(); }

private:
    struct Force {
        std::string key;
        std::uint64_t generation = 0;
        bool done = false;
        std::thread thread;
    };
    std::vector<std::unique_ptr<Force>> forces_;
};

}  // namespace korvex

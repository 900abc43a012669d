#pragma once
// What the fuzz targets share: a scratch folder of this process, a fresh copy
// of the demo board in it, whole runs and single stages with the fake clock,
// console and keyboard, and an in-memory file to read from.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/run_context.h"
#include "platform/file_system.h"
#include "support/fakes.h"

namespace korvex::fuzz {

// The fuzzer's bytes as a byte string.
inline std::string bytesOf(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The fuzzer's bytes split at the first LF: the text before it and the
// bytes after it. False when there is no LF.
inline bool splitAtFirstLine(const std::uint8_t* data, std::size_t size, std::string& first, std::string& rest) {
    std::string bytes = bytesOf(data, size);
    auto end = bytes.find('\n');
    if (end == std::string::npos) return false;
    first = bytes.substr(0, end);
    rest = bytes.substr(end + 1);
    return true;
}

// Each byte repeated `times` times, up to 256 KiB in all: short inputs reach
// lines and items longer than the readers keep.
inline std::string stretched(const std::string& bytes, std::size_t times) {
    constexpr std::size_t most = 1 << 18;
    std::string out;
    for (char c : bytes) {
        if (out.size() >= most) break;
        out.append(std::min(times, most - out.size()), c);
    }
    return out;
}

// A folder of this process, removed when the process ends.
const std::filesystem::path& scratch();

// The "work" folder of the scratch folder with nothing left in it; the first
// file written into it makes it again.
std::filesystem::path emptyWorkFolder();

// Writes bytes exactly as given (parents created).
void writeFile(const std::filesystem::path& path, std::string_view bytes);

// A fresh copy of the demo board (examples/demo-bbs) in the scratch folder:
// its "work" folder holds the KORVEX files, "drive-c/TRIBBS" is C:\TRIBBS.
std::filesystem::path freshDemoBoard();
inline std::filesystem::path homeOf(const std::filesystem::path& board) { return board / "drive-c" / "TRIBBS"; }

// A whole run in the board's work folder with the board's drive map. No
// program can be started: the search path is empty.
void runBoard(const std::filesystem::path& board, const std::vector<std::string>& arguments);

// One run context over a work folder, for calling single stages.
class StageBoard {
public:
    explicit StageBoard(const std::filesystem::path& workFolder, DriveMap drives = {});
    RunContext& context() { return *context_; }
    // Runs a stage under the trap; the end of the run (error limit, fatal
    // stop) ends it too.
    template <class Body>
    void stage(int process, Body&& body) {
        try {
            context_->trap.stage(process, body);
        } catch (const RunEnded&) {
        }
    }

private:
    test::FakeClock clock_;
    test::FakeConsole console_;
    test::FakeKeyboard keyboard_;
    std::unique_ptr<FileSystem> files_;
    std::unique_ptr<RunContext> context_;
};

// A file read from memory.
class MemoryInFile final : public InFile {
public:
    explicit MemoryInFile(std::string bytes) : bytes_(std::move(bytes)) {}
    std::size_t read(char* buffer, std::size_t size) override {
        std::size_t count = offset_ < bytes_.size() ? std::min(size, bytes_.size() - offset_) : 0;
        if (count > 0) std::memcpy(buffer, bytes_.data() + offset_, count);
        offset_ += count;
        return count;
    }
    void seek(std::int64_t offset) override { offset_ = static_cast<std::size_t>(offset); }
    std::int64_t size() override { return static_cast<std::int64_t>(bytes_.size()); }

private:
    std::string bytes_;
    std::size_t offset_ = 0;
};

}  // namespace korvex::fuzz

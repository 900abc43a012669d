/*
 * Wraps the host file system so that a test can make a chosen change to the disk fail or end the
 * process there. Changing calls go through operation(), which counts and records them and applies
 * the fault before the host is asked. Files opened for writing are wrapped as well, so their
 * writes and flushes share the same numbering. A test can look up a step's number with
 * firstOperation() and use it as the place of a fault.
 */
#include "support/faulty_file_system.h"

#include <unistd.h>

#include "platform/failure.h"

namespace korvex::test {
namespace {

// Reports to the file system that opened it, which it holds by reference and which must therefore
// outlive it.
class FaultyOutFile : public OutFile {
public:
    FaultyOutFile(FaultyFileSystem& files, std::unique_ptr<OutFile> file, std::string path)
        : files_(files), file_(std::move(file)), path_(std::move(path)) {}
    void write(std::string_view bytes) override {
        // The half write runs just when the process is to stop here, leaving a torn write: 5 bytes
        // leave the first 2. The flush is needed because _exit would lose anything still buffered.
        // An injected failure writes nothing.
        files_.operation("write", path_, [&] {
            file_->write(bytes.substr(0, bytes.size() / 2));
            file_->flush();
        });
        file_->write(bytes);
    }
    void flush() override {
        files_.operation("flush", path_);
        file_->flush();
    }
    // A stopped process leaves what it handed to the system in place, so the
    // disk itself need not be waited for.
    void flushToDisk() override {
        files_.operation("flushToDisk", path_);
        file_->flush();
    }

private:
    FaultyFileSystem& files_;
    std::unique_ptr<OutFile> file_;
    std::string path_;
};

}  // namespace

bool FaultyFileSystem::failing() const {
    // failOnce lets the caller's clean-up succeed afterwards; failFromThenOn makes the clean-up
    // fail too.
    return (fault == Fault::failOnce && operations == at) || (fault == Fault::failFromThenOn && operations >= at);
}

void FaultyFileSystem::operation(std::string_view name, std::string_view path, const std::function<void()>& half) {
    // Counting and recording come before the fault, so the failed or fatal step is also in the
    // trail.
    ++operations;
    trail.push_back(std::string(name) + " " + std::string(path));
    if (fault == Fault::stopDead && operations == at) {
        // _exit runs no destructors, so no clean-up hides the state a stopped process leaves.
        // Without a half action the step has not begun.
        if (half) half();
        ::_exit(0);
    }
    if (failing()) fail(situation::diskFull, "injected at operation " + std::to_string(operations));
}

std::unique_ptr<OutFile> FaultyFileSystem::openWrite(std::string_view path) {
    // Checked before the host opens the file, so an injected failure does not empty or create it.
    operation("openWrite", path);
    return std::make_unique<FaultyOutFile>(*this, host_.openWrite(path), std::string(path));
}

std::unique_ptr<OutFile> FaultyFileSystem::openAppend(std::string_view path) {
    operation("openAppend", path);
    return std::make_unique<FaultyOutFile>(*this, host_.openAppend(path), std::string(path));
}

void FaultyFileSystem::rename(std::string_view from, std::string_view to) {
    // Both names go into one trail entry, so a search can match either.
    operation("rename", std::string(from) + " " + std::string(to));
    host_.rename(from, to);
}

void FaultyFileSystem::renameOver(std::string_view from, std::string_view to) {
    operation("renameOver", std::string(from) + " " + std::string(to));
    host_.renameOver(from, to);
}

void FaultyFileSystem::remove(std::string_view path) {
    operation("remove", path);
    host_.remove(path);
}

// A quiet removal cannot report its failure: it is then left undone.
void FaultyFileSystem::discard(std::string_view path) noexcept {
    // The function is noexcept, so a Failure that escaped would terminate the program. stopDead
    // still ends the process here.
    try {
        operation("discard", path);
    } catch (const Failure&) {
        return;
    }
    host_.discard(path);
}

void FaultyFileSystem::truncate(std::string_view path, std::int64_t length) {
    operation("truncate", path);
    host_.truncate(path, length);
}

// Counted as a step but not passed on, for the same reason as flushToDisk.
void FaultyFileSystem::syncDirectory(std::string_view path) { operation("syncDirectory", path); }

void FaultyFileSystem::makeDirectory(std::string_view path) {
    operation("makeDirectory", path);
    host_.makeDirectory(path);
}

void FaultyFileSystem::removeDirectory(std::string_view path) {
    operation("removeDirectory", path);
    host_.removeDirectory(path);
}

// Numbers start at 1 to match the operation count, and 0 means no match. In {"openWrite A",
// "rename A B"} the prefix "rename" with text "B" gives 2. A prefix "rename" also matches
// "renameOver"; a trailing blank tells them apart.
int firstOperation(const std::vector<std::string>& trail, std::string_view prefix, std::string_view text) {
    for (std::size_t k = 0; k < trail.size(); ++k) {
        if (trail[k].rfind(prefix, 0) == 0 && trail[k].find(text) != std::string::npos) return static_cast<int>(k + 1);
    }
    return 0;
}

}  // namespace korvex::test

/*
 * Passes calls on to another file system and makes chosen ones fail. A changing call first goes
 * through operation(), which counts it, records it and may throw or end the process; path faults
 * are checked next, and the host is called last. Files opened here report their writes and flushes
 * to the same counter, so the file system must outlive them. A test sets the fault before the run
 * and can use the trail of one run to choose the operation to hit in another.
 */
#include "support/faulty_file_system.h"

#include <unistd.h>

#include "platform/bytes.h"
#include "platform/failure.h"

namespace korvex::test {
namespace {

class FaultyOutFile : public OutFile {
public:
    FaultyOutFile(FaultyFileSystem& files, std::unique_ptr<OutFile> file, std::string path)
        : files_(files), file_(std::move(file)), path_(std::move(path)) {}
    void write(std::string_view bytes) override {
        // The lambda runs only when the process is about to stop: of 10 bytes, 5 reach the file. A
        // thrown fault writes none of them, and without a fault the whole text is written once
        // below.
        files_.operation("write", path_, {}, [&] {
            file_->write(bytes.substr(0, bytes.size() / 2));
            // _exit runs no destructors, so bytes still buffered in the wrapped file would be lost
            // without this flush.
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

// A file whose every write fails, as on a full disk.
class FailingOutFile : public OutFile {
public:
    explicit FailingOutFile(int situation) : situation_(situation) {}
    void write(std::string_view) override { fail(situation_); }
    // Flushes succeed, so the fault shows at the first write; a file opened but never written to
    // reports nothing.
    void flush() override {}
    void flushToDisk() override {}

private:
    int situation_;
};

// Only the path is raised to upper case, so a part given in lower case never matches. An empty
// part matches every path.
bool holds(std::string_view path, const std::string& part) { return upper(path).find(part) != std::string::npos; }
// Compares the tail alone: "A.DAT" matches "X/a.dat" but not "A.DAT.BAK". It also matches
// "BA.DAT", since no separator is required before it.
bool endsWith(std::string_view path, const std::string& end) {
    return path.size() >= end.size() && upper(path.substr(path.size() - end.size())) == end;
}

// The operations a tree-changes-only count leaves out.
bool contentOperation(std::string_view name) {
    // These must be spelled as the callers pass them to operation(); a name that differs counts as
    // a tree change.
    return name == "write" || name == "flush" || name == "flushToDisk" || name == "discard" ||
           name == "syncDirectory";
}

}  // namespace

bool FaultyFileSystem::failing() const {
    // With at = 3, failOnce fails the third operation only, failFromThenOn the third and all later
    // ones. Expects operations to include the current call already.
    return (fault == Fault::failOnce && operations == at) || (fault == Fault::failFromThenOn && operations >= at);
}

bool FaultyFileSystem::hits(PathFault::Kind kind, std::string_view path) const {
    if (pathFault.kind != kind) return false;
    return kind == PathFault::replacing ? endsWith(path, pathFault.pathPart) : holds(path, pathFault.pathPart);
}

void FaultyFileSystem::noteSeen(std::string_view path) {
    // Once on, counting stays on. Unlike the path faults, this search respects upper and lower
    // case.
    if (countFrom.empty() || path.find(countFrom) != std::string_view::npos) counting_ = true;
}

void FaultyFileSystem::operation(std::string_view name, std::string_view path, std::string_view target,
                                 const std::function<void()>& half) {
    // Comes before noteSeen, so a call left out of the count cannot start the counting either.
    if (counted == Counted::treeChangesOnly && contentOperation(name)) return;
    noteSeen(path);
    if (!counting_) return;
    ++operations;
    // Recorded before the fault is applied, so the trail includes the operation that failed.
    trail.push_back(std::string(name) + " " + std::string(path) + (target.empty() ? "" : " " + std::string(target)));
    if (fault == Fault::stopDead && operations == at) {
        if (half) half();
        ::_exit(0);
    }
    if (failing()) fail(situation::diskFull, "injected at operation " + std::to_string(operations));
}

std::unique_ptr<InFile> FaultyFileSystem::openRead(std::string_view path) {
    // Reads change nothing, so they are neither counted nor recorded; only a path fault can stop
    // them here.
    if (hits(PathFault::reading, path)) fail(pathFault.situation);
    return host_.openRead(path);
}

std::unique_ptr<OutFile> FaultyFileSystem::openWrite(std::string_view path) {
    operation("openWrite", path);
    // The host is not called, so an existing file keeps its content. Appends answer to allWrites
    // alone, which is what separates the two kinds.
    if (hits(PathFault::wholeWrites, path) || hits(PathFault::allWrites, path)) {
        return std::make_unique<FailingOutFile>(pathFault.situation);
    }
    return std::make_unique<FaultyOutFile>(*this, host_.openWrite(path), std::string(path));
}

std::unique_ptr<OutFile> FaultyFileSystem::openAppend(std::string_view path) {
    operation("openAppend", path);
    if (hits(PathFault::allWrites, path)) return std::make_unique<FailingOutFile>(pathFault.situation);
    return std::make_unique<FaultyOutFile>(*this, host_.openAppend(path), std::string(path));
}

bool FaultyFileSystem::directoryExists(std::string_view path) {
    // A look-up can start the counting but is not an operation itself.
    noteSeen(path);
    return host_.directoryExists(path);
}

void FaultyFileSystem::rename(std::string_view from, std::string_view to) {
    operation("rename", from, to);
    // Moving a protected file away counts as replacing it, so both names are checked; renameOver
    // checks the target only.
    if (hits(PathFault::replacing, from) || hits(PathFault::replacing, to)) fail(pathFault.situation);
    host_.rename(from, to);
}

void FaultyFileSystem::renameOver(std::string_view from, std::string_view to) {
    operation("renameOver", from, to);
    if (hits(PathFault::replacing, to)) fail(pathFault.situation);
    host_.renameOver(from, to);
}

void FaultyFileSystem::remove(std::string_view path) {
    operation("remove", path);
    if (hits(PathFault::replacing, path)) fail(pathFault.situation);
    host_.remove(path);
}

// A quiet removal cannot report its failure: it is then left undone.
void FaultyFileSystem::discard(std::string_view path) noexcept {
    try {
        // The Failure must be caught here, since leaving a noexcept function would terminate the
        // program.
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

// The stops are those of a process, not of the machine: what was written
// survives them without a sync of its folder.
void FaultyFileSystem::syncDirectory(std::string_view path) { operation("syncDirectory", path); }

void FaultyFileSystem::makeDirectory(std::string_view path) {
    operation("makeDirectory", path);
    host_.makeDirectory(path);
}

void FaultyFileSystem::removeDirectory(std::string_view path) {
    operation("removeDirectory", path);
    host_.removeDirectory(path);
}

// The result can serve as `at` when the trail and the count started together. The prefix "rename"
// also finds "renameOver" entries; "rename " with a space does not. An empty text accepts every
// entry with the prefix.
int firstOperation(const std::vector<std::string>& trail, std::string_view prefix, std::string_view text) {
    for (std::size_t k = 0; k < trail.size(); ++k) {
        if (trail[k].rfind(prefix, 0) == 0 && trail[k].find(text) != std::string::npos) return static_cast<int>(k + 1);
    }
    return 0;
}

}  // namespace korvex::test

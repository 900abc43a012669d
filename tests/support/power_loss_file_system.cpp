/*
 * Models what a disk keeps when the power fails, working on a real folder tree. names_ maps host
 * paths to contents as the run sees them, namesOnDisk_ as the disk has them, and both can share
 * one Content. flushToDisk updates the bytes in a Content, while syncDirectory copies a folder's
 * names from the first map to the second; a change needs the matching step to last. When the count
 * reaches cutAt, cut() rebuilds the tree from namesOnDisk_ and ends the process.
 */
#include "support/power_loss_file_system.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/failure.h"

namespace korvex::test {
namespace fs = std::filesystem;

namespace {

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Yields no trailing slash. syncDirectory compares the result as plain text, so host paths must be
// spelled alike.
std::string folderOf(const std::string& path) { return fs::path(path).parent_path().string(); }

// Holds the Content rather than a name, so a file renamed while open still flushes to the right
// entry. Plain writes and flushes reach the host file but leave the Content as it was, so a cut
// drops them.
class PowerLossOutFile final : public OutFile {
public:
    PowerLossOutFile(PowerLossFileSystem& files, std::unique_ptr<OutFile> file,
                     std::shared_ptr<PowerLossFileSystem::Content> content)
        : files_(files), file_(std::move(file)), content_(std::move(content)) {}
    void write(std::string_view bytes) override {
        files_.operation();
        file_->write(bytes);
    }
    void flush() override {
        files_.operation();
        file_->flush();
    }
    void flushToDisk() override {
        files_.operation();
        // Must come first: flushedToDisk reads the file back from the host, and bytes still
        // buffered would be missing from the disk copy.
        file_->flush();
        files_.flushedToDisk(content_);
    }

private:
    PowerLossFileSystem& files_;
    std::unique_ptr<OutFile> file_;
    std::shared_ptr<PowerLossFileSystem::Content> content_;
};

}  // namespace

PowerLossFileSystem::PowerLossFileSystem(FileSystem& host, fs::path root)
    : ForwardingFileSystem(host), root_(std::move(root)) {
    // Whatever is in the tree now counts as fully on the disk, so a test fills the tree before
    // building this object.
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
        if (!entry.is_regular_file()) continue;
        auto content = std::make_shared<Content>(Content{bytesOf(entry.path()), fs::last_write_time(entry.path())});
        names_[entry.path().string()] = content;
        namesOnDisk_[entry.path().string()] = content;
    }
}

void PowerLossFileSystem::operation() {
    // Callers count before they act, so the operation that meets the cut is not carried out: with
    // a count from 0 and cutAt = 3, two take effect and the third does not.
    if (++operations == cutAt) cut();
}

// The disk gets the bytes the file holds now under whichever name the run
// sees it.
void PowerLossFileSystem::flushedToDisk(const std::shared_ptr<Content>& content) {
    // Looks for the Content itself, as the name may have changed since the file was opened. If the
    // name has been removed, nothing matches and the disk copy stays as it was.
    for (const auto& [name, named] : names_) {
        if (named == content) {
            content->onDisk = bytesOf(name);
            content->changed = fs::last_write_time(name);
            return;
        }
    }
}

// A file written anew keeps its place on the disk until it is flushed there.
std::shared_ptr<PowerLossFileSystem::Content> PowerLossFileSystem::contentOf(const std::string& hostPath) {
    // The lookup adds an empty pointer for a new name, filled in below. A known name keeps its
    // Content, so a file rewritten but not flushed gets its old bytes back at a cut.
    auto& content = names_[hostPath];
    if (!content) content = std::make_shared<Content>();
    return content;
}

std::unique_ptr<OutFile> PowerLossFileSystem::openWrite(std::string_view path) {
    operation();
    auto file = host_.openWrite(path);
    return std::make_unique<PowerLossOutFile>(*this, std::move(file), contentOf(host_.hostPath(path)));
}

std::unique_ptr<OutFile> PowerLossFileSystem::openAppend(std::string_view path) {
    operation();
    auto file = host_.openAppend(path);
    return std::make_unique<PowerLossOutFile>(*this, std::move(file), contentOf(host_.hostPath(path)));
}

void PowerLossFileSystem::rename(std::string_view from, std::string_view to) {
    operation();
    // Both paths are resolved while the source still exists; the names move only after the host
    // rename has succeeded.
    std::string source = host_.hostPath(from), target = host_.hostPath(to);
    host_.rename(from, to);
    moveName(source, target);
}

void PowerLossFileSystem::renameOver(std::string_view from, std::string_view to) {
    operation();
    std::string source = host_.hostPath(from), target = host_.hostPath(to);
    host_.renameOver(from, to);
    moveName(source, target);
}

void PowerLossFileSystem::moveName(const std::string& source, const std::string& target) {
    // Only the run's view changes. Until the folder is synced, the disk still has the source under
    // its old name and the target with its previous Content, and a cut brings both back.
    names_[target] = names_[source];
    names_.erase(source);
}

void PowerLossFileSystem::remove(std::string_view path) {
    operation();
    std::string name = host_.hostPath(path);
    host_.remove(path);
    // The name stays in namesOnDisk_, so a cut before the folder is synced recreates the file.
    names_.erase(name);
}

void PowerLossFileSystem::discard(std::string_view path) noexcept {
    operation();
    try {
        names_.erase(host_.hostPath(path));
    } catch (const Failure&) {
        // A path that resolves to nothing names no file.
    }
    host_.discard(path);
}

void PowerLossFileSystem::truncate(std::string_view path, std::int64_t length) {
    operation();
    // The Content is not touched: the shorter length lasts only after a later flushToDisk of the
    // file, and a cut before that restores the earlier bytes.
    host_.truncate(path, length);
}

// The folder's names on the disk become the names the run sees in it.
void PowerLossFileSystem::syncDirectory(std::string_view path) {
    operation();
    std::string folder = host_.hostPath(path);
    // Clearing first makes names renamed away or removed vanish from the disk too. Only files
    // directly in the folder are affected; a subfolder needs its own sync.
    std::erase_if(namesOnDisk_, [&](const auto& entry) { return folderOf(entry.first) == folder; });
    for (const auto& [name, content] : names_) {
        // Shares the Content without flushing it: a new file whose folder was synced but whose
        // bytes were not comes back empty.
        if (folderOf(name) == folder) namesOnDisk_[name] = content;
    }
    host_.syncDirectory(path);
}

void PowerLossFileSystem::makeDirectory(std::string_view path) {
    // Folders are counted but kept in neither map, so a cut does not undo their creation.
    operation();
    host_.makeDirectory(path);
}

void PowerLossFileSystem::removeDirectory(std::string_view path) {
    operation();
    host_.removeDirectory(path);
}

// Every file gets the content and the time of change the disk holds.
void PowerLossFileSystem::cut() {
    // Collected before anything is removed, so the tree does not change under the iterator.
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    for (const fs::path& file : files) {
        auto onDisk = namesOnDisk_.find(file.string());
        // Removes files the disk does not know or holds with other bytes. Those that match stay,
        // and the loop below skips them.
        if (onDisk == namesOnDisk_.end() || onDisk->second->onDisk != bytesOf(file)) fs::remove(file);
    }
    for (const auto& [name, content] : namesOnDisk_) {
        if (fs::exists(name)) continue;
        // The run may have removed the folder the file belongs in.
        fs::create_directories(fs::path(name).parent_path());
        // The temporary stream closes at the end of this statement, so no late write disturbs the
        // time set next.
        std::ofstream(name, std::ios::binary) << content->onDisk;
        fs::last_write_time(name, content->changed);
    }
    ::_exit(0);
}

}  // namespace korvex::test

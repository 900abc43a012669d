#pragma once
// DOS file services on this host. Every path the system uses is a DOS path:
// "\" separates components ("/" too), "X:" goes through the drive map, names
// match case-insensitively, "NUL" is the null device. Every failure raises a
// Failure with the matching situation number.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

class InFile {
public:
    virtual ~InFile() = default;
    // Reads up to size bytes; fewer only at the end of the file.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
    // Moves to a 0-based byte offset.
    virtual void seek(std::int64_t offset) = 0;
    virtual std::int64_t size() = 0;
    // For a file kept open for reads of a few bytes here and there: the
    // reads go to the file as asked, without a buffer of its own.
    virtual void readUnbuffered() {}
    // Up to size bytes starting at a 0-based offset (fewer past the end).
    std::string readAt(std::int64_t offset, std::size_t size);
    // True while the file is open for writing, by this process or another;
    // false where the host cannot tell.
    virtual bool openForWriting() { return false; }
    // Keeps others from opening the file for writing (an opening waits) until
    // letWritersIn; only while no one has it open for writing.
    enum class WritersOut { kept, writerHasItOpen, cannotTell };
    virtual WritersOut keepWritersOut() { return WritersOut::cannotTell; }
    // While kept out: whether someone waits to open it for writing.
    virtual bool writerWaiting() { return false; }
    virtual void letWritersIn() {}
};

class OutFile {
public:
    virtual ~OutFile() = default;
    virtual void write(std::string_view bytes) = 0;
    void writeLine(std::string_view text);  // text and CR LF
    // Hands everything written so far to the operating system, so that a
    // failure to write shows here.
    virtual void flush() = 0;
    // Pushes everything written so far to the disk itself.
    virtual void flushToDisk() = 0;
    // Keeps others from opening the file (an opening waits) until
    // letOthersIn or the file closes; false where the host cannot. Only this
    // handle may write to the file meanwhile.
    virtual bool keepOthersOut() { return false; }
    virtual void letOthersIn() {}
    // Starts pushing what was handed to the operating system to the disk and
    // returns at once, so that a later flushToDisk has less to wait for. Only
    // flushToDisk makes the bytes sure to be there.
    virtual void startFlushToDisk() {}
    // Whether flushToDisk touches nothing but this handle's own open file, so
    // that it may run on another thread while the run goes on.
    virtual bool forcesAlone() const { return false; }
};

// An exclusive lock on a file, held until it goes or the process ends,
// however it ends. While held, describe replaces the file's content.
class FileLock {
public:
    virtual ~FileLock() = default;
    virtual void describe(std::string_view text) = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual std::unique_ptr<InFile> openRead(std::string_view path) = 0;
    virtual std::unique_ptr<OutFile> openWrite(std::string_view path) = 0;  // create or truncate
    virtual std::unique_ptr<OutFile> openAppend(std::string_view path) = 0;

    // Directory search: regular files whose names match the last component,
    // which may hold the wildcards * and ?. Names as stored on the host.
    virtual std::vector<std::string> find(std::string_view pattern) = 0;
    bool exists(std::string_view pattern) { return !find(pattern).empty(); }
    virtual bool directoryExists(std::string_view path) = 0;
    virtual std::int64_t length(std::string_view path) = 0;

    // DOS rename: the target must not exist (situation 58).
    virtual void rename(std::string_view from, std::string_view to) = 0;
    // Atomic rename that replaces an existing target.
    virtual void renameOver(std::string_view from, std::string_view to) = 0;
    // The rename that ends a rewrite made from the target's first basis bytes
    // (-1: made without them). What another program appended to the target
    // since is first carried to the end of the new content, and what it
    // appended to the old file while the rename was made is carried after it;
    // a target that shrank below the basis is a failure.
    virtual void replaceWith(std::string_view from, std::string_view to, std::int64_t basis);
    virtual void remove(std::string_view path) = 0;
    // Removes a file if it is there, quietly: for cleaning up after a failure.
    virtual void discard(std::string_view path) noexcept = 0;
    // Cuts a file back to its first `length` bytes.
    virtual void truncate(std::string_view path, std::int64_t length) = 0;
    // A file the run has done appending to: where the host can, it is forced
    // to disk beside the run from now on, and the commit finds it there.
    virtual void forceAhead(std::string_view) {}
    // Pushes a folder's entries (new names, renames, removals) to the disk.
    virtual void syncDirectory(std::string_view path) = 0;
    virtual void makeDirectory(std::string_view path) = 0;
    // The time of a file's last change, in nanoseconds of the host's clock.
    virtual std::int64_t modificationTime(std::string_view path) = 0;
    // Takes the exclusive lock of a file (made when missing); none when
    // another holder has it.
    virtual std::unique_ptr<FileLock> tryLock(std::string_view path) = 0;
    // Whether another holder has the lock of an existing file; makes nothing.
    virtual bool lockHeld(std::string_view path) = 0;
    virtual void removeDirectory(std::string_view path) = 0;

    // The current directory as a path the other calls accept (no final "\").
    virtual std::string currentDirectory() = 0;
    virtual void changeDirectory(std::string_view path) = 0;

    // The host path a DOS path stands for (what a program started on the host
    // must be given).
    virtual std::string hostPath(std::string_view path) = 0;

    // One line that says how a DOS path resolves on this host, for the
    // message after a file that cannot be found or opened: the path, the host
    // path, the KORVEX.DRV line that mapped its drive (or why none did), and
    // the first part of the host path that does not exist.
    virtual std::string explainPath(std::string_view path);
};

// Drive letter (upper case) to host folder.
using DriveMap = std::map<char, std::string>;

// Where a drive map came from, so that a path on a drive can name its line.
struct DriveMapSource {
    std::string folder;                 // where KORVEX.DRV was looked for; empty: no file was read
    bool present = false;               // KORVEX.DRV was there
    std::map<char, std::string> lines;  // each mapped letter's line: number and text
};

// The file system of this host. It keeps its own current directory, so that
// a test can run in a folder without changing the process's.
std::unique_ptr<FileSystem> makeHostFileSystem(std::string currentDirectory, DriveMap drives = {},
                                               DriveMapSource source = {});

}  // namespace korvex

#include "platform/host_files.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/failure.h"

namespace korvex::host_files {
namespace fs = std::filesystem;

namespace {

// Host error codes and the situation each stands for.
struct ErrnoSituation {
    int code;
    int situationNumber;
};
constexpr ErrnoSituation errnoSituations[] = {
    {ENOENT, situation::fileNotFound},      {ENOTDIR, situation::pathNotFound},
    {EACCES, situation::permissionDenied},  {EPERM, situation::permissionDenied},
    {EROFS, situation::permissionDenied},   {EEXIST, situation::fileAlreadyExists},
    {ENOTEMPTY, situation::pathFileAccessError}, {ENOSPC, situation::diskFull},
    {EDQUOT, situation::diskFull},          {EIO, situation::deviceIoError},
    {EMFILE, situation::tooManyFiles},      {ENFILE, situation::tooManyFiles},
    {EXDEV, situation::renameAcrossDisks},  {EISDIR, situation::pathFileAccessError},
    {EBUSY, situation::pathFileAccessError}, {ENAMETOOLONG, situation::badFileName},
    {EINVAL, situation::badFileName},       {ENXIO, situation::deviceUnavailable},
    {ENODEV, situation::deviceUnavailable}, {ENOMEM, situation::outOfMemory},
};

// A read lease: granted only while no one has the file open for writing,
// and while it is held an opening for writing waits for it to go. Its break
// signal is one that is ignored by default, so that a writer opening the
// file meanwhile cannot end the run.
InFile::WritersOut takeReadLease(int descriptor) {
#if defined(__linux__)
    if (fcntl(descriptor, F_SETSIG, SIGURG) != 0) return InFile::WritersOut::cannotTell;
    if (fcntl(descriptor, F_SETLEASE, F_RDLCK) == 0) return InFile::WritersOut::kept;
    return errno == EAGAIN ? InFile::WritersOut::writerHasItOpen : InFile::WritersOut::cannotTell;
#else
    (void)descriptor;
    return InFile::WritersOut::cannotTell;
#endif
}

bool leaseBreaking(int descriptor) {
#if defined(__linux__)
    return fcntl(descriptor, F_GETLEASE) != F_RDLCK;
#else
    (void)descriptor;
    return false;
#endif
}

void dropLease(int descriptor) {
#if defined(__linux__)
    fcntl(descriptor, F_SETLEASE, F_UNLCK);
#else
    (void)descriptor;
#endif
}

// A write lease: granted only while no other handle has the file open.
bool takeWriteLease(int descriptor) {
#if defined(__linux__)
    return fcntl(descriptor, F_SETSIG, SIGURG) == 0 && fcntl(descriptor, F_SETLEASE, F_WRLCK) == 0;
#else
    (void)descriptor;
    return false;
#endif
}

// Whether someone has the file open for writing: a read lease taken and
// given back at once.
bool heldOpenForWriting(int descriptor) {
    InFile::WritersOut out = takeReadLease(descriptor);
    if (out == InFile::WritersOut::kept) dropLease(descriptor);
    return out == InFile::WritersOut::writerHasItOpen;
}

std::FILE* openStream(const fs::path& host, const char* mode) {
    std::FILE* file = std::fopen(host.c_str(), mode);
    if (file == nullptr) failFromErrno(errno, host);
    return file;
}

class HostInFile final : public InFile {
public:
    HostInFile(std::FILE* file, fs::path path) : file_(file), path_(std::move(path)) {}
    ~HostInFile() override { std::fclose(file_); }
    std::size_t read(char* buffer, std::size_t size) override {
        std::size_t got = std::fread(buffer, 1, size, file_);
        if (got < size && std::ferror(file_)) failFromErrno(errno ? errno : EIO, path_);
        return got;
    }
    void seek(std::int64_t offset) override {
        if (offset < 0) fail(situation::badRecordNumber, path_.string());
        if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) failFromErrno(errno, path_);
    }
    std::int64_t size() override {
        struct stat st {};
        if (fstat(fileno(file_), &st) != 0) failFromErrno(errno, path_);
        return static_cast<std::int64_t>(st.st_size);
    }
    // Before its first read only, as the stream's buffer is set then.
    void readUnbuffered() override { std::setvbuf(file_, nullptr, _IONBF, 0); }
    bool openForWriting() override { return heldOpenForWriting(fileno(file_)); }
    WritersOut keepWritersOut() override { return takeReadLease(fileno(file_)); }
    bool writerWaiting() override { return leaseBreaking(fileno(file_)); }
    void letWritersIn() override { dropLease(fileno(file_)); }

private:
    std::FILE* file_;
    fs::path path_;
};

class HostOutFile final : public OutFile {
public:
    HostOutFile(std::FILE* file, fs::path path) : file_(file), path_(std::move(path)) {}
    ~HostOutFile() override { std::fclose(file_); }
    void write(std::string_view bytes) override {
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failFromErrno(errno ? errno : EIO, path_);
    }
    void flush() override {
        if (std::fflush(file_) != 0) failFromErrno(errno, path_);
    }
    void flushToDisk() override {
        flush();
        if (path_ != nullDevice && fsync(fileno(file_)) != 0 && errno != EINVAL) failFromErrno(errno, path_);
    }
    bool keepOthersOut() override {
        flush();
        return path_ != nullDevice && takeWriteLease(fileno(file_));
    }
    void letOthersIn() override {
        flush();
        dropLease(fileno(file_));
    }
    // A hint to the host; a failure to write shows at flushToDisk.
    void startFlushToDisk() override {
#ifdef SYNC_FILE_RANGE_WRITE
        if (path_ != nullDevice) ::sync_file_range(fileno(file_), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    }
    bool forcesAlone() const override { return true; }

private:
    std::FILE* file_;
    fs::path path_;
};

}  // namespace

bool isDirectory(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool entryExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

void failFromErrno(int code, const fs::path& path) {
    int number = situation::deviceIoError;
    for (const auto& entry : errnoSituations) {
        if (entry.code == code) number = entry.situationNumber;
    }
    if (number == situation::fileNotFound && !path.parent_path().empty() && !isDirectory(path.parent_path())) {
        number = situation::pathNotFound;
    }
    fail(number, path.string());
}

std::unique_ptr<InFile> openInFile(const fs::path& host) {
    return std::make_unique<HostInFile>(openStream(host, "rb"), host);
}

std::unique_ptr<OutFile> openOutFile(const fs::path& host, const char* mode) {
    return std::make_unique<HostOutFile>(openStream(host, mode), host);
}

// Where the host refuses (a DOS or network file system), the file keeps what
// it has.
void keepModeOf(const fs::path& replaced, const fs::path& replacement) {
    struct stat old {};
    if (::stat(replaced.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
    const char* path = replacement.c_str();
    if (::chown(path, old.st_uid, old.st_gid) != 0 && ::chown(path, static_cast<uid_t>(-1), old.st_gid) != 0) {
        errno = 0;
    }
    if (::chmod(path, old.st_mode & 0777) != 0) errno = 0;
}

void moveEntry(const fs::path& source, const fs::path& target) {
    if (std::rename(source.c_str(), target.c_str()) != 0) {
        int code = errno;
        failFromErrno(code, entryExists(source) ? target : source);
    }
}

}  // namespace korvex::host_files

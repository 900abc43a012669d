/*
 * Gives the file interfaces their shared helpers, built on the virtual calls that each
 * implementation supplies.
 */
#include "platform/file_system.h"

#include "platform/bytes.h"
#include "platform/failure.h"

namespace korvex {

std::string InFile::readAt(std::int64_t offset, std::size_t size) {
    seek(offset);
    std::string bytes(size, '\0');
    // Cut to what was read, so a short read near the end leaves no zero padding.
    bytes.resize(read(bytes.data(), size));
    return bytes;
}

void OutFile::writeLine(std::string_view text) {
    write(text);
    write(crlf);
}

std::string FileSystem::explainPath(std::string_view path) {
    try {
        return std::string(path) + " is " + hostPath(path);
    } catch (const Failure& failure) {
        return std::string(path) + " resolves to nothing (" + failure.detail + ")";
    }
}

}  // namespace korvex

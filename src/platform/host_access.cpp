#include "platform/host_access.h"

#include <sys/stat.h>
#include <unistd.h>

namespace korvex {

HostAccess hostAccess(const std::string& hostPath) {
    HostAccess access;
    struct stat st {};
    if (::stat(hostPath.c_str(), &st) != 0) return access;
    access.exists = true;
    access.isFolder = S_ISDIR(st.st_mode);
    // A folder is read by listing it and written by adding names to it.
    int readMode = access.isFolder ? R_OK | X_OK : R_OK;
    int writeMode = access.isFolder ? W_OK | X_OK : W_OK;
    access.readable = ::access(hostPath.c_str(), readMode) == 0;
    access.writable = ::access(hostPath.c_str(), writeMode) == 0;
    return access;
}

}  // namespace korvex

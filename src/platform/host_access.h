#pragma once
// What this process may do with a host path.
#include <string>

namespace korvex {

struct HostAccess {
    bool exists = false;
    bool isFolder = false;
    bool readable = false;
    bool writable = false;
};

HostAccess hostAccess(const std::string& hostPath);

}  // namespace korvex

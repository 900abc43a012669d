#pragma once
// The columns of a DOS 5 directory listing, as DIR writes them.
#include <string>
#include <string_view>

namespace korvex {

// "COMMAND  COM" for COMMAND.COM: base and extension in 8 and 3 columns.
std::string dosNameColumns(std::string_view name);
// " 04-09-91   5:00a": date and time of a file's last change.
std::string dosStamp(const std::string& hostPath);
// A size right-aligned in 10 columns.
std::string sizeColumns(long long size);

}  // namespace korvex

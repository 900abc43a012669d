/*
 * Formats the name, last change and size of a directory entry as text columns, each function
 * working on its own with no shared state.
 */
#include "platform/dos_listing.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "platform/bytes.h"

namespace korvex {

std::string dosNameColumns(std::string_view name) {
    std::string upperName = upper(name);
    std::size_t dot = upperName.find('.');
    bool shortName = dot == std::string::npos ? upperName.size() <= 8
                                              : dot <= 8 && upperName.size() - dot - 1 <= 3 &&
                                                    upperName.find('.', dot + 1) == std::string::npos;
    // "README" and "ARCHIVE.TAR.GZ" are padded whole to 12 columns, the width that 8 + 1 + 3 gives
    // below.
    if (!shortName || dot == std::string::npos) return padRight(upperName, 12);
    return padRight(upperName.substr(0, dot), 8) + " " + padRight(upperName.substr(dot + 1), 3);
}

std::string dosStamp(const std::string& hostPath) {
    struct stat st {};
    if (::stat(hostPath.c_str(), &st) != 0) return {};
    std::tm local{};
    localtime_r(&st.st_mtime, &local);
    // Hours 0 and 12 both show as 12: 0:05 becomes "12:05a" and 13:05 becomes " 1:05p".
    int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    char text[40];
    std::snprintf(text, sizeof text, " %02d-%02d-%02d  %2d:%02d%c", local.tm_mon + 1, local.tm_mday,
                  local.tm_year % 100, hour, local.tm_min, local.tm_hour < 12 ? 'a' : 'p');
    return text;
}

std::string sizeColumns(long long size) {
    char text[32];
    // The width is a minimum: a size of 11 digits is written in full and widens the column.
    std::snprintf(text, sizeof text, "%10lld", size);
    return text;
}

}  // namespace korvex

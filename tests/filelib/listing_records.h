#pragma once
// Records of an upload listing for tests: 76 characters and CR LF.
#include <string>

#include "platform/bytes.h"

namespace korvex::test {

// A name line: name, size right-aligned in columns 13-22, date, and the
// description in columns 35-74.
inline std::string rec(const std::string& name, const std::string& size, const std::string& date,
                       const std::string& text) {
    return padRight(name, 12) + std::string(10 - size.size(), ' ') + size + " " + padRight(date, 8) + "   " +
           padRight(text, 40) + "  \r\n";
}

// A continuation line: the description in columns 35-74.
inline std::string more(const std::string& text) { return std::string(34, ' ') + padRight(text, 40) + "  \r\n"; }

}  // namespace korvex::test

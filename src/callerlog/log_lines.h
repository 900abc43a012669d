#pragma once
// The caller log read as lines, in large blocks, from a start offset up to a
// limit. A line ends at CR; a LF right after the CR goes with it; NUL bytes
// are dropped; the last line may lack its CR. Only the current block and, for
// a line that crosses a block's end or holds a NUL byte, a copy of that line
// are held.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace korvex {

class LogLines {
public:
    LogLines(InFile& file, std::int64_t start, std::int64_t limit);
    bool atEnd();
    // The next line; valid until the next call of next or atEnd.
    std::string_view next();

private:
    bool fill();
    void skipLineFeedAfterCarriageReturn();
    void appendWithoutNul(const char* from, const char* to);

    InFile& file_;
    std::vector<char> block_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::int64_t remaining_;
    bool afterCarriageReturn_ = false;
    std::string copy_;
};

}  // namespace korvex

#pragma once
// The caller log read in large blocks of whole lines, from a start offset up
// to a limit. A block begins at a line start and, unless the input ends with
// it, ends with a line end: a CR, and the LF right after it when there is
// one. A line longer than a block makes the block grow to hold it.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace korvex {

class LogBlocks {
public:
    LogBlocks(InFile& file, std::int64_t start, std::int64_t limit);
    // The next block; false when nothing is left. The last block of the
    // input may end in a line without CR.
    bool next(std::string_view& block);

private:
    void read();

    InFile& file_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;  // start of the bytes not handed out yet
    std::size_t end_ = 0;    // end of the bytes read
    std::int64_t remaining_;
    bool skipLineFeed_ = false;  // the last block ended with a CR whose LF was not read yet
};

}  // namespace korvex

#include "callerlog/log_lines.h"

#include <algorithm>
#include <cstring>

namespace korvex {
namespace {
constexpr std::size_t blockSize = 1 << 16;

// One past the last line end of the bytes: a CR, or a CR and its LF. A CR
// that is the last byte does not count: more input may bring its LF.
std::size_t lastLineEnd(const char* bytes, std::size_t size) {
    for (std::size_t at = size; at-- > 0;) {
        if (bytes[at] == '\r' && at + 1 < size) return at + 1 + (bytes[at + 1] == '\n' ? 1 : 0);
    }
    return 0;
}

}  // namespace

LogBlocks::LogBlocks(InFile& file, std::int64_t start, std::int64_t limit)
    : file_(file), buffer_(blockSize), remaining_(std::max<std::int64_t>(limit - start, 0)) {
    file_.seek(start);
}

// Moves the bytes not handed out to the front and fills the rest of the
// buffer, which grows when it is full of one line.
void LogBlocks::read() {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
    auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(remaining_, static_cast<std::int64_t>(buffer_.size() - end_)));
    std::size_t got = want == 0 ? 0 : file_.read(buffer_.data() + end_, want);
    remaining_ = got == 0 ? 0 : remaining_ - static_cast<std::int64_t>(got);
    end_ += got;
}

bool LogBlocks::next(std::string_view& block) {
    for (;;) {
        if (skipLineFeed_ && begin_ < end_) {
            skipLineFeed_ = false;
            if (buffer_[begin_] == '\n') ++begin_;
        }
        bool endOfInput = remaining_ == 0;
        std::size_t size = end_ - begin_;
        std::size_t whole = endOfInput ? size : lastLineEnd(buffer_.data() + begin_, size);
        if (whole > 0) {
            block = std::string_view(buffer_.data() + begin_, whole);
            skipLineFeed_ = buffer_[begin_ + whole - 1] == '\r';
            begin_ += whole;
            return true;
        }
        if (endOfInput) return false;
        read();
    }
}

}  // namespace korvex

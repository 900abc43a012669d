#include "callerlog/log_lines.h"

#include <algorithm>
#include <cstring>

namespace korvex {
namespace {
constexpr std::size_t blockSize = 1 << 18;
}  // namespace

LogLines::LogLines(InFile& file, std::int64_t start, std::int64_t limit)
    : file_(file), block_(blockSize), remaining_(std::max<std::int64_t>(limit - start, 0)) {
    file_.seek(start);
}

bool LogLines::fill() {
    if (begin_ < end_) return true;
    if (remaining_ == 0) return false;
    auto want = static_cast<std::size_t>(std::min<std::int64_t>(remaining_, static_cast<std::int64_t>(block_.size())));
    begin_ = 0;
    end_ = file_.read(block_.data(), want);
    remaining_ = end_ == 0 ? 0 : remaining_ - static_cast<std::int64_t>(end_);
    return end_ > 0;
}

// The LF that belongs to the last line's CR is taken only when the next line
// is asked for, so that the last line's bytes stay in the block until then.
void LogLines::skipLineFeedAfterCarriageReturn() {
    if (!afterCarriageReturn_) return;
    afterCarriageReturn_ = false;
    if (fill() && block_[begin_] == '\n') ++begin_;
}

bool LogLines::atEnd() {
    skipLineFeedAfterCarriageReturn();
    return !fill();
}

void LogLines::appendWithoutNul(const char* from, const char* to) {
    for (const char* p = from; p < to; ++p) {
        if (*p != '\0') copy_.push_back(*p);
    }
}

std::string_view LogLines::next() {
    skipLineFeedAfterCarriageReturn();
    copy_.clear();
    bool copied = false;
    while (fill()) {
        const char* start = block_.data() + begin_;
        auto available = end_ - begin_;
        const auto* cr = static_cast<const char*>(std::memchr(start, '\r', available));
        if (cr == nullptr) {
            appendWithoutNul(start, start + available);
            copied = true;
            begin_ = end_;
            continue;
        }
        auto length = static_cast<std::size_t>(cr - start);
        begin_ += length + 1;
        afterCarriageReturn_ = true;
        if (!copied && std::memchr(start, '\0', length) == nullptr) return {start, length};
        appendWithoutNul(start, cr);
        return copy_;
    }
    return copy_;
}

}  // namespace korvex

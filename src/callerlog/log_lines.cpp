#include "callerlog/log_lines.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace korvex {
namespace {

constexpr unsigned mostWorkers = 4;  // more would only wait for the scan
// Blocks in flight: two for each worker and two more, at most eight; with
// four workers more would only take memory, as the scan is what they wait for.
constexpr unsigned mostBlocks = 8;
// How often a worker that waits for a free block looks again, where it is
// not woken: first in less time than the scan takes the blocks ahead of it,
// then half as often each time up to a millisecond, so that a scan slowed
// down (by user-file look-ups, say) does not keep a processor waking.
constexpr std::chrono::microseconds firstFreeBlockPoll{50};
constexpr std::chrono::microseconds longestFreeBlockPoll{1000};

// One past the last line end of the bytes: a CR, or a CR and its LF. A CR
// that is the last byte does not count: more input may bring its LF.
std::size_t lastLineEnd(const char* bytes, std::size_t size) {
    for (std::size_t at = size; at-- > 0;) {
        if (bytes[at] == '\r' && at + 1 < size) return at + 1 + (bytes[at + 1] == '\n' ? 1 : 0);
    }
    return 0;
}

// Offset of the last line of the bytes when no line end of its own ends it
// (a CR, or a CR and its LF), or npos.
std::size_t unendedTailOf(const char* bytes, std::size_t size) {
    std::string_view text(bytes, size);
    std::size_t cr = text.rfind('\r');
    std::size_t tail = cr == std::string_view::npos ? 0 : cr + 1 + (cr + 1 < size && text[cr + 1] == '\n' ? 1 : 0);
    return tail < size ? tail : std::string_view::npos;
}

bool holdsLineFeed(const char* bytes, std::size_t size) { return std::memchr(bytes, '\n', size) != nullptr; }

// One past a LF at start that ends the line end begun by a CR before it.
std::int64_t pastSplitLineEnd(InFile& file, std::int64_t start) {
    if (start < 1) return start;
    return file.readAt(start - 1, 2) == "\r\n" ? start + 1 : start;
}

}  // namespace

unsigned MatchedLog::workersFor(unsigned processors) {
    return std::clamp(processors > 1 ? processors - 1 : 1u, 1u, mostWorkers);
}

MatchedLog::MatchedLog(InFile& file, std::int64_t start, std::int64_t limit, const LineMatcher& matcher,
                       Shape shape, NoteTaker notes)
    : file_(file),
      shape_(shape),
      notes_(std::move(notes)),
      capacity_(std::max(shape.blockSize, shape.longLine + 2)),
      overlap_(std::max<std::size_t>(matcher.longestText(), 1) - 1),
      start_(pastSplitLineEnd(file, start)),
      remaining_(std::max<std::int64_t>(limit - start_, 0)),
      pending_(capacity_),
      workersPoll_(shape.workers >= 2),
      blocks_(std::min(2 * std::max(shape.workers, 1u) + 2, mostBlocks)),
      cutMatcher_(matcher.another()) {
    file_.seek(start_);
    for (Block& block : blocks_) {
        block.matcher = matcher.another();
        block.bytes.resize(capacity_);
    }
    for (unsigned k = 0; k < std::max(shape.workers, 1u); ++k) {
        workers_.emplace_back([this, windowMatcher = matcher.another()] { work(*windowMatcher); });
    }
}

MatchedLog::~MatchedLog() {
    {
        std::lock_guard lock(state_);
        stopping_ = true;
    }
    blockFree_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void MatchedLog::work(LineMatcher& windowMatcher) {
    while (produce(windowMatcher, false)) {
    }
}

// Reads the next block (one reader at a time, in block order) and matches
// it. A worker waits for a free block, and is told false when there is
// nothing more to read. The scan, while the block it needs is not ready,
// reads and matches the next block itself when no one is reading and a
// block is free, rather than wait; it is told whether it took one.
bool MatchedLog::produce(LineMatcher& windowMatcher, bool forScan) {
    std::unique_lock reading(reading_, std::defer_lock);
    if (!forScan) {
        reading.lock();
    } else if (!reading.try_lock()) {
        return false;
    }
    if (inputEnded_) return false;
    Block* block = nullptr;
    {
        std::unique_lock lock(state_);
        if (forScan) {
            if (nextToFill_ >= nextToTake_ + blocks_.size()) return false;
        } else {
            auto blockFree = [&] { return stopping_ || nextToFill_ < nextToTake_ + blocks_.size(); };
            ++workersWaiting_;
            if (workersPoll_) {
                for (auto pause = firstFreeBlockPoll; !blockFree_.wait_for(lock, pause, blockFree);) {
                    pause = std::min(2 * pause, longestFreeBlockPoll);
                }
            } else {
                blockFree_.wait(lock, blockFree);
            }
            --workersWaiting_;
            wakeSent_ = false;
            if (stopping_) return false;
        }
        block = &blocks_[nextToFill_++ % blocks_.size()];
    }
    try {
        fill(*block, windowMatcher);
    } catch (...) {
        block->failure = std::current_exception();
        inputEnded_ = true;
    }
    reading.unlock();
    if (!block->failure && !block->isLong && !block->end) {
        std::string_view bytes(block->bytes.data(), block->size);
        block->matcher->matchBlock(bytes);
        sortLines(*block);
    }
    block->ready = true;
    if (scanWaiting_) {
        std::lock_guard lock(state_);  // the scan is waiting or about to
        blockReady_.notify_one();
    }
    return true;
}

std::size_t MatchedLog::readInto(char* to, std::size_t size) {
    std::size_t got = 0;
    while (got < size && remaining_ > 0) {
        auto want = static_cast<std::size_t>(std::min<std::int64_t>(remaining_, static_cast<std::int64_t>(size - got)));
        std::size_t read = file_.read(to + got, want);
        remaining_ = read == 0 ? 0 : remaining_ - static_cast<std::int64_t>(read);
        read_ += static_cast<std::int64_t>(read);
        got += read;
    }
    return got;
}

// A block of whole lines, a long line, or the end of the input. The bytes
// read past the last whole line wait for the next block.
bool MatchedLog::fill(Block& block, LineMatcher& windowMatcher) {
    block.start = start_ + read_ - static_cast<std::int64_t>(pendingSize_);
    block.stopLine = noStop;
    block.stopHeldLineFeed = false;
    block.isLong = false;
    block.end = false;
    block.failure = nullptr;
    std::memcpy(block.bytes.data(), pending_.data(), pendingSize_);
    std::size_t size = pendingSize_;
    pendingSize_ = 0;
    size += readInto(block.bytes.data() + size, capacity_ - size);
    bool ended = remaining_ == 0;
    std::size_t whole = ended ? size : lastLineEnd(block.bytes.data(), size);
    if (ended && shape_.leaveUnendedTail) {
        block.stopLine = unendedTailOf(block.bytes.data(), size);
        block.stopHeldLineFeed =
            block.stopLine != noStop && holdsLineFeed(block.bytes.data() + block.stopLine, size - block.stopLine);
    }
    if (whole == 0 && ended) {
        block.end = true;
        inputEnded_ = true;
        return false;
    }
    if (whole == 0) {
        block.size = size;
        readLongLine(block, windowMatcher);
        return true;
    }
    pendingSize_ = size - whole;
    std::memcpy(pending_.data(), block.bytes.data() + whole, pendingSize_);
    block.size = whole;
    return true;
}

// The block's bytes begin a line longer than a block. The line is read to
// its CR in block-sized pieces; its bytes without NULs go through windows of
// longLine bytes that overlap by one less than the longest text, so that
// every text it contains lies whole in some window.
void MatchedLog::readLongLine(Block& block, LineMatcher& windowMatcher) {
    block.isLong = true;
    block.longText.clear();
    block.longMask = 0;
    block.longOthers.clear();
    std::string window;
    std::size_t unmatched = 0;
    auto matchWindow = [&] {
        LineMatcher::Found found = windowMatcher.match(window);
        block.longMask |= found.mask;
        for (std::uint32_t text : found.others) {
            if (std::find(block.longOthers.begin(), block.longOthers.end(), text) == block.longOthers.end()) {
                block.longOthers.push_back(text);
            }
        }
        window.erase(0, window.size() - std::min(window.size(), overlap_));
        unmatched = 0;
    };
    const std::size_t windowSize = shape_.longLine + overlap_;
    bool heldLineFeed = false;
    auto take = [&](const char* bytes, std::size_t size) {
        heldLineFeed = heldLineFeed || holdsLineFeed(bytes, size);
        for (std::size_t at = 0; at < size;) {
            const void* nul = std::memchr(bytes + at, '\0', size - at);
            std::size_t segmentEnd = nul == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(nul) - bytes);
            std::size_t length = std::min(segmentEnd - at, windowSize - window.size());
            std::size_t kept = shape_.longLine - std::min(shape_.longLine, block.longText.size());
            block.longText.append(bytes + at, std::min(length, kept));
            window.append(bytes + at, length);
            unmatched += length;
            at += length;
            if (window.size() == windowSize) matchWindow();
            if (at == segmentEnd && nul != nullptr) ++at;
        }
    };
    char* bytes = block.bytes.data();
    std::size_t size = block.size;
    for (;;) {
        const char* cr = static_cast<const char*>(std::memchr(bytes, '\r', size));
        if (cr == nullptr) {
            take(bytes, size);
            size = readInto(bytes, capacity_);
            if (size != 0) continue;
            // The input ends within the line.
            if (shape_.leaveUnendedTail) {
                block.stopLine = 0;
                block.stopHeldLineFeed = heldLineFeed;
            }
            break;
        }
        take(bytes, static_cast<std::size_t>(cr - bytes));
        std::size_t after = static_cast<std::size_t>(cr - bytes) + 1;
        if (after == size) {
            size = readInto(bytes, capacity_);
            after = 0;
        }
        if (after < size && bytes[after] == '\n') ++after;
        pendingSize_ = size - after;
        std::memmove(pending_.data(), bytes + after, pendingSize_);
        break;
    }
    if (unmatched > 0) matchWindow();
}

void MatchedLog::sortLines(Block& block) {
    block.notes.clear();
    if (notes_.notedMask != 0) {
        block.matcher->forEachLine([&](const LineMatcher::Line& line) {
            if (line.bytes.size() <= shape_.longLine && noted(line)) {
                block.notes.push_back(notes_.take(line.bytes, line.found.mask));
            }
        });
    }
    if (!shape_.plainRuns) return;
    const char* stopLine = block.stopLine == noStop ? nullptr : block.bytes.data() + block.stopLine;
    block.matcher->markRuns([&](const LineMatcher::Line& line) {
        return line.found.mask == 0 && !line.holdsNul && line.bytes.size() <= shape_.longLine &&
               line.bytes.data() != stopLine;
    });
}

LineMatcher::Line MatchedLog::cut(const LineMatcher::Line& line) {
    ++longLines_;
    LineMatcher::Line cutLine = line;
    if (line.holdsNul) {
        copyWithoutNuls(line.bytes, cutText_);
        cutLine.found = cutMatcher_->match(cutText_);
        cutLine.holdsNul = false;
        cutLine.bytes = std::string_view(cutText_).substr(0, shape_.longLine);
        cutLine.first = firstByte(cutText_);
    } else {
        cutLine.bytes = line.bytes.substr(0, shape_.longLine);
    }
    return cutLine;
}

// The next block, once ready. Until then the scan reads and matches the
// blocks after it itself where it can, rather than wait: the workers'
// matching is then what the scan waits for.
const MatchedLog::Block* MatchedLog::take() {
    Block& block = blocks_[nextToTake_ % blocks_.size()];
    while (!block.ready) {
        if (produce(*cutMatcher_, true) || block.ready) continue;
        std::unique_lock lock(state_);
        scanWaiting_ = true;
        blockReady_.wait_for(lock, std::chrono::microseconds(200), [&] { return block.ready.load(); });
        scanWaiting_ = false;
    }
    if (block.failure) std::rethrow_exception(block.failure);
    if (block.end) return nullptr;
    return &block;
}

void MatchedLog::release() {
    blocks_[nextToTake_ % blocks_.size()].ready = false;
    std::uint64_t taken = ++nextToTake_;
    // A waiting worker that does not look again itself is woken once half
    // the blocks are free, so that it fills several on one wake-up rather
    // than one per block taken.
    if (workersPoll_ || workersWaiting_ == 0 || wakeSent_) return;
    if (nextToFill_ + blocks_.size() / 2 <= taken + blocks_.size()) {
        std::lock_guard lock(state_);  // the worker is waiting or about to
        if (workersWaiting_ > 0 && !wakeSent_) {
            wakeSent_ = true;
            blockFree_.notify_one();
        }
    }
}

}  // namespace korvex

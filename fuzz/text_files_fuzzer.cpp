// The line reader and the item reader over fuzzed bytes, short or stretched. Every line is at
// most lineLimit bytes and holds no NUL; every item at most 255; the line
// reader's position ends at the end of the bytes.
#include "fuzz_support.h"
#include "platform/failure.h"
#include "platform/text_files.h"

using namespace korvex;

namespace {

void readLinesOf(const std::string& bytes) {
    fuzz::MemoryInFile file(bytes);
    LineReader reader(file);
    std::int64_t lines = 0;
    for (std::string line; reader.next(line); ++lines) {
        if (line.size() > lineLimit || line.find('\0') != std::string::npos) __builtin_trap();
    }
    if (reader.position() != static_cast<std::int64_t>(bytes.size())) __builtin_trap();
    if (reader.longLines() > lines) __builtin_trap();
}

// Texts and numbers in the order the first byte's bits give.
void readItemsOf(const std::string& bytes, unsigned pattern) {
    fuzz::MemoryInFile file(bytes);
    ItemReader items(file);
    for (unsigned k = 0; !items.atEnd(); ++k) {
        try {
            if (pattern >> (k % 8) & 1) {
                items.number();
            } else if (items.text().size() > 255) {
                __builtin_trap();
            }
        } catch (const Failure&) {
        }
    }
}

}  // namespace

// The first byte gives the order of texts and numbers for the item reader,
// the second how often each further byte is repeated (times 512, 0 for once).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    std::string bytes = fuzz::bytesOf(data + 2, size - 2);
    if (data[1] != 0) bytes = fuzz::stretched(bytes, data[1] * std::size_t{512});
    readLinesOf(bytes);
    readItemsOf(bytes, data[0]);
    return 0;
}

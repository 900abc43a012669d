/*
 * Reads text files as lines or items and writes them so that a failed step can be undone.
 * LineReader and ItemReader each pull blocks from an InFile into a buffer of their own, so the
 * file must not be read or moved elsewhere while one is in use. Appends run under an AppendMark
 * and rewrites under a TemporaryFile; both undo their work when destroyed unless keep was called,
 * which happens only after the writing has succeeded.
 */
#include "platform/text_files.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/bytes.h"
#include "platform/failure.h"

namespace korvex {
namespace {
constexpr std::size_t blockSize = 1 << 16;
constexpr std::size_t itemLimit = 255;
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// Where the text of a file starts under a line rule: past a byte-order mark
// only for the editor rule.
std::int64_t textStart(InFile& file, LineRule rule) {
    if (rule != LineRule::editor) return 0;
    return file.readAt(0, byteOrderMark.size()) == byteOrderMark ? static_cast<std::int64_t>(byteOrderMark.size()) : 0;
}

// Keeps the first `limit` bytes of a text and notes whether anything but
// blanks came after them, so that a cut text loses its trailing blanks
// exactly as the whole text would have.
class BoundedText {
public:
    explicit BoundedText(std::size_t limit) : limit_(limit) {}
    void add(char c) {
        if (text_.size() < limit_) {
            text_.push_back(c);
        } else if (c != ' ') {
            filledBeyond_ = true;
        }
    }
    // With a limit of 255, 250 letters and 20 blanks give the 250 letters. If an x follows those
    // blanks, they are inside the text, so the 5 that were kept stay.
    std::string unquoted() const { return filledBeyond_ ? text_ : trimRight(text_); }
    const std::string& kept() const { return text_; }

private:
    std::size_t limit_;
    std::string text_;
    bool filledBeyond_ = false;
};
}  // namespace

std::string asDosText(std::string_view text) {
    if (text.starts_with(byteOrderMark)) text.remove_prefix(byteOrderMark.size());
    std::string dos;
    dos.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a lone LF gets a CR: "a\nb\r\n" becomes "a\r\nb\r\n". The test for i == 0 keeps the
        // look back inside the text.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) dos.push_back('\r');
        dos.push_back(text[i]);
    }
    return dos;
}

void skipByteOrderMark(InFile& file) { file.seek(textStart(file, LineRule::editor)); }

// For A.TXT with a count of 2 and no outcome: " A.TXT holds 2 lines longer than 65536 bytes; only
// their first 65536 bytes were read".
std::string longLinesMessage(std::string_view file, std::int64_t count, std::string_view outcome) {
    std::string limit = std::to_string(lineLimit);
    std::string lines = count == 1 ? " line" : " lines";
    std::string their = count == 1 ? "its" : "their";
    std::string done = outcome.empty() ? "only " + their + " first " + limit + " bytes were read" : std::string(outcome);
    return " " + std::string(file) + " holds " + std::to_string(count) + lines + " longer than " + limit + " bytes; " +
           done;
}

LineReader::LineReader(InFile& file, std::int64_t start, std::int64_t limit)
    : file_(file), buffer_(blockSize), position_(start), limit_(limit) {
    // Always from start, also when the file was read before.
    file_.seek(start);
}

// The rule is set after the delegated constructor, which only seeks, so it is in place before the
// first line is looked for.
LineReader::LineReader(InFile& file, LineRule rule) : LineReader(file, textStart(file, rule)) { rule_ = rule; }

// The CR that ends the line, or under the editor rule a CR or LF; null when
// the block holds no line end.
const char* LineReader::lineEnd(const char* start, const char* stop) const {
    auto size = static_cast<std::size_t>(stop - start);
    const char* cr = static_cast<const char*>(std::memchr(start, '\r', size));
    if (rule_ != LineRule::editor) return cr;
    std::size_t beforeCr = cr != nullptr ? static_cast<std::size_t>(cr - start) : size;
    // The LF is looked for only before the CR, so the earlier of the two wins. In "ab\r\n" that is
    // the CR, and readLine takes the LF along.
    const char* lf = static_cast<const char*>(std::memchr(start, '\n', beforeCr));
    return lf != nullptr ? lf : cr;
}

bool LineReader::fill() {
    // Reads only when the block is used up, so position_ is then also the file offset of the next
    // read. The limit is an offset in the file, not a length from start: with 70000 and a start of
    // 0, the blocks are 65536 and 4464 bytes.
    if (begin_ < end_) return true;
    std::size_t want = buffer_.size();
    if (limit_ >= 0) {
        if (position_ >= limit_) return false;
        want = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(want), limit_ - position_));
    }
    begin_ = 0;
    end_ = file_.read(buffer_.data(), want);
    return end_ > 0;
}

bool LineReader::atEnd() { return !fill(); }

// Hands the bytes of the next line to take, between its NUL bytes; false
// at the end.
template <class Take>
bool LineReader::readLine(Take&& take) {
    // Tells the end of the file from an empty line, which returns true without any call of take.
    if (!fill()) return false;
    while (fill()) {
        const char* start = buffer_.data() + begin_;
        const char* stop = buffer_.data() + end_;
        const char* cr = lineEnd(start, stop);
        const char* last = cr != nullptr ? cr : stop;
        for (const char* p = start; p < last;) {
            const char* nul = static_cast<const char*>(std::memchr(p, '\0', static_cast<std::size_t>(last - p)));
            const char* runEnd = nul != nullptr ? nul : last;
            // The piece points into buffer_, which the next fill may overwrite, so take must use
            // or copy it at once.
            if (runEnd > p) take(std::string_view(p, static_cast<std::size_t>(runEnd - p)));
            p = runEnd + (nul != nullptr ? 1 : 0);
        }
        std::size_t taken = static_cast<std::size_t>(last - start) + (cr != nullptr ? 1 : 0);
        begin_ += taken;
        position_ += static_cast<std::int64_t>(taken);
        if (cr != nullptr) {
            // The CR may be the last byte of its block; fill then loads the next one to look for
            // the LF. *cr has to be tested first, because that load overwrites the byte it points
            // to.
            if (*cr == '\r' && fill() && buffer_[begin_] == '\n') {
                ++begin_;
                ++position_;
            }
            break;
        }
    }
    return true;
}

bool LineReader::next(std::string& line) {
    line.clear();
    bool cut = false;
    bool read = readLine([&](std::string_view piece) {
        // Once the line is full, room is 0 and any further piece marks it as cut; the line still
        // counts once, however many pieces follow.
        std::size_t room = lineLimit - line.size();
        if (piece.size() > room) cut = true;
        line.append(piece.substr(0, room));
    });
    if (cut) ++longLines_;
    return read;
}

// Lines read this way do not count in longLines, as nothing is cut.
bool LineReader::nextInPieces(const std::function<void(std::string_view)>& take) { return readLine(take); }

std::string LineReader::nextOrFail() {
    std::string line;
    if (!next(line)) fail(situation::inputPastEnd, "end of file");
    return line;
}

// Under the dos rule reading begins wherever the file stands; the editor rule moves it to the
// start of the text.
ItemReader::ItemReader(InFile& file, LineRule rule) : file_(file), buffer_(blockSize), rule_(rule) {
    if (rule == LineRule::editor) skipByteOrderMark(file);
}

int ItemReader::peek() {
    while (true) {
        if (begin_ == end_) {
            begin_ = 0;
            end_ = file_.read(buffer_.data(), buffer_.size());
            if (end_ == 0) return -1;
        }
        // The cast keeps byte 255 apart from the -1 of the end. The byte is not consumed: advance
        // does that, and may only follow a peek that found one.
        if (buffer_[begin_] != '\0') return static_cast<unsigned char>(buffer_[begin_]);
        ++begin_;
    }
}

// Blanks after the last separator still count as something to read.
bool ItemReader::atEnd() { return peek() < 0; }

void ItemReader::skipLeading() {
    for (int c = peek(); c == ' ' || c == '\t' || c == '\n'; c = peek()) advance();
}

void ItemReader::consumeSeparator() {
    int c = peek();
    if (c == ',' || (c == '\n' && rule_ == LineRule::editor)) {
        advance();
    } else if (c == '\r') {
        advance();
        if (peek() == '\n') advance();
    }
}

std::string ItemReader::text() {
    skipLeading();
    int c = peek();
    if (c < 0) fail(situation::inputPastEnd, "end of file");
    BoundedText item(itemLimit);
    std::string result;
    // Commas and line ends inside the quotes belong to the item, and what stands between the
    // closing quote and the separator is dropped: "a, b" x,c gives a, b and then c. Without a
    // closing quote the item runs to the end of the file.
    if (c == '"') {
        advance();
        for (c = peek(); c >= 0 && c != '"'; c = peek()) {
            item.add(static_cast<char>(c));
            advance();
        }
        if (c == '"') advance();
        for (c = peek(); c >= 0 && !endsItem(c); c = peek()) advance();
        result = item.kept();
    } else {
        for (; c >= 0 && !endsItem(c); c = peek()) {
            item.add(static_cast<char>(c));
            advance();
        }
        result = item.unquoted();
    }
    consumeSeparator();
    return result;
}

std::int64_t ItemReader::number() {
    skipLeading();
    int c = peek();
    if (c < 0) fail(situation::inputPastEnd, "end of file");
    BoundedText token(lineLimit);
    // A blank ends the number, and the blanks after it are passed over so that a following comma
    // goes with it: "12 ,5" gives 12 and 5, not 12, 0 and 5.
    for (; c >= 0 && c != ' ' && !endsItem(c); c = peek()) {
        token.add(static_cast<char>(c));
        advance();
    }
    while (peek() == ' ') advance();
    consumeSeparator();
    if (token.kept().empty()) return 0;
    return parseStatNumber(token.kept());
}

std::vector<std::string> readLines(FileSystem& fs, std::string_view path, LineRule rule) {
    auto file = fs.openRead(path);
    LineReader reader(*file, rule);
    std::vector<std::string> lines;
    std::string line;
    while (reader.next(line)) lines.push_back(line);
    return lines;
}

AppendMark::AppendMark(FileSystem& fs, std::string_view path)
    : fs_(fs), path_(path), length_(fs.exists(path) ? fs.length(path) : -1) {}

AppendMark::~AppendMark() {
    if (kept_) return;
    if (length_ < 0) {
        fs_.discard(path_);
        return;
    }
    // An exception leaving a destructor would end the process, so this failure stops here.
    try {
        fs_.truncate(path_, length_);
    } catch (const Failure&) {
        // The file cannot be cut back; the failure that got here is reported.
    }
}

void appendTo(FileSystem& fs, std::string_view path, const std::function<void(OutFile&)>& write) {
    // Made before the file is opened, while its old length, or its absence, can still be seen. The
    // inner block closes the file before the mark can cut it back.
    AppendMark mark(fs, path);
    {
        auto file = fs.openAppend(path);
        write(*file);
        file->flush();
    }
    mark.keep();
}

void appendLines(FileSystem& fs, std::string_view path, const std::vector<std::string>& lines) {
    std::string bytes;
    for (const auto& line : lines) {
        bytes += line;
        bytes += crlf;
    }
    appendTo(fs, path, [&](OutFile& file) { file.write(bytes); });
}

void appendLine(FileSystem& fs, std::string_view path, std::string_view line) {
    appendLines(fs, path, {std::string(line)});
}

namespace {

// Removes a temporary file on every way out of a rewrite that did not finish,
// including the end of the run.
class TemporaryFile {
public:
    TemporaryFile(FileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!kept_) fs_.discard(path_);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::string& path() const { return path_; }
    void keep() { kept_ = true; }

private:
    FileSystem& fs_;
    std::string path_;
    bool kept_ = false;
};

}  // namespace

std::size_t FilePrefix::read(char* buffer, std::size_t size) {
    // A seek past the limit leaves 0 bytes, not a negative count. With a limit of 100 at position
    // 90, a read of 64 gets at most 10. Counting starts at 0 without a seek, so the underlying
    // file must stand at its start or seek be called first.
    std::int64_t left = std::max<std::int64_t>(limit_ - position_, 0);
    std::size_t got = file_.read(buffer, std::min(size, static_cast<std::size_t>(left)));
    position_ += static_cast<std::int64_t>(got);
    return got;
}

void FilePrefix::seek(std::int64_t offset) {
    file_.seek(offset);
    position_ = offset;
}

namespace {

// The folder that holds a file, as the host names it.
std::string folderOf(FileSystem& fs, std::string_view path) {
    return std::filesystem::path(fs.hostPath(path)).parent_path().string();
}

}  // namespace

void replaceFile(FileSystem& fs, std::string_view path, const std::function<void(OutFile&)>& write,
                 std::string_view temporaryPath, std::int64_t basis) {
    // Declared outside the block, so that on a failure the file is closed before it is discarded.
    TemporaryFile temporary(fs, temporaryPath.empty() ? std::string(path) + ".$$$" : std::string(temporaryPath));
    {
        auto file = fs.openWrite(temporary.path());
        write(*file);
        file->flushToDisk();
    }
    fs.replaceWith(temporary.path(), path, basis);
    // After the replacement the temporary name is given up, so a failure of syncDirectory no
    // longer discards anything.
    temporary.keep();
    fs.syncDirectory(folderOf(fs, path));
}

void replaceFile(FileSystem& fs, std::string_view path, std::string_view content, std::string_view temporaryPath) {
    replaceFile(fs, path, [&](OutFile& file) { file.write(content); }, temporaryPath);
}

}  // namespace korvex

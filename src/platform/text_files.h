#pragma once
// Line files, item files and whole-line appends, as every part of the system
// reads and writes its text files.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace korvex {

// Line rules of a text file. The BBS writes CR LF (dos): a lone LF belongs to
// the line. The system's own files may come from a Linux editor (editor): a
// lone LF ends a line too, and a UTF-8 byte-order mark at the start is
// skipped.
enum class LineRule { dos, editor };
// The longest line a reader keeps: a longer line gives its first lineLimit
// bytes, and the rest up to its line end is passed over.
inline constexpr std::size_t lineLimit = 65536;

// The KORVEX.LOG text (it begins with a blank) for a file that held count
// lines longer than lineLimit, and what was done with them: by default, that
// only their first lineLimit bytes were read.
std::string longLinesMessage(std::string_view file, std::int64_t count, std::string_view outcome = {});

// Reads a file line by line in large blocks. A line ends at CR; a LF right
// after the CR goes with it; NUL bytes are dropped; the last line may lack
// its CR. Reading can be bounded to the first `limit` bytes. A line longer
// than lineLimit is cut to it and counted.
class LineReader {
public:
    explicit LineReader(InFile& file, std::int64_t start = 0, std::int64_t limit = -1);
    // The whole file under the given line rule.
    LineReader(InFile& file, LineRule rule);
    // The next line, or false at the end.
    bool next(std::string& line);
    // Like next, but the whole line, however long, goes to take in pieces
    // (NUL bytes dropped as ever); for copying lines in bounded memory.
    bool nextInPieces(const std::function<void(std::string_view)>& take);
    // Like next, but the end of the file is input past end (situation 62).
    std::string nextOrFail();
    bool atEnd();
    // 0-based offset of the next byte to be read.
    std::int64_t position() const { return position_; }
    // Lines read so far that were cut to lineLimit.
    std::int64_t longLines() const { return longLines_; }

private:
    bool fill();
    const char* lineEnd(const char* start, const char* stop) const;
    template <class Take>
    bool readLine(Take&& take);
    InFile& file_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::int64_t position_;
    std::int64_t limit_;
    LineRule rule_ = LineRule::dos;
    std::int64_t longLines_ = 0;
};

// Reads a file as a stream of items: separated by commas or line ends;
// leading blanks, tabs and line feeds skipped; a quoted item runs to the next
// double quote; an unquoted item loses its trailing blanks; at most 255
// characters (a longer one is cut, in bounded memory). Reading past the end
// is situation 62.
class ItemReader {
public:
    explicit ItemReader(InFile& file, LineRule rule = LineRule::dos);
    bool atEnd();
    std::string text();
    // A decimal number ended by a blank, comma or line end; text is
    // situation 13.
    std::int64_t number();

private:
    int peek();  // the next byte, or -1 at the end
    void advance() { ++begin_; }
    void skipLeading();
    void consumeSeparator();
    bool endsItem(int c) const { return c == ',' || c == '\r' || (c == '\n' && rule_ == LineRule::editor); }
    InFile& file_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    LineRule rule_;
};

// Text read under the editor rule as DOS writes it: no byte-order mark, and
// CR LF after every line that ended in a lone LF.
std::string asDosText(std::string_view text);

// Skips a UTF-8 byte-order mark at the start of an open file.
void skipByteOrderMark(InFile& file);

// Every line of a file.
std::vector<std::string> readLines(FileSystem& fs, std::string_view path, LineRule rule = LineRule::dos);

// A file's length when made; unless kept, the file is cut back to it when
// the mark goes (removed when it did not exist), so that a step that fails
// after appending can be tried again without writing anything twice.
class AppendMark {
public:
    AppendMark(FileSystem& fs, std::string_view path);
    ~AppendMark();
    AppendMark(const AppendMark&) = delete;
    AppendMark& operator=(const AppendMark&) = delete;
    void keep() { kept_ = true; }

private:
    FileSystem& fs_;
    std::string path_;
    std::int64_t length_;  // -1: the file did not exist
    bool kept_ = false;
};

// Appends what write writes and closes the file again; a failure part-way
// leaves the file as it was.
void appendTo(FileSystem& fs, std::string_view path, const std::function<void(OutFile&)>& write);
// Appends whole lines (each with CR LF) and closes the file again.
void appendLines(FileSystem& fs, std::string_view path, const std::vector<std::string>& lines);
void appendLine(FileSystem& fs, std::string_view path, std::string_view line);

// The first limit bytes of an open file, read as a file of their own.
class FilePrefix final : public InFile {
public:
    FilePrefix(InFile& file, std::int64_t limit) : file_(file), limit_(limit) {}
    std::size_t read(char* buffer, std::size_t size) override;
    void seek(std::int64_t offset) override;
    std::int64_t size() override { return limit_; }

private:
    InFile& file_;
    std::int64_t limit_;
    std::int64_t position_ = 0;
};

// Rewrites a file whole: the content goes to a temporary file next to the
// target, is flushed to disk and renamed over the target, so a crash leaves
// the old or the new content, never a part; the rename is made durable. A
// temporary name may be given. A content made from the first basis bytes of
// the target gets what another program appends to the target meanwhile (see
// FileSystem::replaceWith).
void replaceFile(FileSystem& fs, std::string_view path, const std::function<void(OutFile&)>& write,
                 std::string_view temporaryPath = {}, std::int64_t basis = -1);
void replaceFile(FileSystem& fs, std::string_view path, std::string_view content,
                 std::string_view temporaryPath = {});

}  // namespace korvex

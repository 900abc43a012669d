/*
 * Plays the bytes of a bulletin on a small model of a terminal and returns the cells that result.
 * renderAnsi splits the input into control sequences, line ends and characters to show. control
 * moves the cursor or changes the pen, and put stamps the pen into the cell at the cursor. Rows
 * and cells are added on demand, so the cursor can stand beyond what is stored.
 */
#include "bulletins/ansi_screen.h"

#include <algorithm>
#include <string>

namespace korvex {
namespace {

constexpr char escape = 27;

// The attributes in force and where the cursor stands.
struct Terminal {
    std::vector<ScreenRow> rows{1};
    std::size_t row = 0;
    std::size_t column = 0;
    ScreenCell pen;

    ScreenRow& current() {
        if (rows.size() <= row) rows.resize(row + 1);
        return rows[row];
    }
    void put(unsigned char character) {
        // The wrap waits for the next character: after 80 characters the column is 80 and the row
        // unchanged, so a CR LF that follows does not leave an empty row.
        if (column >= screenColumns) {
            ++row;
            column = 0;
        }
        ScreenRow& line = current();
        // Cells the cursor jumped over become default blanks, not cells in the pen's colours.
        if (line.size() <= column) line.resize(column + 1);
        line[column] = pen;
        line[column].character = character;
        ++column;
    }
    // The column stays as it is; only CR takes it back to 0.
    void newLine() {
        ++row;
        current();
    }
};

std::vector<int> parameters(std::string_view text) {
    // The first 0 means there is a values[0] even for empty text: "" gives {0}, "1;37" gives {1,
    // 37} and ";5" gives {0, 5}.
    std::vector<int> values{0};
    for (char c : text) {
        if (c == ';') {
            values.push_back(0);
        } else if (c >= '0' && c <= '9') {
            // The cap keeps a long run of digits from overflowing the int.
            values.back() = std::min(values.back() * 10 + (c - '0'), 9999);
        }
    }
    return values;
}

// Values act from left to right, so "0;40;32" first resets the pen, then sets background 0 and
// foreground 2.
void selectGraphics(Terminal& terminal, const std::vector<int>& values) {
    ScreenCell& pen = terminal.pen;
    for (int value : values) {
        if (value == 0) {
            pen = ScreenCell{};
        } else if (value == 1) {
            pen.bold = true;
        } else if (value == 22) {
            pen.bold = false;
        } else if (value >= 30 && value <= 37) {
            pen.foreground = value - 30;
        } else if (value >= 40 && value <= 47) {
            pen.background = value - 40;
        }
    }
}

std::size_t countOf(const std::vector<int>& values) { return values[0] == 0 ? 1 : static_cast<std::size_t>(values[0]); }

// One control sequence "ESC [ parameters final".
void control(Terminal& terminal, std::string_view text, char final) {
    std::vector<int> values = parameters(text);
    std::size_t count = countOf(values);
    switch (final) {
    case 'm': selectGraphics(terminal, values); break;
    // The column is unsigned: the smaller of the two keeps "255D" from wrapping below 0 and stops
    // it at the left edge.
    case 'D': terminal.column -= std::min(count, terminal.column); break;
    case 'C': terminal.column = std::min(terminal.column + count, screenColumns - 1); break;
    case 'A': terminal.row -= std::min(count, terminal.row); break;
    case 'B': terminal.row += count; break;
    case 'H':
    case 'f':
        // Positions in the sequence count from 1: "5;10" gives row 4, column 9.
        terminal.row = countOf(values) - 1;
        terminal.column = values.size() > 1 && values[1] > 0 ? static_cast<std::size_t>(values[1]) - 1 : 0;
        break;
    case 'J':
        if (values[0] == 2) {
            // The pen is left alone, so colours set before the clearing still hold after it.
            terminal.rows.assign(1, ScreenRow{});
            terminal.row = 0;
            terminal.column = 0;
        }
        break;
    case 'K': {
        ScreenRow& line = terminal.current();
        if (line.size() > terminal.column) line.resize(terminal.column);
        break;
    }
    default: break;
    }
}

}  // namespace

std::vector<ScreenRow> renderAnsi(std::string_view bytes) {
    Terminal terminal;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        char c = bytes[at];
        if (c == escape && at + 1 < bytes.size() && bytes[at + 1] == '[') {
            std::size_t end = at + 2;
            while (end < bytes.size() && !(bytes[end] >= '@' && bytes[end] <= '~')) ++end;
            // A sequence the input ends in the middle of is dropped.
            if (end == bytes.size()) break;
            control(terminal, bytes.substr(at + 2, end - at - 2), bytes[end]);
            at = end;
        } else if (c == '\r') {
            terminal.column = 0;
        } else if (c == '\n') {
            terminal.newLine();
        } else if (c != escape && c != '\a' && c != '\0') {
            terminal.put(static_cast<unsigned char>(c));
        }
    }
    // Empty rows between filled ones stay; input that shows nothing gives no rows.
    auto& rows = terminal.rows;
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

}  // namespace korvex

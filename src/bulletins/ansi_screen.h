#pragma once
// What an ANSI terminal shows for a bulletin: the text laid out in cells of
// a screen 80 columns wide, each with its colours, as the escape sequences
// of the file set them.
#include <string_view>
#include <vector>

namespace korvex {

struct ScreenCell {
    unsigned char character = ' ';  // code page 437
    int foreground = 7;             // 0 to 7; bold makes it bright
    int background = 0;             // 0 to 7
    bool bold = false;
    bool operator==(const ScreenCell&) const = default;
};

using ScreenRow = std::vector<ScreenCell>;

inline constexpr std::size_t screenColumns = 80;

// The rows the bytes fill, from the top; a line longer than the screen
// continues on the next row. Trailing empty rows are left out.
std::vector<ScreenRow> renderAnsi(std::string_view bytes);

}  // namespace korvex

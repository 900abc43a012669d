#pragma once
// One standalone HTML page that shows bulletins as a caller's terminal
// does: each in an 80-column frame, in the 16 colours of the PC's text
// screen (bold is bright), with the code page 437 characters, in a
// monospace font. The page loads no other file and runs no script.
#include <string>
#include <vector>

#include "bulletins/ansi_screen.h"

namespace korvex {

struct ShownBulletin {
    std::string title;  // shown above the frame, UTF-8
    std::vector<ScreenRow> rows;
};

std::string bulletinPage(const std::vector<ShownBulletin>& bulletins);

}  // namespace korvex

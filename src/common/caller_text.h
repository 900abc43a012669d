#pragma once
// What a caller typed (a name, a From text, a file name, a connect speed) is
// shown as data, never as a command to a terminal or to the BBS: every
// bulletin, statistics file, console line and KORVEX.LOG line that carries
// it carries it in this form. A control byte (0 to 31 and 127, ESC, CR and
// LF included) and every "@" (which starts the BBS's display codes, such as
// "@CLS@") become "?", and so does the first byte of a UTF-8 C1 control
// (0xC2 before 0x80 to 0x9F), which a UTF-8 terminal would take for ESC.
// Every other byte, CP437 letters and box characters included, stays, so a
// text keeps its length and its columns.
#include <string>
#include <string_view>

namespace korvex {

inline constexpr char callerTextStandIn = '?';

// The text in its shown form.
std::string callerText(std::string_view text);
// True when the text is its own shown form.
bool isShownForm(std::string_view text);
// Turns the text from byte from on into its shown form in place.
void makeCallerText(std::string& text, std::size_t from = 0);

}  // namespace korvex

#pragma once
// Code page 437, the PC's character set, in Unicode.
#include <string>
#include <string_view>

namespace korvex {

// The screen glyph of one byte as UTF-8 (byte 1 is a smiling face, 0xCD a
// double horizontal line).
std::string_view cp437Glyph(unsigned char byte);

// Bytes 0x80 to 0xFF become their characters; ASCII, control bytes included,
// stays as it is, so that line ends and escape sequences keep working.
std::string cp437ToUtf8(std::string_view bytes);

}  // namespace korvex

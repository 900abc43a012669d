#pragma once
// Byte-string helpers. Texts are code page 437 bytes; nothing here depends on
// the locale. Upper-casing changes only the letters a to z.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace korvex {

inline constexpr char checkMark = static_cast<char>(0xFB);
inline constexpr char esc = 27;
inline constexpr char bell = 7;
inline constexpr std::string_view crlf = "\r\n";

inline char upperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
std::string upper(std::string_view text);
// Equal texts once a to z are upper-cased.
bool equalFolded(std::string_view a, std::string_view b);
// a == b, with the short texts of names compared in place: a library call
// costs more than such a comparison.
inline bool sameBytes(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a.size() < 8 || a.size() > 16) return a == b;
    std::uint64_t wordsA[2];
    std::uint64_t wordsB[2];
    std::memcpy(&wordsA[0], a.data(), 8);
    std::memcpy(&wordsA[1], a.data() + a.size() - 8, 8);
    std::memcpy(&wordsB[0], b.data(), 8);
    std::memcpy(&wordsB[1], b.data() + b.size() - 8, 8);
    return ((wordsA[0] ^ wordsB[0]) | (wordsA[1] ^ wordsB[1])) == 0;
}
// Where upper(line) first holds upperText from the place from on, as
// std::string_view::find tells it, without the upper-cased copy.
std::size_t findUpperCased(std::string_view line, std::string_view upperText, std::size_t from = 0);

// The first byte, NUL when there is none.
inline char firstByte(std::string_view text) { return text.empty() ? '\0' : text[0]; }
// The text without its NUL bytes, put into kept (emptied first).
inline void copyWithoutNuls(std::string_view text, std::string& kept) {
    kept.clear();
    for (char c : text) {
        if (c != '\0') kept.push_back(c);
    }
}

bool contains(std::string_view text, std::string_view part);
std::string trimRight(std::string_view text);  // trailing blanks
std::string_view withoutTrailingBlanks(std::string_view text);  // trimRight without a copy
std::string trimLeft(std::string_view text);   // leading blanks
std::string trim(std::string_view text);

// The text cut to width, or followed by blanks up to width.
std::string fixedWidth(std::string_view text, std::size_t width);
// Appends what fixedWidth gives, without a string of its own.
void appendFixedWidth(std::string& out, std::string_view text, std::size_t width);
// The text followed by blanks up to width; a longer text is kept whole.
std::string padRight(std::string_view text, std::size_t width);
// 1-based substring like BASIC's MID$: start below 1 is illegal (situation 5).
std::string mid(std::string_view text, std::int64_t start, std::int64_t length = -1);
std::string repeat(char c, std::size_t count);

// BASIC's VAL: leading blanks skipped, the number ends where the text stops
// being a decimal number (sign, digits, one point, exponent); none gives 0.
double basicVal(std::string_view text);
// Whole numeric value of a caller-record count field (empty or check mark: 0).
std::int64_t fieldCount(std::string_view field);

// Integer in the statistics-file format: sign place (blank or "-"), digits, blank.
std::string statNumber(std::int64_t value);
// Decimal digits with a leading "-" when negative, no blanks.
std::string digits(std::int64_t value);
// Reads a number written by statNumber (blanks around it ignored); text that
// is not a number is a type mismatch (situation 13).
std::int64_t parseStatNumber(std::string_view text);

}  // namespace korvex

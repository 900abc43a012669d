/*
 * Compares, searches, trims, pads and cuts byte strings, and turns text into numbers and back. The
 * functions share no state and take their input as views, so results are new strings, except where
 * a view or an output string is used to avoid a copy. Numbers are read in two ways: basicVal takes
 * the longest usable start of a text and never fails, while parseStatNumber demands that the whole
 * text be a number and fails otherwise. Case folding goes through upperChar throughout.
 */
#include "platform/bytes.h"

#include <cmath>
#include <cstdlib>

#include "platform/failure.h"

namespace korvex {
namespace {

// Whether the text stands at the place in the upper-cased line.
bool holdsUpperCased(std::string_view line, std::size_t at, std::string_view upperText) {
    // Reads without a length check, so the caller must make sure that upperText fits into the line
    // from this place on.
    for (std::size_t k = 0; k < upperText.size(); ++k) {
        if (upperChar(line[at + k]) != upperText[k]) return false;
    }
    return true;
}

}  // namespace

bool equalFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upperChar(a[i]) != upperChar(b[i])) return false;
    }
    return true;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = upperChar(c);
    return out;
}

std::size_t findUpperCased(std::string_view line, std::string_view upperText, std::size_t from) {
    constexpr auto npos = std::string_view::npos;
    // An empty text is found at once, even at the very end of the line, but not past it.
    if (upperText.empty()) return from <= line.size() ? from : npos;
    // The lengths are compared first because the subtraction is unsigned: a line of 3 and a text
    // of 5 would wrap to a huge number.
    if (line.size() < upperText.size() || from > line.size() - upperText.size()) return npos;
    for (std::size_t at = from; at <= line.size() - upperText.size(); ++at) {
        if (upperChar(line[at]) == upperText[0] && holdsUpperCased(line, at, upperText)) return at;
    }
    return npos;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string_view withoutTrailingBlanks(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ') --end;
    return text.substr(0, end);
}

std::string trimRight(std::string_view text) { return std::string(withoutTrailingBlanks(text)); }

std::string trimLeft(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ') ++start;
    return std::string(text.substr(start));
}

std::string trim(std::string_view text) { return trimLeft(trimRight(text)); }

std::string fixedWidth(std::string_view text, std::size_t width) {
    std::string out;
    appendFixedWidth(out, text, width);
    return out;
}

void appendFixedWidth(std::string& out, std::string_view text, std::size_t width) {
    // Cutting first keeps the width at or above the text's size, so the count of blanks below
    // cannot wrap.
    text = text.substr(0, width);
    out.append(text);
    out.append(width - text.size(), ' ');
}

std::string padRight(std::string_view text, std::size_t width) {
    std::string out(text);
    if (out.size() < width) out.resize(width, ' ');
    return out;
}

std::string mid(std::string_view text, std::int64_t start, std::int64_t length) {
    // A length of -1 stands for the rest of the text. With "ABCDE", start 2 and length 3 give
    // "BCD"; a start of 6 gives an empty text.
    if (start < 1 || length < -1) fail(situation::illegalFunctionCall, "mid");
    auto from = static_cast<std::size_t>(start - 1);
    if (from >= text.size()) return {};
    if (length < 0) return std::string(text.substr(from));
    return std::string(text.substr(from, static_cast<std::size_t>(length)));
}

std::string repeat(char c, std::size_t count) { return std::string(count, c); }

// Collects the accepted characters in number and converts them at the end. From " 1.5D2X" it
// gathers "1.5", then "e2", stops at the X and returns 150.
double basicVal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    std::string number;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) number += text[i++];
    bool anyDigit = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            anyDigit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
        number += c;
    }
    if (!anyDigit) return 0.0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        std::size_t j = i + 1;
        // The exponent letter is always written as "e", since strtod does not know BASIC's D.
        std::string exponent = "e";
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) exponent += text[j++];
        std::size_t digitsStart = j;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') exponent += text[j++];
        // An exponent without digits is dropped, so "12E+" gives 12.
        if (j > digitsStart) number += exponent;
    }
    return std::strtod(number.c_str(), nullptr);
}

// The fraction is cut off, not rounded: "12.9" gives 12.
std::int64_t fieldCount(std::string_view field) { return static_cast<std::int64_t>(basicVal(field)); }

std::string digits(std::int64_t value) { return std::to_string(value); }

std::string statNumber(std::int64_t value) {
    if (value < 0) return "-" + std::to_string(-value) + " ";
    return " " + std::to_string(value) + " ";
}

std::int64_t parseStatNumber(std::string_view text) {
    std::string t = trim(text);
    while (!t.empty() && (t.back() == '\t')) t.pop_back();
    if (t.empty()) fail(situation::typeMismatch, "empty number");
    std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    bool numeric = i < t.size();
    bool point = false;
    bool exponent = false;
    for (std::size_t j = i; j < t.size() && numeric; ++j) {
        char c = t[j];
        if (c >= '0' && c <= '9') continue;
        if (c == '.' && !point && !exponent) { point = true; continue; }
        // An exponent needs something before it, and a sign directly after it is skipped here
        // because the loop would reject it.
        if ((c == 'E' || c == 'e') && !exponent && j > i) {
            exponent = true;
            if (j + 1 < t.size() && (t[j + 1] == '-' || t[j + 1] == '+')) ++j;
            continue;
        }
        numeric = false;
    }
    if (!numeric) fail(situation::typeMismatch, "not a number: " + t);
    double value = std::strtod(t.c_str(), nullptr);
    // The limit lies just under the largest 64-bit integer, about 9.22e18, so that llround gets a
    // value it can return.
    if (!std::isfinite(value) || std::fabs(value) > 9.2e18) fail(situation::overflow, t);
    return std::llround(value);
}

}  // namespace korvex

#include "bulletins/html_page.h"

#include "bulletins/cp437.h"

namespace korvex {
namespace {

// The colours of the PC's text screen by ANSI colour number (ESC[30m to
// ESC[37m: black, red, green, brown, blue, magenta, cyan, light grey), then
// the same eight bright (bold): dark grey to white, brown becoming yellow.
constexpr const char* palette[16] = {
    "#000000", "#aa0000", "#00aa00", "#aa5500", "#0000aa", "#aa00aa", "#00aaaa", "#aaaaaa",
    "#555555", "#ff5555", "#55ff55", "#ffff55", "#5555ff", "#ff55ff", "#55ffff", "#ffffff",
};

// The style element is left open here, because bulletinPage appends the colour classes before it
// closes it.
constexpr const char* pageHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Bulletins</title>
<style>
body { background: #202020; color: #dddddd; font-family: sans-serif; margin: 1em; }
h2 { font-size: 1em; font-weight: normal; margin: 1.5em 0 0.4em; }
pre.screen { display: inline-block; width: 80ch; margin: 0; padding: 0.5em; background: #000000;
  color: #aaaaaa; border: 2px solid #777777; font-family: "DejaVu Sans Mono", "Liberation Mono",
  "Courier New", monospace; font-size: 16px; line-height: 1; white-space: pre; }
)";

std::string escaped(unsigned char character) {
    switch (character) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return std::string(cp437Glyph(character));
    }
}

// Works byte by byte on UTF-8: the bytes of a multi-byte character are all above 0x7F, so none is
// mistaken for one of the three escaped characters. Quotes stay as they are, since the title is
// placed in element text and not in an attribute.
std::string escapedText(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
    return out;
}

std::string colourClasses() {
    std::string css;
    for (int colour = 0; colour < 16; ++colour) {
        css += ".f" + std::to_string(colour) + " { color: " + palette[colour] + "; }\n";
        // Text needs all 16 colours because bold adds 8, as in 7 becoming 15; backgrounds get
        // classes for 0 to 7 only.
        if (colour < 8) css += ".b" + std::to_string(colour) + " { background: " + palette[colour] + "; }\n";
    }
    return css;
}

int shownForeground(const ScreenCell& cell) { return cell.foreground + (cell.bold ? 8 : 0); }

// Compares the colour as shown, so bold colour 1 and plain colour 9 count as one look.
bool sameLook(const ScreenCell& a, const ScreenCell& b) {
    return shownForeground(a) == shownForeground(b) && a.background == b.background;
}

// A row as runs of cells of one look, each run one span.
std::string rowHtml(const ScreenRow& row) {
    std::string html;
    for (std::size_t start = 0; start < row.size();) {
        // The cell at start always matches itself, so each run takes at least one cell and the
        // loop moves on; an empty row gives an empty string.
        std::size_t end = start;
        std::string text;
        while (end < row.size() && sameLook(row[end], row[start])) text += escaped(row[end++].character);
        // A black background is the frame's own: painting it would cover the
        // descenders of the row above.
        std::string background = row[start].background == 0 ? "" : " b" + std::to_string(row[start].background);
        html += "<span class=\"f" + std::to_string(shownForeground(row[start])) + background + "\">" + text + "</span>";
        start = end;
    }
    return html;
}

}  // namespace

std::string bulletinPage(const std::vector<ShownBulletin>& bulletins) {
    std::string page = pageHead + colourClasses() + "</style>\n</head>\n<body>\n";
    for (const ShownBulletin& bulletin : bulletins) {
        // The parser drops a line end right after <pre>; this one keeps an
        // empty first row.
        page += "<h2>" + escapedText(bulletin.title) + "</h2>\n<pre class=\"screen\">\n";
        for (std::size_t r = 0; r < bulletin.rows.size(); ++r) {
            // Line ends go between rows only, so no blank row appears below the last one.
            if (r > 0) page += "\n";
            page += rowHtml(bulletin.rows[r]);
        }
        page += "</pre>\n";
    }
    return page + "</body>\n</html>\n";
}

}  // namespace korvex

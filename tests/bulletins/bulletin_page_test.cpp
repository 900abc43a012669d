// korvex-view on the bulletins of a whole run over the demo board: the HTML
// page opened in headless Chromium shows each bulletin's text exactly as its
// plain twin holds it, and it draws something; the terminal view keeps the
// colours and drops the display codes. The page's colours for each ANSI
// colour code, in its style sheet and on Chromium's screen. The ANSI
// interpreter on its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "bulletins/ansi_screen.h"
#include "bulletins/cp437.h"
#include "bulletins/display_codes.h"
#include "support/fakes.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;

const char* const bulletinNames[] = {"LASTCALL", "TALLY", "NEWCALL", "TOP15", "HOURLY"};

// KORVEX_CHROMIUM, or chromium on PATH.
std::string chromium() {
    if (const char* named = std::getenv("KORVEX_CHROMIUM"); named != nullptr && *named != '\0') return named;
    const char* path = std::getenv("PATH");
    for (const auto& folder : programSearchPath(path != nullptr ? path : "", "")) {
        for (const char* name : {"chromium", "chromium-browser"}) {
            std::string candidate = folder + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
    }
    return {};
}

std::string shellWord(const std::string& text) { return "'" + text + "'"; }

int shell(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Headless, with nothing of its own fetched or kept; the sandbox is off only
// for root, who cannot have it.
std::string chromiumCommand(const std::string& browser, const test::TempTree& tree) {
    std::string command = "timeout 120 " + shellWord(browser) +
                          " --headless --disable-gpu --no-first-run --disable-background-networking"
                          " --disable-component-update --disable-sync --user-data-dir=" +
                          shellWord(tree.path("chromium-profile").string());
    if (::geteuid() == 0) command += " --no-sandbox";
    return command;
}

std::string unescaped(const std::string& html) {
    static const std::pair<std::string, std::string> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", "\xC2\xA0"}, {"&amp;", "&"}};
    std::string text;
    for (std::size_t at = 0; at < html.size();) {
        bool replaced = false;
        for (const auto& [entity, character] : entities) {
            if (html.compare(at, entity.size(), entity) == 0) {
                text += character;
                at += entity.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) text += html[at++];
    }
    return text;
}

// The text of every <pre class="screen"> of a serialised page, tags removed.
std::vector<std::string> screenTexts(const std::string& dom) {
    std::vector<std::string> texts;
    const std::string open = "<pre class=\"screen\">";
    for (std::size_t at = dom.find(open); at != std::string::npos; at = dom.find(open, at)) {
        at += open.size();
        std::size_t end = dom.find("</pre>", at);
        std::string inner;
        bool inTag = false;
        for (std::size_t i = at; i < end; ++i) {
            if (dom[i] == '<') inTag = true;
            if (!inTag) inner += dom[i];
            if (dom[i] == '>') inTag = false;
        }
        texts.push_back(unescaped(inner));
    }
    return texts;
}

// What a caller reads in a plain bulletin: UTF-8, display codes left out,
// LF line ends.
std::string twinText(const std::string& plainBytes) {
    std::string text;
    for (char c : cp437ToUtf8(withoutDisplayCodes(plainBytes))) {
        if (c != '\r') text += c;
    }
    return text;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        lines.push_back(text.substr(at, end - at));
    }
    lines.push_back(text.substr(at));
    return lines;
}

// The screen's rows against the plain twin's lines, which go on with empty
// lines the screen does not show. The closing line is signed "Ascii" in the
// plain file and "Ansi" in the ANSI one: the only text in which the two
// files differ, so that line is only checked for the signature.
void expectScreenShowsTwin(const std::string& screen, const std::string& plainBytes, const std::string& name) {
    std::vector<std::string> rows = linesOf(screen);
    std::vector<std::string> lines = linesOf(twinText(plainBytes));
    while (lines.size() > rows.size() && lines.back().empty()) lines.pop_back();
    ASSERT_EQ(rows.size(), lines.size()) << name;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (lines[i].find("Ascii") != std::string::npos && lines[i].find("QZ") != std::string::npos) {
            EXPECT_NE(rows[i].find("Ansi"), std::string::npos) << name << " row " << i;
        } else {
            EXPECT_EQ(rows[i], lines[i]) << name << " row " << i;
        }
    }
}

struct DemoBulletins : ::testing::Test {
    test::TempTree tree;
    fs::path display = tree.path("drive-c/TRIBBS/DISPLAY");
    DemoBulletins() {
        fs::copy(fs::path(KORVEX_SOURCE_DIR) / "examples/demo-bbs", tree.root(), fs::copy_options::recursive);
        EXPECT_EQ(test::runBinary(tree.path("work"), "/L /D /H03").exitCode, 0);
    }
    std::string bulletin(const std::string& name) const { return (display / name).string(); }
    std::string bytesOf(const std::string& name) const { return tree.read("drive-c/TRIBBS/DISPLAY/" + name); }
    std::string page(const std::string& out, const std::vector<std::string>& files) const {
        std::string command = shellWord(KORVEX_VIEW_BINARY) + " --html " + shellWord(tree.path(out).string());
        for (const auto& file : files) command += " " + shellWord(file);
        EXPECT_EQ(shell(command), 0) << command;
        return tree.path(out).string();
    }
};

TEST_F(DemoBulletins, ThePageInChromiumShowsThePlainTextOfEachBulletin) {
    std::string browser = chromium();
    if (browser.empty()) GTEST_SKIP() << "chromium is not installed (Debian package chromium, or KORVEX_CHROMIUM)";
    std::vector<std::string> ansiFiles;
    for (const char* name : bulletinNames) ansiFiles.push_back(bulletin(std::string(name) + ".ANS"));
    std::string shownPage = page("bulletins.html", ansiFiles);
    std::string html = tree.read("bulletins.html");
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("src="), std::string::npos);
    EXPECT_EQ(html.find("href="), std::string::npos);

    std::string dump = tree.path("dom.html").string();
    ASSERT_EQ(shell(chromiumCommand(browser, tree) + " --dump-dom " + shellWord("file://" + shownPage) + " > " +
                    shellWord(dump) + " 2>/dev/null"),
              0);
    std::vector<std::string> texts = screenTexts(tree.read("dom.html"));
    ASSERT_EQ(texts.size(), std::size(bulletinNames));
    for (std::size_t k = 0; k < texts.size(); ++k) {
        std::string plain = bytesOf(std::string(bulletinNames[k]) + ".BBS");
        expectScreenShowsTwin(texts[k], plain, bulletinNames[k]);
    }

    // A page of empty frames is the blank to tell a drawn page from.
    tree.write("EMPTY.ANS", "");
    std::string blankPage = page("blank.html", std::vector<std::string>(5, tree.path("EMPTY.ANS").string()));
    for (const auto& [shot, shown] : {std::pair{"shown.png", shownPage}, std::pair{"blank.png", blankPage}}) {
        ASSERT_EQ(shell(chromiumCommand(browser, tree) + " --window-size=900,2400 --screenshot=" +
                        shellWord(tree.path(shot).string()) + " " + shellWord("file://" + shown) + " >/dev/null 2>&1"),
                  0);
    }
    auto shownSize = fs::file_size(tree.path("shown.png"));
    auto blankSize = fs::file_size(tree.path("blank.png"));
    EXPECT_GT(shownSize, 4 * blankSize) << "the screenshot of the bulletins looks blank";
}

TEST_F(DemoBulletins, TheTerminalViewKeepsColoursAndDropsDisplayCodes) {
    std::string command = shellWord(KORVEX_VIEW_BINARY) + " " + shellWord(bulletin("TOP15.ANS")) + " > " +
                          shellWord(tree.path("top15.txt").string());
    ASSERT_EQ(shell(command), 0);
    std::string shown = tree.read("top15.txt");
    EXPECT_EQ(shown.find('@'), std::string::npos);
    EXPECT_EQ(shown.find('\r'), std::string::npos);
    EXPECT_NE(shown.find("\x1b[1;34m\xE2\x95\x94\xE2\x95\x90"), std::string::npos);  // colour, then the corner
    EXPECT_TRUE(shown.ends_with("\n\x1b[0m"));
    std::string plainShown;
    for (std::size_t at = 0; at < shown.size(); ++at) {
        if (shown[at] == '\x1b') {
            at = shown.find_first_of("mD", at);
            continue;
        }
        plainShown += shown[at];
    }
    expectScreenShowsTwin(plainShown, bytesOf("TOP15.BBS"), "TOP15");
}

// The colour of each ANSI code on a PC's text screen: the foregrounds
// (bold is bright, brown becomes yellow), then the backgrounds.
struct PcColour {
    const char* code;
    const char* rgb;
};
const PcColour foregrounds[] = {
    {"31", "aa0000"},   {"32", "00aa00"},   {"33", "aa5500"},   {"34", "0000aa"},   {"35", "aa00aa"},
    {"36", "00aaaa"},   {"37", "aaaaaa"},   {"1;30", "555555"}, {"1;31", "ff5555"}, {"1;32", "55ff55"},
    {"1;33", "ffff55"}, {"1;34", "5555ff"}, {"1;35", "ff55ff"}, {"1;36", "55ffff"}, {"1;37", "ffffff"},
};
const PcColour backgrounds[] = {
    {"41", "aa0000"}, {"42", "00aa00"}, {"43", "aa5500"}, {"44", "0000aa"},
    {"45", "aa00aa"}, {"46", "00aaaa"}, {"47", "aaaaaa"},
};

// One row per colour: a full row of blocks in each foreground, then a row of
// blanks on each background.
std::string colourRows() {
    std::string bytes;
    for (const auto& colour : foregrounds) bytes += "\x1b[0;" + std::string(colour.code) + "m" + std::string(79, '\xDB') + "\r\n";
    for (const auto& colour : backgrounds) bytes += "\x1b[0;" + std::string(colour.code) + "m" + std::string(79, ' ') + "\r\n";
    return bytes;
}

// The colour a style rule of the page gives a class: ".f4 { color: #aa0000; }".
std::string ruleColour(const std::string& html, const std::string& className) {
    std::size_t rule = html.find("." + className + " { ");
    if (rule == std::string::npos) return "no rule ." + className;
    std::size_t hash = html.find('#', rule);
    return html.substr(hash + 1, 6);
}

// The classes of the span that holds a row's text, in the order of the rows.
std::vector<std::string> rowClasses(const std::string& html) {
    std::vector<std::string> classes;
    const std::string open = "<span class=\"";
    for (std::size_t at = html.find(open); at != std::string::npos; at = html.find(open, at)) {
        at += open.size();
        classes.push_back(html.substr(at, html.find('"', at) - at));
    }
    return classes;
}

struct ColourPage : ::testing::Test {
    test::TempTree tree;
    std::string page = tree.path("colours.html").string();
    ColourPage() {
        tree.write("COLOURS.ANS", colourRows());
        std::string command = shellWord(KORVEX_VIEW_BINARY) + " --html " + shellWord(page) + " " +
                              shellWord(tree.path("COLOURS.ANS").string());
        EXPECT_EQ(shell(command), 0) << command;
    }
};

TEST_F(ColourPage, EachAnsiCodeGetsThePcColourInTheStyleSheet) {
    std::string html = tree.read("colours.html");
    std::vector<std::string> classes = rowClasses(html);
    ASSERT_EQ(classes.size(), std::size(foregrounds) + std::size(backgrounds));
    for (std::size_t k = 0; k < std::size(foregrounds); ++k) {
        EXPECT_EQ(ruleColour(html, classes[k]), foregrounds[k].rgb) << "ESC[" << foregrounds[k].code << "m";
    }
    for (std::size_t k = 0; k < std::size(backgrounds); ++k) {
        std::string both = classes[std::size(foregrounds) + k];
        EXPECT_EQ(ruleColour(html, both.substr(both.find(' ') + 1)), backgrounds[k].rgb)
            << "ESC[" << backgrounds[k].code << "m";
    }
}

// Reads a PNG screenshot (8-bit RGB or RGBA) and prints, for each pixel row
// from the top, the colour most of the row shows apart from the page's grey,
// the frame's black and its border, or "-" when no colour covers 300 pixels.
constexpr const char* rowColoursScript = R"py(
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
pos, idat = 8, b''
while pos < len(data):
    length, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b'IHDR':
        width, height, depth, colour = struct.unpack('>IIBB', body[:10])
    elif kind == b'IDAT':
        idat += body
    pos += 12 + length
channels = {2: 3, 6: 4}[colour]
raw = zlib.decompress(idat)
stride = width * channels
previous = bytearray(stride)
for y in range(height):
    start = y * (stride + 1)
    kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
    for i in range(stride):
        a = line[i - channels] if i >= channels else 0
        b = previous[i]
        c = previous[i - channels] if i >= channels else 0
        if kind == 1: line[i] = (line[i] + a) & 255
        elif kind == 2: line[i] = (line[i] + b) & 255
        elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif kind == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    previous = line
    counts = {}
    for x in range(width):
        rgb = bytes(line[x * channels:x * channels + 3]).hex()
        if rgb not in ('000000', '202020', '777777'):
            counts[rgb] = counts.get(rgb, 0) + 1
    best = max(counts, key=counts.get) if counts else None
    print(best if best and counts[best] >= 300 else '-')
)py";

TEST_F(ColourPage, ChromiumDrawsEachRowInThePcColourOfItsCode) {
    std::string browser = chromium();
    if (browser.empty()) GTEST_SKIP() << "chromium is not installed (Debian package chromium, or KORVEX_CHROMIUM)";
    if (shell("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    std::string shot = tree.path("colours.png").string();
    ASSERT_EQ(shell(chromiumCommand(browser, tree) + " --window-size=900,700 --screenshot=" + shellWord(shot) + " " +
                    shellWord("file://" + page) + " >/dev/null 2>&1"),
              0);
    tree.write("row_colours.py", rowColoursScript);
    std::string rows = test::commandOutput("python3 " + shellWord(tree.path("row_colours.py").string()) + " " +
                                           shellWord(shot));
    // The colours from the top, each run of pixel rows once.
    std::vector<std::string> drawn;
    for (const std::string& colour : linesOf(rows)) {
        if (colour != "-" && !colour.empty() && (drawn.empty() || drawn.back() != colour)) drawn.push_back(colour);
    }
    std::vector<std::string> expected;
    for (const auto& colour : foregrounds) expected.push_back(colour.rgb);
    for (const auto& colour : backgrounds) expected.push_back(colour.rgb);
    EXPECT_EQ(drawn, expected);
}

std::string rowText(const ScreenRow& row) {
    std::string text;
    for (const auto& cell : row) text += static_cast<char>(cell.character);
    return text;
}

TEST(AnsiScreen, CursorMovesWrapsAndColours) {
    struct Case {
        std::string bytes;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"abc\x1b[255Dxy\r\nz", {"xyc", "z"}},
        {std::string(81, 'a') + "b", {std::string(80, 'a'), "ab"}},
        {"a\x1b[3Cb\x1b[Kc\r\n\r\n\r\n", {"a   bc"}},
        {"old\x1b[2Jnew", {"new"}},
        {"\x1b[31", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> rows;
        for (const auto& row : renderAnsi(c.bytes)) rows.push_back(rowText(row));
        EXPECT_EQ(rows, c.rows) << c.bytes;
    }
    auto rows = renderAnsi("\x1b[1;33;44mA\x1b[0mB\x1b[35mC");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], (ScreenCell{'A', 3, 4, true}));
    EXPECT_EQ(rows[0][1], (ScreenCell{'B', 7, 0, false}));
    EXPECT_EQ(rows[0][2], (ScreenCell{'C', 5, 0, false}));
}

}  // namespace
}  // namespace korvex

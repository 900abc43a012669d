// korvex-view: shows bulletins as a caller sees them, in this terminal or
// as one HTML page.
//   korvex-view FILE.ANS|FILE.BBS ...
//   korvex-view --html OUT.html FILE ...
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "bulletins/ansi_screen.h"
#include "bulletins/cp437.h"
#include "bulletins/display_codes.h"
#include "bulletins/html_page.h"

namespace {

// Each named file is read whole and stripped of display codes, then goes either through
// forTerminal to standard output or through renderAnsi into a list that becomes one page. An
// unreadable file is skipped in the terminal, where the rest still show, but ends page writing at
// once. The exit code is 0 on success, 1 when a file fails and 2 for wrong usage.
constexpr const char* usageText =
    "Usage: korvex-view FILE.ANS|FILE.BBS ...\n"
    "       korvex-view --html OUT.html FILE ...\n"
    "Shows bulletins as a caller sees them: in this terminal (code page 437\n"
    "turned into UTF-8, colours kept, the BBS's display codes such as @CLS@\n"
    "left out), or written into one standalone HTML page.\n";

// An empty file gives an empty string, not nullopt, so it does not count as unreadable.
std::optional<std::string> contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bytes for a UTF-8 terminal: CR LF line ends become LF, and colours are
// reset at the end.
std::string forTerminal(const std::string& bytes) {
    std::string text;
    std::string shown = korvex::cp437ToUtf8(korvex::withoutDisplayCodes(bytes));
    for (std::size_t at = 0; at < shown.size(); ++at) {
        // A lone CR stays: "A\r\nB\rC" becomes "A\nB\rC".
        if (shown[at] == '\r' && at + 1 < shown.size() && shown[at + 1] == '\n') continue;
        text.push_back(shown[at]);
    }
    // Tested before the reset is added, because the text would then end in "m" and gain a needless
    // blank line.
    bool endsLine = !text.empty() && text.back() == '\n';
    if (text.find('\x1b') != std::string::npos) text += "\x1b[0m";
    if (!endsLine) text += "\n";
    return text;
}

int showInTerminal(const std::vector<std::string>& paths) {
    int code = 0;
    for (const auto& path : paths) {
        auto bytes = contentsOf(path);
        if (!bytes) {
            std::fprintf(stderr, "korvex-view: cannot read %s\n", path.c_str());
            code = 1;
            continue;
        }
        std::string text = forTerminal(*bytes);
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    return code;
}

int writePage(const std::string& out, const std::vector<std::string>& paths) {
    std::vector<korvex::ShownBulletin> bulletins;
    for (const auto& path : paths) {
        auto bytes = contentsOf(path);
        if (!bytes) {
            std::fprintf(stderr, "korvex-view: cannot read %s\n", path.c_str());
            return 1;
        }
        std::string title = std::filesystem::path(path).filename().string();
        bulletins.push_back({title, korvex::renderAnsi(korvex::withoutDisplayCodes(*bytes))});
    }
    // Opened only once every input has been read, so an unreadable one leaves an existing page
    // untouched.
    std::ofstream page(out, std::ios::binary | std::ios::trunc);
    page << korvex::bulletinPage(bulletins);
    // Closing flushes what is still buffered, so the test below catches late write errors as well
    // as a failed open.
    page.close();
    if (!page) {
        std::fprintf(stderr, "korvex-view: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty() || arguments[0] == "--help") {
        std::fputs(usageText, arguments.empty() ? stderr : stdout);
        return arguments.empty() ? 2 : 0;
    }
    if (arguments[0] == "--html") {
        // The switch, the output name and at least one input make three.
        if (arguments.size() < 3) {
            std::fputs(usageText, stderr);
            return 2;
        }
        return writePage(arguments[1], {arguments.begin() + 2, arguments.end()});
    }
    return showInTerminal(arguments);
}

/*
 * Builds the temporary BBS tree and run context that the bulletin tests share, and turns readable
 * UTF-8 pictures into the bytes a bulletin should hold. The constructor relies on member order:
 * the tree exists before the file system that maps it, and the file system before the context that
 * refers to it. A test then changes the context as it needs, calls a writer and compares the
 * result with a picture.
 */
#include "bulletins/bulletins_board.h"

#include <filesystem>
#include <map>
#include <stdexcept>

namespace korvex::test {
namespace {

// Creates the folders as well as the mapping, so they exist by the time the file system is made.
DriveMap driveC(const TempTree& tree) {
    std::filesystem::create_directories(tree.path("work"));
    std::filesystem::create_directories(tree.path("drive-c/TRIBBS/DISPLAY"));
    return {{'C', tree.path("drive-c").string()}};
}

// Keyed by the whole UTF-8 sequence; a new non-ASCII character in a picture needs an entry here.
const std::map<std::string, char> cp437 = {
    {"╔", '\xC9'}, {"═", '\xCD'}, {"╗", '\xBB'}, {"║", '\xBA'}, {"╠", '\xCC'}, {"╣", '\xB9'},
    {"╚", '\xC8'}, {"╝", '\xBC'}, {"┌", '\xDA'}, {"─", '\xC4'}, {"┬", '\xC2'}, {"┐", '\xBF'},
    {"│", '\xB3'}, {"└", '\xC0'}, {"┴", '\xC1'}, {"┘", '\xD9'}, {"█", '\xDB'}, {"▄", '\xDC'},
    {"√", '\xFB'}, {"␛", '\x1B'},
};

// Expects the first byte of a character. The box corner "╔" starts with 0xE2 and so takes 3 bytes.
std::size_t utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    return 2;
}

}  // namespace

BulletinsBoard::BulletinsBoard()
    : files(makeHostFileSystem(tree.path("work").string(), driveC(tree))),
      context(Services{clock, console, keyboard, *files}, "") {
    context.state.workDir = files->currentDirectory() + "\\";
    context.trap.arm();
    context.config.bbsName = "Korvex BBS";
    context.config.bbsDir = "C:\\TRIBBS\\";
    const char* bases[] = {"", "LAST15", "TALLY", "NEWCALL", "TOP15", "HOURLY"};
    // Bulletins are numbered from 1, so the empty entry at index 0 is a filler.
    for (std::size_t k = 1; k <= 5; ++k) {
        context.config.bulletinFiles[k] = "C:\\TRIBBS\\DISPLAY\\" + std::string(bases[k]);
    }
    context.config.customEventLabels = {"", "Cht", "Gam", "Nws"};
    for (std::size_t set = 1; set <= 5; ++set) context.colours[set] = markerColours("@CLS@@MOREOFF@", "@MOREON@@MORE@");
}

ColourSet markerColours(const std::string& head, const std::string& tail) {
    return {"{0}", "{1}", "{2}", "{3}", "{4}", "{5}", "{6}", head, tail};
}

std::string bulletinPicture(const std::string& name) {
    std::string text = fixture("bulletins/" + name);
    std::string bytes;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = utf8Length(static_cast<unsigned char>(text[i]));
        std::string character = text.substr(i, length);
        i += length;
        if (character == "\n") {
            // Pictures must have bare LF line ends; a CR would be copied as it is and end up
            // doubled.
            bytes += "\r\n";
        } else if (length == 1) {
            bytes += character;
        } else {
            auto found = cp437.find(character);
            // Throwing here makes a gap in the table stand out from a wrong bulletin.
            if (found == cp437.end()) throw std::runtime_error("no code page 437 byte for " + character);
            bytes += found->second;
        }
    }
    return bytes;
}

}  // namespace korvex::test

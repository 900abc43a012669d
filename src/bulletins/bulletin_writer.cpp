/*
 * Writes the .ANS and .BBS files of a bulletin from one body callback and one colour set.
 * writeBulletinPair runs the callback once per pass; the callback uses writeCentredTitle,
 * writeFramedLine and writeClosingLine, which build framed lines and send them to the OutFile of
 * that pass. The second file comes out plain because colour slots 0 to 6 are cleared between the
 * passes. A body therefore has to fetch its colours anew in each pass and leave its data fit for a
 * second run.
 */
#include "bulletins/bulletin_writer.h"

#include <array>

#include "common/labelled_file.h"
#include "common/process_numbers.h"
#include "platform/bytes.h"
#include "platform/text_files.h"

namespace korvex {
namespace {

constexpr std::size_t headSlot = 7;
constexpr std::size_t tailSlot = 8;
constexpr std::size_t lastColourSlot = 6;

constexpr char topLeft = static_cast<char>(0xC9);
constexpr char topRight = static_cast<char>(0xBB);
constexpr char horizontal = static_cast<char>(0xCD);
constexpr char vertical = static_cast<char>(0xBA);
constexpr char leftTee = static_cast<char>(0xCC);
constexpr char rightTee = static_cast<char>(0xB9);
constexpr char bottomLeft = static_cast<char>(0xC8);
constexpr char bottomRight = static_cast<char>(0xBC);

const std::string red = std::string(1, esc) + "[31m";
// These sequences are constants, not colour slots, so clearing the slots does not remove them;
// only closingAnsi uses them. ESC[255D moves the cursor left by more than a line's width, which
// leaves it in the first column.
const std::string resetAttributes = std::string(1, esc) + "[0;40;32m" + esc + "[0m" + esc + "[255D";

std::string extension(Pass pass) { return pass == Pass::ansi ? ".ANS" : ".BBS"; }

std::string edge(std::string_view frame, char left, char right) {
    return std::string(frame) + left + repeat(horizontal, framedWidth) + right + std::string(crlf);
}

// Text line and separator; a text wider than the frame gets no fill.
std::string headingLines(std::string_view text, std::string_view frame, std::string_view textColour) {
    std::string line = std::string(frame) + vertical + std::string(textColour) + padRight(text, framedWidth) +
                       std::string(frame) + vertical + std::string(crlf);
    return line + edge(frame, leftTee, rightTee);
}

std::string titleLines(std::string_view text, std::string_view frame, std::string_view textColour) {
    return edge(frame, topLeft, topRight) + headingLines(text, frame, textColour);
}

// The text is not padded here: body texts carry colour sequences, which count towards a string's
// length but take no column on the screen.
std::string bodyLine(std::string_view text, std::string_view frame, std::string_view textColour) {
    return std::string(frame) + vertical + std::string(textColour) + std::string(text) + std::string(frame) +
           vertical + std::string(crlf);
}

std::string closingAnsi(std::string_view, std::string_view frame, std::string_view) {
    std::string f(frame);
    // The parts add up to the frame's width: 59 + 4 + 1 + 2 + 1 + 2 + 6 = 75 columns between the
    // corners.
    return f + bottomLeft + repeat(horizontal, 59) + red + "Ansi" + f + horizontal + red + "by" + f + horizontal +
           red + "QZ" + f + repeat(horizontal, 6) + bottomRight + resetAttributes + std::string(crlf);
}

// Takes the three parameters only to fit the frameModes table. "Ascii" is one letter longer than
// "Ansi", so 58 horizontals instead of 59 keep the width at 75.
std::string closingPlain(std::string_view, std::string_view, std::string_view) {
    return bottomLeft + repeat(horizontal, 58) + "Ascii" + horizontal + "by" + horizontal + "QZ" +
           repeat(horizontal, 6) + bottomRight + std::string(crlf);
}

using FrameLines = std::string (*)(std::string_view text, std::string_view frame, std::string_view textColour);

// Modes 1 to 5 in order.
constexpr std::array<FrameLines, 5> frameModes = {titleLines, headingLines, bodyLine, closingAnsi, closingPlain};

}  // namespace

std::size_t centringPad(std::size_t titleLength, std::size_t width) {
    return titleLength < width ? (width - titleLength) / 2 : 0;
}

void writeBulletinPair(RunContext& context, const Bulletin& bulletin, const BulletinBody& body) {
    ColourSet& colours = context.colours[static_cast<std::size_t>(bulletin.number)];
    const std::string& base = context.config.bulletinFiles[static_cast<std::size_t>(bulletin.number)];
    for (Pass pass : {Pass::ansi, Pass::plain}) {
        context.trap.step(bulletin.process, [&] {
            LabelledFile(context, bulletin.label, base).replace(base + extension(pass), [&](OutFile& out) {
                BulletinFile file{context, out, pass, colours};
                if (!colours[headSlot].empty()) file.line(colours[headSlot]);
                body(file);
                if (!colours[tailSlot].empty()) file.line(colours[tailSlot]);
            });
        });
        if (pass == Pass::ansi) {
            // colours refers to the set in the context, so the clearing reaches what
            // BulletinFile::colour returns in the plain pass.
            for (std::size_t slot = 0; slot <= lastColourSlot; ++slot) colours[slot].clear();
        }
    }
}

void writeFramedLine(BulletinFile& file, std::string_view text, std::string_view frameColour,
                     std::string_view textColour, int mode) {
    // The table index is mode - 1, so this test has to come before the lookup: mode 0 would turn
    // into a huge unsigned index.
    if (mode < frameMode::title || mode > frameMode::closingPlain) return;
    file.context.trap.step(process::frameWriter, [&] {
        file.out.write(frameModes[static_cast<std::size_t>(mode - 1)](text, frameColour, textColour));
    });
}

void writeCentredTitle(BulletinFile& file, std::string_view suffix) {
    std::string title = file.context.config.bbsName + std::string(suffix);
    // A 30-character title leaves 45 columns and gets 22 blanks on each side. That makes 74, and
    // the padding in headingLines adds the last column.
    std::string pad(centringPad(title.size(), framedWidth), ' ');
    writeFramedLine(file, pad + title + pad, file.colour(1), file.colour(2), frameMode::title);
}

void writeClosingLine(BulletinFile& file) {
    int mode = file.pass == Pass::ansi ? frameMode::closingAnsi : frameMode::closingPlain;
    writeFramedLine(file, "", file.colour(1), "", mode);
}

}  // namespace korvex

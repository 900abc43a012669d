#pragma once
// A run context on a temporary BBS tree for the bulletin tests: the work
// folder "work" (current directory), drive C: with C:\TRIBBS\DISPLAY\, the
// five bulletin base names and readable colour markers "{0}" to "{6}".
#include <memory>
#include <string>

#include "common/run_context.h"
#include "support/fakes.h"

namespace korvex::test {

struct BulletinsBoard {
    BulletinsBoard();

    TempTree tree;
    FakeClock clock;
    FakeConsole console;
    FakeKeyboard keyboard;
    std::unique_ptr<FileSystem> files;
    RunContext context;

    // A file under the work folder or the BBS tree, as bytes.
    std::string work(const std::string& name) const { return tree.read("work/" + name); }
    std::string display(const std::string& name) const { return tree.read("drive-c/TRIBBS/DISPLAY/" + name); }
};

// Colour set of markers: slot k is "{k}" for 0 to 6, then head and tail.
ColourSet markerColours(const std::string& head, const std::string& tail);

// A bulletin picture of tests/fixtures/bulletins as the bytes of the file:
// UTF-8 box, block and tick characters become their code page 437 bytes,
// U+241B (the ESC symbol) becomes byte 27, and every line ends with CR LF.
std::string bulletinPicture(const std::string& name);

}  // namespace korvex::test

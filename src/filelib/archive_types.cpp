/*
 * Keeps a fixed table of commands by extension; the lookup hands out pointers into it, which stay
 * valid for the whole run, and the program list combines that lookup with the host's own commands
 * and the scanner.
 */
#include "filelib/archive_types.h"

#include <algorithm>

#include "platform/bytes.h"

namespace korvex {
namespace {

constexpr ArchiveType archiveTypes[] = {
    {".ARJ", "ARJ t ", "ARJ e "}, {".LZH", "LHA t ", "LHA e "}, {".ZIP", "PKUNZIP -t ", "PKUNZIP -e "},
    {".PAK", "PAK T ", "PAK E "}, {".ARC", "PAK T ", "PAK E "}, {".SDN", "PAK T ", "PAK E "},
};

}  // namespace

const ArchiveType* archiveTypeOf(std::string_view extension) {
    for (const ArchiveType& type : archiveTypes) {
        if (equalFolded(type.extension, extension)) return &type;
    }
    return nullptr;
}

std::vector<std::string> programsOfArchiveType(const HostData& host) {
    std::vector<std::string> programs;
    auto add = [&](std::string_view command) {
        // The program is the text before the first blank, or the whole command if it has none:
        // both ".ZIP" commands give PKUNZIP, listed once. An empty command adds nothing.
        std::string program(command.substr(0, command.find(' ')));
        if (!program.empty() && std::find(programs.begin(), programs.end(), program) == programs.end()) {
            programs.push_back(program);
        }
    };
    if (const ArchiveType* type = archiveTypeOf("." + host.archiveExtension)) {
        add(type->testCommand);
        add(type->extractCommand);
    }
    add(host.repackCommand);
    add(host.commentCommand);
    add(scanCommand);
    return programs;
}

}  // namespace korvex

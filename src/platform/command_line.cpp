// The command interpreter's lines and programs: the exit-code capture, the
// search path, the words and redirections of a line, and the look-up of a
// program on the search path.
#include <dirent.h>

#include "platform/bytes.h"
#include "platform/command_interpreter.h"
#include "platform/program_streams.h"

namespace korvex {
namespace {

using program_streams::isExecutableFile;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// What the previous command left is cleared first, so firstErrorLine and lastStop speak of this
// command alone.
void CommandInterpreter::run(std::string_view commandLine) {
    firstErrorLine_.clear();
    lastStop_ = ProgramStop::none;
    std::optional<int> status = execute(commandLine);
    // A command that ran nothing gives no status and leaves the captured code as it was. Only the
    // low 8 bits are kept, so 256 is captured as 0 and -1 as 255.
    if (capturing_ && status) capturedCode_ = *status & 0xFF;
}

void CommandInterpreter::beginExitCapture() {
    if (capturing_) return;
    capturing_ = true;
    capturedCode_ = 0;
}

int CommandInterpreter::endExitCapture() {
    capturing_ = false;
    return capturedCode_;
}

std::vector<std::string> programSearchPath(std::string_view pathVariable, const std::string& adapterFolder) {
    std::vector<std::string> folders;
    std::size_t start = 0;
    while (start <= pathVariable.size()) {
        std::size_t colon = pathVariable.find(':', start);
        if (colon == std::string_view::npos) colon = pathVariable.size();
        std::string_view folder = pathVariable.substr(start, colon - start);
        // Empty entries are dropped along with the relative ones: "/bin::tools:/opt" gives "/bin"
        // and "/opt".
        if (!folder.empty() && folder.front() == '/') folders.emplace_back(folder);
        start = colon + 1;
    }
    if (!adapterFolder.empty()) folders.push_back(adapterFolder);
    return folders;
}



ParsedLine parseCommandLine(std::string_view line) {
    ParsedLine parsed;
    std::optional<std::string>* pendingTarget = nullptr;
    std::string word;
    // Ends the word being gathered, if there is one: it becomes the target of the last "<" or ">"
    // while that still waits for one, otherwise a command word. In a row of blanks only the first
    // ends a word.
    auto endWord = [&] {
        if (word.empty()) return;
        if (pendingTarget != nullptr) {
            *pendingTarget = word;
            pendingTarget = nullptr;
        } else {
            parsed.words.push_back(word);
        }
        word.clear();
    };
    for (char c : line) {
        if (isBlank(c)) {
            endWord();
        } else if (c == '<' || c == '>') {
            // The word before the sign has to end first, as it may be the target the previous sign
            // waits for: "<A>B" is well formed, while in "> >B" the first sign is still waiting
            // and the line is a syntax error.
            endWord();
            if (pendingTarget != nullptr) parsed.syntaxError = true;
            pendingTarget = c == '<' ? &parsed.input : &parsed.output;
        } else {
            word.push_back(c);
        }
    }
    endWord();
    if (pendingTarget != nullptr) parsed.syntaxError = true;
    return parsed;
}


std::optional<std::string> findProgram(const std::vector<std::string>& searchPath, const std::string& name) {
    if (name.find_first_of("\\/:") != std::string::npos || name == "." || name == "..") return std::nullopt;
    for (const std::string& folder : searchPath) {
        std::string candidate = folder + "/" + name;
        if (isExecutableFile(candidate)) return candidate;
    }
    for (const std::string& folder : searchPath) {
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr) continue;
        std::optional<std::string> found;
        // The loop tests found before it reads on, so the first match in the directory's own order
        // wins, and the folder is closed after a match too.
        for (dirent* entry; !found && (entry = ::readdir(dir)) != nullptr;) {
            std::string candidate = folder + "/" + entry->d_name;
            if (equalFolded(entry->d_name, name) && isExecutableFile(candidate)) found = candidate;
        }
        ::closedir(dir);
        if (found) return found;
    }
    return std::nullopt;
}

}  // namespace korvex

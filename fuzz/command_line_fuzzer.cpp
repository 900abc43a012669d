// The command interpreter's taking apart of a command line: words and the
// targets of "<" and ">". Nothing is run.
#include "fuzz_support.h"
#include "platform/command_interpreter.h"

using namespace korvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ParsedLine parsed = parseCommandLine(fuzz::bytesOf(data, size));
    for (const std::string& word : parsed.words) {
        if (word.empty() || word.find_first_of(" \t<>") != std::string::npos) __builtin_trap();
    }
    return 0;
}

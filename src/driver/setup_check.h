#pragma once
// "korvex --check [switches]": finds the files of a run the way a run does,
// and tells for each file whether it is there and can be read and written;
// with "/U" also whether the archivers and the scanner can run, and the
// limits and the confinement they run under. It writes
// nothing at all, KORVEX.LOG included.
#include <string>
#include <vector>

#include "platform/command_interpreter.h"
#include "platform/file_system.h"
#include "platform/services.h"

namespace korvex {

struct SetupCheckServices {
    Clock& clock;
    Keyboard& keyboard;
    FileSystem& files;
    CommandInterpreter& commands;
    std::vector<std::string> searchPath;      // where programs are looked up, adapters last
    std::string adapterFolder;
    std::vector<std::string> driveMapProblems;  // lines of KORVEX.DRV that were ignored
    std::vector<std::string> settingProblems;   // environment settings that could not be read
};

// The report, one line per entry; the exit code: 0 when a run would go
// through, 1 when a required file or a needed program is missing.
int checkSetup(const SetupCheckServices& services, const std::vector<std::string>& switches,
               std::vector<std::string>& report);

}  // namespace korvex

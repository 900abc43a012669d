#pragma once
// The host's services for a benchmark driver started in a work folder, set
// up as the utility's main sets them up: the drive map of the folder, the
// host clock, console and keyboard.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/run_context.h"
#include "platform/drive_map.h"

namespace korvex {

struct HostServices {
    std::string here = std::filesystem::current_path().string();
    std::vector<std::string> problems;
    std::unique_ptr<Clock> clock = makeHostClock();
    std::unique_ptr<Console> console = makeHostConsole();
    std::unique_ptr<Keyboard> keyboard = makeHostKeyboard();
    std::unique_ptr<FileSystem> files = makeHostFileSystem(here, loadDriveMap(here, problems));

    Services services() { return {*clock, *console, *keyboard, *files}; }
};

}  // namespace korvex

#pragma once
// What the command interpreter needs to keep an outside program within its
// bounds: how full a folder is, ending a program with every process it
// started, and the bubblewrap confinement of this host.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvex {

// The bytes of the files and the number of entries below a host folder,
// links not followed.
struct FolderUsage {
    std::int64_t bytes = 0;
    std::int64_t entries = 0;
};
FolderUsage measureFolder(const std::string& hostFolder);
// Removes everything inside the host folder, links not followed.
void emptyFolder(const std::string& hostFolder);

// Makes this process the one that orphans of the programs it starts are
// handed to, so that none of them escapes the end of its program.
void adoptOrphans();

// Ends the process group of the program and every process below this one
// (orphans of a program included), waiting up to two seconds for the last of
// them to be gone. The program itself is left to be waited for; reapOrphans
// then reaps the others.
void endProgramTree(pid_t program);
void reapOrphans();

// The bubblewrap sandbox: the whole file system read-only but for the
// folders named (host paths), a private /var/tmp, no network, no other
// process visible, no capabilities (also when korvex runs as root), ended
// with its parent. The program and its arguments
// follow what this gives.
std::vector<std::string> sandboxArguments(const std::string& bubblewrap, const std::string& workingFolder,
                                          const std::vector<std::string>& writableFolders);
// The folder a confined program is given for its temporary files.
inline constexpr const char* sandboxTemporaryFolder = "/var/tmp";

// Whether the sandbox works on this host: nothing when it does, otherwise
// why not (its first error line).
std::optional<std::string> sandboxProblem(const std::string& bubblewrap);

}  // namespace korvex

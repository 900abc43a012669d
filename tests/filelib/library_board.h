#pragma once
// A run context over a small temporary BBS tree for the file-library tests:
// work folder "work" (workDir), drive C: is the folder "drive-c", bbsDir is
// C:\BBS\, and one call is open.
#include <memory>
#include <string>
#include <vector>

#include "common/run_context.h"
#include "support/fakes.h"

namespace korvex::test {

// The fields of one FAREA.DAT record; all other bytes are zero.
struct AreaDefinition {
    std::string uploadDirectory;
    std::string listingFile;
    std::string uploadListingFile;
    std::string indexFile;
    char flag = 0;
};
std::string areaFileBytes(const std::vector<AreaDefinition>& areas);

// One 256-byte SYSDAT1.DAT record: the given bytes at offset 41 (name field)
// and 91 (archive extension), zeros elsewhere.
std::string hostDataBytes(const std::string& nameField, const std::string& extensionField);

// Listing records: each text cut or padded to 76 characters, then CR LF.
std::string listing(const std::vector<std::string>& lines);

class LibraryRun {
public:
    // Drive C: may be given another host folder (such as the demo BBS).
    explicit LibraryRun(const std::string& driveC = {});

    void writeBbs(const std::string& relative, const std::string& bytes) const;
    std::string readBbs(const std::string& relative) const;
    bool bbsHas(const std::string& relative) const;
    void writeWork(const std::string& relative, const std::string& bytes) const;
    std::string readWork(const std::string& relative) const;
    bool workHas(const std::string& relative) const;
    // The areas as FAREA.DAT under MWORK.
    void writeAreas(const std::vector<AreaDefinition>& areas) const;
    // Names in the folder, sorted.
    std::vector<std::string> bbsFolder(const std::string& relative) const;

    TempTree tree;
    FakeClock clock;
    FakeConsole console;
    FakeKeyboard keyboard;
    std::unique_ptr<FileSystem> files;
    std::unique_ptr<RunContext> owned;
    RunContext& context;
};

// KORVEX.LOG message line at the fake clock's moment.
std::string logLine(const std::string& text);

}  // namespace korvex::test

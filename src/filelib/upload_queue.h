#pragma once
// The upload queue as the checker works through it: one UPCHK.DAT record per
// upload, and the progress file that notes the step each check has reached.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// One UPCHK.DAT record and what the checker works out from it.
struct QueuedUpload {
    std::string directory;  // D
    std::string name;       // F; the new name after a repack
    std::string listing;    // P
    std::string extension;  // X: from the first "." on, "." included
    std::string baseName;   // S: F without X
    bool exempt = false;    // on the accepted-extension list: never reformatted
    std::string record;     // the queue's line for it
    std::string path() const { return directory + "\\" + name; }
};

// The step an upload's check has reached, noted in the progress file before
// each step that changes the upload, its listing or the archive, so that a
// check stopped halfway is taken up again by the next run:
//   check      nothing changed yet: checked from the start;
//   remove     a failed upload going with its entry: the removal is repeated;
//   repacking  the upload waits as NAME.$TMP$: it is put back under its name, a
//              half-made archive removed, and the check starts again;
//   entry      repacked (or to be described): the listing entry is updated
//              again, found under its queued name or its new one;
//   archive    the archive is saved as NAME.$COPY$ before the description and
//              comment go into it: it is put back and both are added again.
enum class CheckPhase { check, remove, repacking, entry, archive };

struct CheckProgress {
    std::int64_t done = 0;  // records of the queue finished
    CheckPhase phase = CheckPhase::check;
    bool describe = false;
    bool repacked = false;
    std::string reason;                    // remove: why the upload failed
    std::vector<std::string> description;  // archive: the lines of DESC.SDI
};

// The progress file's lines, and the progress they give back; a file that
// does not hold one is a failure.
std::vector<std::string> progressLines(const CheckProgress& progress);
CheckProgress parsedProgress(const std::vector<std::string>& lines);

}  // namespace korvex

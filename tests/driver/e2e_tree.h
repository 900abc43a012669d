#pragma once
// Building blocks for whole runs over a small BBS tree: host record files
// made byte by byte, listing records, and the console and activity log of a
// run as lists of lines.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fakes.h"

namespace korvex::e2e {

using Lines = std::vector<std::string>;

// The text followed by blanks up to width, or cut to width.
inline std::string fit(const std::string& text, std::size_t width) {
    std::string out = text.substr(0, width);
    out.resize(width, ' ');
    return out;
}

inline std::string blanks(std::size_t count) { return std::string(count, ' '); }

inline std::string repeated(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

// A record of zeros with texts placed at offsets.
struct Field {
    std::size_t offset;
    std::string text;
};
inline std::string record(std::size_t size, const std::vector<Field>& fields) {
    std::string out(size, '\0');
    for (const auto& field : fields) out.replace(field.offset, field.text.size(), field.text);
    return out;
}

// One FAREA.DAT record.
struct Area {
    std::string uploadDirectory;
    std::string listing;
    std::string uploadListing;
    std::string index;
    char flag = 0;
};
inline std::string areaFile(const std::vector<Area>& areas) {
    std::string out;
    for (const auto& area : areas) {
        std::string bytes = record(1280, {{128, area.uploadDirectory}, {209, area.listing},
                                          {290, area.uploadListing}, {375, area.index}});
        bytes[371] = area.flag;
        out += bytes;
    }
    return out;
}

// SYSDAT1.DAT: the sysop's name at 41, the archive type at 91.
inline std::string hostData(const std::string& sysop, const std::string& archiveType) {
    return record(256, {{41, sysop}, {91, archiveType}});
}

// One USERS.DAT record: name at 0, from text at 47, second name at 200.
inline std::string user(const std::string& name, const std::string& from, const std::string& alias = "") {
    return record(256, {{0, name}, {47, from}, {200, alias}});
}

// One listing record: 76 characters and CR LF.
inline std::string row(const std::string& text) { return fit(text, 76) + "\r\n"; }
// A name line: name, size right-aligned in columns 13-22, date, description
// from column 35.
inline std::string entry(const std::string& name, const std::string& size, const std::string& date,
                         const std::string& text) {
    return row(fit(name, 12) + blanks(10 - size.size()) + size + " " + fit(date, 8) + "   " + text);
}
// A continuation line with its text at column 35.
inline std::string more(const std::string& text) { return row(blanks(34) + text); }
inline std::string counter(const std::string& count, const std::string& date) {
    return more("# Downloads: " + fit(count, 4) + "  Date: " + date);
}
inline std::string uploadedBy(const std::string& name) { return more("Uploaded By: " + name); }

// Each console line as its colour number, a blank and its text.
inline Lines shown(const test::FakeConsole& console) {
    Lines out;
    for (const auto& line : console.lines) out.push_back(std::to_string(line.colour) + " " + line.text);
    return out;
}

// The lines of a CR LF text file.
inline Lines linesOf(const std::string& text) {
    Lines out;
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
        out.push_back(text.substr(at, end - at));
    }
    return out;
}

// A caller log whose first call an earlier run has seen (KORVEX.WRK in the
// work folder holds the log's length then and that caller), followed by the
// new lines: the next run is a nightly one that scans only those.
inline void seenCallThen(const test::TempTree& tree, const std::string& workFolder, const std::string& callerLog,
                         const Lines& newLines) {
    std::string earlier = test::crlfLines({"****************************************",
                                           "Joe Bloggs Logged on at 12-20-93 20:05, at 9600 baud",
                                           "    Read bulletin 1", "Joe Bloggs Logged off at 12-20-93 20:30"});
    tree.writeLines(workFolder + "/KORVEX.WRK", {" " + std::to_string(earlier.size()) + " ", "Joe Bloggs",
                                                 "12-20-93 20:05", "9600", "20:30", "", "", "", "", "", "", ""});
    tree.write(callerLog, earlier + test::crlfLines(newLines));
}

// The plain frame pieces of a bulletin.
inline const std::string dbl = "\xCD";
inline const std::string bar = "\xBA";
inline std::string topBorder() { return "\xC9" + repeated(dbl, 75) + "\xBB"; }
inline std::string separator() { return "\xCC" + repeated(dbl, 75) + "\xB9"; }
inline std::string plainClosing() {
    return "\xC8" + repeated(dbl, 58) + "Ascii" + dbl + "by" + dbl + "QZ" + repeated(dbl, 6) + "\xBC";
}
inline std::string framed(const std::string& text) { return bar + fit(text, 75) + bar; }
inline std::string centred(const std::string& title) {
    std::string pad = blanks((75 - title.size()) / 2);
    return pad + title + pad;
}

// One script for every program; it notes its command line in CALLS. Testing
// always passes; extraction copies the archive to NAME.TXT; the scanner finds
// a virus in any file that says VIRUS; packing moves each file into the
// archive behind a "[NAME]" line; a comment appends "[comment]" and standard
// input.
inline const char* fakeProgram = R"sh(#!/bin/sh
tool=${0##*/}
echo "$tool $*" >> "$control/CALLS"
case "$tool $1" in
"SCAN /A")
    if grep -q VIRUS ./* 2>/dev/null; then exit 1; fi
    exit 0 ;;
"ARJ t" | "PKUNZIP -t") exit 0 ;;
"ARJ e" | "PKUNZIP -e")
    name=${2##*/}
    cp "$2" "${name%.*}.TXT"
    exit 0 ;;
"PKZIP -M")
    archive=$2
    shift 2
    if [ "$1" = '*.*' ]; then set -- *; fi
    for f; do printf '[%s]\n' "$f" >> "$archive"; cat "$f" >> "$archive"; rm -f "$f"; done
    exit 0 ;;
esac
printf '[comment]\n' >> "$1"
cat >> "$1"
)sh";

// The fake program as PKUNZIP, PKZIP, ARJ and SCAN in the folder "bin"; the
// calls are noted in "control/CALLS".
// A board in "work" and "bbs" with no custom events, a door menu of its
// header line only, and a DISPLAY folder: bulletins LAST, TALLY, NEW, TOP, HOURS.
inline void plainBoard(const test::TempTree& tree) {
    tree.writeLines("work/KORVEX.CFG", {"Test BBS", tree.path("bbs").string(), "no", "LAST", "TALLY", "NEW", "TOP",
                                        "HOURS", "NONE", "NONE", "NONE"});
    tree.writeLines("bbs/NWORK/DOORS.MNU", {"header"});
    tree.write("bbs/DISPLAY/README.TXT", "bulletins");
}

inline void installFakePrograms(const test::TempTree& tree, const char* program = fakeProgram) {
    namespace fs = std::filesystem;
    for (const char* name : {"PKUNZIP", "PKZIP", "ARJ", "SCAN"}) {
        std::string script = program;
        script.insert(script.find('\n') + 1, "control='" + tree.path("control").string() + "'\n");
        tree.write(std::string("bin/") + name, script);
        fs::permissions(tree.path(std::string("bin/") + name), fs::perms::owner_all);
    }
    fs::create_directories(tree.path("control"));
}

inline const std::string uploadListing = "C:\\BBS\\UP\\UPLOAD.LST";
// The listings of the two file areas of the download boards.
inline const std::string games = "C:\\BBS\\FILES\\GAMES.LST";
inline const std::string utils = "C:\\BBS\\FILES\\UTILS.LST";

// A board on drive C: ("c") with one upload folder C:\BBS\UP, its listing
// and three uploads: GOOD.ARJ that passes, BAD.ZIP with a virus, and OLD.ZIP,
// which an earlier run queued but did not check. ZIP is the default type;
// TXT and DOC uploads are never repacked; KORVEX.MSG holds the comment.
inline void uploadBoard(const test::TempTree& tree) {
    tree.writeLines("work/KORVEX.CFG", {"Test BBS", "C:\\BBS", "no", "LAST", "TALLY", "NEW", "TOP", "HOURS", "NONE",
                                        "NONE", "NONE"});
    tree.writeLines("work/KORVEX.ACX", {"TXT,DOC"});
    tree.write("work/KORVEX.MSG", "Welcome\r\n");
    tree.writeLines("c/BBS/NWORK/DOORS.MNU", {"header"});
    tree.write("c/BBS/DISPLAY/README.TXT", "bulletins");
    tree.write("c/BBS/SYSDAT1.DAT", hostData("Hank Brovik", "ZIP"));
    tree.write("c/BBS/MWORK/FAREA.DAT", areaFile({{"C:\\BBS\\UP", "C:\\BBS\\FILES\\GAMES.LST", uploadListing, ""}}));
    tree.write("c/BBS/UP/GOOD.ARJ", "good stuff\n");
    tree.write("c/BBS/UP/BAD.ZIP", "VIRUS\n");
    tree.write("c/BBS/UP/OLD.ZIP", "old\n");
    tree.write("c/BBS/UP/UPLOAD.LST", entry("GOOD.ARJ", "11", "12-21-93", "A good archive") + more("Second line") +
                                          entry("BAD.ZIP", "6", "12-21-93", "A bad archive") +
                                          more("Bad continuation") + entry("OLD.ZIP", "4", "12-01-93", "Old"));
    tree.writeLines("work/UPCHK.DAT", {"C:\\BBS\\UP,OLD.ZIP," + uploadListing});
}

// The names in a folder of the tree, sorted.
inline Lines folderOf(const test::TempTree& tree, const std::string& relative) {
    Lines names;
    for (const auto& item : std::filesystem::directory_iterator(tree.path(relative))) {
        names.push_back(item.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace korvex::e2e

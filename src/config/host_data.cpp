/*
 * Fills context.host with the sysop's name and the archive extension from one fixed-layout record,
 * then turns that extension into the repack and comment command texts. readHostData has to run
 * first, since chooseArchiverCommands looks up the archiveExtension it left in the context. A
 * missing data file gives defaults, and an extension outside the table gives a console warning and
 * the ZIP commands.
 */
#include "config/host_data.h"

#include <algorithm>
#include <iterator>

#include "common/labelled_file.h"
#include "common/process_numbers.h"
#include "platform/bytes.h"
#include "platform/failure.h"

namespace korvex {
namespace {

constexpr std::size_t recordSize = 256;
constexpr std::size_t sysopNameOffset = 41;
constexpr std::size_t archiveExtensionOffset = 91;
constexpr std::size_t archiveExtensionWidth = 3;

struct ArchiverCommands {
    const char* extension;
    const char* repack;
    const char* comment;
};

// Compared exactly, in this order; no match takes the first row.
constexpr ArchiverCommands archiverCommands[] = {
    {"ZIP", "PKZIP -M ", "PKZIP  @1 -z < @2 "},
    {"ARJ", "ARJ m ", "ARJ C -z@1 @2 "},
    {"LZH", "LHA m ", ""},
    {"PAK", "PAK M ", "PAK /h @1 < @2 "},
    {"ARC", "PAK M ", "PAK /h @1 < @2 "},
    {"SDN", "PAK M ", "PAK /h @1 < @2 "},
};

// The first record of SYSDAT1.DAT; a short file reads as if padded with zeros.
std::string firstRecord(RunContext& context, const std::string& path) {
    auto file = LabelledFile(context, FileLabel::first, "SYSDAT1.DAT").openRead(path);
    std::string record = file->readAt(0, recordSize);
    // The padding keeps the fixed offsets inside the string, as substr throws when it starts past
    // the end. An empty file gives an empty name and an extension of three NUL characters, which
    // matches no table row.
    record.resize(recordSize, '\0');
    return record;
}

std::string sysopNameOf(const std::string& record) {
    auto end = record.find('\0', sysopNameOffset);
    if (end == std::string::npos) fail(situation::illegalFunctionCall, "SYSDAT1.DAT: sysop name without end");
    return trimRight(record.substr(sysopNameOffset, end - sysopNameOffset));
}

}  // namespace

void readHostData(RunContext& context) {
    std::string path = context.config.bbsDir + "SYSDAT1.DAT";
    if (!context.files.exists(path)) {
        context.host.sysopName = "SysOp";
        context.host.archiveExtension = "ZIP";
        return;
    }
    std::string record = firstRecord(context, path);
    context.host.archiveExtension = record.substr(archiveExtensionOffset, archiveExtensionWidth);
    context.host.sysopName.clear();
    // The name is cleared and the extension stored before this step, so a record without a name
    // end leaves an empty name, not the default, and keeps its extension.
    context.trap.step(process::configuration, [&] { context.host.sysopName = sysopNameOf(record); });
}

void chooseArchiverCommands(RunContext& context) {
    context.options.checkUploads = true;
    const std::string& extension = context.host.archiveExtension;
    const auto* row = std::find_if(std::begin(archiverCommands), std::end(archiverCommands),
                                   [&](const ArchiverCommands& r) { return extension == r.extension; });
    if (row == std::end(archiverCommands)) {
        context.console.line("No default Archive extension set in TriBBS! ZIP used!", LineKind::warning);
        // The commands fall back to ZIP, but archiveExtension keeps the text that was read.
        row = std::begin(archiverCommands);
    }
    context.host.repackCommand = row->repack;
    context.host.commentCommand = row->comment;
}

}  // namespace korvex

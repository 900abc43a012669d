// Measures the line matcher on its own, on one thread: the caller log
// MWORK\CALLERS.LOG, held in memory and cut into blocks of whole lines as the
// scan's readers cut it, goes block by block through matchBlock with the
// texts of a fresh start (the event texts, the star rows and the tally
// items of KORVEX.CFG); with "notes", the logon and logoff lines are noted as
// the workers note them. Built by bench/matcher_bench.sh against the core
// library.
//
// With "log", the log is read from the file as the scan reads it, on as many
// workers as the scan would start on the processors given to the process,
// the lines visited in order on the calling thread, which does nothing else
// with them: the most a scan could reach with this matching.
//
// usage: matcher_drive ROUNDS [notes|log]   (run in the work folder)
//   Prints the best round's MB/s and a digest of everything found (lines,
//   their lengths, masks, listed texts and notes), which must not change with
//   the matcher's inner workings.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "callerlog/line_matcher.h"
#include "callerlog/log_lines.h"
#include "callerlog/log_vocabulary.h"
#include "common/run_context.h"
#include "config/config_file.h"
#include "platform/processors.h"

#include "host_services.h"

using namespace korvex;

namespace {

// Blocks of whole lines of at most the scan's block size.
std::vector<std::string_view> blocksOf(const std::string& log) {
    std::vector<std::string_view> blocks;
    std::size_t begin = 0;
    while (begin < log.size()) {
        std::size_t end = std::min(log.size(), begin + MatchedLog::bytesPerBlock);
        if (end < log.size()) {
            std::size_t cr = log.rfind('\r', end - 2);
            end = cr == std::string::npos || cr < begin ? end : cr + 1 + (log[cr + 1] == '\n' ? 1 : 0);
        }
        blocks.push_back(std::string_view(log).substr(begin, end - begin));
        begin = end;
    }
    return blocks;
}

std::uint64_t mix(std::uint64_t digest, std::uint64_t value) { return (digest ^ value) * 0x100000001B3ull; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    int rounds = std::stoi(argv[1]);
    bool withNotes = argc > 2 && std::strcmp(argv[2], "notes") == 0;
    bool fromFile = argc > 2 && std::strcmp(argv[2], "log") == 0;
    HostServices host;
    auto& files = host.files;
    RunContext context(host.services(), "/F");
    context.state.workDir = files->currentDirectory() + "\\";
    readConfiguration(context);
    auto log = files->openRead(context.config.bbsDir + "MWORK\\CALLERS.LOG");
    std::string bytes;
    {
        std::vector<char> chunk(1 << 20);
        for (std::size_t got; (got = log->read(chunk.data(), chunk.size())) > 0;) bytes.append(chunk.data(), got);
    }
    std::vector<std::string_view> blocks = blocksOf(bytes);
    LineMatcher matcher(log_vocabulary::vocabularyTexts(context.config, true), log_vocabulary::firstTallyText);
    log_vocabulary::NoteTexts noteTexts{context.config.eventTexts[log_vocabulary::event::logon],
                                        context.config.eventTexts[log_vocabulary::event::logoff]};
    double best = 1e9;
    std::uint64_t digest = 0;
    for (int round = 0; round < rounds; ++round) {
        digest = 0xCBF29CE484222325ull;
        auto start = std::chrono::steady_clock::now();
        auto visit = [&](const LineMatcher::Line& line) {
            digest = mix(digest, line.bytes.size() << 32 | line.found.mask);
            for (std::uint32_t text : line.found.others) digest = mix(digest, text);
            if (withNotes && (line.found.mask & log_vocabulary::notedMask) != 0 && !line.holdsNul) {
                for (std::uint32_t note : noteTexts.notesOn(line.bytes, line.found.mask)) digest = mix(digest, note);
            }
        };
        if (fromFile) {
            auto file = files->openRead(context.config.bbsDir + "MWORK\\CALLERS.LOG");
            MatchedLog read(*file, 0, static_cast<std::int64_t>(bytes.size()), matcher,
                            {MatchedLog::workersFor(usableProcessors())});
            while (read.nextBlock([&](const LineMatcher::Line& line, const MatchedLog::Notes*) { visit(line); })) {
            }
        } else {
            for (std::string_view block : blocks) {
                matcher.matchBlock(block);
                matcher.forEachLine(visit);
            }
        }
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    std::printf("%.4f s  %.0f MB/s  digest %016llx\n", best, static_cast<double>(bytes.size()) / 1e6 / best,
                static_cast<unsigned long long>(digest));
    return 0;
}

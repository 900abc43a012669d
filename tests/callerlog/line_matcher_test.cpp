#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

#include "callerlog/line_matcher.h"
#include "callerlog/log_lines.h"
#include "platform/bytes.h"
#include "support/fakes.h"

namespace korvex::test {
namespace {

// What testing every text in turn gives: texts in the upper-cased line or in
// the line as written; an empty text is in every non-empty line.
std::vector<std::uint32_t> oneByOne(const std::vector<LineMatcher::Text>& texts, const std::string& line) {
    std::vector<std::uint32_t> found;
    std::string upperLine = upper(line);
    for (std::uint32_t k = 0; k < texts.size(); ++k) {
        const auto& t = texts[k];
        bool in = t.text.empty() ? !line.empty() : contains(t.ignoreCase ? upperLine : line, t.text);
        if (in) found.push_back(k);
    }
    return found;
}

// The numbers of what was found, masked ones included, in order; a number
// listed twice would show twice.
std::vector<std::uint32_t> sorted(const LineMatcher::Found& found) {
    std::vector<std::uint32_t> out(found.others.begin(), found.others.end());
    for (std::uint32_t bit = 0; bit < 32; ++bit) {
        if ((found.mask >> bit) & 1u) out.push_back(bit);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Lines as a line file gives them: a CR ends a line, a LF right after it
// goes with it, NUL bytes are dropped, the last line may lack its CR.
std::vector<std::string> linesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        char c = bytes[k];
        if (c == '\r') {
            lines.push_back(line);
            line.clear();
            open = false;
            if (k + 1 < bytes.size() && bytes[k + 1] == '\n') ++k;
        } else {
            open = true;
            if (c != '\0') line.push_back(c);
        }
    }
    if (open) lines.push_back(line);
    return lines;
}

class RandomTexts {
public:
    explicit RandomTexts(unsigned seed) : random_(seed) {}
    // A small alphabet with both letter cases, a byte above 0x7F, stars and
    // blanks, so that texts overlap, repeat and nest often.
    std::string text(std::size_t longest, const std::string& extra = "") {
        const std::string alphabet = "aAbB*\xFB z" + extra;
        std::string t(random_() % (longest + 1), ' ');
        for (char& c : t) c = alphabet[random_() % alphabet.size()];
        return t;
    }
    std::vector<LineMatcher::Text> texts() {
        std::vector<LineMatcher::Text> texts;
        auto count = 1 + random_() % 150;
        for (std::size_t k = 0; k < count; ++k) {
            bool ignoreCase = random_() % 2 == 0;
            std::string t = text(6, k % 9 == 0 ? "\n" : "");
            texts.push_back({ignoreCase && random_() % 4 != 0 ? upper(t) : t, ignoreCase});
        }
        texts.push_back(texts[random_() % texts.size()]);  // the same text twice
        return texts;
    }
    unsigned next() { return random_(); }

private:
    std::mt19937 random_;
};

TEST(LineMatcher, FindsWhatTestingEveryTextInTurnFinds) {
    RandomTexts random(1993);
    for (int round = 0; round < 300; ++round) {
        auto texts = random.texts();
        LineMatcher matcher(texts, random.next() % 33);
        for (int line = 0; line < 20; ++line) {
            std::string l = random.text(60, "\n");
            ASSERT_EQ(sorted(matcher.match(l)), oneByOne(texts, l)) << "round " << round << " line \"" << l << "\"";
        }
    }
}

// Blocks split into the same lines as a line file, each with what testing
// every text in turn finds; lines that still hold NUL bytes say so.
TEST(LineMatcher, BlocksGiveTheLinesOfALineFile) {
    RandomTexts random(1994);
    for (int round = 0; round < 200; ++round) {
        auto texts = random.texts();
        LineMatcher matcher(texts, random.next() % 33);
        std::string block = random.text(3000, std::string("\r\r\r\n\n", 5) + std::string(1, '\0'));
        if (round % 2 == 0) block += "\r\n";
        matcher.matchBlock(block);
        std::vector<std::string> expected = linesOf(block);
        std::vector<LineMatcher::Line> lines;
        matcher.forEachLine([&](const LineMatcher::Line& line) { lines.push_back(line); });
        ASSERT_EQ(lines.size(), expected.size()) << "round " << round;
        for (std::size_t k = 0; k < expected.size(); ++k) {
            const LineMatcher::Line& line = lines[k];
            std::string bytes(line.bytes);
            bool nul = bytes.find('\0') != std::string::npos;
            ASSERT_EQ(line.holdsNul, nul);
            bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
            ASSERT_EQ(bytes, expected[k]) << "round " << round << " line " << k;
            if (!nul) {
                ASSERT_EQ(sorted(line.found), oneByOne(texts, bytes)) << "round " << round << " line " << k;
            }
        }
    }
}

// The lines of a block are those of a line file, each with what testing
// every text in turn finds in it (a line that still holds NUL bytes only
// counts); so is every n-th of those lines matched on its own.
void expectTestingEveryTextInTurn(LineMatcher& matcher, const std::vector<LineMatcher::Text>& texts,
                                  const std::string& block, std::size_t n) {
    matcher.matchBlock(block);
    std::vector<std::string> expected = linesOf(block);
    std::size_t k = 0;
    matcher.forEachLine([&](const LineMatcher::Line& line) {
        ASSERT_LT(k, expected.size());
        if (!line.holdsNul) {
            ASSERT_EQ(line.bytes, expected[k]) << "line " << k;
            ASSERT_EQ(sorted(line.found), oneByOne(texts, expected[k])) << "line " << k;
        }
        ++k;
    });
    ASSERT_EQ(k, expected.size());
    for (std::size_t line = 0; line < expected.size(); line += n) {
        ASSERT_EQ(sorted(matcher.match(expected[line])), oneByOne(texts, expected[line])) << "\"" << expected[line] << "\"";
    }
}

// Runs of one byte, as in star rows and separators: a text that is a run of
// one byte is found again in a longer run, whether its letter case counts or
// not, next to texts that end inside the run, across CR, LF and NUL bytes.
TEST(LineMatcher, RunsOfOneByteGiveWhatTestingEveryTextInTurnGives) {
    std::mt19937 random(1996);
    const std::string runBytes = "**aA \xFB";
    auto run = [&](std::size_t longest) {
        return std::string(1 + random() % longest, runBytes[random() % runBytes.size()]);
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<LineMatcher::Text> texts;
        for (std::size_t k = 0, count = 1 + random() % 40; k < count; ++k) {
            std::string t = random() % 8 == 0 ? std::string() : run(18);
            if (random() % 3 == 0) t += run(3);
            bool ignoreCase = random() % 2 == 0;
            texts.push_back({ignoreCase ? upper(t) : t, ignoreCase});
        }
        LineMatcher matcher(texts, random() % 33);
        std::string block;
        while (block.size() < 2000) {
            block += run(70);
            const std::string ends[] = {"\r\n", "\r", "\n", std::string(1, '\0'), ""};
            block += ends[random() % 5];
        }
        SCOPED_TRACE("round " + std::to_string(round));
        expectTestingEveryTextInTurn(matcher, texts, block, 1);
    }
}

// Texts too many and too long for the automaton's rows to fit in 16 bits
// (150 texts of 50 to 90 bytes: some 10,000 states of about 20 byte classes),
// found in lines made of the texts, whole, cut or in the other letter case.
TEST(LineMatcher, ManyLongTextsGiveWhatTestingEveryTextInTurnGives) {
    std::mt19937 random(1997);
    const std::string alphabet = "abcdefgHIJKLMN*\xFB 0123";
    auto noise = [&](std::size_t longest) {
        std::string t(random() % (longest + 1), ' ');
        for (char& c : t) c = alphabet[random() % alphabet.size()];
        return t;
    };
    for (int round = 0; round < 6; ++round) {
        std::vector<LineMatcher::Text> texts;
        for (int k = 0; k < 150; ++k) {
            std::string t = noise(40);
            while (t.size() < 50) t += noise(40);
            bool ignoreCase = random() % 2 == 0;
            texts.push_back({ignoreCase ? upper(t) : t, ignoreCase});
        }
        LineMatcher matcher(texts, random() % 33);
        std::string block;
        while (block.size() < 40000) {
            std::string piece = texts[random() % texts.size()].text;
            if (random() % 3 == 0) piece = piece.substr(random() % piece.size());
            if (random() % 4 == 0) piece = upper(piece);
            block += noise(10) + piece + noise(10);
            const std::string ends[] = {"\r\n", "\r\n", "\r", std::string(1, '\0'), ""};
            block += ends[random() % 5];
        }
        SCOPED_TRACE("round " + std::to_string(round));
        expectTestingEveryTextInTurn(matcher, texts, block, 7);
    }
}

// The lines of the bytes as they stand, NUL bytes kept.
std::vector<std::string> rawLinesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < bytes.size()) {
        std::size_t cr = bytes.find('\r', begin);
        if (cr == std::string::npos) cr = bytes.size();
        lines.push_back(bytes.substr(begin, cr - begin));
        begin = cr + 1;
        if (begin < bytes.size() && bytes[begin] == '\n') ++begin;
    }
    return lines;
}

std::string withoutNul(std::string line) {
    line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
    return line;
}

struct ReadLine {
    std::string bytes;
    std::vector<std::uint32_t> found;
    bool operator==(const ReadLine&) const = default;
};

// The log read on worker threads gives, line for line, what the matcher
// finds in each whole line read one by one: also where lines and CR LF pairs
// span blocks, for lines longer than the longest line kept (those come out
// cut, yet with everything the whole line holds, with NUL bytes or none),
// with NUL bytes anywhere,
// from a start offset up to a limit.
TEST(MatchedLog, GivesWhatMatchingEachWholeLineGives) {
    RandomTexts random(1995);
    TempTree tree;
    auto files = makeHostFileSystem(tree.root().string());
    for (int round = 0; round < 60; ++round) {
        auto texts = random.texts();
        LineMatcher reference(texts, random.next() % 33);
        std::size_t longLine = 16 + random.next() % 300;
        std::string log;
        while (log.size() < 20000) {
            // Every other long line holds no NUL byte at all.
            bool isLong = random.next() % 10 == 0;
            std::string line = random.text(isLong ? 2000 : 60, isLong && random.next() % 2 == 0 ? "" : std::string(1, '\0'));
            log += line + (random.next() % 5 == 0 ? "\r" : random.next() % 9 == 0 ? "\n" : "\r\n");
        }
        if (round % 2 == 0) log += "last line without CR";
        if (round % 3 == 1) log += std::string(random.next() % 2 == 0 ? 3000 : 20, 'x') + "\nLF ended\n";
        tree.write("CALLERS.LOG", log);
        std::size_t start = round % 3 == 0 ? 0 : random.next() % 500;
        std::size_t limit = round % 4 == 0 ? log.size() : log.size() - random.next() % 500;
        // A LF at the start right after a CR belongs to the line end before
        // it. With leaveUnendedTail a last line without CR is left out.
        const bool stopAtTail = round % 5 < 3;
        if (start > 0 && start < limit && log[start - 1] == '\r' && log[start] == '\n') ++start;
        std::string part = log.substr(start, limit - start);
        std::vector<std::string> raws = rawLinesOf(part);
        std::optional<MatchedLog::Unended> stop;
        bool endsInLineEnd = part.ends_with('\r') || part.ends_with("\r\n");
        if (stopAtTail && !raws.empty() && !endsInLineEnd) {
            stop = MatchedLog::Unended{static_cast<std::int64_t>(limit - raws.back().size()),
                                       raws.back().find('\n') != std::string::npos};
            raws.pop_back();
        }

        // Notes are taken on the lines kept whole, without NUL bytes, that
        // hold one of the noted texts: their length, mask and first byte.
        std::uint32_t notedMask = static_cast<std::uint32_t>(random.next());
        auto notesOn = [](std::string_view line, std::uint32_t mask) {
            return MatchedLog::Notes{static_cast<std::uint32_t>(line.size()), mask,
                                     line.empty() ? 256u : static_cast<unsigned char>(line[0])};
        };
        std::vector<ReadLine> expected;
        std::vector<bool> noted;
        std::size_t expectedLong = 0;
        for (const std::string& raw : raws) {
            std::string line = withoutNul(raw);
            LineMatcher::Found found = reference.match(line);
            noted.push_back(raw.size() <= longLine && line == raw && (found.mask & notedMask) != 0);
            expected.push_back({line.substr(0, raw.size() > longLine ? longLine : line.size()), sorted(found)});
            if (raw.size() > longLine) ++expectedLong;
        }
        auto file = files->openRead("CALLERS.LOG");
        MatchedLog matched(*file, static_cast<std::int64_t>(start), static_cast<std::int64_t>(limit), reference,
                           {1 + random.next() % 4, longLine, random.next() % 2 == 0 ? 0 : random.next() % 5000,
                            stopAtTail},
                           {notedMask, notesOn});
        std::vector<ReadLine> lines;
        auto visit = [&](const LineMatcher::Line& line, const MatchedLog::Notes* notes) {
            std::string bytes = withoutNul(std::string(line.bytes));
            std::size_t k = lines.size();
            lines.push_back({bytes, sorted(line.holdsNul ? reference.match(bytes) : line.found)});
            ASSERT_LT(k, noted.size()) << "round " << round;
            ASSERT_EQ(notes != nullptr, noted[k]) << "round " << round << " line " << k;
            if (notes != nullptr) {
                EXPECT_EQ(*notes, notesOn(line.bytes, line.found.mask)) << "round " << round;
            }
        };
        while (matched.nextBlock(visit)) {
        }
        ASSERT_EQ(lines.size(), expected.size()) << "round " << round;
        for (std::size_t k = 0; k < lines.size(); ++k) ASSERT_EQ(lines[k], expected[k]) << "round " << round << " line " << k;
        EXPECT_EQ(matched.longLines(), expectedLong) << "round " << round;
        EXPECT_EQ(matched.unendedTail(), stop) << "round " << round;
    }
}

// With three workers, a noted line of exactly the longest length kept whole
// is noted, and each noted line after it gets its own notes.
TEST(MatchedLog, NotesOfALineOfTheLongestWholeLengthAndOfTheLinesAfterIt) {
    TempTree tree;
    auto files = makeHostFileSystem(tree.root().string());
    LineMatcher matcher({{"LOGGED ON AT", true}}, 1);
    std::string longest = "Ann Lee Logged on at 10:00 ";
    longest += std::string(MatchedLog::longestWholeLine - longest.size(), '.');
    std::vector<std::string> lines = {longest, "Bo Ek Logged on at 11:00", "plain", "Cy Ro Logged on at 12:00",
                                      "Dale Marsh logged on at 13:00"};
    std::string log;
    for (const std::string& line : lines) log += line + "\r\n";
    tree.write("CALLERS.LOG", log);
    auto notesOn = [](std::string_view line, std::uint32_t mask) {
        return MatchedLog::Notes{static_cast<std::uint32_t>(line.size()), mask, static_cast<unsigned char>(line[0])};
    };
    auto file = files->openRead("CALLERS.LOG");
    MatchedLog matched(*file, 0, static_cast<std::int64_t>(log.size()), matcher, {3}, {1, notesOn});
    std::size_t k = 0;
    auto visit = [&](const LineMatcher::Line& line, const MatchedLog::Notes* notes) {
        ASSERT_LT(k, lines.size());
        EXPECT_EQ(line.bytes, lines[k]);
        EXPECT_EQ(notes != nullptr, k != 2) << "line " << k;
        if (notes != nullptr) {
            EXPECT_EQ(*notes, notesOn(lines[k], 1)) << "line " << k;
        }
        ++k;
    };
    while (matched.nextBlock(visit)) {
    }
    EXPECT_EQ(k, lines.size());
    EXPECT_EQ(matched.longLines(), 0u);
}

// The workers' runs of plain lines against the same log read line by line:
// each run stands for the lines in a row that are kept whole, hold no NUL
// byte and no masked text (their number, their other texts in order, their
// bytes), and every other line comes as before, with its notes; on random
// logs with long lines, NUL bytes, LF-ended tails, from 3 or 4 workers and
// small or large blocks.
TEST(MatchedLog, RunsOfPlainLinesAsTheLinesOneByOne) {
    RandomTexts random(2022);
    TempTree tree;
    auto files = makeHostFileSystem(tree.root().string());
    struct Taken {
        std::string bytes;          // a line, or empty for a run
        std::vector<std::uint32_t> found;
        std::optional<MatchedLog::Notes> notes;
        std::size_t runLines = 0;   // 0 for a line
        std::int64_t runBytes = 0;
        bool operator==(const Taken&) const = default;
    };
    for (int round = 0; round < 40; ++round) {
        auto texts = random.texts();
        LineMatcher reference(texts, random.next() % 4);
        std::size_t longLine = 16 + random.next() % 300;
        std::string log;
        while (log.size() < 20000) {
            int kind = static_cast<int>(random.next() % 20);
            std::string line = kind == 0   ? random.text(2000, random.next() % 2 == 0 ? "" : std::string(1, '\0'))
                               : kind == 1 ? random.text(60, std::string(1, '\0'))
                               : kind < 8  ? std::string(random.next() % 30, '-')
                                           : random.text(60);
            log += line + (random.next() % 7 == 0 ? "\r" : "\r\n");
        }
        if (round % 3 == 1) log += std::string(20, '-') + "\nLF ended\n";
        tree.write("CALLERS.LOG", log);
        std::uint32_t notedMask = static_cast<std::uint32_t>(random.next());
        auto notesOn = [](std::string_view line, std::uint32_t mask) {
            return MatchedLog::Notes{static_cast<std::uint32_t>(line.size()), mask, 7};
        };
        MatchedLog::Shape shape{3 + random.next() % 2, longLine, random.next() % 2 == 0 ? 0 : random.next() % 5000,
                                round % 2 == 0};
        auto takeLine = [](std::vector<Taken>& taken, const LineMatcher::Line& line, const MatchedLog::Notes* notes) {
            taken.push_back({std::string(line.bytes), sorted(line.found), {}, 0, 0});
            if (notes != nullptr) taken.back().notes = *notes;
        };

        // Line by line, with the plain lines gathered into runs here.
        std::vector<Taken> expected;
        {
            auto file = files->openRead("CALLERS.LOG");
            MatchedLog lines(*file, 0, static_cast<std::int64_t>(log.size()), reference, shape, {notedMask, notesOn});
            std::size_t longSeen = 0;
            auto visit = [&](const LineMatcher::Line& line, const MatchedLog::Notes* notes) {
                bool cut = lines.longLines() != longSeen;
                longSeen = lines.longLines();
                if (cut || line.holdsNul || line.found.mask != 0) {
                    takeLine(expected, line, notes);
                    return;
                }
                if (expected.empty() || expected.back().runLines == 0) expected.push_back({});
                Taken& run = expected.back();
                ++run.runLines;
                run.runBytes += static_cast<std::int64_t>(line.bytes.size()) + 2;
                run.found.insert(run.found.end(), line.found.others.begin(), line.found.others.end());
            };
            while (lines.nextBlock(visit)) {
            }
        }
        // A run may end at a block's end and the next start the next block:
        // those come as two runs; joined here to compare.
        shape.plainRuns = true;
        std::vector<Taken> taken;
        auto file = files->openRead("CALLERS.LOG");
        MatchedLog runs(*file, 0, static_cast<std::int64_t>(log.size()), reference, shape, {notedMask, notesOn});
        auto visit = [&](const LineMatcher::Line& line, const MatchedLog::Notes* notes) { takeLine(taken, line, notes); };
        auto run = [&](const MatchedLog::PlainRun& plain) {
            ASSERT_GT(plain.lines, 0u);
            if (taken.empty() || taken.back().runLines == 0) taken.push_back({});
            Taken& joined = taken.back();
            joined.runLines += plain.lines;
            joined.runBytes += plain.bytes;
            joined.found.insert(joined.found.end(), plain.others.begin(), plain.others.end());
        };
        while (runs.nextBlock(visit, run)) {
        }
        ASSERT_EQ(taken.size(), expected.size()) << "round " << round;
        for (std::size_t k = 0; k < taken.size(); ++k) {
            // A run's bytes hold its line ends as the log has them (a CR LF,
            // a CR alone, none at the end of the input), where the lines are
            // counted with two each.
            Taken& t = taken[k];
            auto lines = static_cast<std::int64_t>(t.runLines);
            EXPECT_GE(t.runBytes, expected[k].runBytes - 2 * lines) << "round " << round << " at " << k;
            EXPECT_LE(t.runBytes, expected[k].runBytes) << "round " << round << " at " << k;
            t.runBytes = expected[k].runBytes;
            ASSERT_EQ(t, expected[k]) << "round " << round << " at " << k;
        }
        EXPECT_EQ(runs.unendedTail().has_value(), round % 3 == 1 && round % 2 == 0) << "round " << round;
    }
}

TEST(LineMatcher, CaseOfTheTexts) {
    LineMatcher matcher({{"LOGGED ON AT", true}, {"Logged", false}, {"logged", false}, {"Logged on", true}, {"", false}}, 2);
    EXPECT_EQ(sorted(matcher.match("Mary logged ON at 10")), (std::vector<std::uint32_t>{0, 2, 4}));
    EXPECT_EQ(sorted(matcher.match("")), (std::vector<std::uint32_t>{}));
}

}  // namespace
}  // namespace korvex::test

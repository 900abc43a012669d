/*
 * Settles what becomes of each failure that step() and stage() catch: another try, or a log entry
 * and the loss of that step. retryAfter chooses by the time of the last retried failure and hands
 * the rest to logAndSkip; both raise the count that can end the run.
 */
#include "common/error_trap.h"

#include <cmath>

#include "platform/bytes.h"

namespace korvex {
namespace {
constexpr int errorLimit = 3;
constexpr std::size_t labelColumn = 14;
}  // namespace

std::string ErrorTrap::labelLine() const {
    // Never zero blanks: a name of 12 characters gets 2, one of 14 gets 14.
    std::size_t blanks = labelColumn - currentFile1.size() % labelColumn;
    return currentFile1 + std::string(blanks, ' ') + currentFile2;
}

bool ErrorTrap::retryAfter(int process, const Failure& failure, bool retried) {
    double now = clock_.secondsSinceMidnight();
    if (retried || std::fabs(lastErrorTime_ - now) < 1.0) {
        logAndSkip(process, failure);
        return false;
    }
    ++errorCount_;
    lastErrorTime_ = now;
    return true;
}

void ErrorTrap::logAndSkip(int process, const Failure& failure) {
    // Far from any time of day, so the next step's failure still gets its retry, however soon it
    // comes.
    lastErrorTime_ = -120.0;
    std::string text = " Situation " + digits(failure.situation) + " encountered in process " + digits(process);
    try {
        log_.message(text);
        log_.rawLine(labelLine());
        if (!failure.explanation.empty()) log_.message(" " + failure.explanation);
    } catch (const Failure& logFailure) {
        console_.line(clock_.time() + text + bell, LineKind::warning);
        console_.line("KORVEX.LOG could not be written (situation " + digits(logFailure.situation) +
                          "); run ended.",
                      LineKind::stop);
        throw RunEnded{RunEnd::errorLimit};
    }
    ++loggedFailures_;
    console_.line(clock_.time() + text + bell, LineKind::warning);
    console_.line(labelLine(), LineKind::warning);
    if (!failure.explanation.empty()) console_.line(failure.explanation, LineKind::warning);
    // Two steps that each fail twice bring the count to 4 and end the run.
    if (++errorCount_ > errorLimit) throw RunEnded{RunEnd::errorLimit};
}

}  // namespace korvex

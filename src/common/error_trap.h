#pragma once
// The error trap: every step of the run goes through step(). A failing step is
// tried once more; a failure within a second of the last retried one, or the
// second failure of the same step, is logged to KORVEX.LOG and the console and
// the step is skipped. The error count grows by one at each retry and by one
// at each logged failure; the logged failure that takes it above 3 ends the
// run. A failed file operation adds a line saying how its path
// resolved.
#include <string>
#include <utility>

#include "common/activity_log.h"
#include "platform/failure.h"
#include "platform/services.h"

namespace korvex {

// The two slots of the file-label line: currentFile1 and currentFile2.
enum class FileLabel { first, second };

class LabelledFile;

class ErrorTrap {
public:
    ErrorTrap(Clock& clock, Console& console, ActivityLog& log) : clock_(clock), console_(console), log_(log) {}

    void arm() {
        lastErrorTime_ = -100.0;
        errorCount_ = 0;
        loggedFailures_ = 0;
    }

    // Runs one step under the given process number. True when the step
    // completed, false when it failed and was skipped.
    template <class Body>
    bool step(int process, Body&& body) {
        for (bool retried = false;; retried = true) {
            try {
                body();
                return true;
            } catch (const Failure& failure) {
                if (!retryAfter(process, failure, retried)) return false;
            }
        }
    }

    // Runs a whole stage whose own steps go through step(). A failure that
    // none of them caught counts as a failed retry: it is logged and the rest
    // of the stage is skipped, since running the stage again would repeat
    // what it already did.
    template <class Body>
    bool stage(int process, Body&& body) {
        try {
            body();
            return true;
        } catch (const Failure& failure) {
            // The retry is taken as failing again, without running anything twice.
            if (retryAfter(process, failure, false)) logAndSkip(process, failure);
            return false;
        }
    }

    int errorCount() const { return errorCount_; }
    // The failures written to KORVEX.LOG so far.
    int loggedFailures() const { return loggedFailures_; }

    // File labels shown in the line after each logged failure: the files
    // opened last. A file is named here as it is opened, through the one
    // labelled opening (LabelledFile, common/labelled_file.h), and stays named
    // after it is closed.
    std::string currentFile1;
    std::string currentFile2;

    // The file-label line: currentFile1, blanks to the next multiple of 14
    // (at least one), currentFile2.
    std::string labelLine() const;

private:
    friend class LabelledFile;
    std::string& label(FileLabel slot) { return slot == FileLabel::first ? currentFile1 : currentFile2; }

    bool retryAfter(int process, const Failure& failure, bool retried);
    void logAndSkip(int process, const Failure& failure);

    Clock& clock_;
    Console& console_;
    ActivityLog& log_;
    double lastErrorTime_ = -100.0;
    int errorCount_ = 0;
    int loggedFailures_ = 0;
};

}  // namespace korvex

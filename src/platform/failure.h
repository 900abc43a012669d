#pragma once
// The one failure type that file, text and number helpers raise. It carries
// the situation number that the error trap prints in KORVEX.LOG.
#include <string>

namespace korvex {

namespace situation {
inline constexpr int illegalFunctionCall = 5;
inline constexpr int overflow = 6;
inline constexpr int outOfMemory = 7;
inline constexpr int subscriptOutOfRange = 9;
inline constexpr int divisionByZero = 11;
inline constexpr int typeMismatch = 13;
inline constexpr int badFileNameOrNumber = 52;
inline constexpr int fileNotFound = 53;
inline constexpr int badFileMode = 54;
inline constexpr int fileAlreadyOpen = 55;
inline constexpr int deviceIoError = 57;
inline constexpr int fileAlreadyExists = 58;
inline constexpr int badRecordLength = 59;
inline constexpr int diskFull = 61;
inline constexpr int inputPastEnd = 62;
inline constexpr int badRecordNumber = 63;
inline constexpr int badFileName = 64;
inline constexpr int tooManyFiles = 67;
inline constexpr int deviceUnavailable = 68;
inline constexpr int permissionDenied = 70;
inline constexpr int diskNotReady = 71;
inline constexpr int diskMediaError = 72;
inline constexpr int renameAcrossDisks = 74;
inline constexpr int pathFileAccessError = 75;
inline constexpr int pathNotFound = 76;
}  // namespace situation

struct Failure {
    int situation;
    std::string detail;       // host path or reason, for diagnostics only
    std::string explanation;  // for a file operation: how its DOS path resolved
};

// Why a run ended before its end.
enum class RunEnd { fatalStop, errorLimit, interrupted, otherRun };

// Ends the whole run (fatal stops, Ctrl-C, the error limit). Caught only by the
// driver; every open file is closed by unwinding.
struct RunEnded {
    RunEnd reason;
};

[[noreturn]] inline void fail(int situationNumber, std::string detail = {}) {
    throw Failure{situationNumber, std::move(detail), {}};
}

}  // namespace korvex

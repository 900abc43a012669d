#pragma once
// The process numbers the error trap prints in KORVEX.LOG: one per stage of
// the run (0 to 12, the stage table in driver/run.cpp), and one per procedure
// that stages share (13 to 20), whose steps log their own number under
// whichever stage calls them. 16 (recording a new caller) has none: that
// record can fail only in its USERS.DAT look-up, which logs 15.
namespace korvex::process {

// Stages.
inline constexpr int startUp = 0;
inline constexpr int configuration = 1;     // switches, KORVEX.CFG, SYSDAT1.DAT
inline constexpr int referenceLists = 2;    // archiver commands, KORVEX.ACX, KORVEX.TTX
inline constexpr int workFiles = 3;         // DOORS.MNU, KORVEX.WRK and .TIM, colour sets
inline constexpr int callerLog = 4;         // the log opened, the fingerprint, the position, the trim
inline constexpr int tallyCounts = 5;       // KORVEX.DOR, KORVEX.XCL
inline constexpr int fileAreas = 6;         // the file-area phase, the top tables
inline constexpr int scan = 7;              // the caller-log scan and the upload events
inline constexpr int lastCallers = 8;
inline constexpr int activityTally = 9;
inline constexpr int newCallers = 10;
inline constexpr int topLists = 11;
inline constexpr int endOfRun = 12;         // hourly graph, commit, upload checker stage, exit code, summary

// Procedures.
inline constexpr int downloadRecorder = 13;  // and the listing updates stage
inline constexpr int frameWriter = 14;
inline constexpr int userFileLookUp = 15;
inline constexpr int uploadChecker = 17;
inline constexpr int hourlyCounting = 18;
inline constexpr int nameLookUp = 19;
inline constexpr int uploadEntry = 20;

}  // namespace korvex::process

#include <gtest/gtest.h>

#include "callerlog/scan_board.h"
#include "callerlog/user_lookups.h"

namespace korvex::test {
namespace {

using namespace std::string_literals;

// A 256-byte user record with the name at offset 0, the location at 47 and
// the second name at 200.
std::string userRecord(const std::string& name, const std::string& from = "", const std::string& alias = "") {
    std::string record(256, '\0');
    record.replace(0, name.size(), name);
    record.replace(47, from.size(), from);
    record.replace(200, alias.size(), alias);
    return record;
}

class Lookups : public ::testing::Test {
protected:
    Lookups() {
        bbs.config({"NONE", "NONE", "NONE"});
        scanRun.readConfigurationOnly();
    }
    void users(const std::string& bytes) { bbs.bbs("MWORK/USERS.DAT", bytes); }
    ScanBoard bbs;
    ScanRun scanRun{bbs, ""};
    RunContext& context = scanRun.context;
};

TEST_F(Lookups, FromText) {
    users(userRecord("Mary Quill", "Springfield, OR") + userRecord("Tom Ashgrove", "A town with a long name, Kansas") +
          userRecord("Mary Quill", "Portland, OR") + userRecord("Lena Voss") +
          userRecord("Ray Dunmore").replace(48, 5, "Hills"));
    EXPECT_EQ(fromLookup(context, "Mary Quill "), "Portland, OR           ");  // the record nearer the end
    EXPECT_EQ(fromLookup(context, "Tom Ashgrove"), "A town with a long name");
    EXPECT_EQ(fromLookup(context, "Ray Dunmore"), std::string(23, ' '));  // empty: what follows its NUL is not shown
    EXPECT_EQ(fromLookup(context, "Nobody"), std::string(23, ' '));
    EXPECT_EQ(scanRun.transcript(), "");
    EXPECT_EQ(context.trap.currentFile2, "USERS.DAT");
}

// The caller's record is the one whose name, or second name, is the name as
// a whole: a later record that only mentions it, or holds a longer name that
// begins with it, is not the caller's.
TEST_F(Lookups, FromTextOfTheRecordNamedSo) {
    users(userRecord("Mary Quill", "Portland, OR") + userRecord("Sparky", "Salem, OR", "Lena Voss") +
          userRecord("Tom Ashgrove", "\x1b]52;c;cm0gLXJmIH4=\a", "friend of Mary Quill") +
          userRecord("Mary Quillen", "Bend, OR") + userRecord("Eve", "Mary Quill"));
    EXPECT_EQ(fromLookup(context, "Mary Quill"), "Portland, OR           ");
    EXPECT_EQ(fromLookup(context, "Lena Voss "), "Salem, OR              ");  // by the second name
    EXPECT_EQ(fromLookup(context, "Quill"), std::string(23, ' '));
}

TEST_F(Lookups, FromTextWithoutItsEndGoesToTheErrorTrap) {
    std::string record = userRecord("Mary Quill");
    record.replace(48, 208, std::string(208, 'x'));
    users(record);
    EXPECT_EQ(fromLookup(context, "Mary Quill"), std::string(23, ' '));
    EXPECT_EQ(scanRun.activityLog(), "12-21-1993 07:05:09 Situation 5 encountered in process 15\r\n"
                                     "KORVEX.CFG    USERS.DAT\r\n");
}

// A search is kept for the run: asked again, each name gives what it gave
// the first time, with the file name left with the error trap. A search
// that failed is not kept: the next one reads the file again.
TEST_F(Lookups, SearchesAskedAgain) {
    std::string broken = userRecord("Ray Dunmore");
    broken.replace(48, 208, std::string(208, 'x'));
    std::string users12 = userRecord("Mary Quill", "Portland, OR", "Sparky") + userRecord("Tom Ashgrove", "Salem");
    users(users12 + broken);
    for (int round = 0; round < 2; ++round) {
        context.trap.currentFile2 = "";
        EXPECT_EQ(fromLookup(context, "Mary Quill "), "Portland, OR           ");
        EXPECT_EQ(fromLookup(context, "Mary Quill"), "Portland, OR           ");
        EXPECT_EQ(fromLookup(context, "Nobody"), std::string(23, ' '));
        EXPECT_EQ(nameLookup(context, "Sparky"), "Mary Quill");
        EXPECT_EQ(nameLookup(context, "Sparky "), "Mary Quill");
        EXPECT_EQ(nameLookup(context, "Tom Ashgrove"), "Tom Ashgrove");
        EXPECT_EQ(nameLookup(context, "Nobody"), "");
        EXPECT_EQ(context.trap.currentFile2, "USERS.DAT");
    }
    EXPECT_EQ(fromLookup(context, "Ray Dunmore"), std::string(23, ' '));
    EXPECT_EQ(scanRun.activityLog(), "12-21-1993 07:05:09 Situation 5 encountered in process 15\r\n"
                                     "KORVEX.CFG    USERS.DAT\r\n");
    users(users12 + userRecord("Ray Dunmore", "Eugene"));
    EXPECT_EQ(fromLookup(context, "Ray Dunmore"), "Eugene                 ");
}

// A user file of a few records is searched in a copy kept for the run, one
// of over four megabytes block by block from its end: both give the record
// nearest the end, wherever it stands.
TEST_F(Lookups, FromTextInSmallAndLargeUserFiles) {
    for (std::size_t fillers : {std::size_t(3), std::size_t(17000)}) {
        SCOPED_TRACE(std::to_string(fillers) + " filler records");
        std::string file = userRecord("Mary Quill", "Portland, OR") + userRecord("Tom Ashgrove", "Salem");
        for (std::size_t k = 0; k < fillers; ++k) file += userRecord("Filler " + std::to_string(k));
        users(file + userRecord("Tom Ashgrove", "Eugene") + userRecord("Lena Voss", "Bend"));
        context.state.fromTexts.clear();
        EXPECT_EQ(fromLookup(context, "Mary Quill"), "Portland, OR           ");
        EXPECT_EQ(fromLookup(context, "Tom Ashgrove"), "Eugene                 ");
        EXPECT_EQ(fromLookup(context, "Lena Voss"), "Bend                   ");
        EXPECT_EQ(fromLookup(context, "Nobody"), std::string(23, ' '));
    }
}

TEST_F(Lookups, WithoutUserFile) {
    EXPECT_EQ(fromLookup(context, "Mary Quill"), std::string(23, ' '));
    EXPECT_EQ(nameLookup(context, "Mary Quill "), "Mary Quill ");
    EXPECT_EQ(scanRun.transcript(),
              "No USERS.DAT file found!\a\n" + bbs.usersFileMissing() + "\nNo USERS.DAT file found!\a\n");
    EXPECT_EQ(scanRun.console.lines[0].colour, colour::red);
}

// The user file is one byte string: every occurrence is tested in file
// order, the byte 150 after its start may lie in the next record, and past
// the end of the file it counts as NUL.
TEST_F(Lookups, NameLookupWithR) {
    std::string file;
    // Record 0: "Wizard" inside the location, with the second name 150 bytes on.
    file += userRecord("Ann Lee", "Near Wizard Lake", "Zed Alias");
    for (int k = 1; k < 9; ++k) file += userRecord("User " + std::to_string(k));
    file += userRecord("Tom Walker", "", "Wizard");   // record 9, the tenth of its block
    file += userRecord("Mary Quill");
    file += userRecord("Ray Dunmore", "", "Sparky");  // the last record
    users(file);
    EXPECT_EQ(nameLookup(context, "Wizard "), "Tom Walker");
    EXPECT_EQ(nameLookup(context, "Sparky"), "Ray Dunmore");
    EXPECT_EQ(nameLookup(context, "Mary Quill "), "Mary Quill ");  // at offset 0: the name as given
    EXPECT_EQ(nameLookup(context, "Zed Alias"), "Ann Lee");         // its test byte lies in record 1
    EXPECT_EQ(nameLookup(context, "Nobody"), "");
    EXPECT_EQ(context.trap.currentFile2, "USERS.DAT");
}

TEST_F(Lookups, NameAcrossTheSearchBlocks) {
    std::string file;
    for (int k = 0; k < 300; ++k) file += userRecord("User " + std::to_string(k));
    file.replace(65533, 6, "Wizard");  // from record 255 into record 256
    users(file);
    EXPECT_EQ(nameLookup(context, "Wizard"), "Wizard");
}

TEST_F(Lookups, NewCallerLines) {
    users(userRecord("Tom Ashgrove", "Springfield, OR"));
    context.callers.rowPointer = 1;
    context.callers.rows[1] = record({"Tom Ashgrove ", "12-21-93 20:15", "14400 bps"});
    recordNewCaller(context);
    const NewCallerList& list = context.stats.newCallers;
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(list.lines[1], "   Tom Ashgrove        Springfield, OR        12-21-93          14400 bp");
    EXPECT_EQ(scanRun.transcript(), "New User: Tom Ashgrove       Springfield, OR        \n");
    for (int k = 2; k <= 30; ++k) recordNewCaller(context);
    EXPECT_FALSE(list.wrapped);
    context.callers.rows[1][field::name] = "Lena Voss";
    recordNewCaller(context);  // the 31st: entry 1 again
    EXPECT_TRUE(list.wrapped);
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(list.lines[1].substr(0, 23), "   Lena Voss           ");
    EXPECT_EQ(list.lines[2].substr(3, 12), "Tom Ashgrove");
}

}  // namespace
}  // namespace korvex::test

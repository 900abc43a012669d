/*
 * Checks the file system that serves DOS paths on a POSIX host: drives, backslashes and any letter
 * case are resolved to real files in a temporary tree, and failures come out as numbered
 * situations. The tests act through DOS paths and look at the result by host paths, or the other
 * way round, so a wrong spelling or a stray file shows. Later tests cover remembered folder
 * listings, which have to follow the file system's own changes as well as those of other programs.
 * The last one covers lock files, within one process and between two.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dos_path.h"
#include "platform/failure.h"
#include "platform/file_system.h"
#include "platform/text_files.h"
#include "support/fakes.h"

namespace korvex {
namespace {

using test::situationOf;

// A DOS drive C: mapped onto dos/, holding a BBS home and a work folder, and a
// folder outside every mapped drive.
struct PathBoard : ::testing::Test {
    // The tree is declared before the drive map because the map's initialiser asks it for a path.
    test::TempTree tree;
    DriveMap drives{{'C', tree.path("dos").string()}};

    PathBoard() {
        tree.write("dos/TRIBBS/MWORK/CALLERS.LOG", "log\r\n");
        // Small letters on disk, where the tests ask for USERS.DAT, show whether the real spelling
        // is found and kept.
        tree.write("dos/TRIBBS/MWORK/users.dat", "users");
        tree.write("dos/TRIBBS/MWORK/README", "no extension");
        tree.write("dos/TRIBBS/MWORK/SUB.DIR/INNER.TXT", "inner");
        tree.write("dos/work/KORVEX.CFG", "cfg");
        std::filesystem::create_directories(tree.path("dos/TRIBBS/DISPLAY"));
        std::filesystem::create_directories(tree.path("other"));
    }

    // Each call gives a new file system with its own current directory and nothing remembered from
    // earlier look-ups.
    std::unique_ptr<FileSystem> in(const std::string& folder) {
        return makeHostFileSystem(tree.path(folder).string(), drives);
    }
    // The path is normalised because it is compared with hostPath as text.
    std::string host(const std::string& relative) const { return tree.path(relative).lexically_normal().string(); }
    std::string root() const { return tree.root().string(); }
};

TEST_F(PathBoard, DosPathsResolveToHostPaths) {
    struct Case {
        std::string folder, path, expected;  // expected relative to the tree, or absolute
    };
    // Parts that exist take their spelling from disk, and parts that do not keep the letters
    // given, as in NewDir\New.Txt. A path starting with "\" belongs to the drive holding the
    // current directory: from dos/work, \TRIBBS is dos/TRIBBS, but from other, which lies outside
    // every drive, \tmp is the host's /tmp. NUL as the last part is the null device, whatever
    // folder stands before it.
    const Case cases[] = {
        {"dos/work", "C:\\TRIBBS\\MWORK\\CALLERS.LOG", "dos/TRIBBS/MWORK/CALLERS.LOG"},
        {"dos/work", "c:\\tribbs\\mwork\\callers.log", "dos/TRIBBS/MWORK/CALLERS.LOG"},
        {"dos/work", "C:/TRIBBS/MWORK/CALLERS.LOG", "dos/TRIBBS/MWORK/CALLERS.LOG"},
        {"dos/work", "C:\\TRIBBS\\MWORK\\USERS.DAT", "dos/TRIBBS/MWORK/users.dat"},
        {"dos/work", "C:\\TRIBBS\\MWORK\\New.Txt", "dos/TRIBBS/MWORK/New.Txt"},
        {"dos/work", "C:\\Tribbs\\NewDir\\New.Txt", "dos/TRIBBS/NewDir/New.Txt"},
        {"dos/work", "\\TRIBBS\\MWORK\\CALLERS.LOG", "dos/TRIBBS/MWORK/CALLERS.LOG"},
        {"dos/work", "..\\tribbs\\MWORK\\CALLERS.LOG", "dos/TRIBBS/MWORK/CALLERS.LOG"},
        {"dos/work", "C:\\TRIBBS\\MWORK\\.\\..\\DISPLAY\\X.ANS", "dos/TRIBBS/DISPLAY/X.ANS"},
        {"dos/work", "korvex.cfg", "dos/work/KORVEX.CFG"},
        {"dos/work", "KORVEX.LOG", "dos/work/KORVEX.LOG"},
        {"dos/work", "C:", "dos"},
        {"dos/TRIBBS/MWORK", "\\work\\KORVEX.CFG", "dos/work/KORVEX.CFG"},
        {"other", "C:\\TRIBBS", "dos/TRIBBS"},
        {"other", "\\tmp", "/tmp"},
        {"other", "x.txt", "other/x.txt"},
        {"dos/work", "NUL", "/dev/null"},
        {"dos/work", "nul", "/dev/null"},
        {"dos/work", "C:\\TRIBBS\\Nul", "/dev/null"},
    };
    for (const auto& c : cases) {
        // Only /dev/null and /tmp are given as full paths; the rest are joined to the tree.
        std::string expected = c.expected[0] == '/' ? c.expected : host(c.expected);
        EXPECT_EQ(in(c.folder)->hostPath(c.path), expected) << c.folder << " | " << c.path;
    }
    // Host paths work as they stand, joined to DOS tails.
    EXPECT_EQ(in("other")->hostPath(root() + "/dos/tribbs\\" + "MWORK\\CALLERS.LOG"),
              host("dos/TRIBBS/MWORK/CALLERS.LOG"));
}

TEST_F(PathBoard, FailuresCarryTheirSituation) {
    auto fs = in("dos/work");
    struct Case {
        const char* what;
        std::function<void()> action;
        int situationNumber;
    };
    // The folder decides between the two kinds of missing: NOFILE.LOG in an existing folder is
    // fileNotFound, anything below NODIR is pathNotFound, and so is a drive outside the map. A
    // file standing where a folder should be counts as a missing path. The cases share one file
    // system and one tree, so each failing action has to leave the tree as it was for those after
    // it.
    const Case cases[] = {
        {"unmapped drive", [&] { fs->openRead("D:\\X.TXT"); }, situation::pathNotFound},
        {"unmapped drive write", [&] { fs->openWrite("d:\\X.TXT"); }, situation::pathNotFound},
        {"missing file", [&] { fs->openRead("C:\\TRIBBS\\MWORK\\NOFILE.LOG"); }, situation::fileNotFound},
        {"missing folder", [&] { fs->openRead("C:\\NODIR\\FILE.TXT"); }, situation::pathNotFound},
        {"write in missing folder", [&] { fs->openWrite("C:\\NODIR\\FILE.TXT"); }, situation::pathNotFound},
        {"append in missing folder", [&] { fs->openAppend("C:\\NODIR\\F.TXT"); }, situation::pathNotFound},
        {"file used as folder", [&] { fs->openRead("C:\\TRIBBS\\MWORK\\CALLERS.LOG\\X"); }, situation::pathNotFound},
        {"folder opened as file", [&] { fs->openRead("C:\\TRIBBS\\MWORK"); }, situation::pathFileAccessError},
        {"length of missing", [&] { fs->length("C:\\TRIBBS\\NOFILE"); }, situation::fileNotFound},
        {"length on unmapped", [&] { fs->length("Q:\\A"); }, situation::pathNotFound},
        {"rename onto existing",
         [&] { fs->rename("C:\\TRIBBS\\MWORK\\CALLERS.LOG", "C:\\TRIBBS\\MWORK\\USERS.DAT"); },
         situation::fileAlreadyExists},
        {"rename of missing", [&] { fs->rename("C:\\TRIBBS\\NOFILE", "C:\\TRIBBS\\X"); }, situation::fileNotFound},
        {"rename into missing folder",
         [&] { fs->rename("C:\\TRIBBS\\MWORK\\CALLERS.LOG", "C:\\NODIR\\X"); },
         situation::pathNotFound},
        {"replace from missing", [&] { fs->renameOver("C:\\TRIBBS\\NOFILE", "C:\\TRIBBS\\MWORK\\README"); },
         situation::fileNotFound},
        {"replace into missing folder",
         [&] { fs->renameOver("C:\\TRIBBS\\MWORK\\README", "C:\\NODIR\\X"); },
         situation::pathNotFound},
        {"delete missing", [&] { fs->remove("C:\\TRIBBS\\NOFILE"); }, situation::fileNotFound},
        {"delete in missing folder", [&] { fs->remove("C:\\NODIR\\X"); }, situation::pathNotFound},
        {"delete a folder", [&] { fs->remove("C:\\TRIBBS\\DISPLAY"); }, situation::pathFileAccessError},
        {"create existing folder", [&] { fs->makeDirectory("C:\\TRIBBS\\display"); }, situation::pathFileAccessError},
        {"create in missing folder", [&] { fs->makeDirectory("C:\\NODIR\\SUB"); }, situation::pathNotFound},
        {"remove missing folder", [&] { fs->removeDirectory("C:\\NODIR"); }, situation::pathNotFound},
        {"remove full folder", [&] { fs->removeDirectory("C:\\TRIBBS\\MWORK"); }, situation::pathFileAccessError},
        {"change to missing folder", [&] { fs->changeDirectory("C:\\NODIR"); }, situation::pathNotFound},
        {"name too long", [&] { fs->openRead(std::string(300, 'A')); }, situation::badFileName},
        {"folder name too long", [&] { fs->remove(std::string(300, 'A') + "\\X"); }, situation::badFileName},
    };
    for (const auto& c : cases) EXPECT_EQ(situationOf(c.action), c.situationNumber) << c.what;
    // The refused renames and the attempt to use this file as a folder must not have changed it.
    EXPECT_EQ(tree.read("dos/TRIBBS/MWORK/CALLERS.LOG"), "log\r\n");
}

TEST_F(PathBoard, FullDiskIsSituation61) {
    // On Linux this device answers every write as a full disk would.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    auto fs = in("dos/work");
    EXPECT_EQ(situationOf([&] {
                  auto out = fs->openAppend("/dev/full");
                  out->writeLine("KORVEX.LOG line");
                  // The flush belongs inside the checked action: a line still held in a buffer
                  // would not have met the full disk yet.
                  out->flushToDisk();
              }),
              situation::diskFull);
}

TEST_F(PathBoard, PermissionDeniedIsSituation70) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    tree.write("dos/locked/FILE.TXT", "x");
    ::chmod(tree.path("dos/locked/FILE.TXT").c_str(), 0);
    auto fs = in("dos/work");
    // The file can be found, since its folder is readable; only opening it fails, so the answer is
    // not fileNotFound.
    EXPECT_EQ(situationOf([&] { fs->openRead("C:\\LOCKED\\FILE.TXT"); }), situation::permissionDenied);
}

TEST_F(PathBoard, SearchMatchesDosWildcardsInAnyCase) {
    auto fs = in("dos/work");
    using Names = std::vector<std::string>;
    // Only files are found, so SUB.DIR gives nothing, and the names come in byte order with
    // capitals first. A "?" at the end of a name part may stand for no character: CALLERS?.LOG
    // finds CALLERS.LOG. CALL?.LOG does not, as one "?" cannot cover ERS, and in ?CALLERS.LOG the
    // "?" has to take the C, after which the rest no longer fits. "*." finds only names without an
    // extension.
    const std::pair<std::string, Names> cases[] = {
        {"C:\\TRIBBS\\MWORK\\*.*", {"CALLERS.LOG", "README", "users.dat"}},
        {"C:\\TRIBBS\\MWORK\\*", {"CALLERS.LOG", "README", "users.dat"}},
        {"C:\\TRIBBS\\MWORK\\*.log", {"CALLERS.LOG"}},
        {"c:\\tribbs\\mwork\\c*.l?g", {"CALLERS.LOG"}},
        {"C:\\TRIBBS\\MWORK\\?ALLERS.LOG", {"CALLERS.LOG"}},
        {"C:\\TRIBBS\\MWORK\\CALLER?.LOG", {"CALLERS.LOG"}},
        {"C:\\TRIBBS\\MWORK\\CALLERS?.LOG", {"CALLERS.LOG"}},
        {"C:\\TRIBBS\\MWORK\\CALLERS.LOG?", {"CALLERS.LOG"}},
        {"C:\\TRIBBS\\MWORK\\CALL?.LOG", {}},
        {"C:\\TRIBBS\\MWORK\\?CALLERS.LOG", {}},
        {"C:\\TRIBBS\\MWORK\\*.", {"README"}},
        {"C:\\TRIBBS\\MWORK\\USERS.*", {"users.dat"}},
        {"C:\\TRIBBS\\MWORK\\USERS.DAT", {"users.dat"}},
        {"C:\\TRIBBS\\MWORK\\SUB.DIR", {}},
        {"C:\\TRIBBS\\MWORK\\", {}},
        {"C:\\TRIBBS\\DISPLAY\\*.*", {}},
        {"C:\\NODIR\\*.*", {}},
        {"D:\\TRIBBS\\*.*", {}},
        {"D:*.*", {}},
        {"*.CFG", {"KORVEX.CFG"}},
        {"KORVEX.LOG", {}},
    };
    for (const auto& [pattern, names] : cases) {
        Names found;
        // A missing folder or drive gives an empty list here, where openRead would throw.
        EXPECT_NO_THROW(found = fs->find(pattern)) << pattern;
        EXPECT_EQ(found, names) << pattern;
    }
    EXPECT_TRUE(fs->exists("c:\\tribbs\\mwork\\callers.log"));
    EXPECT_FALSE(fs->exists("E:\\CALLERS.LOG"));
    // The null device exists although no folder lists it.
    EXPECT_TRUE(fs->exists("NUL"));
    EXPECT_TRUE(fs->directoryExists("C:\\TRIBBS\\display"));
    EXPECT_TRUE(fs->directoryExists("C:\\"));
    EXPECT_FALSE(fs->directoryExists("D:\\"));
    // The path exists, but a file is not a folder.
    EXPECT_FALSE(fs->directoryExists("C:\\TRIBBS\\MWORK\\CALLERS.LOG"));
}

TEST(DosNameMatches, FoldsLettersAndKeepsNamePartsApart) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*.*", "ANY.TXT", true},      {"*.*", "NOEXT", true},         {"*.ZIP", "doom19s.zip", true},
        {"*.ZIP", "DOOM.ARJ", false},  {"DOOM*.*", "DOOM19S.ZIP", true}, {"D??M.*", "DOOM.TXT", true},
        {"D??M.*", "DM.TXT", false},   {"FILE?.TXT", "FILE.TXT", true}, {"FILE?.TXT", "FILE12.TXT", false},
        {"A.B", "a.b", true},          {"A.B", "A.BC", false},          {"*.T?T", "X.TXT", true},
        {"README", "README.TXT", false}, {"\x84.TXT", "\x84.TXT", true}, {"\x84.TXT", "\x8E.TXT", false},
    };
    for (const auto& c : cases) EXPECT_EQ(dosNameMatches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST_F(PathBoard, WritesGoToTheCaseVariantOrTheNameAsWritten) {
    auto fs = in("dos/work");
    // The opened file lives only to the end of the statement; closing it there lets the next line
    // read the bytes from disk.
    fs->openWrite("C:\\TRIBBS\\MWORK\\callers.log")->write("new");
    EXPECT_EQ(tree.read("dos/TRIBBS/MWORK/CALLERS.LOG"), "new");
    fs->openAppend("C:\\TRIBBS\\MWORK\\Callers.Log")->writeLine("more");
    // write adds nothing to the text, while writeLine ends it with CR and LF.
    EXPECT_EQ(tree.read("dos/TRIBBS/MWORK/CALLERS.LOG"), "newmore\r\n");
    fs->openWrite("C:\\TRIBBS\\DISPLAY\\LastCall.ANS")->write("x");
    // No variant of this name existed, so the file keeps the mixed case it was given.
    EXPECT_EQ(fs->find("C:\\TRIBBS\\DISPLAY\\*.*"), (std::vector<std::string>{"LastCall.ANS"}));
    EXPECT_EQ(fs->length("C:\\TRIBBS\\display\\LASTCALL.ANS"), 1);
}

TEST_F(PathBoard, NullDeviceSwallowsWritesAndReadsNothing) {
    auto fs = in("dos/work");
    fs->openWrite("NUL")->write("gone");
    // A folder before NUL makes no difference: no file of that name appears in it.
    fs->openAppend("C:\\TRIBBS\\NUL")->writeLine("gone");
    char buffer[4];
    EXPECT_EQ(fs->openRead("nul")->read(buffer, sizeof buffer), 0u);
    EXPECT_FALSE(tree.exists("dos/work/NUL"));
    EXPECT_FALSE(tree.exists("dos/TRIBBS/NUL"));
}

TEST_F(PathBoard, RenameDeleteAndFolders) {
    auto fs = in("dos/work");
    fs->rename("C:\\TRIBBS\\MWORK\\CALLERS.LOG", "C:\\TRIBBS\\MWORK\\CALLERS.$$$");
    EXPECT_EQ(tree.read("dos/TRIBBS/MWORK/CALLERS.$$$"), "log\r\n");
    EXPECT_FALSE(tree.exists("dos/TRIBBS/MWORK/CALLERS.LOG"));
    fs->rename("C:\\TRIBBS\\MWORK\\callers.$$$", "C:\\TRIBBS\\DISPLAY\\MOVED.LOG");
    EXPECT_EQ(tree.read("dos/TRIBBS/DISPLAY/MOVED.LOG"), "log\r\n");
    // Unlike rename, which refuses an existing target, this one replaces it. The target keeps its
    // spelling on disk, users.dat, although USERS.DAT was given.
    fs->renameOver("C:\\TRIBBS\\DISPLAY\\MOVED.LOG", "C:\\TRIBBS\\MWORK\\USERS.DAT");
    EXPECT_EQ(tree.read("dos/TRIBBS/MWORK/users.dat"), "log\r\n");
    EXPECT_FALSE(tree.exists("dos/TRIBBS/DISPLAY/MOVED.LOG"));
    fs->remove("c:\\tribbs\\mwork\\USERS.DAT");
    EXPECT_FALSE(tree.exists("dos/TRIBBS/MWORK/users.dat"));

    fs->makeDirectory("$TMP");
    EXPECT_TRUE(std::filesystem::is_directory(tree.path("dos/work/$TMP")));
    fs->changeDirectory("$tmp");
    // The current directory is reported as a host path with the spelling on disk, not as the $tmp
    // that was asked for.
    EXPECT_EQ(fs->currentDirectory(), host("dos/work/$TMP"));
    fs->openWrite("T$")->write("t");
    EXPECT_EQ(tree.read("dos/work/$TMP/T$"), "t");
    // A folder that still holds files cannot be removed, so T$ has to go first.
    fs->remove("T$");
    // Stepping out first keeps the current directory from naming a folder that is gone; a host
    // path works here as well as a DOS one.
    fs->changeDirectory(host("dos/work"));
    fs->removeDirectory("$TMP");
    EXPECT_FALSE(tree.exists("dos/work/$TMP"));
    EXPECT_EQ(fs->currentDirectory(), host("dos/work"));
}

// A file replaced through a temporary copy keeps its permission bits and,
// where the process may give them, its owner and group; a new file gets the
// usual ones.
TEST_F(PathBoard, AReplacedFileKeepsItsModeOwnerAndGroup) {
    auto fs = in("dos/work");
    const std::string file = tree.path("dos/TRIBBS/MWORK/CALLERS.LOG").string();
    // The mode 0444 matters most: a file nobody may write can still be replaced, because a rename
    // over it needs rights on the folder, not on the file.
    for (mode_t mode : {0640, 0600, 0444, 0755}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        // Giving a file to another owner normally takes the superuser, so elsewhere owned is false
        // and only the mode is checked.
        bool owned = ::geteuid() == 0 && ::chown(file.c_str(), 1234, 2345) == 0;
        replaceFile(*fs, "C:\\TRIBBS\\MWORK\\CALLERS.LOG", "new\r\n");
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        // The mask drops the bits for the file type, which stat returns in the same field.
        EXPECT_EQ(after.st_mode & 07777, mode);
        if (owned) {
            EXPECT_EQ(after.st_uid, 1234U);
            EXPECT_EQ(after.st_gid, 2345U);
        }
        EXPECT_EQ(tree.read("dos/TRIBBS/MWORK/CALLERS.LOG"), "new\r\n");
    }
    // The umask can only be read by setting it, so it is set to 0 for a moment and then put back.
    mode_t mask = ::umask(0);
    ::umask(mask);
    replaceFile(*fs, "C:\\TRIBBS\\MWORK\\NEW.DAT", "new\r\n");
    struct stat made {};
    ASSERT_EQ(::stat(tree.path("dos/TRIBBS/MWORK/NEW.DAT").c_str(), &made), 0);
    // With the common umask of 022 this gives 0666 & ~022 = 0644.
    EXPECT_EQ(made.st_mode & 0777, 0666 & ~mask);
}

// Folders are looked up once while the tree stays as the file system left
// it: a folder that was missing is found once it is made (by the BBS, say),
// and a folder the file system renamed or removed resolves anew.
TEST_F(PathBoard, FoldersResolveAnewWhenTheTreeChanges) {
    auto fs = in("dos/work");
    // No folder matches FILES yet, so the name stays as written; this answer must not be kept once
    // such a folder appears.
    EXPECT_EQ(fs->hostPath("C:\\TRIBBS\\FILES\\A.LST"), host("dos/TRIBBS/FILES/A.LST"));
    // This writes to the disk directly, behind the file system's back, and in small letters, so
    // the next answer has to differ from the last.
    tree.write("dos/TRIBBS/files/A.LST", "a");
    EXPECT_EQ(fs->hostPath("C:\\TRIBBS\\FILES\\A.LST"), host("dos/TRIBBS/files/A.LST"));
    EXPECT_TRUE(fs->exists("C:\\TRIBBS\\FILES\\A.LST"));

    // This look-up makes the file system resolve SUB.DIR before the rename, so that an answer it
    // kept would show up below.
    EXPECT_EQ(fs->hostPath("C:\\TRIBBS\\MWORK\\SUB.DIR\\INNER.TXT"), host("dos/TRIBBS/MWORK/SUB.DIR/INNER.TXT"));
    fs->rename("C:\\TRIBBS\\MWORK\\SUB.DIR", "C:\\TRIBBS\\MWORK\\sub.old");
    EXPECT_EQ(fs->hostPath("C:\\TRIBBS\\MWORK\\SUB.OLD\\INNER.TXT"), host("dos/TRIBBS/MWORK/sub.old/INNER.TXT"));
    fs->makeDirectory("C:\\TRIBBS\\MWORK\\Sub.Dir");
    // The name SUB.DIR now belongs to a new folder spelled Sub.Dir; the old spelling must not come
    // back.
    EXPECT_EQ(fs->hostPath("C:\\TRIBBS\\MWORK\\SUB.DIR\\NEW.TXT"), host("dos/TRIBBS/MWORK/Sub.Dir/NEW.TXT"));
}

// A folder is listed once while it stays as listed: the names this file
// system makes, renames and removes there are taken into its listing and
// seen at once, in any letter case.
TEST_F(PathBoard, ItsOwnNewRenamedAndRemovedNamesAreSeenInAnyCase) {
    auto fs = in("dos/work");
    const std::string folder = "C:\\TRIBBS\\MWORK\\";
    // Asking first makes the file system list the folder without this name, so the new file has to
    // be added to that listing.
    EXPECT_FALSE(fs->exists(folder + "new.txt"));
    fs->openWrite(folder + "NEW.TXT")->write("made");
    EXPECT_EQ(fs->find(folder + "new.txt"), (std::vector<std::string>{"NEW.TXT"}));
    EXPECT_EQ(fs->hostPath(folder + "New.Txt"), host("dos/TRIBBS/MWORK/NEW.TXT"));

    fs->rename(folder + "new.txt", folder + "MOVED.TXT");
    EXPECT_FALSE(fs->exists(folder + "new.txt"));
    EXPECT_EQ(fs->openRead(folder + "moved.txt")->readAt(0, 4), "made");
    fs->renameOver(folder + "moved.txt", folder + "Users.Dat");
    EXPECT_FALSE(fs->exists(folder + "Moved.Txt"));
    // The target's spelling on disk, users.dat, wins over the Users.Dat given.
    EXPECT_EQ(tree.read("dos/TRIBBS/MWORK/users.dat"), "made");
    fs->remove(folder + "USERS.DAT");
    // After the removal the old spelling has to be forgotten: the new file is made as Users.Dat,
    // not as users.dat.
    fs->openWrite(folder + "Users.Dat")->write("anew");
    EXPECT_EQ(tree.read("dos/TRIBBS/MWORK/Users.Dat"), "anew");
    EXPECT_FALSE(tree.exists("dos/TRIBBS/MWORK/users.dat"));

    fs->openAppend(folder + "Lines.Txt")->writeLine("one");
    // Three letters with CR and LF make 5 bytes.
    EXPECT_EQ(fs->length(folder + "LINES.TXT"), 5);
    fs->discard(folder + "LINES.TXT");
    EXPECT_FALSE(fs->exists(folder + "lines.txt"));
    // The discarded file was spelled Lines.Txt; the new one has to take its letters from this
    // call.
    fs->openWrite(folder + "LINES.TXT")->write("x");
    EXPECT_TRUE(tree.exists("dos/TRIBBS/MWORK/LINES.TXT"));

    fs->makeDirectory(folder + "Sub");
    EXPECT_TRUE(fs->directoryExists(folder + "SUB"));
    // The small letters show that a folder just made can also be removed under another spelling.
    fs->removeDirectory(folder + "sub");
    EXPECT_FALSE(fs->directoryExists(folder + "SUB"));
}

// Waits until a change made now gets a later time than the folder's last
// change: a host whose clock for file times moves in coarse steps gives a
// change within the same step the same time.
void waitForTheFileClockToPass(const test::TempTree& tree, const std::string& folder) {
    // The folder's own time is taken once, and then a probe file is rewritten until its time is
    // later. The probe lies in other, so writing it does not change the time of the folder being
    // waited for.
    struct stat listed {};
    ASSERT_EQ(::stat(tree.path(folder).c_str(), &listed), 0);
    // There is no limit on the tries; with a pause of a millisecond between them, the loop ends
    // when the clock for file times moves on.
    for (struct stat probe {};; ::usleep(1000)) {
        tree.write("other/probe", "p");
        ASSERT_EQ(::stat(tree.path("other/probe").c_str(), &probe), 0);
        // Nanoseconds count only within equal seconds: 11 s and 5 ns is later than 10 s and 900
        // ns, although 5 is less than 900.
        if (probe.st_mtim.tv_sec > listed.st_mtim.tv_sec ||
            (probe.st_mtim.tv_sec == listed.st_mtim.tv_sec && probe.st_mtim.tv_nsec > listed.st_mtim.tv_nsec)) {
            return;
        }
    }
}

// A name another program (the BBS) adds, removes or renames in a folder that
// was listed, or that this file system has just changed, is seen at the next
// look-up, in any letter case.
TEST_F(PathBoard, NamesAnotherProgramAddsOrRemovesAreSeenAtTheNextLookUp) {
    auto fs = in("dos/work");
    const std::string folder = "C:\\TRIBBS\\MWORK\\";
    EXPECT_FALSE(fs->exists(folder + "UPLOAD.ZIP"));
    // The folder has just been listed; a file added within the same clock step could leave its
    // time unchanged, and the stale listing would seem to hold.
    waitForTheFileClockToPass(tree, "dos/TRIBBS/MWORK");
    tree.write("dos/TRIBBS/MWORK/upload.zip", "zip");
    EXPECT_EQ(fs->find(folder + "UPLOAD.ZIP"), (std::vector<std::string>{"upload.zip"}));
    EXPECT_EQ(fs->hostPath(folder + "Upload.Zip"), host("dos/TRIBBS/MWORK/upload.zip"));

    // A change of its own comes first here, so that its updated listing is the one another
    // program's rename has to overrule.
    fs->openWrite(folder + "MINE.TXT")->write("mine");
    waitForTheFileClockToPass(tree, "dos/TRIBBS/MWORK");
    // The standard library renames the file without this file system knowing of it.
    std::filesystem::rename(tree.path("dos/TRIBBS/MWORK/upload.zip"), tree.path("dos/TRIBBS/MWORK/late.arj"));
    EXPECT_FALSE(fs->exists(folder + "UPLOAD.ZIP"));
    EXPECT_EQ(fs->openRead(folder + "LATE.ARJ")->readAt(0, 3), "zip");
    fs->openWrite(folder + "UPLOAD.ZIP")->write("own");
    // The variant upload.zip is gone, so the new file takes the capitals it was given.
    EXPECT_EQ(tree.read("dos/TRIBBS/MWORK/UPLOAD.ZIP"), "own");

    waitForTheFileClockToPass(tree, "dos/TRIBBS/MWORK");
    // The same name returns in other letters: a listing still holding MINE.TXT would lead to a
    // file that is gone.
    std::filesystem::remove(tree.path("dos/TRIBBS/MWORK/MINE.TXT"));
    tree.write("dos/TRIBBS/MWORK/mine.txt", "theirs");
    EXPECT_EQ(fs->openRead(folder + "Mine.Txt")->readAt(0, 6), "theirs");
}

TEST_F(PathBoard, RecordReadsAndLengths) {
    tree.write("dos/TRIBBS/MWORK/USERS.BIN", std::string("0123456789", 10));
    auto fs = in("dos/work");
    auto file = fs->openRead("C:\\TRIBBS\\MWORK\\USERS.BIN");
    EXPECT_EQ(file->size(), 10);
    // Offsets count from 0, so three bytes from 4 are "456".
    EXPECT_EQ(file->readAt(4, 3), "456");
    // Only two bytes remain from offset 8, so a read across the end comes back short.
    EXPECT_EQ(file->readAt(8, 5), "89");
    // Reading wholly past the end gives an empty text and not a failure.
    EXPECT_EQ(file->readAt(20, 5), "");
    // A negative offset is refused with a situation of its own, unlike one past the end.
    EXPECT_EQ(situationOf([&] { file->seek(-1); }), situation::badRecordNumber);
    EXPECT_EQ(fs->length("C:\\TRIBBS\\MWORK\\USERS.BIN"), 10);
}

TEST_F(PathBoard, DriveLettersOfTheMapAreFoldedAndRelativeFoldersAbsolute) {
    // The small drive letter and the slash at the end are both deliberate: neither may change how
    // a path resolves.
    DriveMap lower{{'c', tree.path("dos").string() + "/"}};
    auto fs = makeHostFileSystem(tree.path("dos/work").string(), lower);
    EXPECT_TRUE(fs->exists("C:\\TRIBBS\\MWORK\\CALLERS.LOG"));
    // This works only if the current directory is recognised as lying on drive C:, in spite of the
    // map's extra slash.
    EXPECT_EQ(fs->hostPath("\\TRIBBS"), host("dos/TRIBBS"));
}

// One holder at a time: a second lock on the file is refused while the first
// is held, another process sees it held, and the file goes with the lock.
TEST_F(PathBoard, ALockHasOneHolderAndItsFileGoesWithIt) {
    auto files = in("dos/work");
    // A null result means that someone else holds the lock; it is not an error.
    auto lock = files->tryLock("KORVEX.LCK");
    ASSERT_NE(lock, nullptr);
    lock->describe("process 1\r\n");
    EXPECT_EQ(tree.read("dos/work/KORVEX.LCK"), "process 1\r\n");
    // Even the same file system object in the same process does not get the lock twice.
    EXPECT_EQ(files->tryLock("KORVEX.LCK"), nullptr);
    EXPECT_TRUE(files->lockHeld("KORVEX.LCK"));
    pid_t child = ::fork();
    // The child asks through file systems of its own and answers by its exit status: 0 if the lock
    // looks held and cannot be taken. It leaves with _exit, which runs no destructors, so the
    // child's copies of the lock and the tree do not remove the parent's files.
    if (child == 0) ::_exit(in("dos/work")->lockHeld("KORVEX.LCK") && !in("dos/work")->tryLock("KORVEX.LCK") ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The parent has waited for the child before this, so the lock was still held while the child
    // asked.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    lock.reset();
    EXPECT_FALSE(tree.exists("dos/work/KORVEX.LCK"));
    // A lock file that does not exist counts as not held.
    EXPECT_FALSE(files->lockHeld("KORVEX.LCK"));
    // Once released, the lock can be taken again; this one is let go at the end of the statement.
    EXPECT_NE(files->tryLock("KORVEX.LCK"), nullptr);
}

}  // namespace
}  // namespace korvex

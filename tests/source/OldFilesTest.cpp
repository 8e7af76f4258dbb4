/*
 * Tests removing and archiving aged data files. The fixture writes files under the data folder
 * with modification times set days back from its clock. CustomRemoveOldFiles and
 * CustomArchiveOldFiles do nothing until LSM_Init has set their keep days, and they run at most
 * once per clock hour. CustomSource runs both steps from its settings, removal first, both after
 * being given a variable and again when it is released. Each step logs what it did, or its own
 * error.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "source/CustomArchiveOldFiles.h"
#include "source/CustomRemoveOldFiles.h"
#include "source/CustomSource.h"
#include "source/SourceFixture.h"

namespace fs = std::filesystem;

namespace {
struct OldFiles : SourceFixture {
    // Writes the text and sets the file's time daysOld days before the fixture clock's present.
    void Aged(const std::string& relative, int daysOld, const std::string& text = "x") {
        WriteText(data.file(relative), text);
        SetFileTime(data.file(relative), clock.Now().addDays(-daysOld));
    }
    bool Exists(const std::string& path) const { return fs::exists(path); }
    // Root ends in a backslash, and the file patterns are built onto it.
    std::string Root() const { return data.path() + "\\"; }
    TempDir archive;
};
}  // namespace

// Keep days are clamped: 3 and -5 rise to 7, 2000 falls to 1000, and 30 stays. The log always
// states the clamped value.
TEST_F(OldFiles, KeepDaysAreClampedAndLogged) {
    struct Case {
        int given, kept;
    } cases[] = {{3, 7}, {2000, 1000}, {30, 30}, {-5, 7}};
    for (const auto& c : cases) {
        CustomRemoveOldFiles r(pw);
        r.LSM_Init(c.given);
        EXPECT_EQ(r.KeepDays(), c.kept);
        EXPECT_TRUE(LogHas("Logs will be removed after they are older than " + std::to_string(c.kept) + " days."));
    }
}

// The clock starts at 10:15. Thirty minutes on, 10:45 is the same hour and is refused; 11:05 is a
// new hour and is allowed.
TEST_F(OldFiles, RunsAtMostOncePerClockHour) {
    CustomArchiveOldFiles a(pw);
    EXPECT_FALSE(a.LSM_AllowedToRun());  // not initialised
    a.LSM_Init(30);
    EXPECT_TRUE(a.LSM_AllowedToRun());
    clock.Advance(30 * 60);  // 10:45
    EXPECT_FALSE(a.LSM_AllowedToRun());
    clock.Advance(20 * 60);  // 11:05
    EXPECT_TRUE(a.LSM_AllowedToRun());
}

// The pattern matches OLD2.CSV too, so letter case does not matter, but old.txt is not matched.
// The freed size is 2048 + 1024 = 3072 bytes, shown as 3.00 kB with 1024 bytes to the kB.
TEST_F(OldFiles, RemovesFilesOlderThanTheKeepDays) {
    Aged("old.csv", 31, std::string(2048, 'x'));
    Aged("OLD2.CSV", 40, std::string(1024, 'x'));
    Aged("young.csv", 29);
    Aged("old.txt", 60);
    CustomRemoveOldFiles r(pw);
    r.LSM_Init(30);
    r.LSM_Run(Root() + "*.csv");
    EXPECT_FALSE(Exists(data.file("old.csv")));
    EXPECT_FALSE(Exists(data.file("OLD2.CSV")));
    EXPECT_TRUE(Exists(data.file("young.csv")));
    EXPECT_TRUE(Exists(data.file("old.txt")));
    EXPECT_TRUE(LogHas("Removed 2 logs. Freed 3.00 kB of disk space."));
}

// An uninitialised remover leaves old files alone. A folder that does not exist removes nothing
// and logs no "Removed" line.
TEST_F(OldFiles, NothingRemovedNothingLoggedAndUninitialisedDoesNothing) {
    Aged("old.csv", 31);
    CustomRemoveOldFiles idle(pw);
    idle.LSM_Run(Root() + "*.csv");
    EXPECT_TRUE(Exists(data.file("old.csv")));
    CustomRemoveOldFiles r(pw);
    r.LSM_Init(30);
    r.LSM_Run(data.file("missing") + "\\*.csv");
    EXPECT_FALSE(LogHas("Removed "));
}

// The file keeps its path below the source root inside the archive folder and overwrites the copy
// already there.
TEST_F(OldFiles, ArchiveMirrorsTheSourceTree) {
    fs::create_directory(data.file("AREA1"));
    Aged("AREA1/old.csv", 31, "new");
    Aged("AREA1/young.csv", 3);
    fs::create_directories(archive.file("AREA1"));
    WriteText(archive.file("AREA1/old.csv"), "stale copy");  // overwritten
    Set("X27350\\ARCHIVE_DATA_PATH", archive.path());
    CustomArchiveOldFiles a(pw);
    a.LSM_Init(30);
    a.LSM_Run(Root() + "AREA1\\*.CSV", Root() + "AREA1\\");
    EXPECT_FALSE(Exists(data.file("AREA1/old.csv")));
    EXPECT_EQ(ReadText(archive.file("AREA1/old.csv")), "new");
    EXPECT_TRUE(Exists(data.file("AREA1/young.csv")));
    EXPECT_TRUE(LogHas("Archived 1 logs to " + archive.path() + "/AREA1\\."));
}

// ArchiveFolderFor adds the folder's path below the source root to the archive folder, with a
// separator between them when the archive path has none. So top.csv goes to arch/top.csv, not
// archtop.csv.
TEST_F(OldFiles, ArchiveRootWithoutSeparatorGetsOne) {
    Set("X27350\\SOURCE_DATA_PATH", Root());  // ends in a separator: relative paths do not start with one
    fs::create_directory(data.file("AREA1"));
    Aged("AREA1/old.csv", 31);
    Aged("top.csv", 31);
    Set("X27350\\ARCHIVE_DATA_PATH", archive.path() + "/arch");
    CustomArchiveOldFiles a(pw);
    a.LSM_Init(30);
    EXPECT_EQ(a.ArchiveFolderFor(Root() + "AREA1\\"), archive.path() + "/arch/AREA1\\");
    EXPECT_EQ(a.ArchiveFolderFor(Root()), archive.path() + "/arch/");
    a.LSM_Run(Root() + "AREA1\\*.csv");
    EXPECT_TRUE(Exists(archive.file("arch/AREA1/old.csv")));
    // Files of the source root itself go inside the archive folder, not beside it.
    CustomArchiveOldFiles top(pw);
    top.LSM_Init(30);
    top.LSM_Run(Root() + "*.csv");
    EXPECT_TRUE(Exists(archive.file("arch/top.csv")));
    EXPECT_FALSE(Exists(archive.path() + "/archtop.csv"));
}

// Each root form leaves the file in place and logs the refusal with the folder as given.
TEST_F(OldFiles, ArchiveRefusesTheRootFolder) {
    for (const char* root : {"/", "C:\\", "//"}) {
        Aged("old.csv", 31);
        Set("X27350\\ARCHIVE_DATA_PATH", root);
        CustomArchiveOldFiles a(pw);
        a.LSM_Init(30);
        a.LSM_Run(Root() + "*.csv");
        EXPECT_TRUE(Exists(data.file("old.csv"))) << root;
        EXPECT_TRUE(LogHas(std::string("Old data files are not archived: the archive folder '") + root +
                           "' is the root folder."))
            << root;
    }
}

// a.csv, 25 days old, is past both 10 days for removal and 20 for archiving. Removal ran first, so
// nothing was archived. Once removal needs 100 days, the run on release archives c.csv.
TEST_F(OldFiles, SourceRemovesBeforeItArchivesAtFacilityEndAndOnRelease) {
    Set("X27350\\REMOVE_SOURCEFILE", "TRUE");
    Set("X27350\\ARCHIVE", "TRUE");
    Set("X27350\\DAYS_TO_REMOVE_FILES", "10");
    Set("X27350\\DAYS_TO_ARCHIVE", "20");
    Set("X27350\\ARCHIVE_DATA_PATH", archive.path());
    Aged("a.csv", 25);
    Aged("b.csv", 15);
    {
        CustomSource s(pw);
        s.VariableSettings(TagRead("FT101", ""));
        EXPECT_TRUE(s.HoldLastRunDate());
        // Old enough for both: removal came first, nothing was archived.
        EXPECT_FALSE(Exists(data.file("a.csv")));
        EXPECT_FALSE(Exists(archive.file("a.csv")));
        EXPECT_FALSE(Exists(data.file("b.csv")));
        Set("X27350\\DAYS_TO_REMOVE_FILES", "100");
        Aged("c.csv", 25);
    }
    // Released: the step ran once more, now archiving.
    EXPECT_FALSE(Exists(data.file("c.csv")));
    EXPECT_TRUE(Exists(archive.file("c.csv")));
}

// The broken archive day count stops archiving and is reported as error 13. Later, broken removal
// days stop only removal, and a.csv is still archived.
TEST_F(OldFiles, BrokenSettingsStopOnlyTheirOwnStepAndAreReported) {
    Set("X27350\\REMOVE_SOURCEFILE", "maybe");
    Set("X27350\\ARCHIVE", "TRUE");
    Set("X27350\\DAYS_TO_ARCHIVE", "lots");
    Aged("a.csv", 2000);
    { CustomSource s(pw); }
    EXPECT_TRUE(Exists(data.file("a.csv")));
    EXPECT_EQ(activity.lines, std::vector<std::string>{"Error while archiving old data files: 13 - Type mismatch"});
    activity.lines.clear();
    Set("X27350\\REMOVE_SOURCEFILE", "TRUE");
    Set("X27350\\DAYS_TO_REMOVE_FILES", "many");
    Set("X27350\\DAYS_TO_ARCHIVE", "30");
    Set("X27350\\ARCHIVE_DATA_PATH", archive.path());
    { CustomSource s(pw); }  // never given a tag: the configured root is swept
    EXPECT_TRUE(Exists(archive.file("a.csv")));
    EXPECT_EQ(activity.lines, std::vector<std::string>{"Error while removing old data files: 13 - Type mismatch"});
    EXPECT_TRUE(LogHas("Error while removing old data files: 13 - Type mismatch"));
}

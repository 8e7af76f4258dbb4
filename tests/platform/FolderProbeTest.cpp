// The folder checks behind the source dialog's test and the program folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include <sys/stat.h>

#include "platform/FileSystem.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Each case gives a path, whether IsFolder must call it a folder, the text IsFolder must leave in
// error (empty when the path could be looked at), and what WriteProbeFailure returns: no value
// when a file could be made there, otherwise the system's reason.
TEST(FolderProbe, SaysWhyAFolderCannotBeLookedAtOrWrittenInto) {
    TempDir dir;
    WriteText(dir.file("plain"), "x");
    struct Case {
        std::string path;
        bool folder;
        std::string lookError;
        std::optional<std::string> writeFailure;
    };
    const std::vector<Case> cases = {
        {dir.path(), true, "", std::nullopt},
        {dir.file("plain"), false, "", "Not a directory"},
        {dir.file("missing"), false, "No such file or directory", "No such file or directory"},
        // Nobody may create files there, root included.
        {"/proc", true, "", "No such file or directory"},
    };
    // A plain file is not a folder, yet looking at it leaves error empty; only the write probe
    // fails, with "Not a directory".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The error string is declared inside the loop, so text from one case can never be
        // compared in the next.
        std::string error;
        EXPECT_EQ(FileSystem::IsFolder(c.path, error), c.folder);
        EXPECT_EQ(error, c.lookError);
        EXPECT_EQ(FileSystem::WriteProbeFailure(c.path), c.writeFailure);
    }
}

// 1.tmp is made first. After the probe it still reads "mine" and the folder holds exactly one
// entry, so the probe neither wrote over it nor left anything of its own behind.
TEST(FolderProbe, TouchesNoFileOfTheFolderAndLeavesNoneBehind) {
    TempDir dir;
    WriteText(dir.file("1.tmp"), "mine");
    EXPECT_EQ(FileSystem::WriteProbeFailure(dir.path()), std::nullopt);
    EXPECT_EQ(ReadText(dir.file("1.tmp")), "mine");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1u);
}



// Files the programs make in a program folder: exactly the shared mode
// whatever the umask; never written through a link or into a non-file; an
// existing file keeps the mode it has.
TEST(ProgramFiles, MadeSharedWithTheGroupAndNeverThroughALink) {
    TempDir dir;
    // With umask 077 any group bit asked for at creation would be cleared, so the 0660 checked
    // below shows that both files get kProgramFileMode whatever the umask.
    const mode_t saved = ::umask(077);
    std::string error;
    {
        // The lock lives only inside this block and is released before its file is inspected.
        auto lock = FileSystem::FileLock::Acquire(dir.file("x.lock"), false, error);
        ASSERT_TRUE(lock) << error;
    }
    ASSERT_TRUE(FileSystem::AppendText(dir.file("x.log_handle"), "a\n", FileSystem::kProgramFileMode));
    ::umask(saved);
    for (const char* name : {"x.lock", "x.log_handle"}) {
        // Masking with perms::all compares only the nine permission bits: read and write for owner
        // and group, nothing for others.
        EXPECT_EQ(fs::status(dir.file(name)).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write)
            << name;
    }
    // The existing file is narrowed to 0600 before the append, so the checks after it show that
    // the text is added ("a\nb\n") and the mode is not reset.
    fs::permissions(dir.file("x.log_handle"), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(FileSystem::AppendText(dir.file("x.log_handle"), "b\n", FileSystem::kProgramFileMode));
    EXPECT_EQ(ReadText(dir.file("x.log_handle")), "a\nb\n");
    EXPECT_EQ(fs::status(dir.file("x.log_handle")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // At .lock names sit a link to a real file, a link to a missing file, and a folder.
    WriteText(dir.file("victim"), "keep");
    fs::create_symlink(dir.file("victim"), dir.file("linked.lock"));
    fs::create_symlink(dir.file("nowhere"), dir.file("dangling.lock"));
    fs::create_directory(dir.file("folder.lock"));
    struct Case {
        const char* name;
        const char* says;
    } cases[] = {
        {"linked.lock", "it is a symbolic link"},
        {"dangling.lock", "it is a symbolic link"},
        {"folder.lock", "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        error.clear();
        EXPECT_FALSE(FileSystem::FileLock::Acquire(dir.file(c.name), false, error));
        // For either link the reason is a fixed phrase; for the folder it is the system's text.
        EXPECT_EQ(error, std::string("cannot open ") + dir.file(c.name) + ": " + c.says);
        EXPECT_FALSE(FileSystem::AppendText(dir.file(c.name), "x", FileSystem::kProgramFileMode));
    }
    // victim still reads "keep" and nowhere was never created, so no call went through a link.
    EXPECT_EQ(ReadText(dir.file("victim")), "keep");
    EXPECT_FALSE(fs::exists(dir.file("nowhere")));
}

}  // namespace

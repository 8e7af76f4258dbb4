// The folder checks behind the source dialog's test and the program folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "platform/FileSystem.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_EQ(FileSystem::IsFolder(c.path, error), c.folder);
        EXPECT_EQ(error, c.lookError);
        EXPECT_EQ(FileSystem::WriteProbeFailure(c.path), c.writeFailure);
    }
}

TEST(FolderProbe, TouchesNoFileOfTheFolderAndLeavesNoneBehind) {
    TempDir dir;
    WriteText(dir.file("1.tmp"), "mine");
    EXPECT_EQ(FileSystem::WriteProbeFailure(dir.path()), std::nullopt);
    EXPECT_EQ(ReadText(dir.file("1.tmp")), "mine");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1u);
}

}  // namespace

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/OutputFile.h"
#include "support/TestSupport.h"

namespace {
using FileSystem::OutputFile;

struct Replacement : ::testing::Test {
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    unsigned Mode(const std::string& path) const {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    TempDir dir;
};
}  // namespace

// The new file stays under a hidden name until it is committed; without a
// commit it goes and the old file is as it was. The new file takes the old
// one's mode, and through a link the link's target is replaced.
TEST_F(Replacement, AppearsOnlyWhenCommitted) {
    for (const bool viaLink : {false, true}) {
        SCOPED_TRACE(viaLink ? "through a link" : "the file itself");
        const std::string real = dir.file("out.csv");
        const std::string named = viaLink ? dir.file("link.csv") : real;
        WriteText(real, "old\r\n");
        ::chmod(real.c_str(), 0640);
        if (viaLink) std::filesystem::create_symlink("out.csv", named);
        for (const bool commit : {false, true}) {
            std::string error;
            auto file = OutputFile::CreateReplacement(named, error);
            ASSERT_TRUE(file) << error;
            EXPECT_EQ(file->Path().rfind(dir.file(".out.csv.partial-"), 0), 0u) << file->Path();
            ASSERT_TRUE(file->Write("new\r\n", error)) << error;
            EXPECT_EQ(ReadText(named), "old\r\n");
            if (commit) {
                ASSERT_TRUE(file->Commit(error)) << error;
                EXPECT_TRUE(file->Committed());
            }
            file.reset();
            EXPECT_EQ(ReadText(named), commit ? "new\r\n" : "old\r\n");
            EXPECT_EQ(Files(), (viaLink ? std::vector<std::string>{"link.csv", "out.csv"}
                                        : std::vector<std::string>{"out.csv"}));
            EXPECT_EQ(Mode(real), 0640u);
        }
        EXPECT_EQ(std::filesystem::is_symlink(named), viaLink);
        std::filesystem::remove(named);
        std::filesystem::remove(real);
    }
}

// Only a regular file is replaced: a rename over a device or folder would
// swap it for a plain file, which must never happen.
TEST_F(Replacement, RefusedForAnythingButAFile) {
    std::filesystem::create_directory(dir.file("folder"));
    std::filesystem::create_symlink("/dev/null", dir.file("null.csv"));
    struct Case {
        std::string target;
        std::string error;
    } cases[] = {
        {dir.file("folder"), "cannot replace " + dir.file("folder") + ": it is not a regular file"},
        {"/dev/null", "cannot replace /dev/null: it is not a regular file"},
        {dir.file("null.csv"), "cannot replace " + dir.file("null.csv") + ": it is not a regular file"},
        {dir.file("missing/out.csv"),
         "cannot create a temporary file in " + dir.file("missing") + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(OutputFile::CreateReplacement(c.target, error)) << c.target;
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"folder", "null.csv"}));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// A scratch file has no name in its folder, so that nothing of it can stay
// behind, and its content reads back whole.
TEST(ScratchFile, NamelessAndReadBackWhole) {
    TempDir dir;
    std::string error;
    auto scratch = OutputFile::CreateScratch(dir.path(), ".out.csv.pending", error);
    ASSERT_TRUE(scratch) << error;
    EXPECT_TRUE(FileSystem::ListFiles(dir.path()).empty());
    const std::string big(3 << 20, 'x');  // more than one read
    ASSERT_TRUE(scratch->Write(big, error)) << error;
    ASSERT_TRUE(scratch->Write("end", error)) << error;
    auto out = OutputFile::OpenForAppend(dir.file("out.csv"), error);
    ASSERT_TRUE(out) << error;
    EXPECT_TRUE(out->Created());
    ASSERT_TRUE(out->Write("head ", error)) << error;
    ASSERT_TRUE(out->WriteContentOf(*scratch, error)) << error;
    EXPECT_EQ(ReadText(dir.file("out.csv")), "head " + big + "end");
}

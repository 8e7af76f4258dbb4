#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/OutputFile.h"
#include "support/TestSupport.h"

// What the programs write into their program folder and output folders,
// met with what someone who may write there (but is not root) could have put
// in the place of a file: a link to a file of a user the program must not
// touch, a folder, a pipe. Owners other than root can only be given by root:
// those cases run as root only.
namespace {
namespace fs = std::filesystem;

// Users the files of the cases belong to; no account is needed for them.
constexpr uid_t kOther = 4242;
constexpr uid_t kThird = 4343;

struct Facts {
    std::string content;
    unsigned mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    bool operator==(const Facts&) const = default;
};

Facts FactsOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    return {ReadText(path), static_cast<unsigned>(st.st_mode & 07777), st.st_uid, st.st_gid};
}

void PrintTo(const Facts& f, std::ostream* os) {
    *os << "'" << f.content << "' mode " << std::oct << f.mode << std::dec << " owner " << f.owner << ":" << f.group;
}

// A file of another user, written as that user would have it.
void OthersFile(const std::string& path, const std::string& content, unsigned mode, uid_t owner) {
    WriteText(path, content);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
}

struct PlantedLink : ::testing::Test {
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "files of other users can only be made by root";
    }
    TempDir dir;
};

// The configuration, the run record and the metrics are saved whole
// (WriteFileAtomic). Whatever was planted at the file's place is replaced by
// a regular file of the new content; only a regular file that was there
// passes on its mode and owner. What a link leads to is left exactly as it
// was, and a new file takes the owner of its folder, not of a link's target.
TEST_F(PlantedLink, ASaveReplacesWhatIsInThePlaceAndTouchesNothingElse) {
    // The program folder of a service account, written by root (a `config`
    // command run with sudo, say).
    const std::string folder = dir.file("home");
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), kThird, kThird), 0);
    const std::string victim = dir.file("victim");
    struct Case {
        const char* name;
        std::function<void(const std::string&)> plant;
        Facts saved;  // the file at the saved path afterwards
    } cases[] = {
        {"a link to another user's file",
         [&](const std::string& at) { fs::create_symlink(victim, at); },
         {"new", 0660, kThird, kThird}},
        {"a relative link",
         [&](const std::string& at) { fs::create_symlink("../victim", at); },
         {"new", 0660, kThird, kThird}},
        {"a link to a link to the file",
         [&](const std::string& at) {
             fs::create_symlink(victim, dir.file("hop"));
             fs::create_symlink(dir.file("hop"), at);
         },
         {"new", 0660, kThird, kThird}},
        {"a link to nowhere",
         [&](const std::string& at) { fs::create_symlink(dir.file("nowhere"), at); },
         {"new", 0660, kThird, kThird}},
        {"a link to a folder",
         [&](const std::string& at) { fs::create_directory_symlink(dir.path(), at); },
         {"new", 0660, kThird, kThird}},
        {"a pipe",
         [&](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); },
         {"new", 0660, kThird, kThird}},
        {"nothing", [](const std::string&) {}, {"new", 0660, kThird, kThird}},
        // The file of the program folder's owner: it stays theirs, and so does its mode.
        {"the regular file of another user",
         [&](const std::string& at) { OthersFile(at, "old", 0640, kOther); },
         {"new", 0640, kOther, kOther}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OthersFile(victim, "secret", 0600, kOther);
        const Facts before = FactsOf(victim);
        const std::string path = FileSystem::Join(folder, "x27350.xml");
        c.plant(path);
        const auto error = FileSystem::WriteFileAtomic(path, "new", FileSystem::kProgramFileMode);
        EXPECT_FALSE(error) << *error;
        EXPECT_FALSE(fs::is_symlink(path));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        EXPECT_EQ(FactsOf(path), c.saved);
        EXPECT_EQ(FactsOf(victim), before);
        EXPECT_FALSE(fs::exists(dir.file("nowhere")));
        EXPECT_FALSE(fs::exists(dir.file("x27350.xml")));
        fs::remove(path);
        fs::remove(dir.file("hop"));
    }
    // Nothing of the saves is left behind.
    EXPECT_TRUE(fs::is_empty(folder));
}

// A folder in the file's place is not a file to replace: the save fails and
// the folder is as it was.
TEST(SavedWhole, OverAFolderItFailsAndLeavesIt) {
    TempDir dir;
    fs::create_directories(dir.file("x27350.xml/inside"));
    EXPECT_TRUE(FileSystem::WriteFileAtomic(dir.file("x27350.xml"), "new"));
    EXPECT_TRUE(fs::is_directory(dir.file("x27350.xml/inside")));
    EXPECT_EQ(FileSystem::ListFiles(dir.path()), std::vector<std::string>{});
}

// An old data file is archived by a copy into the archive folder: a link
// planted there under the data file's name is replaced by the copy, and the
// file it leads to stays as it was. Without overwrite an existing name stays.
TEST_F(PlantedLink, AnArchiveCopyReplacesALinkAndNeverWritesThroughIt) {
    fs::create_directory(dir.file("archive"));
    WriteText(dir.file("data.csv"), "a,b\r\n");
    ::chmod(dir.file("data.csv").c_str(), 0640);
    OthersFile(dir.file("victim"), "secret", 0600, kOther);
    const Facts victim = FactsOf(dir.file("victim"));
    fs::create_symlink(dir.file("victim"), dir.file("archive/data.csv"));

    EXPECT_FALSE(FileSystem::CopyFile(dir.file("data.csv"), dir.file("archive/data.csv"), false));
    EXPECT_TRUE(fs::is_symlink(dir.file("archive/data.csv")));
    ASSERT_TRUE(FileSystem::CopyFile(dir.file("data.csv"), dir.file("archive/data.csv"), true));
    EXPECT_FALSE(fs::is_symlink(dir.file("archive/data.csv")));
    EXPECT_EQ(FactsOf(dir.file("archive/data.csv")), (Facts{"a,b\r\n", 0640, 0, 0}));
    EXPECT_EQ(FactsOf(dir.file("victim")), victim);
    EXPECT_EQ(FileSystem::ListFiles(dir.file("archive")), std::vector<std::string>{"data.csv"});
    // A new name is made without overwrite too.
    ASSERT_TRUE(FileSystem::CopyFile(dir.file("data.csv"), dir.file("archive/new.csv"), false));
    EXPECT_EQ(ReadText(dir.file("archive/new.csv")), "a,b\r\n");
}

// The folders the definition upload unpacks into are never reached through
// a link: what is written there cannot land elsewhere.
TEST(FolderBelow, MadeOnlyAsFoldersNeverThroughALink) {
    TempDir dir;
    fs::create_directory(dir.file("elsewhere"));
    fs::create_directory(dir.file("home"));
    fs::create_directory_symlink(dir.file("elsewhere"), dir.file("home/temp"));
    WriteText(dir.file("home/file"), "");
    struct Case {
        std::string relative;
        std::string refusal;  // empty: made
    } cases[] = {
        {"temp", "the folder " + dir.file("home/temp") + " is a symbolic link"},
        {"temp/C/L", "the folder " + dir.file("home/temp") + " is a symbolic link"},
        {"file/C", dir.file("home/file") + " is not a folder"},
        {"../elsewhere", "the folder ../elsewhere would lead out of " + dir.file("home")},
        {"made/C/L/V", ""},
        {"made/C/L/V", ""},  // there already
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        const auto why = FileSystem::CreateFolderBelow(dir.file("home"), c.relative);
        EXPECT_EQ(why.value_or(""), c.refusal);
    }
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(dir.file("home/made/C/L/V"))));
    EXPECT_TRUE(fs::is_empty(dir.file("elsewhere")));
}

// The replacement of the output file: through the operator's link the file
// it leads to is replaced with its mode and owner; a link planted beside it
// under the name of a replacement is not written through.
TEST_F(PlantedLink, TheOutputFilesReplacementOwnsLikeTheFileItReplaces) {
    fs::create_directory(dir.file("real"));
    OthersFile(dir.file("real/out.csv"), "old", 0640, kOther);
    fs::create_symlink(dir.file("real/out.csv"), dir.file("out.csv"));
    std::string error;
    auto file = FileSystem::OutputFile::CreateReplacement(dir.file("out.csv"), error);
    ASSERT_TRUE(file) << error;
    ASSERT_TRUE(file->Write("new", error)) << error;
    ASSERT_TRUE(file->Commit(error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir.file("out.csv")));
    EXPECT_EQ(FactsOf(dir.file("real/out.csv")), (Facts{"new", 0640, kOther, kOther}));
    // A new output file is root's: no owner is taken from anywhere.
    file = FileSystem::OutputFile::CreateReplacement(dir.file("new.csv"), error);
    ASSERT_TRUE(file) << error;
    ASSERT_TRUE(file->Commit(error)) << error;
    EXPECT_EQ(FactsOf(dir.file("new.csv")).owner, 0u);
}

// The sweep before a replacement: exactly the hidden replacements of this
// output file that killed runs left (".NAME.partial-" and six letters or
// digits), regular files of this user (or, for root, of the replaced file's
// owner), not held by a replacement being written. Everything else stays.
TEST(StalePartials, OnlyThisFilesLeftoversGo) {
    TempDir dir;
    const bool root = ::geteuid() == 0;
    WriteText(dir.file("out.csv"), "old");
    if (root) {
        ASSERT_EQ(::chown(dir.file("out.csv").c_str(), kOther, kOther), 0);
    }
    WriteText(dir.file("victim"), "keep");
    std::string error;
    auto writing = FileSystem::OutputFile::CreateReplacement(dir.file("out.csv"), error);
    ASSERT_TRUE(writing) << error;
    const std::string busy = FileSystem::FileName(writing->Path());
    struct Case {
        std::string name;
        std::function<void(const std::string&)> make;
        bool removed;
        bool asRoot = false;  // the case needs root
    } cases[] = {
        {".out.csv.partial-Ab3xY9", [](const std::string& p) { WriteText(p, "half"); }, true},
        {".out.csv.partial-000000", [](const std::string& p) { WriteText(p, ""); }, true},
        {".out.csv.partial-Ab3xY", [](const std::string& p) { WriteText(p, "half"); }, false},
        {".out.csv.partial-Ab3xY9z", [](const std::string& p) { WriteText(p, "half"); }, false},
        {".out.csv.partial-Ab3x.9", [](const std::string& p) { WriteText(p, "half"); }, false},
        {"out.csv.partial-Ab3xY9", [](const std::string& p) { WriteText(p, "half"); }, false},
        {".out.csv.Ab3xY9", [](const std::string& p) { WriteText(p, "half"); }, false},
        {".other.csv.partial-Ab3xY9", [](const std::string& p) { WriteText(p, "half"); }, false},
        {".out.csv.partial-Link00", [&](const std::string& p) { fs::create_symlink(dir.file("victim"), p); }, false},
        {".out.csv.partial-Gone00", [&](const std::string& p) { fs::create_symlink(dir.file("none"), p); }, false},
        {".out.csv.partial-Folder", [](const std::string& p) { fs::create_directory(p); }, false},
        {".out.csv.partial-Pipe00", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, false},
        {busy, [](const std::string&) {}, false},
        {".out.csv.partial-Others", [](const std::string& p) { OthersFile(p, "theirs", 0644, kThird); }, false, true},
        {".out.csv.partial-Owners", [](const std::string& p) { OthersFile(p, "half", 0640, kOther); }, true, true},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        if (c.asRoot && !root) continue;
        c.make(dir.file(c.name));
        if (c.removed) expected.push_back(dir.file(c.name));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FileSystem::RemoveStalePartials(dir.file("out.csv")), expected);
    for (const Case& c : cases) {
        if (c.asRoot && !root) continue;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fs::exists(fs::symlink_status(dir.file(c.name))), !c.removed);
    }
    EXPECT_EQ(ReadText(dir.file("victim")), "keep");
    EXPECT_EQ(ReadText(dir.file("out.csv")), "old");
    // The replacement being written was left alone and still goes in place.
    ASSERT_TRUE(writing->Write("new", error)) << error;
    ASSERT_TRUE(writing->Commit(error)) << error;
    EXPECT_EQ(ReadText(dir.file("out.csv")), "new");
}

// Through the operator's link the leftovers are those beside the file it
// leads to; the link's own folder is not swept.
TEST(StalePartials, ThroughALinkBesideTheFileItLeadsTo) {
    TempDir dir;
    fs::create_directory(dir.file("real"));
    WriteText(dir.file("real/out.csv"), "old");
    fs::create_symlink(dir.file("real/out.csv"), dir.file("out.csv"));
    WriteText(dir.file("real/.out.csv.partial-abcdef"), "half");
    WriteText(dir.file(".out.csv.partial-abcdef"), "half");
    EXPECT_EQ(FileSystem::RemoveStalePartials(dir.file("out.csv")),
              std::vector<std::string>{dir.file("real/.out.csv.partial-abcdef")});
    EXPECT_TRUE(fs::exists(dir.file(".out.csv.partial-abcdef")));
    // A target that is not there yet has none, and a folder gives nothing to sweep.
    EXPECT_TRUE(FileSystem::RemoveStalePartials(dir.file("new.csv")).empty());
    EXPECT_TRUE(FileSystem::RemoveStalePartials(dir.file("real")).empty());
}

}  // namespace

/*
 * Tests for reading zip archives. Each archive is written with ZipWriter into its own numbered
 * file in a temporary folder, opened with ZipArchive, and single entries are extracted to a path
 * the test chooses. The fixture's Write and ErrorOf helpers reduce each case to an archive path
 * and the ZepError number it raises, or zero when nothing is thrown. The cases cover which entry
 * names count as safe or top level, case-insensitive lookup, refusing a whole archive that holds
 * an outward-leading name, replacing a symbolic link at the destination, and errors from
 * unreadable archives and unwritable destinations.
 */
#include "platform/ZipArchive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "base/ZepError.h"
#include "platform/FileSystem.h"
#include "support/TestSupport.h"

// Reading received archives: only named top-level entries are written, to
// the caller's path, and names that could lead outside refuse the archive.
namespace {

// Bytes no text conversion survives: every byte value, repeated past the
// extraction buffer's size.
std::string BinaryBytes(std::size_t size) {
    std::string out(size, '\0');
    unsigned v = 7;
    for (std::size_t i = 0; i < size; ++i) {
        v = v * 1103515245u + 12345u;
        // Indexes below 256 give the byte equal to the index, so every value 0 to 255 appears
        // once. After that each byte is bits 16 to 23 of a multiply-add value seeded with 7.
        out[i] = static_cast<char>(i < 256 ? i : (v >> 16) & 0xFF);
    }
    return out;
}

struct ZipArchiveTest : ::testing::Test {
    std::string Write(const std::vector<std::pair<std::string, std::string>>& entries) {
        // The counter gives each call its own file (package1.zip, package2.zip, ...), so two
        // archives in one test never overwrite each other.
        const std::string path = dir.file("package" + std::to_string(++count) + ".zip");
        ZipWriter w(path);
        for (const auto& [name, bytes] : entries) w.Add(name, bytes);
        // The writer is closed before the path is returned, so the archive opened next is the
        // finished file.
        w.Close();
        return path;
    }
    long ErrorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const ZepError& e) {
            // Only ZepError is caught, and its number is the result. A return of 0 means f
            // finished without throwing, so a test that expects an error compares against a
            // non-zero code.
            return e.number();
        }
        return 0;
    }
    // The folder's entries, sorted.
    std::vector<std::string> Listing(const std::string& folder) {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    TempDir dir;
    int count = 0;
};

TEST(ZipEntryNames, OnlyNamesThatStayInsideTheirFolderAreSafe) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"collector", true},
        {"Browser.exe", true},
        {"docs/readme.txt", true},
        {"docs/", true},
        {"...", true},
        {"a..b", true},
        {"", false},
        {"../evil", false},
        {"..", false},
        {"docs/../../evil", false},
        {"..\\evil", false},
        {"docs\\..\\..\\x", false},
        {"/etc/passwd", false},
        {"\\evil", false},
        {"C:evil", false},
        {"c:/windows/x", false},
        {"./collector", false},
        {"docs/./x", false},
    };
    // The name is put in quotes in the failure message so that an empty case can be seen.
    for (const auto& [name, safe] : cases) EXPECT_EQ(ZipArchive::IsSafeEntryName(name), safe) << "'" << name << "'";
    // Top level means the name has neither a forward slash nor a backslash. A leading ../
    // therefore also fails.
    EXPECT_TRUE(ZipArchive::IsTopLevelName("help.chm"));
    EXPECT_FALSE(ZipArchive::IsTopLevelName("docs/help.chm"));
    EXPECT_FALSE(ZipArchive::IsTopLevelName("docs\\help.chm"));
    EXPECT_FALSE(ZipArchive::IsTopLevelName("../help.chm"));
}

TEST_F(ZipArchiveTest, ExtractsANamedEntryWithoutRegardToCaseAndKeepsEveryByte) {
    // Both the collector entry's CRLF text and the binary entry must come back byte for byte.
    const std::string exe = BinaryBytes(200 * 1024);
    const std::string path = Write({{"collector", "27350\r\n"}, {"Browser.exe", exe}, {"docs/readme", "x"}});
    ZipArchive zip(path);
    // EntryNames keeps the archive's order and spelling, including the nested name. HasEntry and
    // ExtractEntry match names without regard to case.
    EXPECT_EQ(zip.EntryNames(), (std::vector<std::string>{"collector", "Browser.exe", "docs/readme"}));
    EXPECT_TRUE(zip.HasEntry("BROWSER.EXE"));
    FileSystem::CreateFolder(dir.file("out"));
    zip.ExtractEntry("browser.exe", dir.file("out/browser.exe"));
    EXPECT_EQ(FileSystem::ReadFile(dir.file("out/browser.exe")), exe);
    // Nothing else was written, and no temporary file is left beside it.
    EXPECT_EQ(Listing(dir.file("out")), std::vector<std::string>{"browser.exe"});
}

TEST_F(ZipArchiveTest, OnlyTopLevelEntriesOfTheNameAreFoundAndTwoInDifferentCaseAreRefused) {
    FileSystem::CreateFolder(dir.file("out"));
    const std::string nested = Write({{"sub/collector", "1"}});
    ZipArchive zip(nested);
    // A nested entry is not found by its last part alone. A requested name that holds a slash or
    // leads upward is refused as BadName.
    EXPECT_EQ(ErrorOf([&] { zip.ExtractEntry("collector", dir.file("out/collector")); }), ZipErrors::NoSuchEntry);
    EXPECT_EQ(ErrorOf([&] { zip.ExtractEntry("sub/collector", dir.file("out/collector")); }), ZipErrors::BadName);
    EXPECT_EQ(ErrorOf([&] { zip.ExtractEntry("../collector", dir.file("out/collector")); }), ZipErrors::BadName);

    ZipArchive twice(Write({{"collector", "1"}, {"COLLECTOR", "2"}}));
    // Two top-level entries that differ only in case cannot be told apart by a case-insensitive
    // lookup, so neither is extracted. The output folder stays empty after all four refusals.
    EXPECT_EQ(ErrorOf([&] { twice.ExtractEntry("collector", dir.file("out/collector")); }), ZipErrors::AmbiguousEntry);
    EXPECT_TRUE(Listing(dir.file("out")).empty());
}

TEST_F(ZipArchiveTest, AnArchiveHoldingANameThatLeadsOutsideIsRefusedWhole) {
    // Each bad name sits between two harmless entries, so the refusal cannot depend on where the
    // bad entry falls in the list.
    for (const std::string bad : {"../evil", "/tmp/evil", "docs/../../evil", "..\\evil"}) {
        const std::string path = Write({{"collector", "1"}, {bad, "owned"}, {"version", "2"}});
        try {
            ZipArchive zip(path);
            ADD_FAILURE() << bad << " was accepted";
        } catch (const ZepError& e) {
            EXPECT_EQ(e.number(), ZipErrors::UnsafeEntryName);
            // The error's description quotes the refused name.
            EXPECT_NE(e.description().find("'" + bad + "'"), std::string::npos) << e.description();
        }
    }
    // Nothing was written beside the temporary folder or at the absolute path.
    EXPECT_FALSE(FileSystem::IsFile(dir.file("../evil")));
    EXPECT_FALSE(FileSystem::IsFile("/tmp/evil"));
}

TEST_F(ZipArchiveTest, ALinkAtTheDestinationIsReplacedNotFollowed) {
    WriteText(dir.file("outside"), "keep me");
    FileSystem::CreateFolder(dir.file("out"));
    // The destination is a link to a file outside the output folder. Writing through the link
    // would change that file.
    ASSERT_EQ(::symlink(dir.file("outside").c_str(), dir.file("out/collector").c_str()), 0);
    ZipArchive zip(Write({{"collector", "27350"}}));
    zip.ExtractEntry("collector", dir.file("out/collector"));
    EXPECT_EQ(ReadText(dir.file("outside")), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(dir.file("out/collector")));
    EXPECT_EQ(ReadText(dir.file("out/collector")), "27350");
}

TEST_F(ZipArchiveTest, UnreadableArchivesAndUnwritableDestinationsGiveErrors) {
    WriteText(dir.file("notzip.zip"), "this is no archive");
    // The zip library's own numbers and texts.
    EXPECT_NE(ErrorOf([&] { ZipArchive z(dir.file("notzip.zip")); }), 0);
    // A missing archive throws as well.
    EXPECT_NE(ErrorOf([&] { ZipArchive z(dir.file("missing.zip")); }), 0);

    ZipArchive zip(Write({{"collector", "1"}}));
    // The destination's folder does not exist, and extraction reports WriteFailed rather than
    // creating it.
    EXPECT_EQ(ErrorOf([&] { zip.ExtractEntry("collector", dir.file("no/such/folder/collector")); }),
              ZipErrors::WriteFailed);
}

}  // namespace

/*
 * Tests a cache of parsed data files and the folder listing used beside it. The cache returns the
 * same parsed object while the file and the layout settings stay unchanged. It parses again when
 * the file's content and time change or the layout differs, yet it still keeps a single entry per
 * path. It drops the entry of a removed file, reports an unreadable path as Failed with error
 * text, and evicts the least recently used files once a byte budget is exceeded. ListDataFiles
 * sorts matching names without regard to case and reports dangling or looping links separately.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "source/LineLayouts.h"
#include "source/ParsedFileCache.h"
#include "source/SourceFiles.h"
#include "support/TestSupport.h"

TEST(ParsedFileCache, ParsesOnceWhileTheFileIsUnchanged) {
    TempDir dir;
    const std::string path = dir.file("a.csv");
    WriteText(path, "h\n03/15/2024,14:05,1\n");
    LineLayout layout = TwoColumns();
    layout.headerRows = 1;
    ParsedFileCache cache;

    auto first = cache.Get(path, layout);
    ASSERT_EQ(first.status, DataFolder::ReadStatus::Ok);
    auto second = cache.Get(path, layout);
    EXPECT_EQ(second.file, first.file);
    EXPECT_EQ(cache.ParseCount(), 1u);

    // Same size, new content and time: read again.
    WriteText(path, "h\n03/15/2024,14:06,2\n");
    // The new text has the same length as the old, so the file time is also moved to make the
    // change show.
    SetFileTime(path, DateTime::fromParts(2024, 1, 1));
    auto third = cache.Get(path, layout);
    // Pointer comparison: a new parse yields a different object, while the earlier one stays alive
    // through `first`.
    EXPECT_NE(third.file, first.file);
    EXPECT_EQ(third.file->LineAt(1).date.minute, DateTime::fromParts(2024, 3, 15, 14, 6));
    EXPECT_EQ(cache.ParseCount(), 2u);
    // The first parse stays valid for whoever still holds it.
    EXPECT_EQ(first.file->LineText(1), "03/15/2024,14:05,1");

    // Other settings: parsed again.
    layout.headerRows = 0;
    EXPECT_EQ(cache.Get(path, layout).file->LineAt(0).date.kind, LineDate::Kind::RuntimeError);
    EXPECT_EQ(cache.ParseCount(), 3u);
    EXPECT_EQ(cache.FileCount(), 1u);
}

TEST(ParsedFileCache, MissingAndUnreadableFiles) {
    TempDir dir;
    ParsedFileCache cache;
    const std::string path = dir.file("gone.csv");
    WriteText(path, "x\n");
    ASSERT_EQ(cache.Get(path, {}).status, DataFolder::ReadStatus::Ok);
    std::filesystem::remove(path);
    EXPECT_EQ(cache.Get(path, {}).status, DataFolder::ReadStatus::Missing);
    // A file found missing loses its cache entry.
    EXPECT_EQ(cache.FileCount(), 0u);

    // A folder whose name matches a data file cannot be read, so it reports Failed.
    std::filesystem::create_directory(dir.file("folder.csv"));
    const auto r = cache.Get(dir.file("folder.csv"), {});
    EXPECT_EQ(r.status, DataFolder::ReadStatus::Failed);
    EXPECT_FALSE(r.error.empty());
}

TEST(ParsedFileCache, DropsLeastRecentlyUsedBeyondItsBudget) {
    TempDir dir;
    const std::string big(100000, 'x');
    for (const char* n : {"a", "b", "c"}) WriteText(dir.file(n), big);
    // A 250000-byte budget holds two 100000-byte files but not three.
    ParsedFileCache cache(250000);
    cache.Get(dir.file("a"), {});
    cache.Get(dir.file("b"), {});
    cache.Get(dir.file("a"), {});  // a is now more recent than b
    // Adding c goes over the budget; b is the least recent, so it is dropped.
    cache.Get(dir.file("c"), {});
    EXPECT_EQ(cache.FileCount(), 2u);
    EXPECT_LE(cache.ByteCount(), 250000u);
    cache.Get(dir.file("a"), {});
    EXPECT_EQ(cache.ParseCount(), 3u);  // a was kept
    cache.Get(dir.file("b"), {});
    EXPECT_EQ(cache.ParseCount(), 4u);  // b was dropped
}

TEST(ListDataFiles, NameOrderWithoutRegardToCase) {
    TempDir dir;
    for (const char* n : {"b.csv", "A.CSV", "c.Csv", "a2.csv", "skip.txt", "B.CSV"}) WriteText(dir.file(n), "");
    // A folder matching the mask is not listed, and skip.txt fails the mask.
    std::filesystem::create_directory(dir.file("sub.csv"));
    const auto names = ListDataFiles(dir.path(), "*.csv");
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, (std::vector<std::string>{"A.CSV", "a2.csv", "B.CSV", "b.csv", "c.Csv"}));
    // A missing folder gives no list at all, while an empty folder gives an empty list.
    EXPECT_FALSE(ListDataFiles(dir.file("missing"), "*"));
    EXPECT_TRUE(ListDataFiles(dir.file("sub.csv"), "*")->empty());
}

// A link that leads to no file is named apart from the files, with the
// system's reason; it never hides the folder's other files.
TEST(ListDataFiles, LinksToNoFileAreNamedApart) {
    TempDir dir;
    for (const char* n : {"a.csv", "c.csv"}) WriteText(dir.file(n), "x\n");
    std::filesystem::create_directory(dir.file("sub"));
    std::filesystem::create_symlink("missing.csv", dir.file("b_dangling.csv"));
    std::filesystem::create_symlink("d_loop.csv", dir.file("d_loop.csv"));
    std::filesystem::create_symlink("a.csv", dir.file("e_link.csv"));
    std::filesystem::create_symlink("sub", dir.file("f_folder.csv"));
    std::filesystem::create_symlink("missing.txt", dir.file("g_dangling.txt"));
    // The stale entry is absent from the expected result, so the call replaces the list's contents
    // rather than appending.
    std::vector<DataFolder::DeadEntry> dead{{"stale", "left from before"}};
    const auto names = ListDataFiles(dir.path(), "*.csv", &dead);
    ASSERT_TRUE(names);
    // e_link resolves to a file and is listed; f_folder leads to a folder and appears in neither
    // list.
    EXPECT_EQ(*names, (std::vector<std::string>{"a.csv", "c.csv", "e_link.csv"}));
    EXPECT_EQ(dead, (std::vector<DataFolder::DeadEntry>{{"b_dangling.csv", "No such file or directory"},
                                                        {"d_loop.csv", "Too many levels of symbolic links"}}));
    // Without a list for them the files are the same.
    EXPECT_EQ(ListDataFiles(dir.path(), "*.csv"), names);
}

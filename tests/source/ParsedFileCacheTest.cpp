#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "source/ParsedFileCache.h"
#include "source/SourceFiles.h"
#include "support/TestSupport.h"

namespace {

LineLayout TwoColumns() {
    LineLayout l;
    l.dateCol = "1";
    l.timeCol = "2";
    return l;
}

LineDate DateOf(const std::string& line, const LineLayout& layout) {
    std::vector<FieldSpan> f;
    SplitCsvFields(line, layout.separator, f);
    return ResolveLineDate(line, f, layout);
}

}  // namespace

TEST(ResolveLineDate, DatesTimesAndFailures) {
    using K = LineDate::Kind;
    LineLayout one;
    one.dateTimeOneColumn = true;
    LineLayout two = TwoColumns();
    LineLayout defaults;  // date and time both in column 1
    LineLayout broken = TwoColumns();
    broken.timeCol = "x";
    LineLayout noBool = TwoColumns();
    noBool.dateTimeOneColumn = std::nullopt;

    struct Case { const char* line; const LineLayout* layout; K kind; int err; DateTime minute; } cases[] = {
        {"03/15/2024 14:05:59,1", &one, K::Ok, 0, DateTime::fromParts(2024, 3, 15, 14, 5)},
        {"2024-03-15 14:05,1", &one, K::Ok, 0, DateTime::fromParts(2024, 3, 15, 14, 5)},
        {"14:05:30,1", &one, K::Ok, 0, DateTime::fromParts(1899, 12, 30, 14, 5)},
        {"yesterday,1", &one, K::BadDateTime, 0, {}},
        {"03/15/2024,14:05:10,1", &two, K::Ok, 0, DateTime::fromParts(2024, 3, 15, 14, 5)},
        {"3/5/2024,2:05:10 PM,1", &two, K::Ok, 0, DateTime::fromParts(2024, 3, 5, 14, 5)},
        {"03/15/2024,late,1", &two, K::BadDateOrTime, 0, {}},
        {"15.03.2024,14:05,1", &two, K::BadDateOrTime, 0, {}},
        {"03/15/2024", &two, K::RuntimeError, 9, {}},                 // no time field
        {"03/15/2024 14:05,1", &defaults, K::RuntimeError, 13, {}},   // joined text is no date
        {"03/15/2024,14:05", &broken, K::RuntimeError, 13, {}},       // column setting not a number
        {"03/15/2024,14:05", &noBool, K::RuntimeError, 13, {}},       // one-column setting not a boolean
    };
    for (const auto& c : cases) {
        const LineDate d = DateOf(c.line, *c.layout);
        EXPECT_EQ(d.kind, c.kind) << c.line;
        if (c.kind == K::Ok) {
            EXPECT_EQ(d.minute, c.minute) << c.line;
        }
        if (c.kind == K::RuntimeError) {
            EXPECT_EQ(d.errorNumber, c.err) << c.line;
        }
    }
}

TEST(ParsedDataFile, LineEndsAndByteOrderMark) {
    struct Case { std::string content; std::vector<std::string> lines; } cases[] = {
        {"h\r\na,1\r\nb,2\r\n", {"h", "a,1", "b,2"}},
        {"h\na,1\nb,2", {"h", "a,1", "b,2"}},
        {"\xEF\xBB\xBFh\na,1\n", {"h", "a,1"}},
        {"h\n\na,1\n", {"h", "", "a,1"}},        // an empty line is a line
        {"h\ra,1\n", {"h\ra,1"}},                // a lone CR ends nothing
        {"", {}},
        {"\xEF\xBB\xBF", {}},
    };
    for (const auto& c : cases) {
        const auto f = ParsedDataFile::Parse(c.content, LineLayout{});
        ASSERT_TRUE(f);
        std::vector<std::string> got;
        for (size_t i = 0; i < f->LineCount(); ++i) got.emplace_back(f->LineText(i));
        EXPECT_EQ(got, c.lines);
    }
}

TEST(ParsedDataFile, HeaderLinesAreNotDated) {
    LineLayout layout = TwoColumns();
    layout.headerRows = 2;
    const auto f = ParsedDataFile::Parse("Date,Time,FT101\nunits\n03/15/2024,14:05,1\n", layout);
    ASSERT_EQ(f->LineCount(), 3u);
    EXPECT_EQ(f->LineAt(0).date.kind, LineDate::Kind::Ok);
    EXPECT_EQ(f->LineAt(2).date.minute, DateTime::fromParts(2024, 3, 15, 14, 5));
    EXPECT_EQ(f->Fields(0).size(), 3u);
}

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
    SetFileTime(path, DateTime::fromParts(2024, 1, 1));
    auto third = cache.Get(path, layout);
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
    EXPECT_EQ(cache.FileCount(), 0u);

    std::filesystem::create_directory(dir.file("folder.csv"));
    const auto r = cache.Get(dir.file("folder.csv"), {});
    EXPECT_EQ(r.status, DataFolder::ReadStatus::Failed);
    EXPECT_FALSE(r.error.empty());
}

TEST(ParsedFileCache, DropsLeastRecentlyUsedBeyondItsBudget) {
    TempDir dir;
    const std::string big(100000, 'x');
    for (const char* n : {"a", "b", "c"}) WriteText(dir.file(n), big);
    ParsedFileCache cache(250000);
    cache.Get(dir.file("a"), {});
    cache.Get(dir.file("b"), {});
    cache.Get(dir.file("a"), {});  // a is now more recent than b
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
    std::filesystem::create_directory(dir.file("sub.csv"));
    const auto names = ListDataFiles(dir.path(), "*.csv");
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, (std::vector<std::string>{"A.CSV", "a2.csv", "B.CSV", "b.csv", "c.Csv"}));
    EXPECT_FALSE(ListDataFiles(dir.file("missing"), "*"));
    EXPECT_TRUE(ListDataFiles(dir.file("sub.csv"), "*")->empty());
}

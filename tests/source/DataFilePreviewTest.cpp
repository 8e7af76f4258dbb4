/*
 * Tests ReadDataFilePreview, which reads the start of a file at a path with a given separator and
 * limits on lines and bytes. It returns the lines, a list of field spans for each line, the widest
 * column count, a flag telling whether the limits stopped the read, and on failure an error number
 * and text. The tests rebuild each line's fields as strings through FieldText and compare them
 * with the expected rows.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "source/DataFilePreview.h"
#include "support/TestSupport.h"

// The column picker's look at the start of a data file: bounded in lines and
// bytes, split into lines and fields as the readers split them.
TEST(DataFilePreview, ReadsNoMoreThanItsBoundsAndSplitsAsTheReaderDoes) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string content;
        char separator;
        std::size_t maxLines, maxBytes;
        std::vector<std::vector<std::string>> rows;
        bool cut;
    };
    std::string many;
    // Each of these 100000 lines has two fields, so a line limit of 3 stops the read long before
    // the end of the file.
    for (int i = 0; i < 100000; ++i) many += "a" + std::to_string(i) + ",b\n";
    // In the byte-limit case, "a,b\n" and "c,d\n" take 8 of the 10 bytes, so the two bytes read
    // from "longer" are dropped as a partial line and cut is set. The UTF-16 text is built with an
    // explicit length of 24 because it holds NUL bytes.
    const std::vector<Case> cases = {
        {"byte-order mark, CR LF, quotes and a last line without its end",
         "\xEF\xBB\xBF"
         "Date,\"Tag, one\",x\r\n03/04/2024,  1.5 ,\r\nlast",
         ',',
         10,
         1000,
         {{"Date", "Tag, one", "x"}, {"03/04/2024", "1.5", ""}, {"last"}},
         false},
        {"UTF-16 (little endian) shows as its text",
         std::string("\xFF\xFE"
                     "D\0a\0t\0e\0,\0\xE9\0\r\0\n\0"
                     "1\0,\0"
                     "2\0",
                     24),
         ',',
         10,
         1000,
         {{"Date", "\xC3\xA9"}, {"1", "2"}},
         false},
        {"LF line ends, an empty line kept, a lone CR inside a line",
         "h1,h2\n\na\rb,2\n",
         ',',
         10,
         1000,
         {{"h1", "h2"}, {""}, {"a\rb", "2"}},
         false},
        {"tab delimiter: commas are part of a field",
         "Date\tFT,101\r\n03/04/2024\t\"1,5\"\r\n",
         '\t',
         10,
         1000,
         {{"Date", "FT,101"}, {"03/04/2024", "1,5"}},
         false},
        {"many lines: only the first", many, ',', 3, 1 << 20, {{"a0", "b"}, {"a1", "b"}, {"a2", "b"}}, true},
        {"the byte limit cuts off a piece of a line",
         "a,b\nc,d\nlonger,line\n",
         ',',
         10,
         10,
         {{"a", "b"}, {"c", "d"}},
         true},
        {"one line longer than the byte limit is shown cut",
         std::string(5000, 'x'),
         ',',
         10,
         100,
         {{std::string(100, 'x')}},
         true},
        {"a byte-order mark alone", "\xEF\xBB\xBF", ',', 10, 100, {}, false},
        {"an empty file", "", ',', 10, 100, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case overwrites the same file, so no content from one case carries into the next.
        const std::string path = dir.file("data.csv");
        WriteText(path, c.content);
        const DataFilePreview p = ReadDataFilePreview(path, c.separator, c.maxLines, c.maxBytes);
        ASSERT_TRUE(p.ok) << p.description;
        std::vector<std::vector<std::string>> rows;
        std::size_t widest = 0;
        for (std::size_t i = 0; i < p.lines.size(); ++i) {
            rows.emplace_back();
            // fields[i] describes lines[i], so the two lists are read at the same index.
            for (const FieldSpan& f : p.fields[i]) rows.back().emplace_back(FieldText(p.lines[i], f));
            // columns must equal the longest row, for example 3 for the "Date,\"Tag, one\",x"
            // line.
            widest = std::max(widest, rows.back().size());
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(p.columns, widest);
        EXPECT_EQ(p.cut, c.cut);
    }
}

TEST(DataFilePreview, AFileThatCannotBeReadGivesItsErrorNumberAndText) {
    TempDir dir;
    const struct {
        std::string path;
        int number;
        const char* description;
    } cases[] = {{dir.file("gone.csv"), ENOENT, "No such file or directory"}, {dir.path(), EISDIR, "Is a directory"}};
    for (const auto& c : cases) {
        const DataFilePreview p = ReadDataFilePreview(c.path, ',', 10, 100);
        EXPECT_FALSE(p.ok) << c.path;
        EXPECT_EQ(p.errorNumber, c.number) << c.path;
        EXPECT_EQ(p.description, c.description) << c.path;
        // A failed read returns no lines at all.
        EXPECT_TRUE(p.lines.empty()) << c.path;
    }
}

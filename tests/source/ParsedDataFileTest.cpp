#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/LineLayouts.h"
#include "source/ParsedDataFile.h"

TEST(ParsedDataFile, LineEndsAndByteOrderMark) {
    struct Case {
        std::string content;
        std::vector<std::string> lines;
    } cases[] = {
        {"h\r\na,1\r\nb,2\r\n", {"h", "a,1", "b,2"}},
        {"h\na,1\nb,2", {"h", "a,1", "b,2"}},
        {"\xEF\xBB\xBFh\na,1\n", {"h", "a,1"}},
        {"h\n\na,1\n", {"h", "", "a,1"}},  // an empty line is a line
        {"h\ra,1\n", {"h\ra,1"}},          // a lone CR ends nothing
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

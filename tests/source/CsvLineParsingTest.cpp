#include <gtest/gtest.h>

#include <random>

#include "source/CsvLineParsing.h"
#include "source/SourceFiles.h"

namespace {
std::vector<std::string> Split(const std::string& line, const std::string& sep = ",") {
    std::vector<std::string> out;
    const int n = ParseCSV01(line, out, sep);
    EXPECT_EQ(n, static_cast<int>(out.size()));
    return out;
}
}  // namespace

TEST(ParseCSV01, SplitsFieldsAsTheLineSplitterDoes) {
    using V = std::vector<std::string>;
    struct Case {
        const char* line;
        V fields;
    } cases[] = {
        {"a, b ,c", {"a", "b", "c"}},
        {"\"x, y\",z", {"x, y", "z"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {"", {""}},
        {"a,   ", {"a", "   "}},              // blanks after the last separator stay
        {"\"ab\"cd", {"ab\"cd"}},             // text after a closing quote is kept with the quote
        {"\"a\"\"b\"", {"a\"\"b\""}},         // no unescaping of doubled quotes
        {"\"a\"\"b\",c", {"a\"\"b\"", "c"}},  // nor before a separator
        {"x,\"a\"\"b\"", {"x", "a\"\"b\""}},
        {"\"a\"\",b\"", {"a\"", "b\""}},  // the doubled quote ends the quoted part: the comma separates
        {"\"\",x", {"", "x"}},
        {" \"q\" ,r", {"q", "r"}},       // closing quote dropped before blanks and separator
        {"a b  c ,d", {"a b  c", "d"}},  // inner blanks stay, trailing ones go
        {"\"open, never closed", {"open, never closed"}},
        {"x\"y\",z", {"x\"y\"", "z"}},  // a quote inside an unquoted field is ordinary
        {"\t a\t,b", {"\t a\t", "b"}},  // a TAB is not a blank
        {",", {"", ""}},
        {"\"\"", {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(Split(c.line), c.fields) << "line: " << c.line;
}

TEST(ParseCSV01, AnyDelimiterButCommaMeansTab) {
    EXPECT_EQ(Split("a;b\tc", ";"), (std::vector<std::string>{"a;b", "c"}));
    EXPECT_EQ(Split("a,b\tc", "\t"), (std::vector<std::string>{"a,b", "c"}));
    EXPECT_EQ(Split("a,b", ", "), (std::vector<std::string>{"a,b"}));
    EXPECT_EQ(SeparatorChar(","), ',');
    EXPECT_EQ(SeparatorChar(""), '\t');
}

TEST(ParseCSV01, FieldSpansPointIntoTheLine) {
    std::vector<FieldSpan> spans{FieldSpan{1, 1}};  // appended after what is there
    const std::string line = "  12.5 , \"FT 101\"";
    EXPECT_EQ(SplitCsvFields(line, ',', spans), 2u);
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(FieldText(line, spans[1]), "12.5");
    EXPECT_EQ(FieldText(line, spans[2]), "FT 101");
}

TEST(TrimSpaces, OnlyBlanks) {
    EXPECT_EQ(TrimSpaces("  a b  "), "a b");
    EXPECT_EQ(TrimSpaces("\ta\t"), "\ta\t");
    EXPECT_EQ(TrimSpaces("   "), "");
}

TEST(MaskMatches, WildcardsWithoutRegardToCase) {
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    } cases[] = {
        {"data.csv", "*.CSV", true},
        {"DATA.CSV", "*.csv", true},
        {"data.csv.bak", "*.CSV", false},
        {"a1.csv", "a?.csv", true},
        {"a12.csv", "a?.csv", false},
        {"x.txt", "*", true},
        {"README", "*.*", true},
        {"ab", "*b*", true},
        {"abc", "a*b*c*", true},
        {"abd", "a*c", false},
        {"", "*", true},
        {"FT101.csv", "ft*.CSV", true},
        {"Plant_2024.CSV", "plant_????.csv", true},
    };
    for (const auto& c : cases) EXPECT_EQ(MaskMatches(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

TEST(SplitCsvFields, LinesWithoutQuotesSplitAsByTheStates) {
    // Lines of blanks, separators of both kinds, TABs and letters, with and
    // without quotes: the short way for plain lines gives the same spans.
    // Long lines without blanks or quotes (split a block at a time), some
    // with one blank or quote put anywhere in them, take the same spans too.
    std::mt19937 rng(11);
    const char alphabet[] = {' ', ' ', ',', ',', '\t', 'a', '7', '"'};
    const char bare[] = {',', ',', '\t', 'a', '7', '.'};
    for (int i = 0; i < 30000; ++i) {
        std::string line;
        if (i % 3 != 2) {
            const int length = std::uniform_int_distribution<int>(0, 12)(rng);
            for (int k = 0; k < length; ++k)
                line += alphabet[std::uniform_int_distribution<int>(0, i % 2 ? 7 : 6)(rng)];
        } else {
            const int length = std::uniform_int_distribution<int>(0, 70)(rng);
            for (int k = 0; k < length; ++k) line += bare[std::uniform_int_distribution<int>(0, 5)(rng)];
            if (i % 2 && !line.empty()) {
                line[std::uniform_int_distribution<std::size_t>(0, line.size() - 1)(rng)] = i % 4 == 1 ? ' ' : '"';
            }
        }
        for (const char separator : {',', '\t'}) {
            std::vector<FieldSpan> fast, byState;
            const std::size_t n = SplitCsvFields(line, separator, fast);
            EXPECT_EQ(SplitCsvFieldsByState(line, separator, byState), n);
            ASSERT_EQ(fast.size(), byState.size()) << "[" << line << "]";
            for (std::size_t f = 0; f < fast.size(); ++f) {
                EXPECT_EQ(FieldText(line, fast[f]), FieldText(line, byState[f])) << "[" << line << "] field " << f;
                if (fast[f].length > 0) {
                    EXPECT_EQ(fast[f].offset, byState[f].offset) << "[" << line << "] field " << f;
                }
            }
        }
    }
}

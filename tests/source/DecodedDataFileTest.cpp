// Data files decoded once: numbers instead of text, the text kept only where
// a reader needs it, and far less memory than the split text.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "base/TextForms.h"

#include "source/DecodedDataFile.h"
#include "support/TestSupport.h"

namespace {

// Builds a wide-layout spec with the date in column 1 and the time in column 2, both given as text
// settings, and the given number of header rows before the data (one unless told otherwise).
DecodeSpec Wide(std::size_t headerRows = 1) {
    DecodeSpec s;
    s.layout.dateCol = "1";
    s.layout.timeCol = "2";
    s.layout.headerRows = headerRows;
    return s;
}

// Builds a narrow-layout spec with date and time joined in one column and one header row. Each
// data line carries a tag in column 2 and its value in column 3, so values are gathered into one
// series per tag rather than one column per variable.
DecodeSpec Narrow() {
    DecodeSpec s;
    s.layout.dateTimeOneColumn = true;
    s.layout.headerRows = 1;
    s.narrow = true;
    s.tagColumn = 2;
    s.valueColumn = 3;
    return s;
}

// Seconds of a minute on the fixed test day, 2024-03-15. Minute, FirstMinute, LastMinute and
// MinuteOf are all compared against this form.
std::int64_t At(int h, int m) { return DateTime::fromParts(2024, 3, 15, h, m).seconds(); }

// Reads the text of each kept line by its index in KeptLines, so the result follows the order of
// that list.
std::vector<std::string> KeptTexts(const DecodedDataFile& f) {
    std::vector<std::string> out;
    for (std::size_t k = 0; k < f.KeptLines().size(); ++k) out.emplace_back(f.KeptText(k));
    return out;
}

}  // namespace

// The byte order mark does not reach the header text. The line with an extra field is held to the
// five-column width and decoded, not kept: its column 4 still reads 7.
TEST(DecodedDataFile, WideCellsMinutesAndKeptLines) {
    const auto f = DecodedDataFile::Decode(
        "\xEF\xBB\xBF"
        "Date,Time,A,B,C\r\n"
        "03/15/2024,14:05:59,1.5,ON,\"  \"\r\n"
        "03/15/2024,14:06:00,-2e3, , 7 \r\n"
        "03/15/2024,bad,1,2,3\r\n"
        "03/15/2024,14:07,4\r\n"             // short: kept
        "03/15/2024,14:04,5,6,7,extra\r\n",  // more fields: held to the width
        Wide());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->LineCount(), 6u);
    ASSERT_EQ(f->HeaderCount(), 1u);
    EXPECT_EQ(f->HeaderText(0), "Date,Time,A,B,C");
    EXPECT_EQ(f->Width(), 5u);
    EXPECT_EQ(f->FirstData(), 1u);
    EXPECT_EQ(f->KeptLines(), (std::vector<std::uint32_t>{3, 4}));
    EXPECT_EQ(KeptTexts(*f), (std::vector<std::string>{"03/15/2024,bad,1,2,3", "03/15/2024,14:07,4"}));

    // 14:05:59 falls to minute 14:05; the seconds are cut, not rounded.
    EXPECT_EQ(f->Minute(1), At(14, 5));  // seconds dropped
    EXPECT_EQ(f->Minute(2), At(14, 6));
    EXPECT_EQ(f->Minute(3), At(14, 6));  // kept lines hold their predecessor's minute
    EXPECT_FALSE(f->InTimeOrder());      // 14:04 after 14:06
    EXPECT_EQ(f->FirstMinute(), At(14, 4));
    EXPECT_EQ(f->LastMinute(), At(14, 6));

    using K = DecodedDataFile::Cell::Kind;
    // A cell is named by a 0-based column, where the date is column 0, and by its file line. A
    // quoted "  " stays Blank with its spaces, an unquoted " " is Blank with empty text, and " 7 "
    // still reads as the number 7.
    struct Case {
        std::size_t column;
        std::uint32_t line;
        K kind;
        double number;
        const char* text;
    } cases[] = {
        {2, 1, K::Number, 1.5, ""},       {3, 1, K::Text, 0, "ON"}, {4, 1, K::Blank, 0, "  "},
        {2, 2, K::Number, -2000, ""},     {3, 2, K::Blank, 0, ""},  {4, 2, K::Number, 7, ""},
        {0, 5, K::Text, 0, "03/15/2024"}, {4, 5, K::Number, 7, ""},
    };
    for (const auto& c : cases) {
        const auto cell = f->CellAt(c.column, c.line);
        EXPECT_EQ(cell.kind, c.kind) << c.column << "," << c.line;
        // CellBlank must agree, case by case, with the kind that CellAt reports.
        EXPECT_EQ(f->CellBlank(c.column, c.line), c.kind == K::Blank) << c.column << "," << c.line;
        if (c.kind == K::Number)
            EXPECT_EQ(cell.number, c.number) << c.column << "," << c.line;
        else
            EXPECT_EQ(cell.text, c.text) << c.column << "," << c.line;
    }
}

// In oneLong, 40 lines have four fields and one has nine, so the width is 4 and the long line is
// cut to it. In manyShort, odd i gives 20 three-field lines and even i gives 20 four-field lines.
TEST(DecodedDataFile, WidthIsWhatNearlyEveryLineHas) {
    // One long line does not make every other line short, and many short
    // lines bring the width down rather than keeping them all as text.
    std::string oneLong = "h\n03/15/2024,14:00,1,2,3,4,5,6,7\n";
    std::string manyShort = "h\n";
    for (int i = 0; i < 40; ++i) {
        oneLong += "03/15/2024,14:01,1,2\n";
        manyShort += i % 2 ? "03/15/2024,14:01,1\n" : "03/15/2024,14:01,1,2\n";
    }
    const auto a = DecodedDataFile::Decode(oneLong, Wide());
    EXPECT_EQ(a->Width(), 4u);
    EXPECT_TRUE(a->KeptLines().empty());
    // Width 3 means the 20 four-field lines lose their last field, instead of the 20 three-field
    // lines being kept as text.
    const auto b = DecodedDataFile::Decode(manyShort, Wide());
    EXPECT_EQ(b->Width(), 3u);
    EXPECT_TRUE(b->KeptLines().empty());
    // Lines at the same minute, 14:01 after 14:00, still count as in time order.
    EXPECT_TRUE(b->InTimeOrder());
}

TEST(DecodedDataFile, NarrowSeriesPerTagInFileOrder) {
    const auto f = DecodedDataFile::Decode(
        "DateTime,Tag,Value\n"
        "03/15/2024 14:00,FT101,1\n"
        "03/15/2024 14:00, LT202 ,2\n"
        "03/15/2024 14:01,FT101,3\n"
        "03/15/2024 13:59,FT101,4\n"    // back in time
        "03/15/2024 14:02,LT202,OFF\n"  // not numeric: kept
        "03/15/2024 14:02,  ,OFF\n"     // blank tag: passed over
        "yesterday,FT101,5\n"           // bad date: kept
        "03/15/2024 14:03,LT202\n"      // no value: kept
        "03/15/2024 14:04,ft101,6\n",
        Narrow());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->LineCount(), 10u);
    EXPECT_EQ(f->KeptLines(), (std::vector<std::uint32_t>{5, 7, 8}));
    const auto* ft = f->Series("FT101");
    ASSERT_TRUE(ft);
    // The entries stay in file order, 14:00, 14:01 and then 13:59. The step back in time makes
    // inTimeOrder false; the entries are not sorted.
    EXPECT_FALSE(ft->inTimeOrder);
    std::vector<std::tuple<std::int64_t, std::uint32_t, double>> got;
    for (const auto& e : ft->entries) got.emplace_back(f->MinuteOf(e), e.line, e.value);
    EXPECT_EQ(got, (std::vector<std::tuple<std::int64_t, std::uint32_t, double>>{
                       {At(14, 0), 1, 1}, {At(14, 1), 3, 3}, {At(13, 59), 4, 4}}));
    const auto* lt = f->Series("LT202");
    ASSERT_TRUE(lt);
    EXPECT_TRUE(lt->inTimeOrder);
    ASSERT_EQ(lt->entries.size(), 1u);
    EXPECT_EQ(lt->entries[0].line, 2u);
    ASSERT_TRUE(f->Series("ft101"));  // letter case makes another tag
    EXPECT_FALSE(f->Series("XX"));

    // With tag column 0 a narrow decode gives no file at all.
    DecodeSpec noTagColumn = Narrow();
    noTagColumn.tagColumn = 0;
    EXPECT_FALSE(DecodedDataFile::Decode("h\n03/15/2024 14:00,A,1\n", noTagColumn));
}

// 1440 minutes of 20 tags. The wide bound is 1440 × (22 × 8 + 8 + 40) + 4096 = 326,656 bytes. The
// narrow bound is 1440 × 20 × 16 + 5,120 + 4,096 = 470,016 bytes.
TEST(DecodedDataFile, TakesLittleMoreMemoryThanTheNumbersNeed) {
    // A day of minute values of 20 tags, as a plant writes them.
    std::string wide = "Date,Time";
    for (int t = 0; t < 20; ++t) wide += ",T" + std::to_string(t);
    wide += "\r\n";
    std::string narrow = "DateTime,Tag,Value\r\n";
    char buf[64];
    for (int m = 0; m < 1440; ++m) {
        std::snprintf(buf, sizeof buf, "03/15/2024,%02d:%02d:00", m / 60, m % 60);
        wide += buf;
        for (int t = 0; t < 20; ++t) {
            // Both files get the same value for minute m and tag t. For example, m = 1 and t = 2
            // give 200 + 9 % 97 = 209 and 3 % 100 = 3, so "209.03".
            std::snprintf(buf, sizeof buf, ",%d.%02d", 200 + (m * 7 + t) % 97, (m + t) % 100);
            wide += buf;
            std::snprintf(buf, sizeof buf, "03/15/2024 %02d:%02d:00,T%d,%d.%02d\r\n", m / 60, m % 60, t,
                          200 + (m * 7 + t) % 97, (m + t) % 100);
            narrow += buf;
        }
        wide += "\r\n";
    }
    const auto w = DecodedDataFile::Decode(wide, Wide());
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->InTimeOrder());
    // 8 bytes a value, the date and time texts, a minute a line.
    EXPECT_LT(w->MemoryBytes(), 1440u * (22 * 8 + 8 + 40) + 4096);
    EXPECT_LT(w->MemoryBytes(), wide.size() * 3 / 2);
    const auto n = DecodedDataFile::Decode(narrow, Narrow());
    ASSERT_TRUE(n);
    // 16 bytes a line, against the line's 30 or so of text.
    EXPECT_LT(n->MemoryBytes(), 1440u * 20 * 16 + 20 * 256 + 4096);
    EXPECT_LT(n->MemoryBytes(), narrow.size() * 3 / 5);
}

// The doubles are compared byte for byte with memcmp. That tells -0 from 0 and lets a NaN match
// itself, which == would not do.
TEST(DecodedDataFile, NumbersAreTheGeneralConversions) {
    // Every cell holds exactly the double that the general number
    // conversion gives for its text, for the plain decimals that are
    // converted on a short path and for every other form.
    std::vector<std::string> texts = {"0",
                                      "-0",
                                      "+5",
                                      "5.",
                                      ".5",
                                      "-.25",
                                      "00012.50",
                                      "1e3",
                                      "-2E-2",
                                      "0x10",
                                      "1.5.",
                                      "--1",
                                      "inf",
                                      "nan",
                                      "9007199254740993",
                                      "123456789012345",
                                      "1234567890123456",
                                      "0.000000000000001",
                                      "999999999999999.9",
                                      "0.1",
                                      "237.26",
                                      "-0.00",
                                      "3.14159265358979",
                                      "1e400",
                                      "."};
    // The fixed seed 7 makes the random texts repeat from run to run. A text has an optional
    // minus, 0 to 8 whole digits and, when fraction is above zero, a point followed by that many
    // digits. Zero whole digits and no fraction give "" or "-".
    std::mt19937_64 rng(7);
    for (int i = 0; i < 3000; ++i) {
        const int whole = std::uniform_int_distribution<int>(0, 8)(rng);
        const int fraction = std::uniform_int_distribution<int>(0, 9)(rng);
        std::string t = rng() % 2 ? "-" : "";
        for (int k = 0; k < whole; ++k) t += static_cast<char>('0' + rng() % 10);
        if (fraction) t += '.';
        for (int k = 0; k < fraction; ++k) t += static_cast<char>('0' + rng() % 10);
        texts.push_back(t);
    }
    std::string content = "Date,Time,V\n";
    for (const std::string& t : texts) content += "03/15/2024,14:00," + t + "\n";
    const auto f = DecodedDataFile::Decode(content, Wide());
    ASSERT_TRUE(f);
    // Every line has exactly three fields, so none is kept and each text lands in column 2 of its
    // own line.
    ASSERT_EQ(f->Width(), 3u);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto cell = f->CellAt(2, static_cast<std::uint32_t>(i + 1));
        const auto expected = TextForms::ParseNumber(texts[i]);
        // A cell is a number exactly when the general conversion accepts its text. Otherwise the
        // cell keeps the text as written.
        ASSERT_EQ(cell.kind == DecodedDataFile::Cell::Kind::Number, expected.has_value()) << texts[i];
        if (expected) {
            EXPECT_EQ(std::memcmp(&cell.number, &*expected, sizeof(double)), 0) << texts[i];
        } else {
            EXPECT_EQ(cell.text, texts[i]);
        }
    }
}

// One line of over 200000 fields stands among 20000 lines of five fields. The width stays 5, the
// long line is cut to it, and memory stays under eight times the text size. The empty last fields
// read as Blank with empty text.
TEST(DecodedDataFile, OneLongLineDoesNotMakeEveryLineAsWide) {
    // Memory stays in proportion to the text whatever the shape of the lines.
    std::string content = "h\n03/15/2024,14:00," + std::string(200000, ',') + "1\n";
    for (int i = 0; i < 20000; ++i) content += "03/15/2024,14:01,2,,\n";
    const auto f = DecodedDataFile::Decode(content, Wide());
    ASSERT_TRUE(f);
    EXPECT_LT(f->MemoryBytes(), content.size() * 8);
    EXPECT_EQ(f->Width(), 5u);
    EXPECT_TRUE(f->KeptLines().empty());
    const auto empty = f->CellAt(4, 2);
    EXPECT_EQ(empty.kind, DecodedDataFile::Cell::Kind::Blank);
    EXPECT_EQ(empty.text, "");
    EXPECT_EQ(f->CellAt(2, 2).number, 2);
}

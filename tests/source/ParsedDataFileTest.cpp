/*
 * Tests how ParsedDataFile splits lines and dates them, and how DecodeDataFileText decodes a
 * file's text, which both ParsedDataFile and DecodedDataFile rely on. The cases cover line ends,
 * byte order marks, header rows and UTF-16 in either byte order. A file with a UTF-16 mark is
 * rewritten in place as UTF-8, with a note on any bytes that could not be decoded. Any other
 * content is left unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/DataFileText.h"
#include "source/DecodedDataFile.h"
#include "source/LineLayouts.h"
#include "source/ParsedDataFile.h"

// CR LF and LF both end a line, and a final line end adds no empty line. A UTF-8 mark is dropped,
// and a mark with nothing after it gives no lines.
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

// The first header line would be a bad date if it were dated, yet its kind stays Ok. It is still
// split into its three fields.
TEST(ParsedDataFile, HeaderLinesAreNotDated) {
    LineLayout layout = TwoColumns();
    layout.headerRows = 2;
    const auto f = ParsedDataFile::Parse("Date,Time,FT101\nunits\n03/15/2024,14:05,1\n", layout);
    ASSERT_EQ(f->LineCount(), 3u);
    EXPECT_EQ(f->LineAt(0).date.kind, LineDate::Kind::Ok);
    EXPECT_EQ(f->LineAt(2).date.minute, DateTime::fromParts(2024, 3, 15, 14, 5));
    EXPECT_EQ(f->Fields(0).size(), 3u);
}

namespace {
// The text as UTF-16 code units, little or big endian, after the mark.
std::string Utf16(std::initializer_list<unsigned> units, bool little) {
    // FF FE marks little endian and FE FF big endian. Each unit is split into its low and high
    // byte, and little decides which comes first.
    std::string out = little ? std::string("\xFF\xFE") : std::string("\xFE\xFF");
    for (const unsigned u : units) {
        const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        out += little ? lo : hi;
        out += little ? hi : lo;
    }
    return out;
}
}  // namespace

// A file with a UTF-16 mark is read as the text it holds; what is no UTF-16
// text becomes U+FFFD and is told once, naming the first line that has it.
// Anything else is left byte for byte as it is.
TEST(DataFileText, Utf16IsDecodedAndEverythingElseLeftAsItIs) {
    struct Case {
        const char* name;
        std::string content;
        std::string text;
        std::string note;
    };
    // U+00E9 in UTF-8 is C3 A9. The UTF-16 cases must decode to these bytes.
    const std::string h = "a,\xC3\xA9\r\n";  // "a,é" and CR LF
    const Case cases[] = {
        {"little endian", Utf16({'a', ',', 0xE9, '\r', '\n'}, true), h, ""},
        {"big endian", Utf16({'a', ',', 0xE9, '\r', '\n'}, false), h, ""},
        {"a pair of surrogates", Utf16({0xD83D, 0xDE00, '\n'}, true), "\xF0\x9F\x98\x80\n", ""},
        {"a lone surrogate", Utf16({'x', '\n', 'y', 0xDC00, 'z'}, true), "x\ny\xEF\xBF\xBDz",
         "2 byte(s) of its UTF-16 text cannot be decoded (shown as U+FFFD), the first on line 2: y\xEF\xBF\xBDz"},
        {"a high surrogate at the end", Utf16({'x', 0xD800}, false), "x\xEF\xBF\xBD",
         "2 byte(s) of its UTF-16 text cannot be decoded (shown as U+FFFD), the first on line 1: x\xEF\xBF\xBD"},
        {"NUL characters", Utf16({'1', 0, 0, '2'}, true),
         "1\xEF\xBF\xBD\xEF\xBF\xBD"
         "2",
         "4 byte(s) of its UTF-16 text cannot be decoded (shown as U+FFFD), the first on line 1: "
         "1\xEF\xBF\xBD\xEF\xBF\xBD"
         "2"},
        {"an odd last byte", Utf16({'o', 'k'}, true) + "!", "ok\xEF\xBF\xBD",
         "1 byte(s) of its UTF-16 text cannot be decoded (shown as U+FFFD), the first on line 1: ok\xEF\xBF\xBD"},
        {"a mark alone", Utf16({}, true), "", ""},
        {"UTF-8 with its mark",
         "\xEF\xBB\xBF"
         "a,1\n",
         "\xEF\xBB\xBF"
         "a,1\n",
         ""},
        {"8-bit text with NULs", std::string("a\0,\xE9\n", 5), std::string("a\0,\xE9\n", 5), ""},
        {"one byte", "\xFF", "\xFF", ""},
    };
    // DecodeDataFileText rewrites content in place and returns the note, which is empty when
    // everything decoded. Each replaced unit counts two bytes and an odd last byte counts one. The
    // note names the first affected line by its number, counting from 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string content = c.content;
        EXPECT_EQ(DecodeDataFileText(content), c.note);
        EXPECT_EQ(content, c.text);
    }
}

// Both ways of reading a file see the decoded text: the lines split, and
// the decoded cells.
TEST(DataFileText, Utf16FilesAreSplitAndDecodedAsText) {
    // Appending a NUL after each byte gives little-endian UTF-16, which is right only for ASCII
    // text like this.
    LineLayout layout = TwoColumns();
    layout.headerRows = 1;
    const std::string utf8 = "Date,Time,FT101\r\n03/15/2024,14:05,1.5\r\n";
    std::string little = "\xFF\xFE";
    for (const char c : utf8) little += std::string{c, '\0'};
    const auto parsed = ParsedDataFile::Parse(little, layout);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->LineCount(), 2u);
    EXPECT_EQ(parsed->LineText(0), "Date,Time,FT101");
    EXPECT_EQ(parsed->LineAt(1).date.minute, DateTime::fromParts(2024, 3, 15, 14, 5));
    EXPECT_EQ(parsed->TextNote(), "");

    DecodeSpec spec;
    spec.layout = layout;
    // The extra 0x01 leaves an odd last byte, so the note starts with "1 byte(s)" while the cells
    // still decode.
    const auto decoded = DecodedDataFile::Decode(little + std::string("\x01", 1), spec);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->HeaderText(0), "Date,Time,FT101");
    EXPECT_EQ(decoded->CellAt(2, 1).number, 1.5);
    EXPECT_EQ(decoded->TextNote().rfind("1 byte(s) of its UTF-16 text cannot be decoded", 0), 0u)
        << decoded->TextNote();
}

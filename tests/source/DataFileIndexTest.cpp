// The kept index of the data files: what it holds of a file, how it reads
// back, and that it only ever answers for a file exactly as it was decoded;
// anything else about it (missing, damaged, another format, other settings)
// costs a decode, never a value.
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <functional>
#include <memory>

#include "source/DataFileIndex.h"
#include "source/DecodedDataFile.h"
#include "source/ParsedDataFile.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

DecodeSpec WideSpec() {
    DecodeSpec s;
    s.layout.dateCol = "1";
    s.layout.timeCol = "2";
    s.layout.headerRows = 1;
    return s;
}

DecodeSpec NarrowSpec() {
    DecodeSpec s;
    s.layout.dateTimeOneColumn = true;
    s.layout.headerRows = 1;
    s.narrow = true;
    s.tagColumn = 2;
    s.valueColumn = 3;
    return s;
}

std::int64_t Minute(int day, int h, int m) { return DateTime::fromParts(2024, 3, day, h, m).seconds(); }

// A day of wide lines, one every `step` minutes from 00:00.
std::string WideDay(int day, int step = 60) {
    std::string text = "Date,Time,A,B\n";
    for (int m = 0; m < 24 * 60; m += step) {
        char line[64];
        std::snprintf(line, sizeof line, "03/%02d/2024,%02d:%02d:00,%d,%d\n", day, m / 60, m % 60, m, day);
        text += line;
    }
    return text;
}

// The FNV-1a checksum the index file ends with, for a test that writes one by hand.
std::string Checksummed(const std::string& body) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : body) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    char buf[17] = {};
    const auto r = std::to_chars(buf, buf + 16, h, 16);
    const std::string digits(buf, r.ptr);
    return body + "end\t" + std::string(16 - digits.size(), '0') + digits + "\n";
}

struct FileIndex : ::testing::Test {
    // Data files dated long before "now": their stamps are settled.
    void Write(const std::string& name, const std::string& text, int day = 1) {
        WriteText(data.file(name), text);
        SetFileTime(data.file(name), DateTime::fromParts(2023, 1, day, 12, 0));
    }
    std::shared_ptr<DecodedDataFile> Decode(const std::string& name, const DecodeSpec& spec = WideSpec()) const {
        const DataFolder::ReadResult r = DataFolder::ReadWhole(data.file(name));
        EXPECT_EQ(r.status, DataFolder::ReadStatus::Ok) << name;
        return DecodedDataFile::Decode(r.content, spec, r.stamp, r.readAtNs);
    }
    std::shared_ptr<ParsedDataFile> Parse(const std::string& name) const {
        DataFolder::ReadResult r = DataFolder::ReadWhole(data.file(name));
        EXPECT_EQ(r.status, DataFolder::ReadStatus::Ok) << name;
        return ParsedDataFile::Parse(std::move(r.content), WideSpec().layout, r.stamp, r.readAtNs);
    }
    DataFolder::FileStamp Stamp(const std::string& name) const { return *DataFolder::StampOf(data.file(name)); }
    std::unique_ptr<DataFileIndex> NewIndex() const { return std::make_unique<DataFileIndex>(IndexFile()); }
    std::string IndexFile() const { return home.file(DataFileIndex::kFileName); }
    // The index of a.csv and b.csv, saved.
    void SaveTwoFiles() {
        Write("a.csv", WideDay(1));
        Write("b.csv", WideDay(2), 2);
        auto index = NewIndex();
        index->Refresh();
        index->UseSettings(key);
        index->Learn(data.file("a.csv"), *Decode("a.csv"));
        index->Learn(data.file("b.csv"), *Decode("b.csv"));
        ASSERT_EQ(index->Save(), std::nullopt);
    }
    // The data files a fresh index object answers for, as they are now.
    std::vector<std::string> Known(const std::string& settings) const {
        auto index = NewIndex();
        index->Refresh();
        index->UseSettings(settings);
        std::vector<std::string> names;
        for (const char* name : {"a.csv", "b.csv", "c.csv"}) {
            const auto stamp = DataFolder::StampOf(data.file(name));
            if (stamp && index->Find(data.file(name), *stamp)) names.emplace_back(name);
        }
        return names;
    }

    TempDir data, home;
    const std::string key = DataFileIndex::SettingsKey(true, WideSpec().layout);
};

}  // namespace

TEST_F(FileIndex, HoldsTheMinutesOrderAndHeaderOfEachFileAndReadsBackTheSame) {
    Write("a.csv", WideDay(1));
    // A line too short for the others' width is kept as text, but its date
    // counts; a line without a usable date does not.
    Write("short.csv", "Date,Time,A,B\n03/05/2024,10:00:00,1,2\n03/05/2024,09:00:00,1\n03/05/2024,xx,5,6\n");
    // Odd bytes in a name and a header survive the file's escapes.
    const std::string odd = "we\\ird\tna\nme.csv";
    Write(odd, "Da\\te,Ti\tme,A\n03/07/2024,08:00:00,1\n03/07/2024,07:00:00,2\n");
    Write("n.csv", "DateTime,Tag,Value\n03/09/2024 10:00:00,A,1\n03/09/2024 10:00:00,B,x\n03/08/2024 23:59:00,A,2\n");

    auto index = NewIndex();
    EXPECT_EQ(index->Refresh(), "");
    index->UseSettings(key);
    index->Learn(data.file("a.csv"), *Decode("a.csv"));
    index->Learn(data.file("short.csv"), *Decode("short.csv"));
    index->Learn(data.file(odd), *Parse(odd));
    index->Learn(data.file("n.csv"), *Decode("n.csv", NarrowSpec()));
    ASSERT_EQ(index->Save(), std::nullopt);
    EXPECT_EQ(fs::status(IndexFile()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write);

    struct Expected {
        std::string name;
        std::int64_t first, last;
        bool inTimeOrder;
        std::string header;
    };
    const std::vector<Expected> expected = {
        {"a.csv", Minute(1, 0, 0), Minute(1, 23, 0), true, "Date,Time,A,B"},
        {"short.csv", Minute(5, 9, 0), Minute(5, 10, 0), false, "Date,Time,A,B"},
        {odd, Minute(7, 7, 0), Minute(7, 8, 0), false, "Da\\te,Ti\tme,A"},
        {"n.csv", Minute(8, 23, 59), Minute(9, 10, 0), false, "DateTime,Tag,Value"},
    };
    auto again = NewIndex();
    EXPECT_EQ(again->Refresh(), "");
    EXPECT_EQ(again->Settings(), key);
    EXPECT_EQ(again->Size(), expected.size());
    for (const Expected& e : expected) {
        const DataFileIndex::Entry* entry = again->Find(data.file(e.name), Stamp(e.name));
        ASSERT_TRUE(entry) << e.name;
        EXPECT_EQ(entry->stamp, Stamp(e.name)) << e.name;
        EXPECT_EQ(entry->first, e.first) << e.name;
        EXPECT_EQ(entry->last, e.last) << e.name;
        EXPECT_EQ(entry->inTimeOrder, e.inTimeOrder) << e.name;
        EXPECT_EQ(again->Header(*entry), e.header) << e.name;
    }
    EXPECT_EQ(again->Text(), index->Text());
    // The decoded file and the split text of a file tell the same.
    auto text = NewIndex();
    text->UseSettings(key);
    text->Learn(data.file("short.csv"), *Parse("short.csv"));
    auto decoded = NewIndex();
    decoded->UseSettings(key);
    decoded->Learn(data.file("short.csv"), *Decode("short.csv"));
    EXPECT_EQ(text->Text(), decoded->Text());
}

// A file the index could be wrong about has no entry: one changed just
// before the read that decoded it (a write within its time stamp's
// resolution would not show), one read at a time not known, one without a
// single dated line.
TEST_F(FileIndex, FilesChangedLatelyOrWithoutDatedLinesHaveNoEntry) {
    Write("a.csv", WideDay(1));
    Write("header.csv", "Date,Time,A,B\n");
    Write("undated.csv", "Date,Time,A,B\n03/01/2024,bad,1,2\n");
    const DataFolder::FileStamp written = Stamp("a.csv");
    constexpr std::int64_t kSecond = 1000000000;
    for (const std::int64_t age :
         {std::int64_t{0}, DataFileIndex::kSettleSeconds * kSecond - 1, DataFileIndex::kSettleSeconds * kSecond,
          DataFileIndex::kSettleSeconds * kSecond + 1}) {
        auto index = NewIndex();
        index->UseSettings(key);
        const auto f =
            DecodedDataFile::Decode(ReadText(data.file("a.csv")), WideSpec(), written, written.modifiedNs + age);
        index->Learn(data.file("a.csv"), *f);
        EXPECT_EQ(index->Size(), age > DataFileIndex::kSettleSeconds * kSecond ? 1u : 0u) << age;
    }
    auto unknown = NewIndex();
    unknown->UseSettings(key);
    unknown->Learn(data.file("a.csv"), *DecodedDataFile::Decode(ReadText(data.file("a.csv")), WideSpec(), written));
    EXPECT_EQ(unknown->Size(), 0u);
    auto index = NewIndex();
    index->UseSettings(key);
    index->Learn(data.file("header.csv"), *Decode("header.csv"));
    index->Learn(data.file("undated.csv"), *Decode("undated.csv"));
    EXPECT_EQ(index->Size(), 0u);
    // A file that lost its dated lines loses its entry.
    index->Learn(data.file("a.csv"), *Decode("a.csv"));
    Write("a.csv", "Date,Time,A,B\n");
    index->Learn(data.file("a.csv"), *Decode("a.csv"));
    EXPECT_EQ(index->Size(), 0u);
}

// An index file that cannot be used is set aside with a note for the log,
// answers for no file, and is made anew at the next save.
TEST_F(FileIndex, AnIndexFileThatCannotBeUsedIsMadeAnew) {
    SaveTwoFiles();
    const std::string good = ReadText(IndexFile());
    std::string otherFormat = good.substr(0, good.rfind("end\t"));
    otherFormat.replace(0, otherFormat.find('\n'), "x27350 data file index 0");
    std::string flipped = good;
    flipped[flipped.find("file\t") + 10] ^= 1;
    struct Case {
        const char* what;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"cut in half", good.substr(0, good.size() / 2)},
        {"cut by its last byte", good.substr(0, good.size() - 1)},
        {"without its checksum line", good.substr(0, good.rfind("end\t"))},
        {"a byte changed", flipped},
        {"garbage", std::string("\x00\xff\x13garbage\n", 11)},
        {"another program's file", "[settings]\nverbosity=1\n"},
        {"another format, checksum right", Checksummed(otherFormat)},
        {"no settings line", Checksummed("x27350 data file index 1\n")},
        {"a header after a file", Checksummed(good.substr(0, good.rfind("end\t")) + "header\tX\n")},
        {"an unknown line", Checksummed(good.substr(0, good.rfind("end\t")) + "dir\t/tmp\n")},
    };
    for (const Case& c : cases) {
        WriteText(IndexFile(), c.text);
        auto index = NewIndex();
        EXPECT_NE(index->Refresh(), "") << c.what;
        EXPECT_EQ(index->Size(), 0u) << c.what;
        EXPECT_EQ(Known(key), std::vector<std::string>{}) << c.what;
        // Saved again without a new entry: an index, empty.
        ASSERT_EQ(index->Save(), std::nullopt) << c.what;
        auto again = NewIndex();
        EXPECT_EQ(again->Refresh(), "") << c.what;
        EXPECT_EQ(again->Size(), 0u) << c.what;
    }
    // None at all: nothing to say, nothing known.
    fs::remove(IndexFile());
    auto index = NewIndex();
    EXPECT_EQ(index->Refresh(), "");
    EXPECT_EQ(index->Size(), 0u);
}

// An entry answers only for the file exactly as it was decoded, under the
// settings that dated its lines; a save keeps only such entries.
TEST_F(FileIndex, AnEntryAnswersOnlyForTheFileAsItWas) {
    const auto widerLines = [] {
        LineLayout l = WideSpec().layout;
        l.headerRows = 2;
        return DataFileIndex::SettingsKey(true, l);
    };
    struct Case {
        const char* what;
        std::function<void(FileIndex&)> change;
        std::string settings;
        std::vector<std::string> known;
    };
    const std::vector<Case> cases = {
        {"nothing changed", [](FileIndex&) {}, key, {"a.csv", "b.csv"}},
        {"settings in another format", [](FileIndex&) {}, DataFileIndex::SettingsKey(false, WideSpec().layout), {}},
        {"other header rows", [](FileIndex&) {}, widerLines(), {}},
        {"a file grew",
         [](FileIndex& t) {
             WriteText(t.data.file("a.csv"), WideDay(1) + "03/02/2024,00:00:00,1,1\n");
             SetFileTime(t.data.file("a.csv"), DateTime::fromParts(2023, 1, 1, 12, 0));
         },
         key,
         {"b.csv"}},
        {"a file changed, same size, other time",
         [](FileIndex& t) {
             std::string text = WideDay(1);
             text.replace(text.find("03/01/2024,05:00"), 5, "03/09");
             WriteText(t.data.file("a.csv"), text);
             SetFileTime(t.data.file("a.csv"), DateTime::fromParts(2023, 1, 3, 12, 0));
         },
         key,
         {"b.csv"}},
        {"a file gone", [](FileIndex& t) { fs::remove(t.data.file("b.csv")); }, key, {"a.csv"}},
        {"a new file", [](FileIndex& t) { t.Write("c.csv", WideDay(3), 3); }, key, {"a.csv", "b.csv"}},
    };
    for (const Case& c : cases) {
        fs::remove(data.file("c.csv"));
        SaveTwoFiles();
        c.change(*this);
        EXPECT_EQ(Known(c.settings), c.known) << c.what;
        // A save drops what no longer answers for its file.
        auto index = NewIndex();
        index->Refresh();
        index->UseSettings(c.settings);
        ASSERT_EQ(index->Save(), std::nullopt) << c.what;
        auto saved = NewIndex();
        saved->Refresh();
        EXPECT_EQ(saved->Settings(), c.settings) << c.what;
        EXPECT_EQ(saved->Size(), c.known.size()) << c.what;
    }
}

// Another process's import may write the index between two facilities of a
// kept source: it is read again when it changed, and not otherwise.
TEST_F(FileIndex, IsReadAgainWhenAnotherProcessWroteIt) {
    SaveTwoFiles();
    auto kept = NewIndex();
    kept->Refresh();
    kept->UseSettings(key);
    EXPECT_EQ(kept->Size(), 2u);
    Write("c.csv", WideDay(3), 3);
    auto other = NewIndex();
    other->Refresh();
    other->UseSettings(key);
    other->Learn(data.file("c.csv"), *Decode("c.csv"));
    ASSERT_EQ(other->Save(), std::nullopt);
    kept->Refresh();
    EXPECT_EQ(kept->Size(), 3u);
    fs::remove(IndexFile());
    kept->Refresh();
    EXPECT_EQ(kept->Size(), 0u);
}

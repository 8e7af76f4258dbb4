// The index of the data files that x27350-cli imports keep in the program
// folder: real processes on real files, compared with a program folder that
// never had an index.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/DemoHome.h"
#include "source/DataFileIndex.h"

namespace {

namespace fs = std::filesystem;

// The demo folder, writing one output file of a fixed name.
struct Home : DemoHome {
    Home() { ok = configured.exitCode == 0 && Config({"CSV\\CSV_OUT_FILENAME=values.csv"}).exitCode == 0; }
    std::string Data(const std::string& name) const { return dir.file("scada/" + name); }
    std::string Output() const { return ReadText(dir.file("output/values.csv")); }
    std::string IndexFile() const { return dir.file(DataFileIndex::kFileName); }
    CliResult Import(const std::string& from, const std::string& to) const {
        fs::remove(dir.file("output/values.csv"));
        return Cli({"import", "--from", from, "--to", to});
    }
    bool ok = false;
};

// Every data file dated long ago, `day` telling them apart: their time
// stamps are settled.
void Settle(const Home& h, int day = 1) {
    for (const auto& e : fs::directory_iterator(h.dir.file("scada"))) {
        SetFileTime(e.path().string(), DateTime::fromParts(2023, 5, day, 8, 0));
    }
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The index file as a fresh import would read it, under the demo's settings.
std::unique_ptr<DataFileIndex> IndexOf(const Home& h) {
    auto index = std::make_unique<DataFileIndex>(h.IndexFile());
    index->Refresh();
    return index;
}

}  // namespace

// A run after files changed (one rewritten to the same size, dated anew),
// grew, arrived and went writes what a run in a folder without an index
// writes; the index then answers for the files as they are, and a damaged or
// deleted index only costs time.
TEST(CliFileIndex, ChangedAddedAndRemovedFilesAreReadAgain) {
    Home indexed;
    ASSERT_TRUE(indexed.ok);
    Settle(indexed);
    const CliResult first = indexed.Cli(DemoHome::ImportArgs());
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_EQ(IndexOf(indexed)->Size(), 3u);

    // The day of 03/04 rewritten as 03/06 (the same size: only the time stamp
    // tells), a line of 03/06 added to 03/05, 03/06 gone, 03/07 new.
    const std::string day4 = indexed.Data("plant_20240304.csv");
    const std::string day5 = indexed.Data("plant_20240305.csv");
    const std::string day6 = indexed.Data("plant_20240306.csv");
    const std::string text6 = ReadText(day6);
    const std::string before = ReadText(day4);
    WriteText(day4, Replaced(before, "03/04/2024", "03/06/2024"));
    ASSERT_EQ(ReadText(day4).size(), before.size());
    const std::string lastLine6 = text6.substr(text6.rfind("03/06/2024,23:59"));
    WriteText(day5, ReadText(day5) + Replaced(lastLine6, "23:59", "12:34"));
    WriteText(indexed.Data("plant_20240307.csv"), Replaced(text6, "03/06/2024", "03/07/2024"));
    fs::remove(day6);
    Settle(indexed, 2);

    // The same files in a program folder that never kept an index.
    Home fresh;
    ASSERT_TRUE(fresh.ok);
    for (const auto& e : fs::directory_iterator(fresh.dir.file("scada"))) fs::remove(e.path());
    for (const auto& e : fs::directory_iterator(indexed.dir.file("scada"))) {
        fs::copy_file(e.path(), fs::path(fresh.dir.file("scada")) / e.path().filename());
    }
    const CliResult expected = fresh.Import("2024-03-06 00:00", "2024-03-08 00:00");
    ASSERT_EQ(expected.exitCode, 0) << expected.out << expected.err;
    const std::string values = fresh.Output();
    ASSERT_GT(values.size(), 1000u);

    const CliResult second = indexed.Import("2024-03-06 00:00", "2024-03-08 00:00");
    EXPECT_EQ(second.exitCode, expected.exitCode) << second.out << second.err;
    EXPECT_EQ(indexed.Output(), values);

    // The index now holds the files as they are, and not the one gone.
    {
        const auto index = IndexOf(indexed);
        index->UseSettings(index->Settings());
        EXPECT_EQ(index->Size(), 3u);
        // The file and the day of its first line.
        for (const auto& [name, day] : {std::pair{"plant_20240304.csv", 6}, std::pair{"plant_20240305.csv", 5},
                                        std::pair{"plant_20240307.csv", 7}}) {
            const auto stamp = DataFolder::StampOf(indexed.Data(name));
            ASSERT_TRUE(stamp) << name;
            const DataFileIndex::Entry* e = index->Find(indexed.Data(name), *stamp);
            ASSERT_TRUE(e) << name;
            EXPECT_EQ(e->first, DateTime::fromParts(2024, 3, day).seconds()) << name;
        }
    }

    // With the index as it is, damaged, or gone: the same values, and the index made anew.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"as it is", [] {}},
        {"damaged", [&] { WriteText(indexed.IndexFile(), ReadText(indexed.IndexFile()).substr(0, 200)); }},
        {"garbage", [&] { WriteText(indexed.IndexFile(), std::string(5000, '\x07')); }},
        {"gone", [&] { fs::remove(indexed.IndexFile()); }},
    };
    for (const auto& [what, change] : cases) {
        change();
        const CliResult r = indexed.Import("2024-03-06 00:00", "2024-03-08 00:00");
        EXPECT_EQ(r.exitCode, expected.exitCode) << what << r.out << r.err;
        EXPECT_EQ(indexed.Output(), values) << what;
        EXPECT_EQ(IndexOf(indexed)->Size(), 3u) << what;
    }
}

// A wake-up import of the last hour leaves the older files alone (the
// session log says so at verbosity 7) and writes what a run without the
// index writes.
TEST(CliFileIndex, TheLastHourLeavesOlderFilesAlone) {
    Home indexed, fresh;
    ASSERT_TRUE(indexed.ok && fresh.ok);
    Settle(indexed);
    ASSERT_EQ(indexed.Cli(DemoHome::ImportArgs()).exitCode, 0);
    for (const char* verbosity : {"1", "7"}) {
        for (const Home* h : {&indexed, &fresh}) {
            ASSERT_EQ(h->Config({std::string("OPTIONS\\LOG_VERBOSITY=") + verbosity}).exitCode, 0);
        }
        fs::remove(fresh.IndexFile());
        const CliResult with = indexed.Import("2024-03-06 23:00", "2024-03-07 00:00");
        const CliResult without = fresh.Import("2024-03-06 23:00", "2024-03-07 00:00");
        EXPECT_EQ(with.exitCode, 0) << verbosity << with.out << with.err;
        EXPECT_EQ(without.exitCode, 0) << verbosity << without.out << without.err;
        EXPECT_EQ(indexed.Output(), fresh.Output()) << verbosity;
        std::string log;
        for (const auto& e : fs::directory_iterator(indexed.dir.file("log"))) log += ReadText(e.path().string());
        EXPECT_EQ(log.find("File left alone, its lines from 03/04/2024 00:00:00 to 03/04/2024 23:59:00 are outside "
                           "the window: plant_20240304.csv") != std::string::npos,
                  std::string(verbosity) == "7")
            << verbosity;
    }
}

/*
 * Tests the record of one import run, its JSON text, and the metrics file made from it. Full()
 * fills every field. Full() and a sparse record are written by RunRecordJson and read back by
 * ParseRunRecord, which either returns an equal record or refuses the text with a reason; Parsed
 * folds that result into "read" or the reason. ReadRunRecord adds where the file lies in the
 * program folder and a state of missing, damaged or read. MetricsText turns a record into a text
 * format with HELP and TYPE lines, and its output is checked line by line against that format's
 * ordering and naming rules.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "foundation/RunMetrics.h"
#include "foundation/RunRecord.h"
#include "support/TestSupport.h"

namespace {

// Builds a time with seconds zero and no offset; the range and facility fields hold such times and
// are written without an offset.
DateTime D(int y, int mo, int d, int h = 0, int mi = 0) { return DateTime::fromParts(y, mo, d, h, mi, 0); }

// 2024-03-07 13:00:00 +01:00 is 12:00:00 UTC.
constexpr std::int64_t kNoon = 1709812800;

// A record with every field away from its default.
RunRecord Full() {
    RunRecord r;
    r.folder = "/var/lib/x27350/plant2";
    r.mode = RunMode::CommandLine;
    // Start and end lie 75 seconds apart at +01:00, so the JSON shows durationSeconds 75 and an
    // end of 13:01:15.
    r.start = {kNoon, 3600};
    r.end = {kNoon + 75, 3600};
    r.from = D(2024, 3, 4);
    r.to = D(2024, 3, 7, 13);
    r.outcome = RunOutcome::Incomplete;
    r.exitStatus = 3;
    r.valuesWritten = 450;
    r.variablesAttempted = 12;
    r.variablesFailedValidation = 1;
    r.variablesUnreadable = 2;
    r.sourceReadErrors = 3;
    r.facilitiesSkipped = 1;
    r.dataFilesSkipped = {"plant_20240307.csv", "b.csv"};
    r.uploadFailed = true;
    r.problemCount = 9;
    r.problems = "Import finished with problems: 1 variable(s) failed validation.";
    FacilityRecord a;
    a.id = "WTP1";
    a.name = "Water \"plant\" 1";
    a.from = D(2024, 3, 4);
    a.to = D(2024, 3, 7, 13);
    a.valuesWritten = 450;
    a.variablesFailedValidation = 1;
    a.variablesUnreadable = 2;
    a.sourceReadErrors = 3;
    // Only facility a stores a last run, so the JSON holds lastRunStored once as text, for a, and
    // once as null, for b.
    a.lastRunStored = D(2024, 3, 7, 13);
    FacilityRecord b;
    b.id = "WTP2";
    b.name = "WTP2";
    b.problem = "skipped: its lock date could not be read (timeout)";
    r.facilities = {a, b};
    // One hour before kNoon, which is written as 12:00:00+01:00 with epoch 1709812800 - 3600 =
    // 1709809200.
    r.lastCompleteEnd = ZonedTime{kNoon - 3600, 3600};
    return r;
}

// Returns "read" when ParseRunRecord yields a record and its error text otherwise, and copies the
// result out when out is given.
std::string Parsed(const std::string& text, std::optional<RunRecord>* out = nullptr) {
    std::string error;
    auto r = ParseRunRecord(text, error);
    if (out) *out = r;
    return r ? std::string("read") : error;
}

}  // namespace

// The offset is seconds east of UTC: 19800 is 5 h 30 min, so 12:00 UTC shows as 17:30+05:30, and
// -12600 gives 08:30-03:30.
TEST(RunRecord, TimesAreLocalWithTheirOffset) {
    EXPECT_EQ(IsoText({kNoon, 3600}), "2024-03-07T13:00:00+01:00");
    EXPECT_EQ(IsoText({kNoon, 0}), "2024-03-07T12:00:00+00:00");
    EXPECT_EQ(IsoText({kNoon, 19800}), "2024-03-07T17:30:00+05:30");
    EXPECT_EQ(IsoText({kNoon, -12600}), "2024-03-07T08:30:00-03:30");
    EXPECT_EQ(RangeText(D(2024, 3, 4, 6, 5)), "2024-03-04T06:05:00");
}

// Every field comes back as it was written, nulls included, and the keys
// keep the order README documents.
TEST(RunRecord, JsonReadsBackWhatWasWritten) {
    // Sets only folder, start, end and outcome, with a negative offset, so every optional field
    // goes through the writer as null and must come back unset.
    RunRecord sparse;
    sparse.folder = "/srv/c";
    sparse.start = {kNoon, -18000};
    sparse.end = {kNoon, -18000};
    sparse.outcome = RunOutcome::Stopped;
    for (const RunRecord& r : {Full(), sparse}) {
        const std::string text = RunRecordJson(r);
        std::optional<RunRecord> back;
        ASSERT_EQ(Parsed(text, &back), "read") << text;
        EXPECT_EQ(*back, r) << text;
    }
    const std::string text = RunRecordJson(Full());
    // Each key is searched for from where the previous one was found, so the loop checks the keys'
    // order as well as their presence.
    const char* keys[] = {"\"format\": 1",
                          "\"folder\": \"/var/lib/x27350/plant2\"",
                          "\"mode\": \"cli\"",
                          "\"start\": \"2024-03-07T13:00:00+01:00\"",
                          "\"startEpoch\": 1709812800",
                          "\"end\": \"2024-03-07T13:01:15+01:00\"",
                          "\"endEpoch\": 1709812875",
                          "\"durationSeconds\": 75",
                          "\"from\": \"2024-03-04T00:00:00\"",
                          "\"to\": \"2024-03-07T13:00:00\"",
                          "\"outcome\": \"incomplete\"",
                          "\"exitStatus\": 3",
                          "\"valuesWritten\": 450",
                          "\"variablesAttempted\": 12",
                          "\"dataFilesSkipped\": [",
                          "\"problemCount\": 9",
                          "\"facilities\": [",
                          "\"name\": \"Water \\\"plant\\\" 1\"",
                          "\"lastRunStored\": \"2024-03-07T13:00:00\"",
                          "\"lastRunStored\": null",
                          "\"lastCompleteEnd\": \"2024-03-07T12:00:00+01:00\"",
                          "\"lastCompleteEndEpoch\": 1709809200"};
    std::size_t at = 0;
    for (const char* key : keys) {
        const std::size_t found = text.find(key, at);
        ASSERT_NE(found, std::string::npos) << key << " after " << at << "\n" << text;
        at = found;
    }
    EXPECT_EQ(text.back(), '\n');
}

// A folder or file name that is not UTF-8 does not stop the record: such
// bytes are written as U+FFFD and the record reads back.
TEST(RunRecord, BytesThatAreNotUtf8AreReplaced) {
    RunRecord r = Full();
    // Both values hold bytes that are not valid UTF-8; each such byte comes back as the three-byte
    // UTF-8 form of U+FFFD, so this round trip is not exact.
    r.folder = "/srv/pl\xe4nt";
    r.dataFilesSkipped = {"\xff.csv"};
    std::optional<RunRecord> back;
    ASSERT_EQ(Parsed(RunRecordJson(r), &back), "read");
    EXPECT_EQ(back->folder, "/srv/pl\xef\xbf\xbdnt");
    EXPECT_EQ(back->dataFilesSkipped, std::vector<std::string>{"\xef\xbf\xbd.csv"});
}

// What is not a record is refused with the reason, never read half.
TEST(RunRecord, TextsThatAreNoRecordAreRefusedWithTheReason) {
    const std::string good = RunRecordJson(Full());
    // Edits the first place where from occurs and flags a case whose from is missing, so a change
    // in the writer's layout fails the test instead of passing unchanged text.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        const auto at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) t.replace(at, from.size(), to);
        return t;
    };
    // The cases run from text that is not JSON, through a later format, an unknown mode, wrong
    // types and out-of-range numbers, to values that contradict each other: end one second off its
    // epoch, start stripped of its offset, and a null epoch. Removing "\"id\": \"WTP2\"," strips
    // facility b's id.
    struct Case {
        std::string text;
        std::string reason;
    } cases[] = {
        {"", "not JSON"},
        {good.substr(0, good.size() / 2), "not JSON"},
        {"[1, 2]", "not a JSON object"},
        {replaced("\"format\": 1", "\"format\": 2"), "format 2 is of a later version than this program's (1)"},
        {replaced("\"format\": 1,", ""), "\"format\" is missing"},
        {replaced("\"mode\": \"cli\"", "\"mode\": \"cron\""), "\"mode\" is unknown: cron"},
        {replaced("\"outcome\": \"incomplete\"", "\"outcome\": 3"), "\"outcome\" is not a text"},
        {replaced("\"valuesWritten\": 450", "\"valuesWritten\": -1"), "\"valuesWritten\" is out of range"},
        {replaced("\"valuesWritten\": 450", "\"valuesWritten\": 4.5"), "\"valuesWritten\" is not a whole number"},
        {replaced("\"endEpoch\": 1709812875", "\"endEpoch\": 1709812876"),
         "\"end\" (2024-03-07T13:01:15+01:00) is not the time of \"endEpoch\""},
        {replaced("+01:00\",\n  \"startEpoch\"", "\",\n  \"startEpoch\""),
         "\"start\" (2024-03-07T13:00:00) is not the time of \"startEpoch\""},
        {replaced("\"from\": \"2024-03-04T00:00:00\"", "\"from\": \"yesterday\""),
         "\"from\" is not a date: yesterday"},
        {replaced("\"uploadFailed\": true", "\"uploadFailed\": \"yes\""), "\"uploadFailed\" is not true or false"},
        {replaced("\"id\": \"WTP2\",", ""), "\"id\" is missing"},
        {replaced("\"lastCompleteEndEpoch\": 1709809200", "\"lastCompleteEndEpoch\": null"),
         "\"lastCompleteEndEpoch\" is null"},
    };
    for (const Case& c : cases) {
        const std::string got = Parsed(c.text);
        // The reason is compared as a prefix, so the parser may add detail after it.
        EXPECT_EQ(got.substr(0, c.reason.size()), c.reason) << c.text;
    }
}

TEST(RunRecord, ReadFromTheProgramFolder) {
    TempDir dir;
    // With no file the state is Missing, yet path is still filled in with the file's place in that
    // folder.
    RunRecordRead read = ReadRunRecord(dir.path());
    EXPECT_EQ(read.state, RunRecordRead::State::Missing);
    EXPECT_EQ(read.path, dir.file("x27350.last-import.json"));

    // A file holding only format is Damaged, reports folder as the first field missing, and
    // carries no record.
    WriteText(read.path, "{\"format\": 1}");
    read = ReadRunRecord(dir.path());
    EXPECT_EQ(read.state, RunRecordRead::State::Damaged);
    EXPECT_EQ(read.problem, "\"folder\" is missing");
    EXPECT_FALSE(read.record);

    WriteText(read.path, RunRecordJson(Full()));
    read = ReadRunRecord(dir.path());
    ASSERT_EQ(read.state, RunRecordRead::State::Read);
    EXPECT_EQ(*read.record, Full());
}

TEST(RunRecord, ExitStatusesOfTheOutcomes) {
    // Incomplete maps to 3, Failed and NothingToImport both map to 1, and Stopped maps to no
    // status at all.
    EXPECT_EQ(BatchExitStatus(RunOutcome::Complete), 0);
    EXPECT_EQ(BatchExitStatus(RunOutcome::Incomplete), 3);
    EXPECT_EQ(BatchExitStatus(RunOutcome::Failed), 1);
    EXPECT_EQ(BatchExitStatus(RunOutcome::NothingToImport), 1);
    EXPECT_EQ(BatchExitStatus(RunOutcome::Stopped), std::nullopt);
}

// ---- the metrics file ------------------------------------------------------

TEST(RunMetrics, OneFilePerProgramFolder) {
    // A folder whose last name is x27350 gives x27350.prom, and a trailing slash is ignored. Other
    // folders add a hyphen and their last name, with spaces, parentheses and bytes outside ASCII
    // each turned into one '_': "Plant 3 (north)" gives Plant_3__north_, the two bytes in
    // pl\xc3\xa4nt give two underscores, and "/" gives a single '_'.
    struct Case {
        const char* folder;
        const char* file;
    } cases[] = {
        {"/var/lib/x27350", "x27350.prom"},
        {"/var/lib/x27350/", "x27350.prom"},
        {"/var/lib/x27350/plant2", "x27350-plant2.prom"},
        {"/home/op/.local/share/x27350", "x27350.prom"},
        {"/srv/Plant 3 (north)", "x27350-Plant_3__north_.prom"},
        {"/srv/pl\xc3\xa4nt.a-b_c", "x27350-pl__nt.a-b_c.prom"},
        {"/", "x27350-_.prom"},
    };
    for (const Case& c : cases) EXPECT_EQ(MetricsFileName(c.folder), c.file) << c.folder;
}

TEST(RunMetrics, LabelValuesAreEscaped) {
    // Backslash and double quote get a backslash before them, and a newline becomes \n.
    // FolderLabelOf reads the folder label back out of MetricsText and undoes the escapes, as the
    // round trip shows for a folder that uses all three.
    EXPECT_EQ(EscapeLabelValue("/srv/a"), "/srv/a");
    EXPECT_EQ(EscapeLabelValue("C:\\x27350"), "C:\\\\x27350");
    EXPECT_EQ(EscapeLabelValue("/srv/\"q\""), "/srv/\\\"q\\\"");
    EXPECT_EQ(EscapeLabelValue("/srv/a\nb"), "/srv/a\\nb");
    for (const std::string folder : {"/srv/a", "/srv/\\\"x\"\n\\n", "/srv/pl\xc3\xa4nt"}) {
        RunRecord r = Full();
        r.folder = folder;
        EXPECT_EQ(FolderLabelOf(MetricsText(r)), folder);
    }
    // A label inside a comment line is not taken, and an unclosed quote gives nullopt.
    EXPECT_EQ(FolderLabelOf("# HELP a folder=\"no\"\n"), std::nullopt);
    EXPECT_EQ(FolderLabelOf("a{folder=\"open} 1\n"), std::nullopt);
}

// The rules of the text format: every metric's HELP and one TYPE come before
// its samples, and its samples stand together; metric and label names are
// valid; each sample line is `name{labels} value` with every label value
// quoted and escaped; the folder labels every sample.
TEST(RunMetrics, TheTextKeepsTheFormatsRules) {
    // Drops both optional values and uses a folder that needs every escape, so the format rules
    // are also checked with series left out and labels escaped.
    RunRecord withoutComplete = Full();
    withoutComplete.lastCompleteEnd.reset();
    withoutComplete.exitStatus.reset();
    withoutComplete.folder = "/srv/odd \"name\"\\\n";
    for (const RunRecord& r : {Full(), withoutComplete}) {
        const std::string text = MetricsText(r);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
        std::istringstream lines(text);
        // typed and helped hold each name whose TYPE or HELP has been seen, finished holds the
        // names whose block has ended, and current is the metric being read.
        std::set<std::string> typed, helped, finished;
        std::string current;
        int samples = 0;
        const std::string folderLabel = "folder=\"" + EscapeLabelValue(r.folder) + "\"";
        for (std::string line; std::getline(lines, line);) {
            SCOPED_TRACE(line);
            if (line.rfind("# HELP ", 0) == 0 || line.rfind("# TYPE ", 0) == 0) {
                const std::string rest = line.substr(7);
                const std::string name = rest.substr(0, rest.find(' '));
                // Character 2 tells "# HELP" from "# TYPE".
                auto& seen = line[2] == 'H' ? helped : typed;
                EXPECT_TRUE(seen.insert(name).second) << "a second " << line.substr(0, 6);
                EXPECT_FALSE(finished.count(name)) << "after its samples";
                if (line[2] == 'T') {
                    EXPECT_EQ(rest.substr(name.size()), " gauge");
                }
                // A header for a new name closes the previous metric's block, so a later header
                // for that metric fails here and a later sample fails the current check below.
                if (current != name) {
                    if (!current.empty()) finished.insert(current);
                    current = name;
                }
                continue;
            }
            ASSERT_NE(line.front(), '#');
            const std::size_t brace = line.find('{');
            ASSERT_NE(brace, std::string::npos);
            const std::string name = line.substr(0, brace);
            EXPECT_EQ(name, current) << "a sample away from its metric";
            EXPECT_TRUE(typed.count(name) && helped.count(name));
            for (const char c : name) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_') << name;
            // Looks for the last "} ", so braces inside an escaped label value cannot end the
            // labels early.
            const std::size_t close = line.rfind("} ");
            ASSERT_NE(close, std::string::npos);
            const std::string labels = line.substr(brace + 1, close - brace - 1);
            EXPECT_EQ(labels.rfind(folderLabel, 0), 0u) << labels;
            const std::string value = line.substr(close + 2);
            EXPECT_FALSE(value.empty());
            // Every value is a whole number, possibly negative.
            EXPECT_EQ(value.find_first_not_of("-0123456789"), std::string::npos) << value;
            ++samples;
        }
        EXPECT_GT(samples, 10);
    }
    const std::string full = MetricsText(Full());
    const std::string label = "{folder=\"/var/lib/x27350/plant2\"";
    EXPECT_NE(full.find("x27350_last_run_end_timestamp_seconds" + label + "} 1709812875\n"), std::string::npos);
    // The outcome metric carries an outcome label: it is 1 for incomplete, the run's outcome, and
    // 0 for complete.
    EXPECT_NE(full.find("x27350_last_run_outcome" + label + ",outcome=\"incomplete\"} 1\n"), std::string::npos);
    EXPECT_NE(full.find("x27350_last_run_outcome" + label + ",outcome=\"complete\"} 0\n"), std::string::npos);
    EXPECT_NE(full.find("x27350_last_run_duration_seconds" + label + "} 75\n"), std::string::npos);
    EXPECT_NE(full.find("x27350_last_run_values_written" + label + "} 450\n"), std::string::npos);
    EXPECT_NE(full.find("x27350_last_run_variables_missing" + label + "} 3\n"), std::string::npos);
    EXPECT_NE(full.find("x27350_last_run_problems" + label + "} 9\n"), std::string::npos);
    EXPECT_NE(full.find("x27350_last_complete_run_end_timestamp_seconds" + label + "} 1709809200\n"),
              std::string::npos);
    // A series without a value is left out, help and type with it.
    const std::string sparse = MetricsText(withoutComplete);
    // With lastCompleteEnd and exitStatus unset, their series are gone, header lines included.
    EXPECT_EQ(sparse.find("x27350_last_complete_run_end_timestamp_seconds"), std::string::npos);
    EXPECT_EQ(sparse.find("x27350_last_run_exit_status"), std::string::npos);
}

/*
 * Runs whole CSV-to-CSV imports against a fake source and checks the output file, the run's
 * counters and summary, and the session log. The fixture writes a variable list into a temporary
 * folder, sends input and output there, and hands every run the same FakeSource through the source
 * factory. It records sleeps instead of waiting. `Run` reads the list, sets the default range on
 * the last-run lookup, lets a test adjust that lookup, then starts the import and keeps its
 * counters and summary. Other tests go through `ImportAllFromCsv` with an `ImportRequest`, and the
 * last test swaps in a writer that honours test mode.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "cloud/CloudTestSupport.h"
#include "cloud/CloudUpload.h"
#include "csvfiles/CommonVarGathererCSV.h"
#include "import/CommonLastRun.h"
#include "orchestration/CommonImportCSVFromCSV.h"
#include "orchestration/ImportOrchestration.h"
#include "support/FakeImportSource.h"
#include "support/ProcessFixture.h"

namespace {
// ProcessFixture is listed first, so it is built before the gtest base. Its fixed clock of
// 2024-03-06 09:30 is the time the service test expects to be stored as the last run, and it is
// also the date in the uploaded file's name.
struct ImportRunFixture : ProcessFixture, ::testing::Test {
    ImportRunFixture() : ProcessFixture(DateTime::fromParts(2024, 3, 6, 9, 30, 0)) {
        // With silent operation, message boxes are logged as PROMPT= lines rather than shown,
        // which OrchestrationOutcomes relies on.
        pw.gMsgBoxHandler.SilentOperation(true);
        pw.gCsvInPath = dir.path() + "/";
        pw.gCsvInFilename = "vars.csv";
        pw.gCsvOutPath = dir.path() + "/";
        pw.gCsvOutFilename = "out.csv";
        // A single FakeSource lives for the whole test, so its counters and settings carry over
        // between runs. Several tests compare `reads` or `cacheFills` before and after a second
        // Run.
        source = std::make_shared<FakeSource>();
        pw.sourceFactory = [this](ProcessWide&) { return source; };
        // These seconds become the retry sleeps the tests expect: 3000 ms for the source and 2000
        // ms for the target.
        Set("SOURCE\\RECOVERY\\SECONDS", "3");
        Set("TARGET\\RECOVERY\\SECONDS", "2");
        // Sleeps are only recorded, so retry and throttle waits cost nothing and their exact
        // sequence can be asserted.
        hooks.sleep = [this](long ms) { slept.push_back(ms); };
    }
    void Variables(const std::string& lines) {
        WriteText(dir.file("vars.csv"), "Tag,Start,Stop,Type,Stat,Scale,Dec,Code\r\n" + lines);
    }
    // Returns false without importing when the list cannot be read. `prepare` runs after the
    // default range is set, so a lock date it adds applies to that range.
    bool Run(DateTime from, DateTime to, const std::function<void(CommonLastRun&)>& prepare = {}) {
        CommonVarGathererCSV g(pw);
        if (!g.ReadKorvanVelm()) return false;
        g.LookupLastRun->DefaultStart(from);
        g.LookupLastRun->DefaultEnd(to);
        if (prepare) prepare(*g.LookupLastRun);
        CommonImportCSVFromCSV run(pw, source, hooks);
        const bool ok = run.StartImport(g, false);
        // The run object is local, so its counters and summary are copied out for the assertions
        // that follow.
        counters = run.counters();
        summary = run.Summary();
        return ok;
    }
    std::string Out() const { return ReadText(dir.file("out.csv")); }

    std::shared_ptr<FakeSource> source;
    ImportRunHooks hooks;
    std::vector<long> slept;
    ImportRun::Counters counters;
    ImportRunSummary summary;
};

DateTime D(int y, int mo, int d, int h = 0, int mi = 0) { return DateTime::fromParts(y, mo, d, h, mi, 0); }
}  // namespace

// FT101 is hourly with scale 0.5 and 2 decimals. FT102 is daily with scale 1 and 9999 decimals.
TEST_F(ImportRunFixture, HourlyAndDailyValuesScaledAndRounded) {
    Variables("FT101,00:00,01:00,SAME,AVERAGE,0.5,2,H\r\nFT102,00:00,23:59,SAME,TOTAL,1,9999,P\r\n");
    // Worked values: hour 0 gives 0.125 × 0.5 = 0.0625, written as 0.06; hour 23 gives 23.125 ×
    // 0.5 = 11.5625, written as 11.56. The daily value stays 0.125.
    source->answer = [](DateTime s, DateTime) { return LooseValue(s.hour() + 0.125); };
    ASSERT_TRUE(Run(D(2024, 3, 5), D(2024, 3, 6)));
    const std::string out = Out();
    EXPECT_NE(out.find("\"2024/3/5 0:00\",\"2024/3/5 0:59\",\"FT101\",\"0.06\"\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\"2024/3/5 23:00\",\"2024/3/5 23:59\",\"FT101\",\"11.56\"\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\"2024/3/5 0:00\",\"2024/3/5 23:59\",\"FT102\",\"0.125\"\r\n"), std::string::npos) << out;
    // 24 hourly slots plus 1 daily slot make 25 reads and 25 writes.
    EXPECT_EQ(counters.logicalWrites, 25);
    EXPECT_EQ(counters.physicalReads, 25);
    EXPECT_EQ(counters.attemptedVariables, 2);
    EXPECT_TRUE(Logged("Session Statistics :"));
    EXPECT_TRUE(Logged(" # of Logical Write Transactions   : \t25"));
    EXPECT_NE(LogText().find(" :  # Write Transactions  per Second  : \t"), std::string::npos);
    EXPECT_TRUE(Logged("Date Range for import into CSVSCADA is set to 03/05/2024 00:00:00 to 03/06/2024 00:00:00"));
    EXPECT_TRUE(Logged("Processing facility 'CSVSCADA' (CSVSCADA)"));
}

TEST_F(ImportRunFixture, NullValuesAreNotWrittenAndTextKeepsItsText) {
    Variables("PUMP1,00:00,01:00,SAME,LAST,100,0,B\r\n");
    // Only hour 3 has a value, and it is text. Scale 100 and 0 decimals leave it as RUN, and the
    // five null hours are read but not written.
    source->answer = [](DateTime s, DateTime) { return s.hour() == 3 ? LooseValue("RUN") : LooseValue::null(); };
    ASSERT_TRUE(Run(D(2024, 3, 5), D(2024, 3, 5, 6)));
    EXPECT_EQ(Out(),
              "\"StartTime\",\"StopTime\",\"Tag\",\"Value\"\r\n"
              "\"2024/3/5 3:00\",\"2024/3/5 3:59\",\"PUMP1\",\"RUN\"\r\n");
    // The range 00:00 to 06:00 covers six hourly windows.
    EXPECT_EQ(counters.physicalReads, 6);
}

TEST_F(ImportRunFixture, SourceRetriesThenGivesUp) {
    Variables("FT1,00:00,01:00,SAME,AVERAGE,1,2,H\r\n");
    Set("SOURCE\\RECOVERY\\ATTEMPTS", "3");
    // With three attempts and two failures, each failure tears down the connection and waits 3 s,
    // and the third read succeeds.
    source->failuresLeft = 2;  // recovers on the third attempt
    ASSERT_TRUE(Run(D(2024, 3, 5), D(2024, 3, 5, 2)));
    EXPECT_EQ(counters.sourceFailures, 2);
    EXPECT_EQ(slept, (std::vector<long>{3000, 3000}));
    EXPECT_EQ(source->destroyed, 2);
    EXPECT_TRUE(Logged(
        "Connection error occured while communicating with source. Will attempt to re-connect to source for 3 times"));
    EXPECT_TRUE(Logged("Waiting for 3 seconds before attempting to re-connect ... "));

    source->failuresLeft = 100;
    slept.clear();
    // With more failures than attempts, the run sleeps once per attempt and then returns false.
    EXPECT_FALSE(Run(D(2024, 3, 5), D(2024, 3, 5, 2)));
    EXPECT_EQ(slept.size(), 3u);
    EXPECT_TRUE(Logged("Unable to connect to source."));
    EXPECT_TRUE(Logged("Session Statistics :"));

    // Zero attempts means the source is never read, so the read count stays as it was.
    Set("SOURCE\\RECOVERY\\ATTEMPTS", "0");
    const int reads = source->reads;
    EXPECT_FALSE(Run(D(2024, 3, 5), D(2024, 3, 5, 2)));
    EXPECT_EQ(source->reads, reads);  // never asked
}

// A failure that waiting cannot clear (no read permission, no space, ...)
// ends the reads or writes at once, with its reason.
TEST_F(ImportRunFixture, LastingFailuresAreNotRetried) {
    Variables("FT1,00:00,01:00,SAME,AVERAGE,1,2,H\r\n");
    Set("SOURCE\\RECOVERY\\ATTEMPTS", "3");
    // A lasting failure is counted once and reads once, with no wait, even though three attempts
    // are allowed.
    source->failuresLeft = 100;
    source->lastingFailure = "Cannot read the data file /data/a.csv: Permission denied.";
    EXPECT_FALSE(Run(D(2024, 3, 5), D(2024, 3, 5, 2)));
    EXPECT_EQ(source->reads, 1);
    EXPECT_TRUE(slept.empty());
    EXPECT_EQ(counters.sourceFailures, 1);
    EXPECT_TRUE(
        Logged("Unable to read source: Cannot read the data file /data/a.csv: Permission denied. Trying again "
               "cannot clear this."));
    EXPECT_FALSE(Logged("Waiting for 3 seconds before attempting to re-connect ... "));
}

TEST_F(ImportRunFixture, TargetRetriesWhenOutputCannotBeWritten) {
    Variables("FT1,00:00,01:00,SAME,AVERAGE,1,2,H\r\n");
    // The output folder does not exist, so every write fails. Two attempts give two target
    // failures, each followed by a 2 s wait.
    pw.gCsvOutPath = dir.path() + "/no-such-folder/";
    Set("TARGET\\RECOVERY\\ATTEMPTS", "2");
    EXPECT_FALSE(Run(D(2024, 3, 5), D(2024, 3, 5, 2)));
    EXPECT_EQ(counters.targetFailures, 2);
    EXPECT_EQ(slept, (std::vector<long>{2000, 2000}));
    EXPECT_TRUE(Logged("Unable to connect to Korvan Velm."));
    EXPECT_NE(LogText().find("Error in WriteToKorvanVelm (Writing to Text File): "), std::string::npos);
}

TEST_F(ImportRunFixture, ValidationFailureSkipsOnlyThatVariable) {
    Variables("FT1,00:00,01:00,SAME,AVERAGE,1,2,H\r\n");
    // Failing validation counts the variable and skips it, but the run as a whole still succeeds.
    source->validates = false;
    ASSERT_TRUE(Run(D(2024, 3, 5), D(2024, 3, 5, 2)));
    EXPECT_EQ(counters.failedValidation, 1);
    // A listed variable is named by its tag and statistic and numbered by its line in the list.
    EXPECT_TRUE(Logged("Processing FT1 AVERAGE (#2)"));
    EXPECT_TRUE(Logged("Validation failed for FT1 AVERAGE (#2). Skipping import for this variable."));
}

TEST_F(ImportRunFixture, CacheFillDecisionAndNoData) {
    Variables("FT1,00:00,01:00,SAME,AVERAGE,1,2,H\r\n");
    // The cache is used only when this setting is exactly TRUE.
    Set("SOURCE\\CACHE\\ENABLED", "TRUE");
    ASSERT_TRUE(Run(D(2024, 3, 5), D(2024, 3, 5, 2)));
    EXPECT_EQ(source->cacheFills, 1);
    EXPECT_TRUE(Logged("Source Cache Fill Requested due to number of datapoints (2) being less than 60480"));
    EXPECT_TRUE(Logged("Cache was successfully filled with 48 Bytes for FT1 AVERAGE (#2)"));

    // With nothing in the cache the variable is skipped with a log line, and the run still returns
    // true.
    source->cacheHasData = false;
    ASSERT_TRUE(Run(D(2024, 3, 5), D(2024, 3, 5, 2)));
    EXPECT_TRUE(Logged("Cache reader could not find data for FT1 AVERAGE (#2). Skipping import for this variable."));

    // Lower case does not enable the cache, so the fill count must not move.
    Set("SOURCE\\CACHE\\ENABLED", "true");  // exactly "TRUE" only
    const int fills = source->cacheFills;
    ASSERT_TRUE(Run(D(2024, 3, 5), D(2024, 3, 5, 2)));
    EXPECT_EQ(source->cacheFills, fills);
}

TEST_F(ImportRunFixture, ThrottleSettings) {
    Variables("FT1,00:00,01:00,SAME,AVERAGE,1,2,H\r\n");
    // Each rejected POLL_WAIT text logs its own reason and produces no sleep. The one-hour range
    // keeps these runs short.
    Set("OPTIONS\\PERFORMANCE\\THROTTLE", "TRUE");
    struct Case {
        const char* wait;
        const char* line;
    } cases[] = {
        {"250.5", "needs to be a whole number. Artificial Wait between Source Polling is: 250.5"},
        {"10000", "is not less than 10,000. Artificial Wait between Source Polling is: 10000"},
        {"0", "is not greater than 0. Artificial Wait between Source Polling is: 0"},
        {"abc", "needs to be a whole number between 1 and 9999. Artificial Wait between Source Polling is: 0"},
    };
    for (const auto& c : cases) {
        Set("OPTIONS\\PERFORMANCE\\POLL_WAIT", c.wait);
        slept.clear();
        ASSERT_TRUE(Run(D(2024, 3, 5), D(2024, 3, 5, 1)));
        EXPECT_TRUE(slept.empty()) << c.wait;
        EXPECT_TRUE(
            Logged(std::string("Error in ThrottlePerformance : Artificial Wait between Source Polling ") + c.line))
            << c.wait;
    }
    // A valid wait of 250 ms is slept once per read: two hourly reads give two sleeps.
    Set("OPTIONS\\PERFORMANCE\\POLL_WAIT", "250");
    slept.clear();
    ASSERT_TRUE(Run(D(2024, 3, 5), D(2024, 3, 5, 2)));
    EXPECT_EQ(slept, (std::vector<long>{250, 250}));
}

TEST_F(ImportRunFixture, ServiceRunStoresLastRunInConfiguration) {
    Variables("FT1,00:00,01:00,SAME,AVERAGE,1,2,H\r\n");
    // The run starts from the stored last run and, in service mode, stores the clock's time both
    // in the configuration and in x27350.xml.
    pw.gConfiguration.setItem("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN", "03-05-2024 00:00:00");
    pw.gNTServiceMode = true;
    ImportRequest request;
    request.hooks = hooks;
    EXPECT_EQ(ImportAllFromCsv(pw, request), ImportOutcome::Succeeded);
    EXPECT_EQ(pw.gConfiguration.item("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN"), "03-06-2024 09:30:00");
    EXPECT_NE(ReadText(dir.file("x27350.xml")).find("03-06-2024 09:30:00"), std::string::npos);
    // 33 whole hours from 03-05 00:00 up to 03-06 09:00.
    EXPECT_EQ(source->windows.size(), 33u);
}

TEST_F(ImportRunFixture, NoValueKeepsTheLastRun) {
    Variables("FT1,00:00,01:00,SAME,AVERAGE,1,2,H\r\n");
    // Every read is null, so nothing is written and the stored last run must keep its old value.
    source->answer = [](DateTime, DateTime) { return LooseValue::null(); };
    pw.gConfiguration.setItem("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN", "03-05-2024 00:00:00");
    ImportRequest request;
    request.unattendedRange = true;
    request.hooks = hooks;
    EXPECT_EQ(ImportAllFromCsv(pw, request), ImportOutcome::Succeeded);
    EXPECT_EQ(pw.gConfiguration.item("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN"), "03-05-2024 00:00:00");
}

TEST_F(ImportRunFixture, OrchestrationOutcomes) {
    ImportRequest request;
    request.fixedRange = {D(2024, 3, 5), D(2024, 3, 5, 2)};
    request.hooks = hooks;
    // A list with only a header line holds no variables, so the import is reported as NotStarted.
    WriteText(dir.file("vars.csv"), "header only\r\n");
    EXPECT_EQ(ImportAllFromCsv(pw, request), ImportOutcome::NotStarted);
    // The box says what is wrong with the list, not that the database failed.
    EXPECT_TRUE(Logged("PROMPT= Importfile '" + dir.path() + "/vars.csv' does not contain any variables!"));
    EXPECT_FALSE(Logged("Failed to read Korvan Velm"));

    Variables("FT1,00:00,01:00,SAME,AVERAGE,1,2,H\r\n");
    EXPECT_EQ(ImportAllFromCsv(pw, request), ImportOutcome::Succeeded);
    EXPECT_TRUE(Logged("Reading variables to process from csv file."));
    EXPECT_TRUE(Logged("Found 1 variable(s) in 1 facility(s) that are linked to Collector ''"));
    EXPECT_TRUE(Logged("Found Variable Detail : CSVSCADA~FT1;00:00;01:00;SAME;AVERAGE;1;2;H"));
    EXPECT_TRUE(Logged("Import started. Output to CSV."));
    EXPECT_TRUE(Logged("Import was successful."));
    // Fixed dates never store a last run.
    EXPECT_FALSE(pw.gConfiguration.item("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN") == "03-05-2024 02:00:00");
}

TEST_F(ImportRunFixture, AFacilityWhoseRangeViolatesItsLockDateIsPassedOver) {
    Variables("FT1,00:00,01:00,SAME,AVERAGE,1,2,H\r\n");
    // The lock date of 03-06 falls after the whole range, so this facility is passed over while
    // the run itself still returns true.
    const bool ok =
        Run(D(2024, 3, 5), D(2024, 3, 5, 2), [](CommonLastRun& l) { l.SetLockDate("CSVSCADA", D(2024, 3, 6)); });
    EXPECT_TRUE(ok);
    EXPECT_NE(LogText().find(" : Unable to import into 'CSVSCADA' because selected date range violates Lock Date of "),
              std::string::npos);
    // No window was read and no variable was attempted for the skipped facility.
    EXPECT_TRUE(source->windows.empty());
    EXPECT_EQ(counters.attemptedVariables, 0);
    EXPECT_FALSE(Logged("Date Range for import into CSVSCADA is set to 03/05/2024 00:00:00 to 03/05/2024 02:00:00"));
    EXPECT_TRUE(Logged("Session Statistics :"));
    // None of its values was written: the run is not complete.
    EXPECT_EQ(summary.facilitiesSkipped, 1);
    EXPECT_EQ(summary.ProblemsLine(), "Import finished with problems: 1 facility(s) skipped.");
}

TEST_F(ImportRunFixture, TheStartShiftMovesEveryFacilityStart) {
    Variables("FT1,00:00,01:00,SAME,AVERAGE,1,2,H\r\n");
    // A shift of -60 minutes moves the 01:00 start to 00:00, so the range 00:00 to 03:00 holds
    // three hourly windows.
    Set("OPTIONS\\AUTOMATED_IMPORT\\STARTDATE_SHIFT_MINUTE", "-60");
    ASSERT_TRUE(Run(D(2024, 3, 5, 1), D(2024, 3, 5, 3)));
    EXPECT_TRUE(Logged("Date Range for import into CSVSCADA is set to 03/05/2024 00:00:00 to 03/05/2024 03:00:00"));
    ASSERT_EQ(source->windows.size(), 3u);
    EXPECT_EQ(source->windows.front().first, D(2024, 3, 5, 0));
}

// A setting the run cannot read ends it with the error that names the setting.
TEST_F(ImportRunFixture, ABrokenSettingEndsTheRunWithItsTypeMismatch) {
    Variables("FT1,00:00,01:00,SAME,AVERAGE,1,2,H\r\n");
    struct Case {
        const char* key;
        const char* text;
        const char* problem;
    } cases[] = {
        {"SOURCE\\STATICCOMMONIMPORT", "YES", "is neither TRUE nor FALSE"},
        {"OPTIONS\\AUTOMATED_IMPORT\\STARTDATE_SHIFT_MINUTE", "soon", "is not a number"},
        {"SOURCE\\RECOVERY\\ATTEMPTS", "", "is not a number"},
        {"OPTIONS\\PERFORMANCE\\THROTTLE", "ON", "is neither TRUE nor FALSE"},
        {"TARGET\\RECOVERY\\SECONDS", "2s", "is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Each setting is put back after its case, so every run sees exactly one broken setting.
        const std::string kept = pw.gConfiguration.item(c.key);
        Set(c.key, c.text);
        EXPECT_FALSE(Run(D(2024, 3, 5), D(2024, 3, 5, 2)));
        EXPECT_TRUE(
            Logged(std::string("StartImport Error: 13 - Type mismatch: the setting ") + c.key + " " + c.problem))
            << LogText();
        Set(c.key, kept);
    }
}

// The upload sends the file this run wrote, named by the date tokens of the
// moment it was opened.
TEST_F(ImportRunFixture, ASuccessfulImportUploadsTheFileItWrote) {
    Variables("FT1,00:00,01:00,SAME,AVERAGE,1,2,H\r\n");
    // The name's tokens take the date the file was opened, which is the clock's 2024-03-06, not
    // the range's 03-05.
    pw.gCsvOutFilename = "plant_{yyyy}{mm}{dd}.csv";
    pw.gCsvExport = true;
    pw.gCsvExpUrl = "https://portal-test.localhost";
    pw.gCsvExpUser = "op.one@plant.example";
    pw.gCsvExpPwd = "s3cret";
    pw.gCsvExpPlantId = "7f1c";
    FakeHttpClient http;
    pw.httpClient = &http;
    // The answers are queued in order: a token for the first request, then a 201 for the upload.
    http.Answer(200, R"({"access_token":"T0K"})");
    http.Answer(201, "{}");
    ImportRequest request;
    request.fixedRange = {D(2024, 3, 5), D(2024, 3, 5, 2)};
    request.hooks = hooks;
    EXPECT_EQ(ImportAllFromCsv(pw, request), ImportOutcome::Succeeded);

    const std::string output = dir.file("plant_20240306.csv");
    ASSERT_EQ(http.requests.size(), 2u);
    // The second request must carry exactly the bytes the run wrote, built into the same multipart
    // body.
    EXPECT_EQ(http.requests[1].body, CRequestUploadFileCSV::MultipartBody("plant_20240306.csv", ReadText(output)));
    EXPECT_TRUE(Logged("File Uploaded " + output));
    EXPECT_TRUE(Logged("File upload succeeded."));
}

// The summary tells of each facility how far the run got with it: its range,
// the values it wrote, what was missing, and why it ended early.
TEST_F(ImportRunFixture, TheSummaryTellsHowFarEachFacilityGot) {
    Variables("FT1,00:00,01:00,SAME,AVERAGE,1,2,H\r\nFT2,00:00,01:00,SAME,AVERAGE,1,2,H\r\n");
    // Two variables over three hours give six values, all in the one facility from the list.
    ASSERT_TRUE(Run(D(2024, 3, 5), D(2024, 3, 5, 3)));
    ASSERT_EQ(summary.facilities.size(), 1u);
    const FacilityRecord& f = summary.facilities[0];
    EXPECT_EQ(f.id, "CSVSCADA");
    EXPECT_EQ(f.from, D(2024, 3, 5));
    EXPECT_EQ(f.to, D(2024, 3, 5, 3));
    EXPECT_EQ(f.valuesWritten, 6);
    EXPECT_EQ(f.problem, "");
    EXPECT_EQ(f.lastRunStored, std::nullopt);  // not asked to store one
    EXPECT_EQ(summary.valuesWritten, 6);

    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void(CommonLastRun&)> prepare;
        bool ok;
        std::int32_t values;
        std::string problem;
    } cases[] = {
        {"stopped after the first slot",
         [this] {
             // The counter is held by a shared_ptr that the lambda copies, so it outlives
             // `arrange`. Stopping from the second look lets one slot of both variables, two
             // values, be written.
             auto asked = std::make_shared<int>(0);
             hooks.shouldStop = [asked] { return ++*asked > 1; };
         },
         {}, false, 2, "stopped on request before its end"},
        {"the source fails",
         [this] {
             // A single attempt against a source that keeps failing ends the facility with no
             // values written.
             Set("SOURCE\\RECOVERY\\ATTEMPTS", "1");
             source->failuresLeft = 100;
         },
         {}, false, 0, "the source could not be read"},
        {"the range violates the lock date", [] {},
         [](CommonLastRun& l) { l.SetLockDate("CSVSCADA", D(2024, 3, 6)); }, true, 0,
         "not imported: the range violates its lock date of 3/6/2024"},
        {"validation fails", [this] { source->validates = false; }, {}, true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Hooks, source faults and attempts are reset before each case so that only its own
        // `arrange` changes the run.
        hooks.shouldStop = {};
        source->failuresLeft = 0;
        source->validates = true;
        Set("SOURCE\\RECOVERY\\ATTEMPTS", "6");
        c.arrange();
        EXPECT_EQ(Run(D(2024, 3, 5), D(2024, 3, 5, 3), c.prepare), c.ok);
        ASSERT_EQ(summary.facilities.size(), 1u);
        EXPECT_EQ(summary.facilities[0].valuesWritten, c.values);
        EXPECT_EQ(summary.facilities[0].problem.substr(0, c.problem.size()), c.problem);
        EXPECT_EQ(summary.valuesWritten, c.values);
        // Only the case whose problem starts with "stopped" may set stoppedOnRequest.
        EXPECT_EQ(summary.stoppedOnRequest, c.problem.rfind("stopped", 0) == 0);
    }
    // The last case leaves both variables failed validation, and the test expects those to be the
    // summary's two problems.
    EXPECT_EQ(summary.facilities[0].variablesFailedValidation, 2);
    EXPECT_EQ(summary.ProblemCount(), 2);
}

namespace {
// A target that honours test mode, as the database does: it decides each
// write and takes none in test mode.
struct DecidingTarget : IFacilityWriter {
    bool WriteToKorvanVelm(const std::string&, std::int32_t, DateTime date, double, const std::string&, std::int32_t,
                           const std::string&, std::int32_t, const std::string&) override {
        PerfromedLogicalWrite = true;
        PerfromedPhysicalWrite = !TestMode;
        PerfromedWriteDateStamp = date;
        return true;
    }
    void DestroyConnection() override {}
};

struct RunIntoDecidingTarget : CommonImportCSVFromCSV {
    using CommonImportCSVFromCSV::CommonImportCSVFromCSV;
    // Overriding the writer factory makes the run write through DecidingTarget instead of the CSV
    // output file.
    std::unique_ptr<IFacilityWriter> CreateWriter() override { return std::make_unique<DecidingTarget>(); }
};
}  // namespace

// The line of each value says what became of it: a test run into a target
// that it leaves alone says "Would write"; a real run, and a test run into
// the CSV output file (which test mode does not protect), say "Wrote".
TEST_F(ImportRunFixture, EachValuesLineSaysWhetherItWasWrittenOrWouldBe) {
    Variables("FT101,00:00,01:00,SAME,AVERAGE,1,2,H\r\n");
    source->answer = [](DateTime s, DateTime) { return LooseValue(s.hour() + 0.5); };
    struct Case {
        bool csvOutput;
        bool testMode;
        const char* line;
    } cases[] = {
        {false, true, "Would write 03/05/2024 01:00  CSVSCADA:"},
        {false, false, "Wrote 03/05/2024 01:00  CSVSCADA:"},
        {true, true, "Wrote 03/05/2024 01:00  CSVSCADA:"},
    };
    for (const Case& c : cases) {
        // Only this run's activity lines are counted.
        activity.lines.clear();
        CommonVarGathererCSV g(pw);
        ASSERT_TRUE(g.ReadKorvanVelm());
        g.LookupLastRun->DefaultStart(D(2024, 3, 5));
        g.LookupLastRun->DefaultEnd(D(2024, 3, 5, 3));
        // A CSV output run writes even in test mode, so it should say Wrote. A run into
        // DecidingTarget in test mode should say Would write.
        std::unique_ptr<CommonImportCSVFromCSV> run = c.csvOutput
                                                          ? std::make_unique<CommonImportCSVFromCSV>(pw, source, hooks)
                                                          : std::make_unique<RunIntoDecidingTarget>(pw, source, hooks);
        ASSERT_TRUE(run->StartImport(g, c.testMode)) << c.line;
        int said = 0, other = 0;
        for (const std::string& l : activity.lines) {
            // `said` counts lines that begin with the expected verb, date and facility. `other`
            // counts lines for the 01:00 slot that use the other verb, which must stay zero.
            said += l.rfind(c.line, 0) == 0;
            other += (l.rfind("Wrote ", 0) == 0 || l.rfind("Would write ", 0) == 0) && l.rfind(c.line, 0) != 0 &&
                     l.find(" 01:00  ") != std::string::npos;
        }
        EXPECT_EQ(said, 1) << c.line << " test " << c.testMode;
        EXPECT_EQ(other, 0) << c.line;
        // Name and value keep their tab between them.
        for (const std::string& l : activity.lines) {
            if (l.rfind(c.line, 0) == 0) {
                EXPECT_NE(l.find("\tFT101 AVERAGE\t"), std::string::npos) << l;
            }
        }
        // A test-mode run into DecidingTarget must report no physical writes.
        EXPECT_TRUE(c.csvOutput || !c.testMode || run->counters().physicalWrites == 0);
    }
}

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/DemoHome.h"
#include "app/ImportCommand.h"
#include "orchestration/RunRecordWriter.h"
#include "foundation/RunMetrics.h"
#include "foundation/RunRecord.h"

namespace {

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// A demo program folder whose runs also write their metrics file into a
// textfile folder of the test's own.
struct RecordedHome {
    RecordedHome() {
        EXPECT_EQ(home.configured.exitCode, 0) << home.configured.err;
        EXPECT_EQ(home.Config({"OPTIONS\\METRICS_FOLDER=" + textfiles.path()}).exitCode, 0);
    }
    RunRecordRead Read() const { return ReadRunRecord(home.dir.path()); }
    RunRecord Record() const {
        const RunRecordRead read = Read();
        EXPECT_EQ(read.state, RunRecordRead::State::Read) << read.problem;
        return read.record.value_or(RunRecord{});
    }
    std::string MetricsPath() const { return textfiles.file(MetricsFileName(home.dir.path())); }
    std::string Metrics() const { return ReadText(MetricsPath()); }
    std::string Sample(const std::string& name, const std::string& labels = {}) const {
        return name + "{folder=\"" + EscapeLabelValue(home.dir.path()) + "\"" + labels + "} ";
    }
    DemoHome home;
    TempDir textfiles;
};

}  // namespace

// The record divides the ways a run ends as the exit status of `import`
// does, and a run stopped on request is stopped whatever it reported.
TEST(RunOutcomes, TheRecordDividesOutcomesAsTheExitStatusDoes) {
    ImportRunSummary clean;
    ImportRunSummary skippedFile;
    skippedFile.source.filesSkipped = {"a.csv"};
    ImportRunSummary readNothing;
    readNothing.variablesAttempted = 2;
    readNothing.sourceReads = 2;
    readNothing.source.known = true;
    ImportRunSummary uploadFailed;
    uploadFailed.uploadFailed = true;
    struct Case {
        ImportOutcome outcome;
        const ImportRunSummary& summary;
        bool stopped;
        RunOutcome expected;
    } cases[] = {
        {ImportOutcome::Succeeded, clean, false, RunOutcome::Complete},
        {ImportOutcome::Succeeded, skippedFile, false, RunOutcome::Incomplete},
        {ImportOutcome::Succeeded, uploadFailed, false, RunOutcome::Incomplete},
        {ImportOutcome::Succeeded, readNothing, false, RunOutcome::Failed},
        {ImportOutcome::Failed, clean, false, RunOutcome::Failed},
        {ImportOutcome::NotStarted, clean, false, RunOutcome::Failed},
        {ImportOutcome::NothingToImport, clean, false, RunOutcome::NothingToImport},
        {ImportOutcome::Succeeded, clean, true, RunOutcome::Stopped},
        {ImportOutcome::Failed, skippedFile, true, RunOutcome::Stopped},
    };
    for (const Case& c : cases) {
        const RunOutcome got = ClassifyRun(c.outcome, c.summary, c.stopped);
        EXPECT_EQ(RunOutcomeText(got), RunOutcomeText(c.expected));
        if (!c.stopped) {
            EXPECT_EQ(BatchExitStatus(got), ImportExitStatus(c.outcome, c.summary));
        }
    }
}

// Each way an import ends is recorded as the exit status tells it, with
// what was written and what is missing, in the record and in the metrics
// file; a run that was not complete keeps the end of the last complete one,
// and `check` judges each.
TEST(CliRunRecord, EachOutcomeIsRecordedAsTheExitStatusTellsIt) {
    struct Case {
        const char* name;
        std::function<void(DemoHome&)> arrange;
        int status;
        RunOutcome outcome;
        int check;
    };
    const Case cases[] = {
        {"everything read", [](DemoHome&) {}, 0, RunOutcome::Complete, 0},
        {"a data file still being created",
         [](DemoHome& h) { WriteText(h.dir.file("scada/plant_20240307.csv"), ""); }, 3, RunOutcome::Incomplete, 1},
        {"a statistic the source does not know",
         [](DemoHome& h) {
             WriteText(h.dir.file("variables.csv"),
                       ReadText(h.dir.file("variables.csv")) + "FIT101_INF_FLOW,00:00,01:00,SAME,MEDIAN,1,2,H\r\n");
         },
         3, RunOutcome::Incomplete, 1},
        {"no data file matches",
         [](DemoHome& h) { ASSERT_EQ(h.Config({"X27350\\SOURCE_FILE_MASK=nothing*.csv"}).exitCode, 0); }, 1,
         RunOutcome::Failed, 2},
        {"no variable in the list", [](DemoHome& h) { WriteText(h.dir.file("variables.csv"), "Tag,Start\r\n"); }, 1,
         RunOutcome::Failed, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordedHome rh;
        // A complete run first, whose end the others keep.
        ASSERT_EQ(rh.home.Cli(DemoHome::ImportArgs()).exitCode, 0);
        const RunRecord first = rh.Record();
        c.arrange(rh.home);
        const CliResult r = rh.home.Cli(DemoHome::ImportArgs());
        ASSERT_EQ(r.exitCode, c.status) << r.err;
        EXPECT_EQ(r.err.find("was not written"), std::string::npos) << r.err;

        const RunRecord rec = rh.Record();
        EXPECT_EQ(ModeOf(RunRecordPath(rh.home.dir.path())), 0660u);
        EXPECT_EQ(rec.folder, rh.home.dir.path());
        EXPECT_EQ(rec.mode, RunMode::CommandLine);
        EXPECT_EQ(rec.outcome, c.outcome);
        EXPECT_EQ(rec.exitStatus, c.status);
        EXPECT_LE(first.end.unixSeconds, rec.start.unixSeconds);
        EXPECT_LE(rec.start.unixSeconds, rec.end.unixSeconds);
        if (!rec.problems.empty()) {
            EXPECT_NE(r.out.find(rec.problems + "\n"), std::string::npos) << rec.problems;
            EXPECT_GT(rec.problemCount, 0);
        }
        // The missing values lie outside the range or belong to the variable that failed.
        EXPECT_EQ(rec.valuesWritten, c.outcome == RunOutcome::Failed ? 0 : 459);
        if (c.outcome == RunOutcome::Complete) {
            EXPECT_EQ(rec.lastCompleteEnd, rec.end);
            EXPECT_EQ(rec.problems, "");
        } else {
            EXPECT_EQ(rec.lastCompleteEnd, first.end);
        }
        if (c.outcome == RunOutcome::Complete || c.outcome == RunOutcome::Incomplete) {
            ASSERT_EQ(rec.facilities.size(), 1u);
            const FacilityRecord& f = rec.facilities[0];
            EXPECT_EQ(f.id, "CSVSCADA");
            EXPECT_EQ(f.from, DateTime::fromParts(2024, 3, 4));
            EXPECT_EQ(f.to, DateTime::fromParts(2024, 3, 7));
            EXPECT_EQ(f.valuesWritten, rec.valuesWritten);
            EXPECT_EQ(f.lastRunStored, std::nullopt);  // a range given by hand stores no last run
            EXPECT_EQ(f.problem, "");
            EXPECT_EQ(rec.from, f.from);
            EXPECT_EQ(rec.to, f.to);
        }
        if (std::string(c.name) == "a data file still being created") {
            EXPECT_EQ(rec.dataFilesSkipped, std::vector<std::string>{"plant_20240307.csv"});
        }
        if (std::string(c.name) == "a statistic the source does not know") {
            EXPECT_EQ(rec.variablesFailedValidation, 1);
            EXPECT_EQ(rec.facilities[0].variablesFailedValidation, 1);
        }

        EXPECT_EQ(ModeOf(rh.MetricsPath()), 0644u);
        const std::string metrics = rh.Metrics();
        EXPECT_NE(metrics.find(rh.Sample("x27350_last_run_outcome",
                                         ",outcome=\"" + std::string(RunOutcomeText(c.outcome)) + "\"") +
                               "1\n"),
                  std::string::npos)
            << metrics;
        EXPECT_NE(metrics.find(rh.Sample("x27350_last_run_exit_status") + std::to_string(c.status) + "\n"),
                  std::string::npos);
        EXPECT_NE(metrics.find(rh.Sample("x27350_last_run_values_written") + std::to_string(rec.valuesWritten) + "\n"),
                  std::string::npos);
        EXPECT_NE(metrics.find(rh.Sample("x27350_last_complete_run_end_timestamp_seconds") +
                               std::to_string(rec.lastCompleteEnd->unixSeconds) + "\n"),
                  std::string::npos);

        const CliResult check = rh.home.Cli({"check"});
        EXPECT_EQ(check.exitCode, c.check) << check.out;
        EXPECT_EQ(check.out.rfind(std::string("X27350 ") + (c.check == 0 ? "OK" : c.check == 1 ? "WARNING" : "CRITICAL") +
                                      " - last import ",
                                  0),
                  0u)
            << check.out;
        EXPECT_EQ(std::count(check.out.begin(), check.out.end(), '\n'), 1) << check.out;
    }
}

// SIGTERM between two slots: the record says stopped, with the signal's
// status, the facility that did not finish and no last run stored; `check`
// warns.
TEST(CliRunRecord, AStoppedRunIsRecordedAsStopped) {
    RecordedHome rh;
    ASSERT_EQ(rh.home.Cli(DemoHome::ImportArgs()).exitCode, 0);
    const RunRecord first = rh.Record();
    // From the sample's first day to now: far longer than the test waits.
    ASSERT_EQ(rh.home.Config({"OPTIONS\\PERFORMANCE\\THROTTLE=TRUE", "OPTIONS\\PERFORMANCE\\POLL_WAIT=5",
                              "OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN=03/04/2024 00:00:00"})
                  .exitCode,
              0);
    auto logText = [&] {
        std::string text;
        for (const auto& e : std::filesystem::directory_iterator(rh.home.dir.file("log"))) text += ReadText(e.path());
        return text;
    };
    const size_t logged = logText().size();
    CliProcess run({"--home", rh.home.dir.path(), "import"});
    for (int i = 0; i < 400 && logText().find("Wrote ", logged) == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.Signal(SIGTERM);
    const CliResult r = run.Wait();
    ASSERT_EQ(r.exitCode, 143) << r.err;
    const RunRecord rec = rh.Record();
    EXPECT_EQ(rec.outcome, RunOutcome::Stopped);
    EXPECT_EQ(rec.exitStatus, 143);
    EXPECT_EQ(rec.lastCompleteEnd, first.end);
    ASSERT_EQ(rec.facilities.size(), 1u);
    EXPECT_EQ(rec.facilities[0].problem, "stopped on request before its end");
    EXPECT_EQ(rec.facilities[0].lastRunStored, std::nullopt);
    EXPECT_EQ(rec.facilities[0].from, DateTime::fromParts(2024, 3, 4));
    EXPECT_NE(rh.Metrics().find(rh.Sample("x27350_last_run_outcome", ",outcome=\"stopped\"") + "1\n"),
              std::string::npos);
    const CliResult check = rh.home.Cli({"check"});
    EXPECT_EQ(check.exitCode, 1) << check.out;
    EXPECT_NE(check.out.find("stopped before its end"), std::string::npos) << check.out;
}

// A test run changes nothing in the target, and must not hide how the last
// real run ended: it leaves the record and the metrics file as they were.
TEST(CliRunRecord, ATestRunRecordsNothing) {
    RecordedHome rh;
    ASSERT_EQ(rh.home.Cli({"import", "--test", "--from", "2024-03-04 00:00", "--to", "2024-03-05 00:00"}).exitCode, 0);
    EXPECT_EQ(rh.Read().state, RunRecordRead::State::Missing);
    ASSERT_EQ(rh.home.Cli(DemoHome::ImportArgs()).exitCode, 0);
    const std::string record = ReadText(RunRecordPath(rh.home.dir.path()));
    const std::string metrics = rh.Metrics();
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // a later record would differ in its times
    ASSERT_EQ(rh.home.Cli({"import", "--test", "--from", "2024-03-04 00:00", "--to", "2024-03-05 00:00"}).exitCode, 0);
    EXPECT_EQ(ReadText(RunRecordPath(rh.home.dir.path())), record);
    EXPECT_EQ(rh.Metrics(), metrics);
}

// A record or metrics file that cannot be written is said on standard error
// and in the activity; the import's exit status stays its own. A metrics
// file of another program folder of the same name is left alone.
TEST(CliRunRecord, FilesThatCannotBeWrittenAreReportedNotFatal) {
    RecordedHome rh;
    const std::string record = RunRecordPath(rh.home.dir.path());
    std::filesystem::create_directory(record);  // the name is taken by a folder
    ASSERT_EQ(rh.home.Config({"OPTIONS\\METRICS_FOLDER=" + rh.textfiles.file("missing")}).exitCode, 0);
    CliResult r = rh.home.Cli(DemoHome::ImportArgs());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string recordLine = "The run record " + record + " was not written: ";
    const std::string metricsLine =
        "The metrics file " + rh.textfiles.file("missing/" + MetricsFileName(rh.home.dir.path())) + " was not written: ";
    EXPECT_EQ(r.err.rfind(recordLine, 0), 0u) << r.err;
    EXPECT_NE(r.err.find("\n" + metricsLine), std::string::npos) << r.err;
    EXPECT_NE(r.out.find(recordLine), std::string::npos);
    EXPECT_NE(r.out.find(metricsLine), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(record));

    std::filesystem::remove(record);
    ASSERT_EQ(rh.home.Config({"OPTIONS\\METRICS_FOLDER=" + rh.textfiles.path()}).exitCode, 0);
    const std::string others = "# HELP x a\n# TYPE x gauge\nx{folder=\"/srv/elsewhere\"} 1\n";
    WriteText(rh.MetricsPath(), others);
    r = rh.home.Cli(DemoHome::ImportArgs());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("The metrics file " + rh.MetricsPath() +
                         " was not written: it holds the metrics of the program folder /srv/elsewhere."),
              std::string::npos)
        << r.err;
    EXPECT_EQ(rh.Metrics(), others);
    EXPECT_EQ(rh.Record().outcome, RunOutcome::Complete);
}

// The plugin reads the record alone: it writes nothing into the folder (no
// configuration, no session log), judges the age of the last complete run,
// and answers every kind of trouble with UNKNOWN, exit 3, on one line.
TEST(CliRunRecord, CheckAsAMonitoringPlugin) {
    TempDir folder;
    const std::string home = folder.file("x27350");
    std::filesystem::create_directory(home);
    auto check = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", home, "check"});
        return RunCliProcess(args);
    };
    CliResult r = check({});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "X27350 UNKNOWN - no run recorded in " + home + " (no x27350.last-import.json)\n");
    EXPECT_TRUE(std::filesystem::is_empty(home));

    // The last complete run ended four hours ago, a failed one since.
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    RunRecord old;
    old.folder = home;
    old.start = old.end = {now - 4 * 3600, 0};
    old.outcome = RunOutcome::Complete;
    old.exitStatus = 0;
    old.valuesWritten = 459;
    old.lastCompleteEnd = old.end;
    WriteText(RunRecordPath(home), RunRecordJson(old));
    r = check({});
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_NE(r.out.find("X27350 CRITICAL - last import "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" complete, 459 values, 4 h ago (more than 180 min) | age=14"), std::string::npos) << r.out;
    r = check({"--warning", "200", "--critical", "300"});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    r = check({"--warning=300", "--critical=600"});
    EXPECT_EQ(r.exitCode, 0) << r.out;

    const struct {
        std::vector<std::string> args;
        std::string line;
    } refused[] = {
        {{"--warning", "soon"}, "X27350 UNKNOWN - --warning takes a whole number of minutes from 1 to 5256000, not 'soon'\n"},
        {{"--warning", "90", "--critical", "60"},
         "X27350 UNKNOWN - --warning (90 min) must not be more than --critical (60 min)\n"},
        {{"--bogus"}, "X27350 UNKNOWN - The following argument was not expected: --bogus\n"},
        {{"--warning"}, "X27350 UNKNOWN - --warning: 1 required MIN missing\n"},
    };
    for (const auto& c : refused) {
        r = check(c.args);
        EXPECT_EQ(r.exitCode, 3) << c.args[0];
        EXPECT_EQ(r.out, c.line);
    }

    WriteText(RunRecordPath(home), "{ \"format\": 1, ");
    r = check({});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out.rfind("X27350 UNKNOWN - the run record " + RunRecordPath(home) + " cannot be read: not JSON", 0), 0u)
        << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;

    r = RunCliProcess({"--home", folder.file("no/such/x27350"), "check"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out.rfind("X27350 UNKNOWN - ", 0), 0u) << r.out;
    // Only the record, of the files a run leaves.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home), std::filesystem::directory_iterator()), 1);
}

// status --json: the service as `status` sees it and the run record, null
// when there is none or when it cannot be read (then with the reason).
TEST(CliRunRecord, StatusAsJson) {
    RecordedHome rh;
    const CliResult plain = rh.home.Cli({"status"});
    const int plainStatus = plain.exitCode;
    auto status = [&] {
        const CliResult r = rh.home.Cli({"status", "--json"});
        EXPECT_EQ(r.exitCode, plainStatus);
        return nlohmann::json::parse(r.out);
    };
    nlohmann::json j = status();
    EXPECT_EQ(j["folder"], rh.home.dir.path());
    EXPECT_EQ(j["service"]["exitStatus"], plainStatus);
    EXPECT_EQ(plain.out.rfind("Service " + j["service"]["name"].get<std::string>() + ": " +
                                  j["service"]["state"].get<std::string>() + "\n",
                              0),
              0u)
        << plain.out;
    EXPECT_TRUE(j["lastImport"].is_null());
    EXPECT_TRUE(j["lastImportProblem"].is_null());
    EXPECT_EQ(j["runRecord"], RunRecordPath(rh.home.dir.path()));

    ASSERT_EQ(rh.home.Cli(DemoHome::ImportArgs()).exitCode, 0);
    j = status();
    EXPECT_EQ(j["lastImport"]["outcome"], "complete");
    EXPECT_EQ(j["lastImport"]["valuesWritten"], 459);
    EXPECT_EQ(j["lastImport"]["mode"], "cli");
    EXPECT_EQ(j["lastImport"]["facilities"][0]["id"], "CSVSCADA");
    EXPECT_EQ(j["lastImport"]["lastCompleteEndEpoch"], j["lastImport"]["endEpoch"]);

    WriteText(RunRecordPath(rh.home.dir.path()), "[]");
    j = status();
    EXPECT_TRUE(j["lastImport"].is_null());
    EXPECT_EQ(j["lastImportProblem"], "not a JSON object");

    const CliResult both = rh.home.Cli({"status", "--json", "--bytes", "100"});
    EXPECT_EQ(both.exitCode, 2);
}

// The service's scheduled runs are recorded as the service's; one ended by
// SIGTERM between two slots has the signal's status.
TEST(CliRunRecord, TheServicesRunIsRecordedAsTheServices) {
    RecordedHome rh;
    // From the sample's first day to now: the run is still going when it is stopped.
    ASSERT_EQ(rh.home.Config({"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY=YES",
                              "OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\DAILY=NO",
                              "OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN=03/04/2024 00:00:00",
                              "OPTIONS\\PERFORMANCE\\THROTTLE=TRUE", "OPTIONS\\PERFORMANCE\\POLL_WAIT=5"})
                  .exitCode,
              0);
    auto logText = [&] {
        std::string text;
        if (!std::filesystem::exists(rh.home.dir.file("log"))) return text;
        for (const auto& e : std::filesystem::directory_iterator(rh.home.dir.file("log"))) text += ReadText(e.path());
        return text;
    };
    const size_t logged = logText().size();
    CliProcess service(X27350_SERVICE_PATH, {"--home", rh.home.dir.path(), "NTSERVICE"}, {});
    for (int i = 0; i < 600 && logText().find("Wrote ", logged) == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    service.Signal(SIGTERM);
    EXPECT_EQ(service.Wait(60).exitCode, 0);
    const RunRecord rec = rh.Record();
    EXPECT_EQ(rec.mode, RunMode::Service);
    EXPECT_EQ(rec.outcome, RunOutcome::Stopped);
    EXPECT_EQ(rec.exitStatus, 143);
    EXPECT_NE(rh.Metrics().find(rh.Sample("x27350_last_run_info", ",mode=\"service\"") + "1\n"), std::string::npos);
}

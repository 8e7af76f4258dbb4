#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/TextForms.h"
#include "csvfiles/AppendIntent.h"
#include "csvfiles/CommonVarGathererCSV.h"
#include "import/CommonLastRun.h"
#include "orchestration/CommonImportCSVFromCSV.h"
#include "orchestration/ImportOrchestration.h"
#include "platform/FileSystem.h"
#include "platform/Signals.h"
#include "support/FakeImportSource.h"
#include "support/ProcessFixture.h"

namespace {
const char* const kLastRunKey = "OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN";
const char* const kHeader = "\"StartTime\",\"StopTime\",\"Tag\",\"Value\"\r\n";
const std::string kOld = std::string(kHeader) + "\"2024/3/4 0:00\",\"2024/3/4 0:59\",\"OLD\",\"7\"\r\n";

// Unattended CSV imports of two hourly variables (48 values a day) from the
// stored last run to the clock's now, into output/values.csv.
struct CsvOutputRuns : ProcessFixture, ::testing::Test {
    CsvOutputRuns() : ProcessFixture(DateTime::fromParts(2024, 3, 6, 0, 0, 0)) {
        pw.gLog.Verbosity(1);
        pw.gMsgBoxHandler.SilentOperation(true);
        pw.gConfiguration.setItem("SOURCE\\RECOVERY\\ATTEMPTS", "1");
        pw.gConfiguration.setItem("TARGET\\RECOVERY\\ATTEMPTS", "1");
        pw.gConfiguration.setItem(kLastRunKey, "03-05-2024 00:00:00");
        pw.gCsvInPath = dir.path() + "/";
        pw.gCsvInFilename = "vars.csv";
        WriteText(dir.file("vars.csv"),
                  "Tag,Start,Stop,Type,Stat,Scale,Dec,Code\r\n"
                  "FT1,00:00,01:00,SAME,AVERAGE,1,2,H\r\nFT2,00:00,01:00,SAME,AVERAGE,1,2,H\r\n");
        FileSystem::CreateFolder(dir.file("output"));
        pw.gCsvOutPath = dir.file("output") + "/";
        pw.gCsvOutFilename = "values.csv";
        pw.sourceFactory = [this](ProcessWide&) { return source; };
        hooks.sleep = [](long) {};
    }
    ImportOutcome Import(ImportRunSummary* summary = nullptr) {
        ImportRequest request;
        request.unattendedRange = true;
        request.hooks = hooks;
        request.summary = summary;
        return ImportAllFromCsv(pw, request);
    }
    std::string Output() const { return dir.file("output/values.csv"); }
    std::string Out() const { return ReadText(Output()); }
    std::vector<std::string> OutputFolder() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.file("output"))) {
            names.push_back(e.path().filename());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string LastRun() const { return pw.gConfiguration.item(kLastRunKey); }
    size_t Said(const std::string& line) const {
        const std::string log = ReadText(pw.gLog.CurrentFile());
        size_t n = 0;
        const std::string needle = " : " + line + "\r\n";
        for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++n;
        return n;
    }
    // The value lines of the 5th of March for `tags`, sorted.
    static std::vector<std::string> DayLines(const std::vector<std::string>& tags) {
        std::vector<std::string> lines;
        for (const std::string& tag : tags) {
            for (int h = 0; h < 24; ++h) {
                const std::string hour = "2024/3/5 " + std::to_string(h);
                lines.push_back("\"" + hour + ":00\",\"" + hour + ":59\",\"" + tag + "\",\"1\"");
            }
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    // The lines of `text` after its first `skip` lines, sorted.
    static std::vector<std::string> LinesAfter(const std::string& text, size_t skip) {
        std::vector<std::string> lines = TextForms::Split(text, "\r\n");
        if (!lines.empty() && lines.back().empty()) lines.pop_back();
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(skip, lines.size())));
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();
    ImportRunHooks hooks;
};

// Stops after `slots` slots.
std::function<bool()> StopAfter(int slots) {
    return [slots, n = 0]() mutable { return ++n == slots; };
}
}  // namespace

// A run that ends early, however it ends, leaves the output file byte for
// byte as it was and no other file beside it, and stores no last run; the
// run after it writes each value exactly once.
TEST_F(CsvOutputRuns, AnUnfinishedRunLeavesTheOutputAsItWas) {
    struct Case {
        const char* name;
        std::function<void(CsvOutputRuns&)> breakRun;
        const char* cause;
    } cases[] = {
        {"stopped in the first variable", [](CsvOutputRuns& t) { t.hooks.shouldStop = StopAfter(5); },
         "Import stopped on request before its end; the facility's last run date is not stored."},
        {"stopped in the last variable", [](CsvOutputRuns& t) { t.hooks.shouldStop = StopAfter(47); },
         "Import stopped on request before its end; the facility's last run date is not stored."},
        {"the source gave up",
         [](CsvOutputRuns& t) {
             t.hooks.shouldStop = [&t, n = 0]() mutable {
                 if (++n == 30) t.source->failuresLeft = 1;
                 return false;
             };
         },
         "Unable to connect to source."},
        {"an exception",
         [](CsvOutputRuns& t) {
             t.source->answer = [](DateTime s, DateTime) {
                 return s.hour() == 12 ? LooseValue("abc") : LooseValue(1.0);
             };
         },
         "StartImport Error: 13 - Type mismatch: the source gave 'abc' for a number"},
    };
    for (const bool overwrite : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (overwrite ? ", overwrite on" : ", overwrite off"));
            pw.gCsvOutOverwrite = overwrite;
            pw.gConfiguration.setItem(kLastRunKey, "03-05-2024 00:00:00");
            WriteText(Output(), kOld);
            const std::string told = overwrite
                                         ? "The output file " + Output() + " was not replaced: the run did not finish."
                                         : "Nothing of facility 'CSVSCADA' was added to the output file " + Output() +
                                               ": its import did not finish.";
            const size_t toldBefore = Said(told), causeBefore = Said(c.cause);
            c.breakRun(*this);
            EXPECT_EQ(Import(), ImportOutcome::Failed);
            EXPECT_EQ(Out(), kOld);
            EXPECT_EQ(OutputFolder(), std::vector<std::string>{"values.csv"});
            EXPECT_EQ(LastRun(), "03-05-2024 00:00:00");
            EXPECT_EQ(Said(told), toldBefore + 1) << told;
            EXPECT_EQ(Said(c.cause), causeBefore + 1) << c.cause;

            hooks.shouldStop = nullptr;
            source->answer = [](DateTime, DateTime) { return LooseValue(1.0); };
            EXPECT_EQ(Import(), ImportOutcome::Succeeded);
            const std::string out = Out();
            EXPECT_EQ(out.rfind(overwrite ? kHeader : kOld, 0), 0u) << out.substr(0, 200);
            EXPECT_EQ(LinesAfter(out, overwrite ? 1 : 2), DayLines({"FT1", "FT2"}));
            EXPECT_EQ(OutputFolder(), std::vector<std::string>{"values.csv"});
            EXPECT_EQ(LastRun(), "03-06-2024 00:00:00");
        }
    }
}

// Over two facilities, with overwrite on the last run is stored only once
// the new file (holding both) is in place: a facility's lines that never
// reach the output file must be imported again. With overwrite off, a
// finished facility's lines are in the file and its last run is stored.
TEST_F(CsvOutputRuns, TheLastRunIsStoredOnlyForLinesInTheOutputFile) {
    struct Case {
        const char* name;
        bool overwrite;
        int slot;  // of the 48: the first facility's 24, then the second's
        bool stop;
        std::function<void(CsvOutputRuns&)> atSlot;
        bool succeeds;
        std::vector<std::string> tagsWritten;
        const char* said;
    } cases[] = {
        {"whole run, overwrite on", true, 0, false, nullptr, true, {"FT1", "FT2"}, nullptr},
        {"stopped in the second facility, overwrite on",
         true,
         30,
         true,
         nullptr,
         false,
         {},
         "The output file %s was not replaced: the run did not finish."},
        {"stopped in the second facility, overwrite off",
         false,
         30,
         true,
         nullptr,
         false,
         {"FT1"},
         "Nothing of facility 'F2' was added to the output file %s: its import did not finish."},
        {"the old file became a folder before the rename",
         true,
         48,
         false,
         [](CsvOutputRuns& t) {
             std::filesystem::remove(t.Output());
             std::filesystem::create_directories(t.Output() + "/inside");
         },
         false,
         {},
         "The output file %s was not replaced: cannot rename "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Output());
        WriteText(Output(), kOld);
        pw.gConfiguration.setItem(kLastRunKey, "03-05-2024 00:00:00");
        pw.gCsvOutOverwrite = c.overwrite;
        hooks.shouldStop = [this, &c, n = 0]() mutable {
            if (++n != c.slot) return false;
            if (c.atSlot) c.atSlot(*this);
            return c.stop;
        };
        CommonVarGathererCSV g(pw);
        g.ADHOCAddVariable("F1", "FT1;00:00;01:00;SAME;AVERAGE;1;2;H");
        g.ADHOCAddVariable("F2", "FT2;00:00;01:00;SAME;AVERAGE;1;2;H");
        g.LookupLastRun->DefaultStart(DateTime::fromParts(2024, 3, 5));
        g.LookupLastRun->DefaultEnd(DateTime::fromParts(2024, 3, 6));
        CommonImportCSVFromCSV run(pw, source, hooks);
        run.StoreLastRun(true);
        EXPECT_EQ(run.StartImport(g, false), c.succeeds);

        const std::vector<std::string>& tags = c.tagsWritten;
        if (std::filesystem::is_regular_file(Output())) {
            const std::string out = Out();
            const bool started = c.overwrite && c.succeeds;
            EXPECT_EQ(out.rfind(started ? kHeader : kOld, 0), 0u) << out.substr(0, 200);
            EXPECT_EQ(LinesAfter(out, started ? 1 : 2), DayLines(tags));
        } else {
            EXPECT_TRUE(tags.empty());
        }
        EXPECT_EQ(OutputFolder(), std::vector<std::string>{"values.csv"});
        EXPECT_EQ(LastRun(), tags.empty() ? "03-05-2024 00:00:00" : "03-06-2024 00:00:00");
        if (c.said) {
            std::string said = c.said;
            said.replace(said.find("%s"), 2, Output());
            EXPECT_NE(ReadText(pw.gLog.CurrentFile()).find(said), std::string::npos) << said;
        }
    }
}

// A write that fails (a full disk, the file-size limit, a device that is not
// a file) fails the run with the output file's name and the system's reason,
// and leaves the output as it was: no half line, no temporary file, no last
// run stored. The run goes on in a child process whose file-size limit does
// not touch the test's own files.
TEST_F(CsvOutputRuns, AFailedWriteFailsTheRunAndNamesTheFileAndTheReason) {
    // 90 days of two hourly variables: more lines than are written in one batch.
    pw.gConfiguration.setItem(kLastRunKey, "12-07-2023 00:00:00");
    struct Case {
        const char* name;
        bool overwrite;
        rlim_t limit;  // bytes a file may grow to; 0 none
        bool fullDevice;
        const char* reason;
    } cases[] = {
        {"file size limit, overwrite on", true, 4096, false, "File too large"},
        {"file size limit, overwrite off", false, 4096, false, "File too large"},
        {"full device, overwrite off", false, 0, true, "No space left on device"},
        {"a device is never replaced, overwrite on", true, 0, true, "it is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Output());
        if (c.fullDevice)
            std::filesystem::create_symlink("/dev/full", Output());
        else
            WriteText(Output(), kOld);
        pw.gCsvOutOverwrite = c.overwrite;
        const std::string report = dir.file("child.txt");
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            activity.lines.clear();
            pw.gLog.Enabled(false);
            Signals::IgnoreFileSizeSignal();
            rlimit was{};
            ::getrlimit(RLIMIT_FSIZE, &was);
            rlimit limit = was;
            if (c.limit) limit.rlim_cur = c.limit;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const bool ok = Import() == ImportOutcome::Succeeded;
            ::setrlimit(RLIMIT_FSIZE, &was);
            std::string said;
            for (const std::string& line : activity.lines) said += line + "\n";
            WriteText(report, said + "LAST RUN " + LastRun() + "\n");
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        const std::string said = ReadText(report);
        bool named = false;
        for (const std::string& line : TextForms::Split(said, "\n")) {
            named = named || (line.find(Output()) != std::string::npos && line.find(c.reason) != std::string::npos);
        }
        EXPECT_TRUE(named) << said;
        EXPECT_NE(said.find("Import terminated with error(s)."), std::string::npos) << said;
        EXPECT_EQ(said.find("Import was successful."), std::string::npos) << said;
        EXPECT_NE(said.find("LAST RUN 12-07-2023 00:00:00"), std::string::npos) << said;
        if (c.fullDevice) {
            EXPECT_EQ(std::filesystem::read_symlink(Output()), "/dev/full");
        } else {
            EXPECT_EQ(Out(), kOld);
        }
        EXPECT_EQ(OutputFolder(), std::vector<std::string>{"values.csv"});
    }
}

// A last run that cannot be saved fails the run, naming the configuration
// file and the reason, whether it is stored at once (overwrite off) or after
// the new file is in place (overwrite on): its values are in the output,
// and the next run takes them again.
TEST_F(CsvOutputRuns, ALastRunThatCannotBeSavedFailsTheRun) {
    const std::string config = dir.file("gone/x27350.xml");
    pw.gConfiguration.path(config);
    for (const bool overwrite : {true, false}) {
        SCOPED_TRACE(overwrite ? "overwrite on" : "overwrite off");
        pw.gCsvOutOverwrite = overwrite;
        pw.gConfiguration.setItem(kLastRunKey, "03-05-2024 00:00:00");
        std::filesystem::remove(Output());
        const std::string told = "The last run date 03-06-2024 00:00:00 could not be saved in " + config +
                                 ": cannot create a temporary file in " + dir.file("gone") +
                                 ": No such file or directory. The next run imports the same period again.";
        const size_t toldBefore = Said(told);
        ImportRunSummary summary;
        EXPECT_EQ(Import(&summary), ImportOutcome::Failed);
        EXPECT_EQ(summary.lastRunNotStored, told);
        EXPECT_EQ(Said(told), toldBefore + 1);
        EXPECT_EQ(LinesAfter(Out(), 1), DayLines({"FT1", "FT2"}));
    }
}

// A test run of the service's range decides every value but stores no last
// run, so that the real run after it still covers the period.
TEST_F(CsvOutputRuns, ATestRunStoresNoLastRun) {
    ImportRequest request;
    request.unattendedRange = true;
    request.testMode = true;
    request.hooks = hooks;
    EXPECT_EQ(ImportAllFromCsv(pw, request), ImportOutcome::Succeeded);
    EXPECT_EQ(LastRun(), "03-05-2024 00:00:00");
    EXPECT_EQ(Import(), ImportOutcome::Succeeded);
    EXPECT_NE(LastRun(), "03-05-2024 00:00:00");
}

// An append whose last run was not stored (the run was killed, or the
// configuration could not be saved) stays recorded in the program folder;
// the next run finishes it, or cuts a half-made one back, before it picks
// its range, so that each value reaches the output once. What cannot be
// checked is said and left alone.
TEST_F(CsvOutputRuns, AStoppedAppendIsFinishedOrUndoneByTheNextRun) {
    pw.programFolder = dir.path();
    pw.gCsvOutOverwrite = false;
    const std::string record = dir.file("x27350.append-intent");
    const std::string config = pw.gConfiguration.path();
    const auto day = DayLines({"FT1", "FT2"});
    auto twice = day;
    twice.insert(twice.end(), day.begin(), day.end());
    std::sort(twice.begin(), twice.end());
    struct Case {
        const char* name;
        std::function<void(CsvOutputRuns&)> meanwhile;
        const char* said;
        const char* header;  // what the output starts with
        const std::vector<std::string>& lines;
    } cases[] = {
        {"stopped after the append", [](CsvOutputRuns&) {},
         "by a run that was stopped is whole: its last run date 3/6/2024 is now stored.", kOld.c_str(), day},
        {"stopped half way through the append",
         [](CsvOutputRuns& t) { std::filesystem::resize_file(t.Output(), kOld.size() + 100); },
         "by a run that was stopped was cut short (it ends ", kOld.c_str(), day},
        {"stopped before the append", [](CsvOutputRuns& t) { std::filesystem::resize_file(t.Output(), kOld.size()); },
         "; the file was cut back to its 81 bytes before it, and the values are imported again.", kOld.c_str(), day},
        {"the output file was taken away", [](CsvOutputRuns& t) { std::filesystem::remove(t.Output()); },
         "by a run that was stopped cannot be checked: it cannot be found (No such file or directory). The file is "
         "left as it is",
         kHeader, day},
        {"the record is damaged", [&record](CsvOutputRuns&) { WriteText(record, "x27350 append 1\noutput=\n"); },
         " of an append to the output file cannot be read; it is removed.", kOld.c_str(), twice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(Output(), kOld);
        // The append is made and its date cannot be saved: the state a kill
        // between the two leaves.
        pw.gConfiguration.path(dir.file("gone/x27350.xml"));
        pw.gConfiguration.setItem(kLastRunKey, "03-05-2024 00:00:00");
        ImportRunSummary summary;
        EXPECT_EQ(Import(&summary), ImportOutcome::Failed);
        EXPECT_NE(summary.lastRunNotStored.find("The next run stores it before it imports anything."),
                  std::string::npos)
            << summary.lastRunNotStored;
        const auto left = AppendIntent::FromText(ReadText(record));
        ASSERT_TRUE(left);
        EXPECT_EQ(left->output, Output());
        EXPECT_EQ(left->before, kOld.size());
        EXPECT_EQ(left->after, ReadText(Output()).size());
        EXPECT_EQ(left->lastRun, DateTime::fromParts(2024, 3, 6));
        EXPECT_EQ(left->keeper, "configuration");

        // The next process reads the configuration as it was saved.
        pw.gConfiguration.path(config);
        pw.gConfiguration.setItem(kLastRunKey, "03-05-2024 00:00:00");
        c.meanwhile(*this);
        const std::string before = ReadText(pw.gLog.CurrentFile());
        EXPECT_EQ(Import(), ImportOutcome::Succeeded);
        const std::string said = ReadText(pw.gLog.CurrentFile()).substr(before.size());
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_FALSE(std::filesystem::exists(record));
        const std::string out = Out();
        EXPECT_EQ(out.rfind(c.header, 0), 0u) << out.substr(0, 200);
        EXPECT_EQ(LinesAfter(out, c.header == kOld.c_str() ? 2 : 1), c.lines);
        EXPECT_EQ(LastRun(), "03-06-2024 00:00:00");
    }
}

// A whole append whose last run is kept elsewhere (the configuration
// changed in between) is told, with what to do; one whose date still cannot
// be stored stops every import until it is.
TEST_F(CsvOutputRuns, ARecordedAppendIsFinishedOnlyWhereItsLastRunIsKept) {
    pw.programFolder = dir.path();
    pw.gCsvOutOverwrite = false;
    const std::string record = dir.file("x27350.append-intent");
    WriteText(Output(), kOld);
    AppendIntent intent;
    intent.output = Output();
    intent.before = 0;
    intent.after = kOld.size();
    intent.tail = kOld.substr(kOld.size() - 20);
    intent.facility = "7";
    intent.lastRun = DateTime::fromParts(2024, 3, 6);
    intent.keeper = AppendIntent::CollectorKeeper(12);
    WriteText(record, intent.Text());
    EXPECT_EQ(Import(), ImportOutcome::Succeeded);
    EXPECT_FALSE(std::filesystem::exists(record));
    EXPECT_NE(ReadText(pw.gLog.CurrentFile())
                  .find("is whole, but its last run date 3/6/2024 is kept in the collector 12, not by this run "
                        "(configuration): set it there (x27350-cli last-run set), or those values are written again."),
              std::string::npos);

    intent.keeper = AppendIntent::kConfiguration;
    WriteText(record, intent.Text());
    pw.gConfiguration.path(dir.file("gone/x27350.xml"));
    pw.gConfiguration.setItem(kLastRunKey, "03-05-2024 00:00:00");
    const std::string kept = Out();
    ImportRunSummary summary;
    EXPECT_EQ(Import(&summary), ImportOutcome::Failed);
    EXPECT_EQ(summary.lastRunNotStored.rfind("The append of facility '7' to the output file " + Output() +
                                                 " by a run that was stopped is whole, but its last run date "
                                                 "3/6/2024 could not be stored: it could not be saved in ",
                                             0),
              0u)
        << summary.lastRunNotStored;
    EXPECT_EQ(Out(), kept);
    EXPECT_TRUE(std::filesystem::exists(record));
}

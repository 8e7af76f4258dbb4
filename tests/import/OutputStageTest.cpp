#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "csvfiles/CommonVarGathererCSV.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ZEPmsgBoxHandler.h"
#include "import/CommonLastRun.h"
#include "import/FacilityWriter.h"
#include "import/OutputStage.h"
#include "orchestration/CommonImportCSVFromCSV.h"
#include "platform/FileSystem.h"
#include "platform/Signals.h"
#include "support/FakeImportSource.h"
#include "support/ProcessFixture.h"

namespace {

DateTime D(int y, int mo, int d, int h = 0) { return DateTime::fromParts(y, mo, d, h, 0, 0); }

struct StageFixture : ProcessFixture, ::testing::Test {
    StageFixture() : ProcessFixture(DateTime::fromParts(2024, 3, 9, 9, 30, 0)) {}
    // The session log so far, from `from` on.
    std::string LogFrom(std::size_t from) const { return LogText().substr(std::min(from, LogText().size())); }
    // The messages of log lines, without their times.
    static std::vector<std::string> Messages(const std::string& log) {
        std::vector<std::string> messages;
        for (std::size_t at = 0; at < log.size();) {
            const std::size_t end = log.find("\r\n", at);
            const std::size_t text = log.find(" : ", at) + 3;
            messages.push_back(log.substr(text, end - text));
            at = end + 2;
        }
        return messages;
    }
};

// The values and the lines given on the opening thread come out in the
// order they were given; a job that fails drops those after it.
TEST_F(StageFixture, GivesOutWhatItTakesInOrderAndStopsAtAFailedJob) {
    int position = 0;
    OutputStage stage(
        [this](OutputJob& job, std::string& endedBy) {
            if (job.text == "fail") {
                endedBy = "a value failed";
                return false;
            }
            if (job.text == "throw") throw std::runtime_error("the target broke down");
            LogActivity(pw, "value " + job.text, 0);
            return true;
        },
        [&position] {
            ImportPosition p;
            p.physicalReads = position;
            return p;
        });
    struct Case {
        const char* name;
        int failAt;  // -1: none
        const char* failing;
    } cases[] = {{"no failure", -1, ""}, {"a failed value", 700, "fail"}, {"a value that threw", 3, "throw"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        activity.lines.clear();
        const std::size_t logged = LogText().size();
        std::vector<std::string> expected;
        stage.Open();
        for (int i = 0; i < 2000; ++i) {
            position = i;
            const bool failing = i == c.failAt;
            stage.Add(OutputJob::Kind::Value).text = failing ? c.failing : std::to_string(i);
            if (c.failAt < 0 || i < c.failAt) expected.push_back("value " + std::to_string(i));
            // Lines from anywhere on this thread take their turn after the values before them.
            position = i + 1;
            if (i % 7 == 0) {
                LogActivity(pw, "line " + std::to_string(i), 0);
                if (c.failAt < 0 || i < c.failAt) expected.push_back("line " + std::to_string(i));
            }
            if (i % 11 == 0) pw.gLog.WriteLog("log " + std::to_string(i), 0);
        }
        stage.Close();
        EXPECT_EQ(activity.lines, expected);
        EXPECT_EQ(stage.Failed(), c.failAt >= 0);
        if (c.failAt >= 0) {
            EXPECT_EQ(stage.FailedAt().physicalReads, c.failAt);
            EXPECT_EQ(stage.EndedBy(), std::string(c.failing) == "fail" ? "a value failed" : "");
            EXPECT_EQ(stage.Error() != nullptr, std::string(c.failing) == "throw");
        }
        // The log has the same lines in the same order, its own among them.
        std::vector<std::string> expectedLog;
        for (int i = 0; i < 2000 && (c.failAt < 0 || i < c.failAt); ++i) {
            expectedLog.push_back("value " + std::to_string(i));
            if (i % 7 == 0) expectedLog.push_back("line " + std::to_string(i));
            if (i % 11 == 0) expectedLog.push_back("log " + std::to_string(i));
        }
        EXPECT_EQ(Messages(LogFrom(logged)), expectedLog);
    }
    // Closed, the lines go out at once again.
    LogActivity(pw, "after the stage", 0);
    EXPECT_EQ(activity.lines.back(), "after the stage");
}

// What the stage's thread asks of the importing thread (a write's retry
// sleeps through the run's hooks) runs there, whether that thread is
// between two values or waits for the stage; what it throws fails the job.
TEST_F(StageFixture, WhatTheStageAsksForRunsOnTheImportingThread) {
    std::vector<std::thread::id> ranOn;
    OutputStage* self = nullptr;
    OutputStage stage(
        [&](OutputJob& job, std::string&) {
            if (job.text == "ask") self->OnImportingThread([&ranOn] { ranOn.push_back(std::this_thread::get_id()); });
            if (job.text == "ask and throw") self->OnImportingThread([] { throw std::runtime_error("no sleep"); });
            return true;
        },
        [] { return ImportPosition{}; });
    self = &stage;
    stage.Open();
    for (int i = 0; i < 300; ++i) {
        stage.Add(OutputJob::Kind::Value).text = i % 10 == 0 ? "ask" : "value";
        if (i % 3 == 0) stage.Serve();
    }
    stage.Close();
    EXPECT_EQ(ranOn, std::vector<std::thread::id>(30, std::this_thread::get_id()));
    EXPECT_FALSE(stage.Failed());

    stage.Open();
    stage.Add(OutputJob::Kind::Value).text = "ask and throw";
    stage.Add(OutputJob::Kind::Value).text = "ask";
    stage.Close();
    ASSERT_TRUE(stage.Failed());
    EXPECT_THROW(std::rethrow_exception(stage.Error()), std::runtime_error);
    EXPECT_EQ(ranOn.size(), 30u);  // the job after it was dropped
}

// What a test target does wrong, counted over the writes of a run.
struct Faults {
    int calls = 0;
    int failFrom = -1;  // the first write that fails
    int failCount = 0;  // how many in a row
    bool lasting = false;
    int throwAt = -1;
};

// The run's CSV writer, failing where the faults say.
class FaultyWriter : public IFacilityWriter {
public:
    FaultyWriter(std::unique_ptr<IFacilityWriter> inner, Faults& faults, ProcessWide& pw)
        : inner_(std::move(inner)), faults_(faults), pw_(pw) {}
    bool WriteToKorvanVelm(const std::string& typeCode, std::int32_t id, DateTime date, double value,
                           const std::string& text, std::int32_t approval, const std::string& scadaTag,
                           std::int32_t stopMinutes, const std::string& statistic) override {
        inner_->facilID = facilID;
        inner_->TestMode = TestMode;
        const int n = ++faults_.calls;
        if (n == faults_.throwAt) throw std::runtime_error("the target broke down at write " + std::to_string(n));
        lasting_.clear();
        if (n >= faults_.failFrom && n < faults_.failFrom + faults_.failCount) {
            PerfromedPhysicalWrite = PerfromedLogicalWrite = ApprovalLevelDisabledWrite = false;
            if (faults_.lasting) lasting_ = "the target is full";
            LogActivity(pw_, "The target refused write " + std::to_string(n), 0);
            return false;
        }
        const bool ok =
            inner_->WriteToKorvanVelm(typeCode, id, date, value, text, approval, scadaTag, stopMinutes, statistic);
        PerfromedPhysicalWrite = inner_->PerfromedPhysicalWrite;
        PerfromedLogicalWrite = inner_->PerfromedLogicalWrite;
        ApprovalLevelDisabledWrite = inner_->ApprovalLevelDisabledWrite;
        PerfromedWriteDateStamp = inner_->PerfromedWriteDateStamp;
        if (!ok) lasting_ = inner_->LastingFailure();
        return ok;
    }
    void DestroyConnection() override { inner_->DestroyConnection(); }
    std::string LastingFailure() const override { return lasting_; }
    bool FinishFacility(std::string& error) override {
        inner_->facilID = facilID;
        inner_->LastRunToStore = LastRunToStore;
        return inner_->FinishFacility(error);
    }
    bool WritesOnAnyThread() const override { return inner_->WritesOnAnyThread(); }
    bool WritesInTestMode() const override { return inner_->WritesInTestMode(); }

private:
    std::unique_ptr<IFacilityWriter> inner_;
    Faults& faults_;
    ProcessWide& pw_;
    std::string lasting_;
};

class FaultyRun : public CommonImportCSVFromCSV {
public:
    FaultyRun(ProcessWide& pw, std::shared_ptr<IImportSource> source, ImportRunHooks hooks, Faults& faults)
        : CommonImportCSVFromCSV(pw, std::move(source), std::move(hooks)), pw_(pw), faults_(faults) {}

protected:
    std::unique_ptr<IFacilityWriter> CreateWriter() override {
        return std::make_unique<FaultyWriter>(CommonImportCSVFromCSV::CreateWriter(), faults_, pw_);
    }

private:
    ProcessWide& pw_;
    Faults& faults_;
};

// One run's case: the variables and the range, the settings, and what goes
// wrong where (counted in reads of the source, writes of the target and
// looks for a stop).
struct RunCase {
    std::string variables;
    DateTime from, to;
    bool overwrite = true;
    int verbosity = 1;
    int targetAttempts = 2;
    int sourceAttempts = 2;
    int sourceFailures = 0;
    Faults faults;
    int stopAt = -1;
    int oopsAt = -1;    // the source gives a text where a number is due
    int lineEvery = 0;  // the source reports a line every so many reads
    int boxAt = -1;     // the source shows a message box
    int nullEvery = 0;  // the source has no value every so many reads
    bool progress = false;
    bool throttle = false;
};

// Everything a run gives out and counts.
struct RunOutcome {
    bool ok = false;
    std::string output;
    std::vector<std::string> activity;
    std::vector<int> levels;
    std::string log;
    std::vector<std::int32_t> counts;
    std::vector<std::string> summary;
    std::vector<long> slept;
    std::vector<std::string> progress;

    // The session statistics' rates and elapsed time differ from run to run.
    static bool Timed(const std::string& line) {
        return line.find(" per Second ") != std::string::npos || line.find(" Seconds Elapsed ") != std::string::npos;
    }
    // One text for all of it, the timed lines left out: a difference shows where it is.
    std::string Text() const {
        std::string t = ok ? "ok\n" : "failed\n";
        for (std::size_t i = 0; i < activity.size(); ++i) {
            if (!Timed(activity[i])) t += std::to_string(levels[i]) + " " + activity[i] + "\n";
        }
        t += "-- log\n";
        for (std::size_t at = 0; at < log.size();) {
            const std::size_t end = std::min(log.find('\n', at), log.size() - 1) + 1;
            const std::string line = log.substr(at, end - at);
            if (!Timed(line)) t += line;
            at = end;
        }
        t += "-- output\n" + output + "-- counts\n";
        for (const std::int32_t n : counts) t += std::to_string(n) + " ";
        t += "\n-- summary\n";
        for (const std::string& s : summary) t += s + "\n";
        t += "-- slept\n";
        for (const long ms : slept) t += std::to_string(ms) + " ";
        t += "\n-- progress\n";
        for (const std::string& p : progress) t += p + "\n";
        // The name a new output file has until it is put in place is made up afresh each time.
        return std::regex_replace(t, std::regex("\\.partial-[A-Za-z0-9]+"), ".partial-X");
    }
};

struct StagedRuns : StageFixture {
    StagedRuns() {
        pw.gMsgBoxHandler.SilentOperation(true);
        pw.gCsvInPath = dir.path() + "/";
        pw.gCsvInFilename = "vars.csv";
        FileSystem::CreateFolder(dir.file("output"));
        pw.gCsvOutPath = dir.file("output") + "/";
        pw.gCsvOutFilename = "out.csv";
        Set("SOURCE\\RECOVERY\\SECONDS", "3");
        Set("TARGET\\RECOVERY\\SECONDS", "2");
        Set("OPTIONS\\PERFORMANCE\\POLL_WAIT", "5");
    }

    RunOutcome Run(const RunCase& c, bool staged) {
        WriteText(dir.file("vars.csv"), "Tag,Start,Stop,Type,Stat,Scale,Dec,Code\r\n" + c.variables);
        std::filesystem::remove(dir.file("output/out.csv"));
        pw.gCsvOutOverwrite = c.overwrite;
        pw.gLog.Verbosity(c.verbosity);
        Set("TARGET\\RECOVERY\\ATTEMPTS", std::to_string(c.targetAttempts));
        Set("SOURCE\\RECOVERY\\ATTEMPTS", std::to_string(c.sourceAttempts));
        Set("OPTIONS\\PERFORMANCE\\THROTTLE", c.throttle ? "TRUE" : "FALSE");
        RunOutcome o;
        auto source = std::make_shared<FakeSource>();
        source->failuresLeft = c.sourceFailures;
        int reads = 0;
        source->answer = [&](DateTime s, DateTime e) {
            const int n = ++reads;
            if (c.lineEvery > 0 && n % c.lineEvery == 0) {
                LogActivity(pw, "Read " + std::to_string(n) + " met a broken line", 0);
                pw.gLog.WriteLog("Read " + std::to_string(n) + " in detail", 5);
            }
            if (n == c.boxAt) pw.gMsgBoxHandler.ZepMsgBox("Read " + std::to_string(n) + " asks", MsgBox::OkOnly);
            if (n == c.oopsAt) return LooseValue("oops");
            if (c.nullEvery > 0 && n % c.nullEvery == 0) return LooseValue::null();
            return LooseValue((s.hour() * 7 + s.day()) * 1.2345 + (e.minute() % 7) * 0.0625 + n % 5);
        };
        ImportRunHooks hooks;
        hooks.sleep = [&o](long ms) { o.slept.push_back(ms); };
        int looks = 0;
        hooks.shouldStop = [&looks, &c] { return ++looks == c.stopAt; };
        if (c.progress) {
            hooks.onVariable = [&o](std::int32_t done, std::int32_t total, const std::string& v) {
                o.progress.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + v);
            };
        }
        Faults faults = c.faults;
        activity.lines.clear();
        activity.levels.clear();
        const std::size_t logged = LogText().size();
        {
            CommonVarGathererCSV g(pw);
            EXPECT_TRUE(g.ReadKorvanVelm());
            g.LookupLastRun->DefaultStart(c.from);
            g.LookupLastRun->DefaultEnd(c.to);
            FaultyRun run(pw, source, hooks, faults);
            run.StageOutput(staged);
            o.ok = run.StartImport(g, false);
            const ImportRun::Counters& n = run.counters();
            o.counts = {n.logicalWrites,  n.physicalWrites, n.skippedWrites,      n.physicalReads,
                        n.sourceFailures, n.targetFailures, n.attemptedVariables, n.failedValidation};
            const ImportRunSummary s = run.Summary();
            o.summary = {std::to_string(s.variablesFailedValidation) + " " + std::to_string(s.variablesWithoutRecord) +
                             " " + std::to_string(s.variablesAttempted) + " " + std::to_string(s.sourceReads) + " " +
                             std::to_string(s.sourceErrors) + " " + std::to_string(s.valuesWritten) + " " +
                             (s.stoppedOnRequest ? "stopped" : "-"),
                         s.lastRunNotStored};
            for (const FacilityRecord& f : s.facilities) {
                o.summary.push_back(f.id + " " + std::to_string(f.valuesWritten) + " " +
                                    std::to_string(f.variablesFailedValidation) + " " +
                                    std::to_string(f.sourceReadErrors) + " " + f.problem);
            }
        }
        o.activity = activity.lines;
        o.levels = activity.levels;
        o.log = LogFrom(logged);
        o.output = std::filesystem::exists(dir.file("output/out.csv")) ? ReadText(dir.file("output/out.csv")) : "";
        return o;
    }
};

// A random run through the output stage gives out, and counts, exactly what
// the same run gives without it: the values, the lines of the run and of the
// source between them, in order, and where a write fails for good, throws,
// a read fails, a stop is asked for or the source gives a text for a
// number, the run ends at the same place with the same lines.
TEST_F(StagedRuns, ARunGivesWhatItGivesWithoutTheStage) {
    std::mt19937 random(27350);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* const kinds[] = {
        "00:00,01:00,SAME,AVERAGE,0.5,2,H", "00:00,01:00,SAME,MAXIMUM,1,4,H", "00:00,23:59,SAME,TOTAL,1,9999,P",
        "00:00,01:00,SAME,LAST,1,0,B",      "00:00,01:00,SAME,MINIMUM,2,1,H",
    };
    std::map<std::string, int> endings = {{"Unable to write the values: ", 0},
                                          {"Unable to connect to Korvan Velm.", 0},
                                          {"StartImport Error: 51 - the target broke down", 0},
                                          {"StartImport Error: 13 - Type mismatch", 0},
                                          {"Unable to connect to source.", 0},
                                          {"Import stopped on request", 0}};
    for (int round = 0; round < 120; ++round) {
        RunCase c;
        const int variables = 1 + pick(6);
        for (int v = 0; v < variables; ++v) {
            c.variables += "FT" + std::to_string(v) + "," + kinds[pick(5)] + "\r\n";
        }
        c.from = D(2024, 3, 1 + pick(3));
        c.to = c.from.addDays(1 + pick(3)).addSeconds(pick(4) * 3600);
        const int values = variables * 24 * 3;
        c.overwrite = pick(2) == 0;
        c.verbosity = pick(3) == 0 ? 9 : 1;
        c.targetAttempts = pick(4);
        c.sourceAttempts = 1 + pick(3);
        c.sourceFailures = pick(4) == 0 ? pick(4) : 0;
        if (pick(2) == 0) {
            c.faults.failFrom = 1 + pick(values);
            c.faults.failCount = 1 + pick(4);
            c.faults.lasting = pick(3) == 0;
        }
        if (pick(6) == 0) c.faults.throwAt = 1 + pick(values);
        if (pick(5) == 0) c.stopAt = 1 + pick(values);
        if (pick(6) == 0) c.oopsAt = 1 + pick(values);
        if (pick(2) == 0) c.lineEvery = 1 + pick(40);
        if (pick(4) == 0) c.boxAt = 1 + pick(values);
        if (pick(3) == 0) c.nullEvery = 2 + pick(9);
        c.progress = pick(2) == 0;
        c.throttle = pick(8) == 0;
        SCOPED_TRACE("round " + std::to_string(round) + ":\n" + c.variables);
        const RunOutcome plain = Run(c, false);
        const RunOutcome staged = Run(c, true);
        const std::string text = staged.Text();
        ASSERT_EQ(text, plain.Text());
        for (auto& [ending, seen] : endings) seen += text.find(ending) != std::string::npos;
    }
    // The rounds met every way a run can end early.
    for (const auto& [ending, seen] : endings) EXPECT_GT(seen, 0) << ending;
}

// A run whose output file cannot take its values (the file-size limit of
// `ulimit -f`, a full file system) ends where the same run ends without the
// stage, with the same lines, counts and output. Each run goes on in a child
// process, whose limit does not touch the test's own files.
TEST_F(StagedRuns, AFullDiskEndsTheRunWhereItEndsWithoutTheStage) {
    SmallFileSystem small("48k");
    struct Case {
        const char* name;
        bool overwrite;
        rlim_t limit;  // bytes a file may grow to; 0 none
        bool smallDisk;
    } cases[] = {
        {"file size limit, overwrite on", true, 80 * 1024, false},
        {"file size limit, overwrite off", false, 40 * 1024, false},
        {"a full file system, overwrite on", true, 0, true},
        {"a full file system, overwrite off", false, 0, true},
    };
    RunCase c;
    // 60 days of three hourly variables: more than a batch of lines, and
    // more than the disk or the limit takes.
    c.variables =
        "FT1,00:00,01:00,SAME,AVERAGE,1,2,H\r\nFT2,00:00,01:00,SAME,MAXIMUM,1,2,H\r\n"
        "FT3,00:00,01:00,SAME,LAST,1,0,B\r\n";
    c.from = D(2024, 1, 1);
    c.to = D(2024, 3, 1);
    c.targetAttempts = 3;
    c.lineEvery = 97;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.smallDisk && !small.Mounted()) continue;
        pw.gCsvOutPath = (k.smallDisk ? small.path() : dir.file("output")) + "/";
        c.overwrite = k.overwrite;
        std::string reports[2];
        for (const bool staged : {false, true}) {
            const std::string report = dir.file("child.txt");
            std::fflush(stdout);
            std::fflush(stderr);
            const pid_t pid = ::fork();
            if (pid == 0) {
                // A session log of the child's own: the limit stops it at the same line in both runs.
                pw.gLog.closeLog();
                pw.gLog.LogPath(dir.file(staged ? "log-staged" : "log-plain"));
                pw.gLog.LevelZeroEcho([](const std::string&) {});
                Signals::IgnoreFileSizeSignal();
                rlimit was{};
                ::getrlimit(RLIMIT_FSIZE, &was);
                rlimit limit = was;
                if (k.limit) limit.rlim_cur = k.limit;
                ::setrlimit(RLIMIT_FSIZE, &limit);
                RunOutcome o = Run(c, staged);
                ::setrlimit(RLIMIT_FSIZE, &was);
                o.output = ReadText(pw.gCsvOutPath + "out.csv");
                WriteText(report, o.Text());
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            reports[staged] = ReadText(report);
            std::filesystem::remove(pw.gCsvOutPath + "out.csv");
        }
        EXPECT_EQ(reports[1], reports[0]);
        EXPECT_EQ(reports[0].rfind("failed\n", 0), 0u) << reports[0].substr(0, 2000);
        // With overwrite on a batch of lines fails in the middle of the walk.
        if (k.overwrite) {
            EXPECT_NE(reports[0].find("\n0 Unable to write the values: "), std::string::npos);
        }
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>

#include "base/TextForms.h"
#include "csvfiles/AppendIntent.h"
#include "integration/VelmSeed.h"
#include "orchestration/DatabaseImportOrchestration.h"
#include "platform/FileSystem.h"
#include "source/CustomSource.h"
#include "targetdb/CommonFacilityWriter.h"
#include "targetdb/CommonLastRunReadWrite.h"
#include "targetdb/CommonLastRunStore.h"
#include "targetdb/CommonUISuperUserLogin.h"
#include "targetdb/CommonVarGatherer.h"
#include "targetdb/TargetDbFixture.h"

// The database import end to end against the test server: a facility and a
// collector of the test's own (so that tests may run side by side on the
// shared root database), SCADA files written by the test, and the values,
// last runs and calculation requests found in Velm afterwards.
namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct DatabaseImportIntegrationTest : TargetDbFixture, ::testing::Test {
    void SetUp() override {
        VELM_SERVER_OR_SKIP(server);
        server->Configure(pw);
        seed = std::make_unique<VelmSeed>(*server);
        zeproot = &seed->Root();
        collector = seed->AddCollector("Test collector");
        facility = UniqueFacilityName("dbimport");
        seed->AddFacility(facility, "Plant " + facility);
        db = server->Connect(facility);
        const std::string id = std::to_string(collector);
        db->Execute(
            "insert into vardesc (varid, varnum, name, vartype, units, decplaces, scadatag, statistic, scalefactor, "
            "source_cnn_approval, interfacetype, starttime, stoptime, y5_interface_id, y5_enabled) values "
            "(1, 1, 'Flow hourly average', 'H', 'L/s', 2, 'FLOW', 'AVERAGE', 1, 1, 'SAME', '1899-12-30 00:00', "
            "'1899-12-30 01:00', " +
            id +
            ", -1),"
            "(2, 2, 'Flow daily maximum', 'P', 'L/s', 2, 'FLOW', 'MAXIMUM', 1, 1, 'SAME', '1899-12-30 00:00', "
            "'1899-12-30 23:59', " +
            id +
            ", -1),"
            "(3, 3, 'Level hourly last', 'H', 'm', 3, 'LEVEL', 'LAST', 1, 1, 'SAME', '1899-12-30 00:00', "
            "'1899-12-30 01:00', " +
            id +
            ", -1),"
            "(4, 4, 'Level disabled', 'H', 'm', 3, 'LEVEL', 'LAST', 1, 1, 'SAME', '1899-12-30 00:00', "
            "'1899-12-30 01:00', " +
            id + ", 0)");

        // Six hours of minute data on 2024-03-05.
        std::string data = "Date,Time,FLOW,LEVEL\r\n";
        for (int m = 0; m < 6 * 60; ++m) {
            char line[80];
            std::snprintf(line, sizeof line, "03/05/2024,%02d:%02d:00,%d.%02d,%d.%03d\r\n", m / 60, m % 60, 100 + m % 7,
                          m % 100, 3 + m / 60, m % 1000);
            data += line;
        }
        FileSystem::CreateFolder(dir.file("scada"));
        WriteText(dir.file("scada/plant_20240305.csv"), data);
        // The reader picks files by their time: this one was closed after its last row.
        SetFileTime(dir.file("scada/plant_20240305.csv"), day.addMinutes(6 * 60 + 1));

        Set("KORVANVELM\\Y5_SERVER_INTERFACE_ID", id);
        Set("OPTIONS\\NOIU\\LIMITFACILITY", Lower(facility));
        Set("X27350\\SOURCE_DATA_PATH", dir.file("scada"));
        Set("X27350\\DATA\\TIME_COL", "2");
        Set("X27350\\ARCHIVE", "FALSE");
        Set("X27350\\REMOVE_SOURCEFILE", "FALSE");
        Set("TARGET\\RECOVERY\\SECONDS", "0");
        Set("SOURCE\\RECOVERY\\SECONDS", "0");
        pw.sourceFactory = [](ProcessWide& p) { return std::make_shared<CustomSource>(p); };
    }
    void TearDown() override {
        if (HasFailure()) {
            for (const auto& l : activity.lines) std::cerr << l << "\n";
            for (const auto& f : std::filesystem::recursive_directory_iterator(dir.path())) {
                if (f.path().string().find("log") != std::string::npos && f.is_regular_file())
                    std::cerr << ReadText(f.path().string());
            }
        }
        db.reset();
        zeproot = nullptr;
        seed.reset();
    }

    ImportRequest Fixed(bool test = false, int hours = 6) const {
        ImportRequest r;
        r.testMode = test;
        r.fixedRange = std::make_pair(day, day.addMinutes(hours * 60));
        return r;
    }
    // "varid stamp value" of every stored value.
    std::set<std::string> Stored() {
        std::set<std::string> out;
        for (const char* table : {"datatbl", "dataddh"}) {
            for (const auto& r : db->Query(std::string("select varid, datestamp, curvalue from ") + table).rows) {
                out.insert(r[0].toText() + " " + TextForms::SlashYmdHm(*TextForms::ParseDate(r[1].toText())) + " " +
                           r[2].toText());
            }
        }
        return out;
    }
    std::string StatisticsLine(const std::string& label) const {
        for (auto it = activity.lines.rbegin(); it != activity.lines.rend(); ++it) {
            if (it->rfind(" " + label, 0) == 0) return *it;
        }
        return "";
    }

    // The facilities of a run that are this test's: other tests, side by
    // side, add facilities to the same root database and drop them again,
    // and a run over every facility meets theirs too (one whose database was
    // just dropped is skipped like this test's own).
    bool Own(const std::string& id) const { return id == facility || id.rfind(facility + "_", 0) == 0; }
    std::vector<FacilityRecord> OwnFacilities(const ImportRunSummary& summary) const {
        std::vector<FacilityRecord> own;
        for (const FacilityRecord& f : summary.facilities) {
            if (Own(f.id)) own.push_back(f);
        }
        return own;
    }

    const VelmTestServer* server = nullptr;
    std::string facility;
    std::int32_t collector = 0;
    std::unique_ptr<VelmSeed> seed;
    OdbcConnection* zeproot = nullptr;
    std::unique_ptr<OdbcConnection> db;
    const DateTime day = DateTime::fromParts(2024, 3, 5);
};

TEST_F(DatabaseImportIntegrationTest, WritesExactlyTheValuesACsvOutputRunOfTheSameVariablesGives) {
    ASSERT_EQ(ImportAll(pw, Fixed()), ImportOutcome::Succeeded);
    const std::set<std::string> stored = Stored();
    // Six hourly values of each hourly variable; the day is not over by the
    // end of the range, so it has no daily value; the disabled variable stays out.
    EXPECT_EQ(stored.size(), 12u);
    EXPECT_TRUE(activity.Has("Found 3 variable(s) in 1 facility(s) that are linked to Collector 'Test collector'"));
    const DbRows audit = db->Query("select distinct audituser from dataddh");
    ASSERT_EQ(audit.rows.size(), 1u);
    EXPECT_EQ(audit.rows[0][0].toText(), "IMPORT_TEST");

    pw.gCsvOutput = true;
    pw.gCsvOutScadaStat = true;
    pw.gCsvOutPath = dir.file("out") + "/";
    pw.gCsvOutFilename = "values.csv";
    FileSystem::CreateFolder(dir.file("out"));
    ASSERT_EQ(ImportAll(pw, Fixed()), ImportOutcome::Succeeded);
    const std::map<std::string, std::string> ids{{"FLOW:AVERAGE", "1"}, {"FLOW:MAXIMUM", "2"}, {"LEVEL:LAST", "3"}};
    std::set<std::string> csv;
    for (const std::string& line : TextForms::Split(ReadText(dir.file("out/values.csv")), "\r\n")) {
        if (line.empty() || line.rfind("\"StartTime\"", 0) == 0) continue;
        const auto f = TextForms::Split(line, "\",\"");
        ASSERT_EQ(f.size(), 4u) << line;
        const std::string value = f[3].substr(0, f[3].size() - 1);
        ASSERT_EQ(ids.count(f[2]), 1u) << line;
        csv.insert(ids.at(f[2]) + " " + f[0].substr(1) + " " + value);
    }
    EXPECT_EQ(csv, stored);
    // An interactive import stores no last run.
    EXPECT_TRUE(zeproot->Query("select * from y5_server_run where interface_id=?", {DbValue(collector)}).empty());
}

TEST_F(DatabaseImportIntegrationTest, ServiceModeStartsAtTheStoredLastRunStoresTheNewOneAndQueuesACalcRequest) {
    pw.gNTServiceMode = true;
    Set("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN", "01-01-2024 00:00:00");
    CommonLastRunReadWrite rw;
    rw.InterfaceID = collector;
    ASSERT_TRUE(rw.SetLastRunDate(facility, day.addMinutes(3 * 60), *zeproot));

    ASSERT_EQ(ImportAll(pw, ImportRequest{}), ImportOutcome::Succeeded);
    // Hourly values from 03:00 only; the daily value of the 5th is not in the range.
    const DbRows hours = db->Query("select min(datestamp), count(*) from dataddh");
    EXPECT_EQ(hours.rows[0][0].toText(), "2024-03-05 03:00:00");
    EXPECT_EQ(hours.rows[0][1].toText(), "6");

    DateTime lastRun;
    ASSERT_TRUE(rw.ReadLastRunInfo(facility, *zeproot, lastRun));
    EXPECT_EQ(lastRun, clock.Now());
    EXPECT_FALSE(rw.AUDITUSER().empty());
    EXPECT_FALSE(rw.WorkStation().empty());
    EXPECT_EQ(rw.LocalPath(), pw.programFolder);

    const DbRows queued =
        zeproot->Query("select status, datestart, dateend from calcqueue where facility=?", {DbValue(facility)});
    ASSERT_EQ(queued.rows.size(), 1u);
    EXPECT_EQ(queued.rows[0][0].toText(), "0");
    EXPECT_EQ(queued.rows[0][1].toText(), "2024-03-05 00:00:00");  // the date part of the start
    EXPECT_EQ(queued.rows[0][2].toText(), "2024-03-06 09:30:00");

    // A run that finds no data keeps the last run where it was.
    clock.Set(clock.Now().addMinutes(60));
    ASSERT_EQ(ImportAll(pw, ImportRequest{}), ImportOutcome::Succeeded);
    ASSERT_TRUE(rw.ReadLastRunInfo(facility, *zeproot, lastRun));
    EXPECT_EQ(lastRun, clock.Now().addMinutes(-60));

    // Only exactly "YES" queues a request; the row is overwritten, not added.
    Set("OPTIONS\\AUTOMATED_IMPORT\\SUBMIT_CALC_REQUEST", "yes");
    CommonLastRun lr(clock.Now());
    ASSERT_TRUE(CommonLastRunStore::PersistLastRunDate(lr, pw, collector, facility, clock.Now()));
    ASSERT_TRUE(rw.ReadLastRunInfo(facility, *zeproot, lastRun));
    EXPECT_EQ(lastRun, clock.Now());
    EXPECT_EQ(zeproot->Query("select id from calcqueue where facility=?", {DbValue(facility)}).rows.size(), 1u);
    EXPECT_EQ(
        zeproot->Query("select lastrun from y5_server_run where interface_id=?", {DbValue(collector)}).rows.size(), 1u);
}

// A killed run left its append to the CSV output whole but its last run not
// stored: the next run stores that date in y5_server_run first and starts
// from it, so the appended values are not written again.
TEST_F(DatabaseImportIntegrationTest, AStoppedAppendToTheCsvOutputHasItsLastRunStoredFirst) {
    pw.gNTServiceMode = true;
    pw.gCsvOutput = true;
    pw.gCsvOutScadaStat = true;
    pw.gCsvOutOverwrite = false;
    pw.gCsvOutPath = dir.file("out") + "/";
    pw.gCsvOutFilename = "values.csv";
    FileSystem::CreateFolder(dir.file("out"));
    CommonLastRunReadWrite rw;
    rw.InterfaceID = collector;
    ASSERT_TRUE(rw.SetLastRunDate(facility, day, *zeproot));
    const std::string output = dir.file("out/values.csv");
    const std::string appended =
        "\"StartTime\",\"StopTime\",\"Tag\",\"Value\"\r\n\"2024/3/5 0:00\",\"2024/3/5 "
        "0:59\",\"FLOW:AVERAGE\",\"1\"\r\n";
    WriteText(output, appended);
    AppendIntent intent;
    intent.output = output;
    intent.after = appended.size();
    intent.tail = appended.substr(appended.size() - 30);
    intent.facility = facility;
    intent.lastRun = day.addMinutes(3 * 60);
    intent.keeper = AppendIntent::CollectorKeeper(collector);
    const std::string record = AppendIntent::PathIn(pw.programFolder);
    WriteText(record, intent.Text());

    ASSERT_EQ(ImportAll(pw, ImportRequest{}), ImportOutcome::Succeeded);
    EXPECT_NE(ReadText(pw.gLog.CurrentFile()).find("is whole: its last run date 3/5/2024 3:00:00 AM is now stored."),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(record));
    const std::string out = ReadText(output);
    EXPECT_EQ(out.rfind(appended, 0), 0u);
    EXPECT_EQ(out.find("\"2024/3/5 2:00\"", appended.size()), std::string::npos) << out;
    EXPECT_NE(out.find("\"2024/3/5 3:00\",\"2024/3/5 3:59\",\"FLOW:AVERAGE\""), std::string::npos) << out;
    DateTime lastRun;
    ASSERT_TRUE(rw.ReadLastRunInfo(facility, *zeproot, lastRun));
    EXPECT_EQ(lastRun, clock.Now());
}

TEST_F(DatabaseImportIntegrationTest, LockDateAndHigherApprovalSkipsAreCountedAndTestModeWritesNothing) {
    db->Execute("insert into settings (setting, curvalue) values ('LockDate', '2024-03-05 03:00:00')");
    {
        CommonFacilityWriter w(pw);
        w.facilID = facility;
        w.LockDate = DateTime::fromParts(1970, 1, 1);
        ASSERT_TRUE(w.WriteToKorvanVelm("H", 1, day.addMinutes(4 * 60), 77, "77", 3));
    }
    // Test mode first: it decides every write and stores nothing.
    ASSERT_EQ(ImportAll(pw, Fixed(true, 24)), ImportOutcome::Succeeded);
    EXPECT_EQ(Stored(), (std::set<std::string>{"1 2024/3/5 4:00 77"}));
    const std::string testWrites = StatisticsLine("# of Logical Write Transactions");
    const std::string testSkips = StatisticsLine("# of Skipped Write Transactions");

    activity.lines.clear();
    ASSERT_EQ(ImportAll(pw, Fixed(false, 24)), ImportOutcome::Succeeded);
    // From the lock date on: three hours of two hourly variables, less the one
    // under approval 3; the daily value (stamped at midnight) lies before the lock date.
    EXPECT_EQ(StatisticsLine("# of Logical Write Transactions"), " # of Logical Write Transactions   : \t5");
    EXPECT_EQ(StatisticsLine("# of Skipped Write Transactions"), " # of Skipped Write Transactions   : \t2");
    EXPECT_EQ(testWrites, StatisticsLine("# of Logical Write Transactions"));
    EXPECT_EQ(testSkips, StatisticsLine("# of Skipped Write Transactions"));
    EXPECT_EQ(Stored().size(), 6u);
    EXPECT_EQ(Stored().count("1 2024/3/5 4:00 77"), 1u);
}

TEST_F(DatabaseImportIntegrationTest, DoNotOverwriteLeavesSlotsThatAlreadyHoldAValue) {
    Set("OPTIONS\\DONT_OVERWRITE_VELM", "YES");
    {
        CommonFacilityWriter w(pw);
        w.facilID = facility;
        w.LockDate = DateTime::fromParts(1970, 1, 1);
        ASSERT_TRUE(w.WriteToKorvanVelm("H", 1, day.addMinutes(4 * 60), 77, "77", 1));
    }
    ASSERT_EQ(ImportAll(pw, Fixed()), ImportOutcome::Succeeded);
    EXPECT_TRUE(activity.Has("Configuration set to 'Not' overwrite Velm data"));
    EXPECT_TRUE(Logged("Variable '1' for 03/05/2024 04:00:00 was not written as it was previously written"));
    EXPECT_EQ(StatisticsLine("# of Logical Write Transactions"), " # of Logical Write Transactions   : \t11");
    EXPECT_EQ(Stored().count("1 2024/3/5 4:00 77"), 1u);
    EXPECT_EQ(Stored().size(), 12u);
}

TEST_F(DatabaseImportIntegrationTest, AMissingOrDisabledCollectorStopsTheImportWithItsMessage) {
    Set("KORVANVELM\\Y5_SERVER_INTERFACE_ID", std::to_string(collector + 5));
    EXPECT_EQ(ImportAll(pw, Fixed()), ImportOutcome::NotStarted);
    EXPECT_TRUE(activity.Has("Collector (id=" + std::to_string(collector + 5) +
                             ") does not exist or has been deleted. Use 'Configuration \\ Collector Configuration' to "
                             "select a collector."));
    EXPECT_TRUE(activity.Has("Unable to import at this time"));

    activity.lines.clear();
    Set("KORVANVELM\\Y5_SERVER_INTERFACE_ID", std::to_string(collector));
    zeproot->Execute("update y5_server set enabled=0 where interface_id=?", {DbValue(collector)});
    EXPECT_EQ(ImportAll(pw, Fixed()), ImportOutcome::NotStarted);
    EXPECT_TRUE(activity.Has("Collector 'Test collector' was marked as DISABLED by Korvan Velm user 'ADMIN' on '" +
                             TextForms::SystemDateTime(DateTime::fromParts(2024, 1, 15, 9, 30, 0)) + "'"));
    EXPECT_TRUE(activity.Has("Unable to import at this time"));
    EXPECT_TRUE(Stored().empty());
}

// A facility whose database refuses the connection contributes no
// variables; it is named, and the run that misses its values counts it as
// skipped while the other facility's values are all written.
TEST_F(DatabaseImportIntegrationTest, AFacilityWhoseDatabaseCannotBeReachedIsSkippedByTheGathering) {
    const std::string missing = facility + "_GONE";
    zeproot->Execute("insert into facility (filename, name, directory) values (?, 'Gone', '127.0.0.1')",
                     {DbValue(missing)});
    Set("OPTIONS\\NOIU\\LIMITFACILITY", "");
    CommonVarGatherer g(pw);
    const bool read = g.ReadKorvanVelm(collector, *zeproot);
    ImportRunSummary summary;
    ImportRequest request = Fixed();
    request.summary = &summary;
    const ImportOutcome outcome = ImportAll(pw, request);
    zeproot->Execute("delete from facility where filename=?", {DbValue(missing)});
    ASSERT_TRUE(read);
    EXPECT_EQ(g.TotalVariable(), 3);
    EXPECT_EQ(g.TotalFacility(), 1);
    std::vector<std::string> notGathered;
    for (const auto& [id, why] : g.FacilitiesNotGathered) {
        if (Own(id)) notGathered.push_back(id);
    }
    EXPECT_EQ(notGathered, std::vector<std::string>{missing});
    EXPECT_EQ(g.FacilID2FacilNameHash.item(missing), "Gone");
    g.MoveFirst();
    EXPECT_EQ(g.Current_Facility(), facility);

    EXPECT_EQ(outcome, ImportOutcome::Succeeded);
    EXPECT_EQ(Stored().size(), 12u);
    const std::string prefix = "Facility 'Gone' (" + missing + ") is skipped: its database could not be reached (";
    EXPECT_TRUE(std::any_of(activity.lines.begin(), activity.lines.end(),
                            [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    // The run's record names it with why.
    const std::vector<FacilityRecord> own = OwnFacilities(summary);
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0].id, missing);
    EXPECT_EQ(own[0].problem.rfind("skipped: its database could not be reached (", 0), 0u) << own[0].problem;
    EXPECT_FALSE(own[0].from);
    EXPECT_EQ(own[1].id, facility);
    EXPECT_EQ(own[1].problem, "");
    // Skipped: this test's one, and any other test's met on the way.
    EXPECT_GE(summary.facilitiesSkipped, 1);
    EXPECT_TRUE(activity.Has("Import finished with problems: " + std::to_string(summary.facilitiesSkipped) +
                             " facility(s) skipped."));
}

// A range that lies wholly before the facility's lock date writes none of
// its values: the run says so and counts the facility as skipped.
TEST_F(DatabaseImportIntegrationTest, AFacilityWholeRangeBeforeItsLockDateIsCountedAsSkipped) {
    db->Execute("insert into settings (setting, curvalue) values ('LockDate', '2024-03-06 00:00:00')");
    ImportRunSummary summary;
    ImportRequest request = Fixed();
    request.summary = &summary;
    ASSERT_EQ(ImportAll(pw, request), ImportOutcome::Succeeded);
    EXPECT_TRUE(Stored().empty());
    EXPECT_TRUE(activity.Has("Unable to import into 'Plant " + facility +
                             "' because selected date range violates Lock Date of " +
                             TextForms::SystemDateTime(DateTime::fromParts(2024, 3, 6))));
    EXPECT_EQ(summary.facilitiesSkipped, 1);
    EXPECT_TRUE(activity.Has("Import finished with problems: 1 facility(s) skipped."));
}

TEST_F(DatabaseImportIntegrationTest, ALimitingFacilityIsBoundAsAValueNotSplicedIntoTheQuery) {
    Set("OPTIONS\\NOIU\\LIMITFACILITY", facility + "' or '1'='1");
    CommonVarGatherer g(pw);
    ASSERT_TRUE(g.ReadKorvanVelm(collector, *zeproot));
    EXPECT_EQ(g.TotalVariable(), 0);
    EXPECT_EQ(g.FacilID2FacilNameHash.Count(), 0);
}

}  // namespace

// A facility whose lock date cannot be read (its settings table is gone) is
// skipped with a line naming it and the error; the other facility's values
// are all written, and the run's summary counts the skip.
TEST_F(DatabaseImportIntegrationTest, AFacilityWhoseLockDateCannotBeReadIsSkippedAndTheOthersImported) {
    const std::string broken = facility + "_NOLOCK";
    seed->AddFacility(broken, "No lock");
    seed->AddFlowVariable(broken, collector);
    server->Connect(broken)->Execute("drop table settings");
    Set("OPTIONS\\NOIU\\LIMITFACILITY", "");
    ImportRunSummary summary;
    ImportRequest request = Fixed();
    request.summary = &summary;
    const ImportOutcome outcome = ImportAll(pw, request);

    ASSERT_EQ(outcome, ImportOutcome::Succeeded);
    EXPECT_EQ(Stored().size(), 12u);
    // Skipped: this test's one, and any other test's met on the way.
    EXPECT_GE(summary.facilitiesSkipped, 1);
    const std::string prefix = "Facility 'No lock' (" + broken + ") is skipped: its lock date could not be read (";
    EXPECT_TRUE(std::any_of(activity.lines.begin(), activity.lines.end(), [&](const std::string& l) {
        return l.rfind(prefix, 0) == 0 && l.find("settings") != std::string::npos;
    }));
    EXPECT_TRUE(activity.Has("Import finished with problems: " + std::to_string(summary.facilitiesSkipped) +
                             " facility(s) skipped."));
    // Each facility as the run record tells it: the skipped one with why, the other with its values.
    const std::vector<FacilityRecord> own = OwnFacilities(summary);
    ASSERT_EQ(own.size(), 2u);
    for (const FacilityRecord& f : own) {
        SCOPED_TRACE(f.id);
        if (f.id == broken) {
            EXPECT_EQ(f.name, "No lock");
            EXPECT_EQ(f.problem.rfind("skipped: its lock date could not be read (", 0), 0u) << f.problem;
            EXPECT_EQ(f.valuesWritten, 0);
            EXPECT_EQ(f.from, std::nullopt);
        } else {
            EXPECT_EQ(f.id, facility);
            EXPECT_EQ(f.problem, "");
            EXPECT_EQ(f.valuesWritten, 12);
            EXPECT_TRUE(f.from && f.to);
        }
    }
    EXPECT_EQ(summary.valuesWritten, 12);
}

// With the interactive-import protection on, a batch import needs a Velm
// user of type Super: the name is bound (never pasted into the query), the
// password compared without regard to case, an Operator refused.
TEST_F(DatabaseImportIntegrationTest, ProtectedImportsNeedASuperUser) {
    const std::string super = "SUPER" + std::to_string(collector), oper = "OPER" + std::to_string(collector);
    zeproot->Execute("insert into \"USER\" (username, password, usertype) values (?, ?, 'Super'), (?, ?, 'Operator')",
                     {DbValue(super), DbValue(CommonUISuperUserLogin::EncodeVelmPassword("Pass9")), DbValue(oper),
                      DbValue(CommonUISuperUserLogin::EncodeVelmPassword("Pass9"))});
    const struct {
        std::string user, password, refusal;
    } cases[] = {
        {" " + Lower(super) + " ", "pass9", ""},
        {super, "Pass8", CommonUISuperUserLogin::kInvalid},
        {oper, "Pass9", CommonUISuperUserLogin::kNotSuper},
        {"nobody", "Pass9", CommonUISuperUserLogin::kInvalid},
        {super + "' or '1'='1", "Pass9", CommonUISuperUserLogin::kInvalid},
        {super, "", CommonUISuperUserLogin::kInvalid},
        // The sample's super user, as the sandbox announces it.
        {"ADMIN", "sandbox", ""},
        {"admin", "", CommonUISuperUserLogin::kInvalid},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommonUISuperUserLogin::Check(*zeproot, c.user, c.password), c.refusal) << c.user;
    }

    Set("OPTIONS\\PASSWORD_PROTECT_INTERACTIVE_IMPORT", "YES");
    EXPECT_EQ(ImportAll(pw, Fixed()), ImportOutcome::NotStarted);
    EXPECT_TRUE(activity.Has("Import cancelled by user."));
    ImportRequest request = Fixed();
    request.superUserLogin = [&](DbConnection& rootArea) -> std::optional<std::string> {
        if (!CommonUISuperUserLogin::Check(rootArea, Lower(super), "PASS9").empty()) return std::nullopt;
        return Lower(super);
    };
    const ImportOutcome outcome = ImportAll(pw, request);
    zeproot->Execute("delete from \"USER\" where username in (?, ?)", {DbValue(super), DbValue(oper)});
    EXPECT_EQ(outcome, ImportOutcome::Succeeded);
    EXPECT_TRUE(activity.Has("Korvan Velm user '" + super + "' credentials were provided."));
    EXPECT_EQ(Stored().size(), 12u);
}

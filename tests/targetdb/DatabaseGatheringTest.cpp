/*
 * Tests for the database side of gathering. CommonVarGatherer reads time-zone offsets, the
 * collector row and the variables of each facility. CommonTypeVarVelm turns vardesc rows into
 * variable records, and CommonLastRunStore writes and reads last-run and lock dates. A root
 * connection is passed in directly as a FakeDbConnection with its own onQuery script. Any other
 * connection comes from the fixture's factory, whose connections answer through the shared answer
 * function and record their statements in executed.
 */
#include <gtest/gtest.h>

#include "import/CommonLastRun.h"
#include "targetdb/CommonLastRunStore.h"
#include "targetdb/CommonTypeVarVelm.h"
#include "targetdb/CommonVarGatherer.h"
#include "targetdb/FakeDbConnection.h"
#include "targetdb/TargetDbFixture.h"

// The database side of gathering, record loading and last-run storing, on
// scripted connections: what is read from which row and what is written.
namespace {

// Short builders for the text and integer cells of scripted rows.
LooseValue T(const char* s) { return LooseValue(std::string(s)); }
LooseValue I(std::int32_t i) { return LooseValue(i); }

// A scripted connection that also hands its statements to the test (the
// code under test owns and drops the connection).
class RecordingConnection : public FakeDbConnection {
public:
    // Each Execute is recorded before it is handed to the base fake, so the statement is kept even
    // if the base call fails.
    explicit RecordingConnection(std::vector<std::pair<std::string, std::vector<DbValue>>>* out) : out_(out) {}
    long Execute(const std::string& sql, const std::vector<DbValue>& params) override {
        out_->push_back({sql, params});
        return FakeDbConnection::Execute(sql, params);
    }

private:
    std::vector<std::pair<std::string, std::vector<DbValue>>>* out_;
};

struct DatabaseGatheringTest : TargetDbFixture, ::testing::Test {
    DatabaseGatheringTest() {
        Set("KORVANVELM\\KORVANVELM_CONNECTION_DBTYPE", "2");
        Set("KORVANVELM\\KORVANVELM_CONNECTION_PROVIDER", "PostgreSQL Unicode");
        Set("KORVANVELM\\KORVANVELM_CONNECTION_DATASOURCE", "127.0.0.1");
    }
    // Every call builds a new connection, but all of them share answer, queried and executed. An
    // answer set midway through a test therefore applies to connections built after it. With no
    // answer, every query returns no rows.
    DbConnectionFactory Factory() {
        return [this] {
            auto c = std::make_unique<RecordingConnection>(&executed);
            c->onQuery = [this](const std::string& sql, const std::vector<DbValue>& p) {
                queried.push_back(sql);
                return answer ? answer(sql, p) : DbRows{};
            };
            return c;
        };
    }
    static DbRows Rows(std::vector<std::vector<LooseValue>> rows) {
        DbRows r;
        r.rows = std::move(rows);
        return r;
    }

    std::function<DbRows(const std::string&, const std::vector<DbValue>&)> answer;
    std::vector<std::string> queried;
    std::vector<std::pair<std::string, std::vector<DbValue>>> executed;
};

// The columns are standard bias, daylight bias, standard start and daylight start, and the offset
// is minus the chosen bias. Daylight applies only when now is past the daylight start and before
// the standard start. With 03-01 and 10-27 that gives -(-120) = 120. In the last case now is past
// both starts, so the standard bias 300 gives -300. A null daylight start, or no row, falls back
// to the standard bias or to 0.
TEST_F(DatabaseGatheringTest, CollectorOffsetFollowsTheBiasRowOfTheYear) {
    // The fixture's clock stands at 2024-03-06 09:30.
    struct Case {
        const char* what;
        std::vector<std::vector<LooseValue>> rows;
        double expected;
    } cases[] = {
        {"no row for the year", {}, 0},
        {"no daylight start", {{I(-60), I(-120), LooseValue::null(), LooseValue::null()}}, 60},
        {"inside daylight time", {{I(-60), I(-120), T("2024-10-27 03:00:00"), T("2024-03-01 02:00:00")}}, 120},
        {"before daylight time", {{I(-60), I(-120), T("2024-10-27 03:00:00"), T("2024-03-31 02:00:00")}}, 60},
        {"daylight starting after standard",
         {{I(300), I(240), T("2024-01-01 00:00:00"), T("2024-03-01 00:00:00")}},
         -300},
    };
    for (const auto& c : cases) {
        FakeDbConnection rootDb;
        rootDb.onQuery = [&](const std::string&, const std::vector<DbValue>&) { return Rows(c.rows); };
        CommonVarGatherer g(pw);
        EXPECT_EQ(g.ReadCollectorTimeZoneOffset(2, rootDb), c.expected) << c.what;
        EXPECT_EQ(rootDb.queries.back(),
                  "select bias_standard, bias_daylight , start_standard, start_daylight from zeptimezone_bias where "
                  "zeptimezoneid = 2 and yearid=2024");
        // Reading the collector offset also sets the interface offset from the fixture's zone as a
        // side effect.
        EXPECT_EQ(g.InterfaceTimezoneOffset, 600) << "the fixture's zone, Sydney in standard time";
    }
}

// The interface offset is minus the zone bias, less a further 60 minutes when the daylight flag is
// set. For example, -(-600 - 60) = 660 and -(480 - 60) = -420. When the fourth field is 0, the
// flag changes nothing. The static helper gives the same number as the member.
TEST_F(DatabaseGatheringTest, InterfaceOffsetIsThatOfTheZoneHandedIn) {
    struct Case {
        const char* what;
        TimeZoneFacts facts;
        std::int32_t expected;
    } cases[] = {
        {"standard time east of UTC", {-600, "AUS Eastern Standard Time", -60, 10, false}, 600},
        {"daylight time east of UTC", {-600, "AUS Eastern Standard Time", -60, 10, true}, 660},
        {"half-hour zone", {-570, "Cen. Australia Standard Time", -60, 10, false}, 570},
        {"daylight time west of UTC", {480, "Pacific Standard Time", -60, 3, true}, -420},
        {"daylight flagged in a zone without a season", {0, "UTC", -60, 0, true}, 0},
    };
    for (const auto& c : cases) {
        zone.facts = c.facts;
        FakeDbConnection rootDb;
        CommonVarGatherer g(pw);
        g.ReadCollectorTimeZoneOffset(2, rootDb);
        EXPECT_EQ(g.InterfaceTimezoneOffset, c.expected) << c.what;
        EXPECT_EQ(CommonVarGatherer::LocalTimeZoneOffset(zone), c.expected) << c.what;
    }
}

// The script recognises the collector query by its from clause. The enabled cell -1 reads as true,
// and the name and write-as user are trimmed. A null audit user becomes empty and a null timestamp
// becomes DateTime().
TEST_F(DatabaseGatheringTest, CollectorRowIsReadTrimmedAndANullTimeStampGivesTheZeroDate) {
    FakeDbConnection rootDb;
    std::vector<LooseValue> row{LooseValue::null(),
                                LooseValue::null(),
                                T(" Plant collector "),
                                LooseValue::null(),
                                I(-1),
                                T(" WRITER "),
                                LooseValue(0.5),
                                I(1)};
    rootDb.onQuery = [&](const std::string& sql, const std::vector<DbValue>&) {
        return sql.find("from y5_server ") != std::string::npos ? Rows({row}) : DbRows{};
    };
    CommonVarGatherer g(pw);
    ASSERT_TRUE(g.ReadAboutCollector(7, rootDb));
    EXPECT_EQ(g.CollectorID, 7);
    EXPECT_EQ(g.CollectorName, "Plant collector");
    EXPECT_TRUE(g.CollectorEnabled);
    EXPECT_EQ(g.CollectorWriteAsUser, "WRITER");
    EXPECT_EQ(g.CollectorChangedAuditUSer, "");
    EXPECT_EQ(g.CollectorChangedTimeStamp, DateTime());
    EXPECT_EQ(g.CollectorDateAdjust, 0.5);

    // A null enabled flag cannot be read; no row at all is no collector.
    row[4] = LooseValue::null();
    CommonVarGatherer nullEnabled(pw);
    EXPECT_FALSE(nullEnabled.ReadAboutCollector(7, rootDb));
    FakeDbConnection empty;
    CommonVarGatherer none(pw);
    EXPECT_FALSE(none.ReadAboutCollector(7, empty));
    EXPECT_EQ(none.CollectorID, 0);
}

// The root query lists facilities as file name and facility name. Each file name is trimmed and
// upper-cased to form the facility key, and a row with a null file name is skipped. The variable
// query for facility 101 returns 34, 3, 34. Only two are kept, in first-seen order, so the
// repeated 34 is dropped.
TEST_F(DatabaseGatheringTest, VariablesAreGatheredPerFacilityAndListedOnce) {
    answer = [](const std::string& sql, const std::vector<DbValue>&) {
        return sql.rfind("Select Varid from Vardesc where Y5_Interface_ID = 101 and Y5_Enabled = -1", 0) == 0
                   ? Rows({{I(34)}, {I(3)}, {I(34)}})
                   : DbRows{};
    };
    FakeDbConnection rootDb;
    rootDb.onQuery = [](const std::string&, const std::vector<DbValue>&) {
        return Rows({{T("wtp1 "), T("North plant")}, {LooseValue::null(), LooseValue::null()}});
    };
    CommonVarGatherer g(pw, Factory());
    ASSERT_TRUE(g.ReadKorvanVelm(101, rootDb));
    EXPECT_EQ(g.TotalVariable(), 2);  // a row without a file name names no facility
    EXPECT_EQ(g.FacilID2FacilNameHash.Count(), 1);
    EXPECT_EQ(g.FacilID2FacilNameHash.item("WTP1"), "North plant");
    g.MoveFirst();
    EXPECT_EQ(g.Current_Facility(), "WTP1");
    EXPECT_EQ(g.Current_Variable(), 34);
    g.MoveNext_Variable();
    EXPECT_EQ(g.Current_Variable(), 3);
    g.MoveNext_Variable();
    EXPECT_TRUE(g.EOF_Variable());
}

// The script answers per varid by the query's ending. For varid 7 a null in the second column
// stops the record: nothing is stored and the error is logged. For varid 8 the record is stored.
TEST_F(DatabaseGatheringTest, AVardescRowThatCannotBeReadIsReportedAndLeftOut) {
    FakeDbConnection cnn;
    cnn.onQuery = [](const std::string& sql, const std::vector<DbValue>&) {
        const bool seven = sql.size() >= 7 && sql.substr(sql.size() - 7) == "varid=7";
        std::vector<LooseValue> row{I(seven ? 7 : 8),
                                    seven ? LooseValue::null() : I(12),
                                    T("Flow"),
                                    T("H"),
                                    T("L/s"),
                                    I(2),
                                    T(""),
                                    T("FT101"),
                                    T("AVERAGE"),
                                    LooseValue(1.0),
                                    T("x"),
                                    LooseValue::null(),
                                    LooseValue::null(),
                                    LooseValue::null(),
                                    LooseValue::null(),
                                    LooseValue::null(),
                                    T("SAME"),
                                    LooseValue::null(),
                                    T("1899-12-30 00:00:00"),
                                    T("1899-12-30 01:00:00")};
        return Rows({row});
    };
    CommonTypeVarVelm cache(pw);
    cache.ExpandVaridToRecord("wtp1", 7, cnn);
    cache.ExpandVaridToRecord("wtp1", 8, cnn);
    EXPECT_EQ(cache.GetVarRecord("WTP1", 7), nullptr);
    EXPECT_TRUE(Logged("Error in Sub ExpandVaridToRecord(VarId = 7): Error 94  Invalid use of Null"));
    // Facility lookups ignore case: the record was added as wtp1 and is found as WTP1 and as Wtp1.
    // The last column's time of day, 01:00, gives 60 stop minutes.
    const auto rec = cache.GetVarRecord("Wtp1", 8);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->gNumber(), 12);
    EXPECT_EQ(rec->gDataApproval(), 0);  // "x" is not a number
    EXPECT_EQ(rec->gScadaTag(), "FT101");
    EXPECT_EQ(rec->gStopTimeMinutes(), 60);
}

// The last run stored for WTP1 is 03-05 10:15. The calc request starts at its date part, 03-05
// 00:00, shifted by -60 minutes to 03-04 23:00. It runs to the given end. No answer is set, so no
// run row exists yet and one is inserted first.
TEST_F(DatabaseGatheringTest, PersistingAddsTheRunRowAndQueuesTheShiftedDatePartOfTheStart) {
    Set("OPTIONS\\AUTOMATED_IMPORT\\STARTDATE_SHIFT_MINUTE", "-60");
    CommonLastRun lr(clock.Now());
    lr.SetStoredLastRun("WTP1", DateTime::fromParts(2024, 3, 5, 10, 15, 0));
    const DateTime end = DateTime::fromParts(2024, 3, 6, 9, 0, 0);
    ASSERT_TRUE(CommonLastRunStore::PersistLastRunDate(lr, pw, 101, "WTP1", end, Factory()));
    ASSERT_EQ(executed.size(), 2u);
    EXPECT_EQ(executed[0].first.rfind("Insert into y5_server_run", 0), 0u);
    // The run row binds nine values: now at index 1, the end at 2, the program folder at 6 and the
    // facility at 8.
    const auto& run = executed[0].second;
    ASSERT_EQ(run.size(), 9u);
    EXPECT_EQ(run[1], DbValue(clock.Now()));
    EXPECT_EQ(run[2], DbValue(end));
    EXPECT_EQ(run[6], DbValue(pw.programFolder));
    EXPECT_EQ(run[8], DbValue("WTP1"));  // the facility is bound
    const auto& calc = executed[1].second;
    EXPECT_EQ(calc[2], DbValue(DateTime::fromParts(2024, 3, 4, 23, 0, 0)));
    EXPECT_EQ(calc[3], DbValue(end));
    EXPECT_TRUE(
        Logged("Submitted Calc Request for facility WTP1 for dates from 03/04/2024 23:00:00 to "
               "03/06/2024 09:00:00"));

    // An existing row is updated; "yes" in lower case queues nothing.
    executed.clear();
    Set("OPTIONS\\AUTOMATED_IMPORT\\SUBMIT_CALC_REQUEST", "yes");
    answer = [](const std::string&, const std::vector<DbValue>&) { return Rows({{I(101)}}); };
    ASSERT_TRUE(CommonLastRunStore::PersistLastRunDate(lr, pw, 101, "WTP1", end, Factory()));
    ASSERT_EQ(executed.size(), 1u);
    EXPECT_EQ(executed[0].first.rfind("Update y5_server_run", 0), 0u);
}

// Outside service mode the read succeeds without any query, so starts keep their default.
TEST_F(DatabaseGatheringTest, StoredLastRunsAreReadOnlyForTheServiceAndLockDatesDefaultTo1970) {
    FakeDbConnection rootDb;
    rootDb.onQuery = [](const std::string&, const std::vector<DbValue>&) {
        return Rows({{T("wtp1"), T("2024-03-05 10:15:00")}, {T("WTP2"), LooseValue::null()}});
    };
    CommonLastRun lr(clock.Now());
    lr.DefaultStart(DateTime::fromParts(2024, 1, 1));
    ASSERT_TRUE(CommonLastRunStore::ReadKorvanVelm(lr, pw, 101, rootDb));
    EXPECT_TRUE(rootDb.queries.empty());
    EXPECT_EQ(lr.StartDate("WTP1"), DateTime::fromParts(2024, 1, 1));

    // In service mode the stored rows are matched to facilities regardless of case. A null last
    // run leaves that facility on the default start.
    pw.gNTServiceMode = true;
    CommonLastRun service(clock.Now());
    service.DefaultStart(DateTime::fromParts(2024, 1, 1));
    ASSERT_TRUE(CommonLastRunStore::ReadKorvanVelm(service, pw, 101, rootDb));
    EXPECT_EQ(service.StartDate("WTP1"), DateTime::fromParts(2024, 3, 5, 10, 15, 0));
    EXPECT_EQ(service.StartDate("WTP2"), DateTime::fromParts(2024, 1, 1));  // a null last run

    // Facilities are joined by a tilde, and an unreadable lock date becomes 1970-01-01.
    answer = [](const std::string&, const std::vector<DbValue>&) { return Rows({{T("not a date")}}); };
    ASSERT_TRUE(CommonLastRunStore::ReadKorvanVelmFacilLockDates(service, pw, "WTP1~WTP2", Factory()));
    EXPECT_EQ(service.LockDate("wtp2"), DateTime::fromParts(1970, 1, 1));
    // A lock date of 03-06 is later than WTP1's start of 03-05 10:15, so the start is moved up to
    // it.
    answer = [](const std::string&, const std::vector<DbValue>&) { return Rows({{T("2024-03-06 00:00:00")}}); };
    ASSERT_TRUE(CommonLastRunStore::ReadKorvanVelmFacilLockDates(service, pw, "WTP1", Factory()));
    EXPECT_EQ(service.StartDate("WTP1"), DateTime::fromParts(2024, 3, 6));  // moved up to the lock date
}

}  // namespace

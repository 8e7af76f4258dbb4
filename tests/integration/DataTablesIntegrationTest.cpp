/*
 * Runs the interval and daily data-table classes against a separate, freshly created facility
 * database for each test on the test server. A shared fixture creates a uniquely named facility,
 * connects to it and drops it afterwards. One suite is parameterised and repeats the same
 * interval-table scenarios for each slots-per-day resolution together with its table name. Another
 * suite covers the daily table and the daily comments table. Each scenario writes, seeks,
 * replaces, marks and deletes rows, checking outputs, audit fields and row counts by direct query.
 */
#include <gtest/gtest.h>

#include "integration/VelmTestServer.h"
#include "targetdb/CommentsInt.h"
#include "targetdb/DataDDInt.h"
#include "targetdb/DatatblInt.h"
#include "targetdb/TargetDbFixture.h"

// Every data-table procedure of the test database through the collector's
// classes, on a fresh facility database per test.
namespace {

class DataTablesDb : public TargetDbFixture {
protected:
    // Returns false when no test server is available, which leads SetUp to skip the test. The
    // unique facility name keeps tests that run side by side from sharing a database.
    bool Start() {
        std::string why;
        server = VelmTestServer::Get(why);
        if (!server) return false;
        facility = UniqueFacilityName("tables");
        server->CreateFacility(facility);
        connection = server->Connect(facility);
        return true;
    }
    // Releases the connection before the facility is dropped. A test skipped before a name was
    // chosen has an empty facility, so nothing is dropped.
    void Stop() {
        connection.reset();
        if (server && !facility.empty()) server->DropFacility(facility);
    }

    const VelmTestServer* server = nullptr;
    std::string facility;
    std::unique_ptr<OdbcConnection> connection;
};

// The do/while(0) makes the macro a single statement. GTEST_SKIP in SetUp skips the test body, but
// TearDown still runs, which is why Stop checks for an empty facility.
#define START_OR_SKIP()                                                                   \
    do {                                                                                  \
        if (!Start()) GTEST_SKIP() << "no test server: run through ctest -L integration"; \
    } while (0)

// intervals is the slots-per-day count given to ConnectTo; table is the lower-case table queried
// to count rows.
struct IntervalCase {
    std::int32_t intervals;
    const char* table;
};

// Makes gtest print a parameter as its table name.
void PrintTo(const IntervalCase& c, std::ostream* os) { *os << c.table; }

class IntervalTableTest : public DataTablesDb, public ::testing::TestWithParam<IntervalCase> {
protected:
    void SetUp() override { START_OR_SKIP(); }
    void TearDown() override { Stop(); }
};

TEST_P(IntervalTableTest, WriteSeekReplaceMarkAndDelete) {
    DataDDInt dd(pw);
    dd.ConnectTo(*connection, GetParam().intervals);
    const std::int32_t minutes = dd.GetMinutesPerInterval();
    const DateTime slot = dd.GetSlotStartDateTime(DateTime::fromParts(2024, 3, 5, 13, 47, 29));
    // The last second of the slot: with a 60-minute slot starting at 13:00, it is 13:59:59.
    const DateTime inside = slot.addMinutes(minutes).addSeconds(-1);

    // The text holds a non-ASCII character so that its round trip through the table is checked.
    dd.WriteData(slot, slot, 11, 1.5, "1.5 ü", 1);
    DateTime stamp, auditTime;
    double value = 0;
    std::string text, user;
    // The -9 sentinels prove that SeekData actually writes the optional outputs.
    std::int32_t status = -9, forced = -9;
    dd.SeekData(slot, 11, stamp, value, text, &user, &auditTime, &status, &forced);
    ASSERT_FALSE(dd.NoMatch());
    EXPECT_EQ(stamp, slot);
    EXPECT_EQ(value, 1.5);
    EXPECT_EQ(text, "1.5 ü");
    EXPECT_EQ(user, "VIA_X27350");
    EXPECT_NE(auditTime, DateTime());
    EXPECT_EQ(status, 1);
    EXPECT_EQ(forced, 0);

    // Marking works from any time in the slot; a second write replaces the
    // value and keeps the forced mark.
    dd.SetForced(inside, 11, 1);
    // The audit user of the next write comes from this process-wide field.
    pw.gLastAuditUser = "SCADA_IMPORT";
    dd.WriteData(slot, slot, 11, 2.5, "2.5", 2);
    dd.SeekData(slot, 11, stamp, value, text, &user, &auditTime, &status, &forced);
    EXPECT_EQ(value, 2.5);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(forced, 1);
    EXPECT_EQ(user, "SCADA_IMPORT");
    // Exactly one row shows that the second write replaced the first instead of adding another.
    EXPECT_EQ(connection->Query(std::string("select count(*) from ") + GetParam().table).rows[0][0],
              LooseValue(std::int32_t{1}));

    dd.SetStatus(inside, 11, 3);
    // Null pointers skip the optional outputs.
    dd.SeekData(slot, 11, stamp, value, text, nullptr, nullptr, &status);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(value, 2.5);

    dd.DeleteData(slot, 11);
    // The -1 sentinel shows that a miss leaves the value output untouched.
    value = -1;
    dd.SeekData(slot, 11, stamp, value, text);
    EXPECT_TRUE(dd.NoMatch());
    EXPECT_EQ(value, -1);
}

TEST_P(IntervalTableTest, SeekNextWalksTheRowsOfARange) {
    DataDDInt dd(pw);
    dd.ConnectTo(*connection, GetParam().intervals);
    const std::int32_t minutes = dd.GetMinutesPerInterval();
    const DateTime first = DateTime::fromParts(2024, 3, 5);
    for (int i = 0; i < 3; ++i) {
        const DateTime s = first.addMinutes(minutes * i);
        dd.WriteData(s, s, 12, 10.0 + i, std::to_string(10 + i), i);
    }
    // A row of another variable at the same stamp checks that SeekNext filters by variable id.
    dd.WriteData(first, first, 13, 99, "other variable", 0);
    const DateTime end = first.addMinutes(minutes * 3);
    DateTime stamp;
    double value = 0;
    std::string text;
    std::int32_t status = 0;
    for (int n : {0, 1, 2, 3}) {
        dd.SeekNext(first, end, 12, stamp, value, text, n, nullptr, nullptr, &status);
        ASSERT_FALSE(dd.NoMatch()) << n;
        // Positions 0 and 1 both give the first row, and n gives row n - 1, so position 4 lies
        // past the three rows and must report no match.
        const int i = n < 1 ? 0 : n - 1;
        EXPECT_EQ(stamp, first.addMinutes(minutes * i));
        EXPECT_EQ(value, 10.0 + i);
        EXPECT_EQ(status, i);
    }
    dd.SeekNext(first, end, 12, stamp, value, text, 4);
    EXPECT_TRUE(dd.NoMatch());
}

TEST_P(IntervalTableTest, CommentsAreWrittenFoundAndDeleted) {
    DataDDInt dd(pw);
    dd.ConnectTo(*connection, GetParam().intervals);
    const DateTime slot = dd.GetSlotStartDateTime(DateTime::fromParts(2024, 3, 5, 6, 10));
    // "none" must survive a failed seek. The second, 2000-character write must replace "first"
    // entirely.
    std::string comment = "none", user;
    DateTime when;
    dd.SeekComment(slot, 14, comment);
    EXPECT_TRUE(dd.NoMatch());
    EXPECT_EQ(comment, "none");
    dd.WriteComment(slot, slot, 14, "first");
    dd.WriteComment(slot, slot, 14, std::string(2000, 'c'));
    dd.SeekComment(slot, 14, comment, &user, &when);
    EXPECT_FALSE(dd.NoMatch());
    EXPECT_EQ(comment, std::string(2000, 'c'));
    EXPECT_EQ(user, "VIA_X27350");
    EXPECT_NE(when, DateTime());
    dd.DeleteComment(slot, 14);
    dd.SeekComment(slot, 14, comment);
    EXPECT_TRUE(dd.NoMatch());
}

// Each case pairs a resolution with its table: 6 slots per day uses datadd4, and 1440 uses
// datadd1. Test names come from the slot count.
INSTANTIATE_TEST_SUITE_P(Resolutions, IntervalTableTest,
                         ::testing::Values(IntervalCase{6, "datadd4"}, IntervalCase{24, "dataddh"},
                                           IntervalCase{48, "datadd3"}, IntervalCase{96, "dataddf"},
                                           IntervalCase{288, "datadd5"}, IntervalCase{1440, "datadd1"}),
                         [](const auto& param) { return std::to_string(param.param.intervals); });

class DailyTableTest : public DataTablesDb, public ::testing::Test {
protected:
    void SetUp() override { START_OR_SKIP(); }
    void TearDown() override { Stop(); }
};

TEST_F(DailyTableTest, WriteSeekReplaceMarkAndDelete) {
    DatatblInt daily(pw);
    daily.Connect(*connection);
    const DateTime day = DateTime::fromParts(2024, 3, 5);
    daily.WriteData(day, 21, 7.25, "7.25", 1);
    double value = 0;
    std::string text, user;
    DateTime auditTime;
    std::int32_t forced = -9, status = -9;
    // Here forced comes before status, the reverse of the order in the interval class's SeekData.
    daily.SeekDateVarId(day, 21, value, text, &user, &auditTime, &forced, &status);
    ASSERT_FALSE(daily.NoMatch());
    EXPECT_EQ(value, 7.25);
    EXPECT_EQ(text, "7.25");
    EXPECT_EQ(user, "VIA_X27350");
    EXPECT_NE(auditTime, DateTime());
    EXPECT_EQ(forced, 0);
    EXPECT_EQ(status, 1);

    daily.SetForced(day, 21, 1);
    daily.WriteData(day, 21, 8.5, "8.5", 2);
    daily.SetStatus(day, 21, 3);
    daily.SeekDateVarId(day, 21, value, text, nullptr, nullptr, &forced, &status);
    EXPECT_EQ(value, 8.5);
    EXPECT_EQ(forced, 1);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(connection->Query("select count(*) from datatbl").rows[0][0], LooseValue(std::int32_t{1}));

    daily.deletedtbl(day, 21);
    daily.SeekDateVarId(day, 21, value, text);
    EXPECT_TRUE(daily.NoMatch());
    // The day after the deleted one holds no row either, so no seek may match there.
    daily.SeekDateVarId(day.addDays(1), 21, value, text);
    EXPECT_TRUE(daily.NoMatch());
}

TEST_F(DailyTableTest, DailyCommentsAreWrittenReplacedAndDeleted) {
    CommentsInt comments(pw);
    comments.Connect(*connection);
    const DateTime day = DateTime::fromParts(2024, 3, 5);
    comments.WriteData(day, 22, "first");
    // The apostrophe checks quoting. The query afterwards expects one row, so the second write
    // replaced the first.
    comments.WriteData(day, 22, "it's second");
    const DbRows rows = connection->Query("select comment, audituser from datatbl_c where varid = 22");
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0][0].text(), "it's second");
    EXPECT_EQ(rows.rows[0][1].text(), "VIA_X27350");
    comments.deletecmts(day, 22);
    EXPECT_TRUE(connection->Query("select comment from datatbl_c").empty());
}

}  // namespace

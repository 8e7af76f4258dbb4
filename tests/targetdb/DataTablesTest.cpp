/*
 * Tests for the interval, daily and comment data-table classes (DataDDInt, DatatblInt,
 * CommentsInt) against FakeDbConnection. The fake keeps each prepared procedure name and parameter
 * list and each call's input values. Tests can script a procedure's outputs through its procedures
 * map. Connecting prepares every procedure at once, later calls bind their inputs in list order,
 * and seeks copy outputs back into caller variables.
 */
#include <gtest/gtest.h>

#include "targetdb/CommentsInt.h"
#include "targetdb/DataDDInt.h"
#include "targetdb/DatatblInt.h"
#include "targetdb/FakeDbConnection.h"
#include "targetdb/TargetDbFixture.h"

// The data-table classes against a recording connection: the wire contract
// (procedure names, parameter lists, values passed) and what the lookups
// make of the outputs. Their work against the real procedures is covered by
// the integration tests.
namespace {

// Size 0 marks parameters whose type has no length; the text parameters carry 255, 50 or 2000.
DbParam In(const char* n, DbType t, int size = 0) { return {n, t, DbDirection::In, size}; }
DbParam Out(const char* n, DbType t, int size = 0) { return {n, t, DbDirection::Out, size}; }
constexpr DbType D = DbType::Date, I = DbType::Int, F = DbType::Double, V = DbType::VarChar, N = DbType::NVarChar;

struct DataTablesTest : TargetDbFixture, ::testing::Test {
    FakeDbConnection connection;
    // 13:47:29 on 2024-03-05 lies inside a slot at every resolution tested, and the slot starts
    // differ between resolutions, so each case checks something of its own.
    const DateTime t1347 = DateTime::fromParts(2024, 3, 5, 13, 47, 29);
};

// At 24 intervals per day the suffix is H, so every interval procedure name ends in H. The
// expected vector is the order of preparation. The map checks each parameter's name, direction and
// size per procedure. In SEEKFDDH the slot bounds sit at indexes 8 and 9, which the seek test
// reads later.
TEST_F(DataTablesTest, IntervalProceduresAndTheirParameterLists) {
    DataDDInt dd(pw);
    dd.ConnectTo(connection, 24);
    EXPECT_EQ(connection.preparedProcedures,
              (std::vector<std::string>{"WRITEDDH", "SEEKFDDH", "SEEKNEXTDDH", "DELETEDDH", "SETFDDH", "SEEKDDH_C",
                                        "WRITEDDH_C", "DELETEDDH_C"}));
    const std::map<std::string, std::vector<DbParam>> expected = {
        {"WRITEDDH",
         {In("date", D), In("varid", I), In("value", F), In("textvalue", N, 255), In("audituser", V, 50),
          In("slotstarttime", D), In("slotendtime", D), In("status", I)}},
        {"SEEKFDDH",
         {In("datestamp_1", D), In("varid_2", I), Out("curvalue_3", F), Out("textvalue_4", N, 255), Out("varid_5", I),
          Out("audituser", V, 50), Out("audittimestamp", D), Out("datestamp_out", D), In("slotstarttime", D),
          In("slotendtime", D), Out("status", I), Out("forced", I)}},
        {"SEEKNEXTDDH",
         {In("varid_in", I), In("slotstart_in", D), In("slotend_in", D), In("topnum_in", I), Out("varid_out", I),
          Out("datestamp_out", D), Out("curvalue_out", F), Out("textvalue_out", N, 255), Out("audituser_out", V, 50),
          Out("audittimestamp_out", D), Out("status_out", I), Out("forced_out", I)}},
        {"DELETEDDH", {In("slotstarttime", D), In("varid", I), In("audituser", V, 50), In("slotendtime", D)}},
        {"SETFDDH",
         {In("slotstarttime", D), In("slotendtime", D), In("varid", I), In("audituser", V, 50), In("forced", I)}},
        {"SEEKDDH_C",
         {In("varid_in", I), Out("comment_out", N, 2000), Out("audituser", V, 50), Out("audittimestamp", D),
          In("slotstarttime", D), In("slotendtime", D)}},
        {"WRITEDDH_C",
         {In("datestamp_1", D), In("varid_2", I), In("comment_in", N, 2000), In("audituser", V, 50),
          In("slotstarttime", D), In("slotendtime", D)}},
        {"DELETEDDH_C", {In("slotstarttime", D), In("varid_2", I), In("slotendtime", D), In("audituser", V, 50)}},
    };
    EXPECT_EQ(connection.preparedParams, expected);
}

// Both objects prepare on one connection, so their parameter lists land in one map. The map is
// keyed in upper case, while the list below keeps the spelling each class passes.
TEST_F(DataTablesTest, DailyAndCommentProceduresAndTheirParameterLists) {
    DatatblInt daily(pw);
    daily.Connect(connection);
    CommentsInt comments(pw);
    comments.Connect(connection);
    const std::map<std::string, std::vector<DbParam>> expected = {
        {"WRITEDTBL",
         {In("date", D), In("varid", I), In("value", F), In("textvalue", N, 255), In("audituser", V, 50),
          In("status", I)}},
        {"SEEKDDATEVARID",
         {In("datestamp_1", D), In("varid_2", I), Out("curvalue_3", F), Out("textvalue_4", N, 255), Out("varid_5", I),
          Out("audituser", V, 50), Out("audittimestamp", D), Out("forced", I), Out("status", I)}},
        {"DELETEDTBL", {In("date", D), In("varid", I), In("audituser", V, 50)}},
        {"SETFORCED", {In("date", D), In("varid", I), In("audituser", V, 50), In("forced", I)}},
        {"WRITETBL_C", {In("date", D), In("varId", I), In("comment_in", N, 2000), In("audittuser", V, 50)}},
        {"DELETECMTS", {In("date", D), In("varId", I), In("audituser", V, 50)}},
    };
    EXPECT_EQ(connection.preparedParams, expected);
    // The names go to the database as Velm spells them.
    EXPECT_EQ(connection.preparedProcedures, (std::vector<std::string>{"seekddatevarid", "deletedtbl", "writedtbl",
                                                                       "SETFORCED", "WRITETBL_C", "deletecmts"}));
}

// Each listed count has its own suffix; 12, 576 and 86400 fall back to H. Minutes per interval is
// 1440 divided by the count, rounded half to even: 1440/576 = 2.5 gives 2, and 1440/86400 gives 0.
TEST_F(DataTablesTest, SuffixAndIntervalLengthByIntervalsPerDay) {
    struct Case {
        std::int32_t intervals;
        const char* suffix;
        std::int32_t minutes;
    };
    const Case cases[] = {{6, "4", 240},  {24, "H", 60},  {48, "3", 30},  {96, "F", 15},
                          {288, "5", 5},  {1440, "1", 1}, {12, "H", 120}, {576, "H", 2},  // 2.5 rounds to even
                          {86400, "H", 0}};
    for (const Case& c : cases) {
        FakeDbConnection conn;
        DataDDInt dd(pw);
        dd.ConnectTo(conn, c.intervals);
        EXPECT_EQ(dd.TableSuffix(), c.suffix) << c.intervals;
        EXPECT_EQ(dd.GetMinutesPerInterval(), c.minutes) << c.intervals;
        EXPECT_EQ(dd.GetCurrentIntervalsInDay(), c.intervals);
        // The first prepared name is WRITEDD plus the suffix, so the suffix reaches the procedure
        // names.
        EXPECT_EQ(conn.preparedProcedures.front(), std::string("WRITEDD") + c.suffix);
    }
    DataDDInt dd(pw);
    // Zero intervals per day throws ZepError from ConnectTo.
    EXPECT_THROW(dd.ConnectTo(connection, 0), ZepError);
}

// The slot start is the time floored to the slot length from midnight. At 96 per day, 13:47 gives
// 13:45. At 6 per day (240 minutes) it falls in the 12:00 to 16:00 slot, and at 1440 it keeps the
// minute and drops the seconds. For 12, a count without a suffix of its own, the result is the
// day's midnight.
TEST_F(DataTablesTest, SlotStartOfATimeByResolution) {
    struct Case {
        std::int32_t intervals;
        DateTime expected;
    };
    const DateTime day = DateTime::fromParts(2024, 3, 5);
    const Case cases[] = {{96, day.addMinutes(13 * 60 + 45)},
                          {48, day.addMinutes(13 * 60 + 30)},
                          {6, day.addMinutes(12 * 60)},
                          {288, day.addMinutes(13 * 60 + 45)},
                          {24, day.addMinutes(13 * 60)},
                          {1440, day.addMinutes(13 * 60 + 47)},
                          {12, day}};
    for (const Case& c : cases) {
        DataDDInt dd(pw);
        dd.ConnectTo(connection, c.intervals);
        EXPECT_EQ(dd.GetSlotStartDateTime(t1347), c.expected) << c.intervals;
        // 23:59:59.7 belongs to the first slot of the next day.
        const DateTime late = DateTime::fromDays(day.toDays() + (86399.7 / 86400.0));
        EXPECT_EQ(dd.GetSlotStartDateTime(late), day.addDays(1)) << c.intervals;
    }
}

// At 96 intervals the slot end is the start plus 15 minutes, passed after the start in each list.
// The delete and comment calls come after gLastAuditUser is set, so they carry that name as their
// audit user.
TEST_F(DataTablesTest, WritesPassTheSlotEndAndTheAuditUser) {
    DataDDInt dd(pw);
    dd.ConnectTo(connection, 96);
    const DateTime start = DateTime::fromParts(2024, 3, 5, 13, 45);
    dd.WriteData(start, start, 7, 1.25, "1.25", 2);
    pw.gLastAuditUser = "SCADA_IMPORT";
    dd.DeleteData(start, 7);
    dd.WriteComment(start, start, 7, "note");
    ASSERT_EQ(connection.calls.size(), 3u);
    EXPECT_EQ(connection.calls[0].inputs, (std::vector<DbValue>{start, std::int32_t{7}, 1.25, "1.25", "VIA_X27350",
                                                                start, start.addMinutes(15), std::int32_t{2}}));
    EXPECT_EQ(connection.calls[1].inputs,
              (std::vector<DbValue>{start, std::int32_t{7}, "SCADA_IMPORT", start.addMinutes(15)}));
    EXPECT_EQ(connection.calls[2].inputs,
              (std::vector<DbValue>{start, std::int32_t{7}, "note", "SCADA_IMPORT", start, start.addMinutes(15)}));
}

// An unscripted procedure returns no row, so NoMatch is true and every output keeps the caller's
// value. A null pointer stands for an output the caller does not want.
TEST_F(DataTablesTest, SeekWithoutARowSetsNoMatchAndLeavesTheOutputs) {
    DataDDInt dd(pw);
    dd.ConnectTo(connection, 24);
    DateTime stamp = DateTime::fromParts(2000, 1, 1);
    double value = -1;
    std::string text = "before", user = "u";
    std::int32_t status = 9;
    dd.SeekData(t1347, 5, stamp, value, text, &user, nullptr, &status);
    EXPECT_TRUE(dd.NoMatch());
    EXPECT_EQ(stamp, DateTime::fromParts(2000, 1, 1));
    EXPECT_EQ(value, -1);
    EXPECT_EQ(text, "before");
    EXPECT_EQ(user, "u");
    EXPECT_EQ(status, 9);
}

// The script does not set audittimestamp, so a null time comes back as DateTime(). Null text
// becomes empty and the audit user is trimmed. The stamp is taken from datestamp_out.
TEST_F(DataTablesTest, SeekFoundTrimsTextAndTurnsNullsIntoEmptyAndZero) {
    const DateTime stored = DateTime::fromParts(2024, 3, 5, 13);
    connection.procedures["SEEKFDDH"] = [&](FakeDbCommand& c) {
        c.at("varid_5") = std::int32_t{5};
        c.at("curvalue_3") = 2.5;
        c.at("textvalue_4") = DbValue();
        c.at("audituser") = "  OPERATOR  ";
        c.at("datestamp_out") = stored;
        c.at("status") = std::int32_t{2};
        c.at("forced") = std::int32_t{1};
    };
    DataDDInt dd(pw);
    dd.ConnectTo(connection, 24);
    DateTime stamp, auditTime = DateTime::fromParts(2000, 1, 1);
    double value = 0;
    std::string text = "x", user;
    std::int32_t status = 0, forced = 0;
    dd.SeekData(stored, 5, stamp, value, text, &user, &auditTime, &status, &forced);
    EXPECT_FALSE(dd.NoMatch());
    EXPECT_EQ(stamp, stored);
    EXPECT_EQ(value, 2.5);
    EXPECT_EQ(text, "");
    EXPECT_EQ(user, "OPERATOR");
    EXPECT_EQ(auditTime, DateTime());
    EXPECT_EQ(status, 2);
    EXPECT_EQ(forced, 1);
    const auto seeks = connection.CallsOf("SEEKFDDH");
    ASSERT_EQ(seeks.size(), 1u);
    // Seeking 13:00 at 24 per day sends the slot 13:00 to 14:00 as its input bounds.
    EXPECT_EQ(seeks[0][8], DbValue(stored));
    EXPECT_EQ(seeks[0][9], DbValue(stored.addMinutes(60)));
}

// An n of 0 is sent as 1 in topnum_in (index 3), while 3 passes through unchanged. slotend_in
// (index 2) is the given end.
TEST_F(DataTablesTest, SeekNextAsksForTheFirstRowWhenNIsBelowOne) {
    DataDDInt dd(pw);
    dd.ConnectTo(connection, 24);
    DateTime stamp;
    double value = 0;
    std::string text;
    const DateTime from = DateTime::fromParts(2024, 3, 5), to = from.addDays(1);
    dd.SeekNext(from, to, 5, stamp, value, text, 0);
    dd.SeekNext(from, to, 5, stamp, value, text, 3);
    const auto calls = connection.CallsOf("SEEKNEXTDDH");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0][3], DbValue(std::int32_t{1}));
    EXPECT_EQ(calls[1][3], DbValue(std::int32_t{3}));
    EXPECT_EQ(calls[1][2], DbValue(to));
    EXPECT_TRUE(dd.NoMatch());
}

// SetStatus seeks the slot of 13:47 and rewrites only when the stored status differs. The write
// reuses the stored stamp (13:10), value and text, but its slot bounds are 13:00 to 14:00, taken
// from the time asked for.
TEST_F(DataTablesTest, SetStatusRewritesOnlyAChangedStatus) {
    const DateTime stored = DateTime::fromParts(2024, 3, 5, 13, 10);
    connection.procedures["SEEKFDDH"] = [&](FakeDbCommand& c) {
        c.at("varid_5") = std::int32_t{5};
        c.at("curvalue_3") = 4.5;
        c.at("textvalue_4") = "4.5";
        c.at("datestamp_out") = stored;
        c.at("status") = std::int32_t{1};
    };
    DataDDInt dd(pw);
    dd.ConnectTo(connection, 24);
    dd.SetStatus(t1347, 5, 1);
    EXPECT_TRUE(connection.CallsOf("WRITEDDH").empty());
    dd.SetStatus(t1347, 5, 3);
    const auto writes = connection.CallsOf("WRITEDDH");
    ASSERT_EQ(writes.size(), 1u);
    const DateTime slot = DateTime::fromParts(2024, 3, 5, 13);
    EXPECT_EQ(writes[0], (std::vector<DbValue>{stored, std::int32_t{5}, 4.5, "4.5", "VIA_X27350", slot,
                                               slot.addMinutes(60), std::int32_t{3}}));
    // No row: nothing is written.
    connection.procedures.erase("SEEKFDDH");
    DataDDInt empty(pw);
    empty.ConnectTo(connection, 24);
    empty.SetStatus(t1347, 5, 2);
    EXPECT_EQ(connection.CallsOf("WRITEDDH").size(), 1u);
}

// Both seek procedures fail the same way. The interval class swallows the error, while the daily
// class lets ZepError escape.
TEST_F(DataTablesTest, SetStatusErrorsAreSwallowedForIntervalsButRaisedForDays) {
    connection.procedures["SEEKFDDH"] = [](FakeDbCommand&) { throw ZepError(8, "deadlock"); };
    connection.procedures["SEEKDDATEVARID"] = [](FakeDbCommand&) { throw ZepError(8, "deadlock"); };
    DataDDInt dd(pw);
    dd.ConnectTo(connection, 24);
    EXPECT_NO_THROW(dd.SetStatus(t1347, 5, 2));
    DatatblInt daily(pw);
    daily.Connect(connection);
    EXPECT_THROW(daily.SetStatus(t1347.date(), 5, 2), ZepError);
}

// With no row, forced is reset to 0 before the result is known, while status and value keep the
// caller's values. With a row, a null value becomes 0, the text is trimmed and forced -1 passes
// through.
TEST_F(DataTablesTest, DailySeekClearsForcedFirstAndReadsTheRow) {
    DatatblInt daily(pw);
    daily.Connect(connection);
    double value = 7;
    std::string text = "t";
    std::int32_t forced = 1, status = 4;
    daily.SeekDateVarId(t1347.date(), 5, value, text, nullptr, nullptr, &forced, &status);
    EXPECT_TRUE(daily.NoMatch());
    EXPECT_EQ(forced, 0);
    EXPECT_EQ(status, 4);
    EXPECT_EQ(value, 7);
    connection.procedures["SEEKDDATEVARID"] = [](FakeDbCommand& c) {
        c.at("varid_5") = std::int32_t{5};
        c.at("curvalue_3") = DbValue();
        c.at("textvalue_4") = " on ";
        c.at("status") = std::int32_t{2};
        c.at("forced") = std::int32_t{-1};
    };
    DatatblInt again(pw);
    again.Connect(connection);
    again.SeekDateVarId(t1347.date(), 5, value, text, nullptr, nullptr, &forced, &status);
    EXPECT_FALSE(again.NoMatch());
    EXPECT_EQ(value, 0);  // a text parameter's row holds no number
    EXPECT_EQ(text, "on");
    EXPECT_EQ(forced, -1);
    EXPECT_EQ(status, 2);
}

// Seekcmts makes no database call at all: only the write is recorded, NoMatch is true and the
// comment is left as given. The write binds date, varid, comment and audit user in that order.
TEST_F(DataTablesTest, DailyCommentsHaveNoSeek) {
    CommentsInt comments(pw);
    comments.Connect(connection);
    comments.WriteData(t1347.date(), 5, "checked");
    std::string comment = "keep", user = "u";
    DateTime when = t1347;
    comments.Seekcmts(t1347.date(), 5, comment, user, when);
    EXPECT_TRUE(comments.NoMatch());
    EXPECT_EQ(comment, "keep");
    EXPECT_EQ(connection.calls.size(), 1u);
    EXPECT_EQ(connection.calls[0].inputs,
              (std::vector<DbValue>{t1347.date(), std::int32_t{5}, "checked", "VIA_X27350"}));
}

// Before Connect or ConnectTo, each call throws ZepError.
TEST_F(DataTablesTest, UnconnectedObjectsRefuseToWork) {
    DataDDInt dd(pw);
    EXPECT_THROW(dd.DeleteData(t1347, 1), ZepError);
    DatatblInt daily(pw);
    EXPECT_THROW(daily.deletedtbl(t1347, 1), ZepError);
    CommentsInt comments(pw);
    EXPECT_THROW(comments.deletecmts(t1347, 1), ZepError);
}

}  // namespace

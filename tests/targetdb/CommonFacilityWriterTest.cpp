/*
 * Tests CommonFacilityWriter's connection handling, value decisions, comment writes and logbook
 * writes against scripted fake connections. The fixture's factory answers the writer's alive query
 * with one row and lets script change each new connection. It counts connections in made and keeps
 * the newest in last, so tests can inspect the procedure calls, prepared procedures and statements
 * on it. Before a write, a test changes settings, LockDate, TestMode or script to steer one path
 * through the writer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "targetdb/CommonFacilityWriter.h"
#include "targetdb/FakeDbConnection.h"
#include "targetdb/TargetDbFixture.h"

// The writer's handling of connections and errors, with a scripted
// connection. Its decisions against real stored rows are covered by the
// integration tests.
namespace {

struct CommonFacilityWriterTest : TargetDbFixture, ::testing::Test {
    CommonFacilityWriterTest() {
        Set("KORVANVELM\\KORVANVELM_CONNECTION_PROVIDER", "PostgreSQL Unicode");
        Set("KORVANVELM\\KORVANVELM_CONNECTION_DATASOURCE", "127.0.0.1");
        // A facility id and a lock date are both needed before the writer uses a connection; see
        // the first test.
        writer.facilID = "wtp1";
        writer.LockDate = DateTime::fromParts(2024, 1, 1);
    }
    // Each connection the writer makes is scripted by `script` and kept
    // visible through `last`.
    DbConnectionFactory Factory() {
        return [this] {
            auto c = std::make_unique<FakeDbConnection>();
            c->onQuery = [](const std::string& sql, const std::vector<DbValue>&) {
                DbRows r;
                // Only the alive query gets a row; every other query gets none unless a script
                // replaces onQuery.
                if (sql == CommonFacilityWriter::AliveQuery) r.rows = {{LooseValue(std::int32_t{4})}};
                return r;
            };
            // Runs after the default onQuery is set, so a script may replace it.
            if (script) script(*c);
            // The unique_ptr passes to the writer, so last is a borrowed pointer to the newest
            // connection.
            last = c.get();
            ++made;
            return c;
        };
    }

    std::function<void(FakeDbConnection&)> script;
    FakeDbConnection* last = nullptr;
    int made = 0;
    // Declared after script, last and made, which the factory's lambda uses through this.
    CommonFacilityWriter writer{pw, Factory()};
    const DateTime when = DateTime::fromParts(2024, 3, 5, 14, 30);
};

TEST_F(CommonFacilityWriterTest, NoFacilityOrNoLockDateWritesNothingAndOpensNothing) {
    // A default DateTime counts as no lock date.
    writer.LockDate = DateTime();
    EXPECT_FALSE(writer.WriteToKorvanVelm("P", 1, when, 1, "1", 1));
    writer.LockDate = DateTime::fromParts(2024, 1, 1);
    writer.facilID = "";
    EXPECT_FALSE(writer.WriteToKorvanVelm("P", 1, when, 1, "1", 1));
    // Neither refused call asked the factory for a connection, and no write date was stamped.
    EXPECT_EQ(made, 0);
    EXPECT_EQ(writer.PerfromedWriteDateStamp, DateTime());
}

TEST_F(CommonFacilityWriterTest, OpensTheFacilityConnectionOnceFromTheConfiguration) {
    // H values go through WRITEDDH and P values through writedtbl, as the call counts below show.
    ASSERT_TRUE(writer.WriteToKorvanVelm("H", 1, when, 1, "1", 1));
    ASSERT_TRUE(writer.WriteToKorvanVelm("P", 1, when, 1, "1", 1));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(last->opens, 1);
    // The facility id wtp1 becomes the upper-cased catalog WTP1.
    EXPECT_NE(last->ConnectionString().find("Initial Catalog=WTP1;"), std::string::npos);
    EXPECT_NE(last->ConnectionString().find("Provider=PostgreSQL Unicode;"), std::string::npos);
    ASSERT_TRUE(writer.WriteToKorvanVelm("H", 2, when, 1, "1", 1));
    EXPECT_EQ(last->CallsOf("WRITEDDH").size(), 2u);
    EXPECT_EQ(last->CallsOf("writedtbl").size(), 1u);
    // The procedures are prepared once per connection, not per value.
    EXPECT_EQ(std::count(last->preparedProcedures.begin(), last->preparedProcedures.end(), "WRITEDDH"), 1);
    // The writer's scada tag, stop minutes and statistic stay out of it.
    EXPECT_TRUE(writer.WriteToKorvanVelm("P", 1, when, 2, "2", 1, "TAG", 1440, "AVERAGE"));
    // After DestroyConnection the next write asks the factory for a second connection.
    writer.DestroyConnection();
    ASSERT_TRUE(writer.WriteToKorvanVelm("P", 1, when, 1, "1", 1));
    EXPECT_EQ(made, 2) << "a destroyed connection is opened anew";
}

TEST_F(CommonFacilityWriterTest, RefusedSettingsOrAFailedOpenGiveFalse) {
    // A blank data source is refused by the connection manager, and no activity line is written.
    Set("KORVANVELM\\KORVANVELM_CONNECTION_DATASOURCE", " ");
    EXPECT_FALSE(writer.WriteToKorvanVelm("P", 1, when, 1, "1", 1));
    EXPECT_TRUE(activity.lines.empty());

    Set("KORVANVELM\\KORVANVELM_CONNECTION_DATASOURCE", "127.0.0.1");
    // Every new connection now fails to open, and the error is reported as one activity line with
    // its number.
    script = [](FakeDbConnection& c) { c.openError = ZepError(101, "connection refused"); };
    EXPECT_FALSE(writer.WriteToKorvanVelm("P", 1, when, 1, "1", 1));
    EXPECT_EQ(activity.lines,
              (std::vector<std::string>{"Unable to Open Connection to Korvan Velm. Error : 101 - connection refused"}));
    // The next attempt makes a new connection.
    script = nullptr;
    // With the script cleared, the next connection opens, so a failed open is not kept.
    EXPECT_TRUE(writer.WriteToKorvanVelm("P", 1, when, 1, "1", 1));
}

TEST_F(CommonFacilityWriterTest, AConnectionThatFailsTheAliveTestIsNotUsed) {
    ASSERT_TRUE(writer.WriteToKorvanVelm("P", 1, when, 1, "1", 1));
    // Makes the alive query itself fail on the kept connection.
    last->queryError = ZepError(57, "server closed the connection unexpectedly");
    EXPECT_FALSE(writer.ConnectionAlive());
    // The write is refused without calling writedtbl again and without a new connection, as the
    // counts show.
    EXPECT_FALSE(writer.WriteToKorvanVelm("P", 1, when, 1, "1", 1));
    EXPECT_EQ(last->CallsOf("writedtbl").size(), 1u);
    EXPECT_EQ(made, 1) << "a connection that fails the test is left to the import run";
}

TEST_F(CommonFacilityWriterTest, ADatabaseErrorIsLoggedWithItsNumberAndGivesFalse) {
    script = [](FakeDbConnection& c) {
        // Only the H write procedure throws, and its error number and text must reach the log.
        c.procedures["WRITEDDH"] = [](FakeDbCommand&) { throw ZepError(7, "value too long for type"); };
    };
    EXPECT_FALSE(writer.WriteToKorvanVelm("H", 1, when, 1, "1", 1));
    EXPECT_TRUE(Logged("7 - value too long for type")) << LogText();
    // A failed write leaves the logical-write flag false.
    EXPECT_FALSE(writer.PerfromedLogicalWrite);
}

// Daily and interval values go through one decision: the lock date first
// (without touching the table), then the approval level of the stored row,
// then test mode.
TEST_F(CommonFacilityWriterTest, DailyAndIntervalValuesAreDecidedAlike) {
    std::optional<std::int32_t> storedStatus;  // none: no stored row
    // seek fills the output parameters varid_5 and status only when a stored row is wanted;
    // otherwise the writer finds no stored row.
    script = [&storedStatus](FakeDbConnection& c) {
        auto seek = [&storedStatus](FakeDbCommand& command) {
            if (!storedStatus) return;
            command.at("varid_5") = DbValue(std::int32_t{5});
            command.at("status") = DbValue(*storedStatus);
        };
        c.procedures["SEEKDDATEVARID"] = seek;
        c.procedures["SEEKFDDH"] = seek;
    };
    const DateTime unlocked = DateTime::fromParts(2024, 1, 1);
    // A lock date one day after the value's time puts the value before it, so the value is locked.
    const DateTime locked = when.addDays(1);
    // Each case gives the stored status, the value's approval, test mode and lock date, then the
    // expected flags: physical write, logical write, approval-disabled write, and whether the seek
    // ran. For example, stored 3 against approval 2 gives no write and the disabled flag. Test
    // mode alone gives a logical write without a physical one.
    struct Case {
        const char* what;
        std::optional<std::int32_t> stored;
        std::int32_t approval;
        bool testMode;
        DateTime lockDate;
        bool physical, logical, disabled, seeks;
    } cases[] = {
        {"no stored row", std::nullopt, 1, false, unlocked, true, true, false, true},
        {"a lower approval stored", 1, 2, false, unlocked, true, true, false, true},
        {"the same approval stored", 2, 2, false, unlocked, true, true, false, true},
        {"a higher approval stored", 3, 2, false, unlocked, false, false, true, true},
        {"test mode", std::nullopt, 1, true, unlocked, false, true, false, true},
        {"test mode, a higher approval stored", 3, 1, true, unlocked, false, false, true, true},
        {"before the lock date", std::nullopt, 1, false, locked, false, false, true, false},
        {"before the lock date, in test mode", 1, 2, true, locked, false, false, true, false},
    };
    // P and H differ in procedure names and date stamp. P stamps the date only, H the hour of the
    // value (14:30 becomes 14:00), and only H logs its physical write.
    struct Kind {
        const char* code;
        const char* seek;
        const char* write;
        DateTime stamp;
        bool logsTheWrite;
    } kinds[] = {
        {"P", "seekddatevarid", "writedtbl", when.date(), false},
        {"H", "SEEKFDDH", "WRITEDDH", DateTime::fromParts(2024, 3, 5, 14, 0, 0), true},
    };
    for (const Kind& k : kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(k.code) + ": " + c.what);
            storedStatus = c.stored;
            writer.TestMode = c.testMode;
            writer.LockDate = c.lockDate;
            // Counts are taken before the call because calls pile up on the one shared connection;
            // last is null before the first write.
            const std::size_t seeks = last ? last->CallsOf(k.seek).size() : 0;
            const std::size_t writes = last ? last->CallsOf(k.write).size() : 0;
            // Only log text written by this call is searched.
            const std::string logBefore = LogText();
            // Every case returns true even when nothing is written, because a refusal by lock or
            // approval is not an error.
            ASSERT_TRUE(writer.WriteToKorvanVelm(k.code, 5, when, 7.5, "7.5", c.approval));
            EXPECT_EQ(writer.PerfromedPhysicalWrite, c.physical);
            EXPECT_EQ(writer.PerfromedLogicalWrite, c.logical);
            EXPECT_EQ(writer.ApprovalLevelDisabledWrite, c.disabled);
            EXPECT_EQ(writer.PerfromedWriteDateStamp, k.stamp);
            EXPECT_EQ(last->CallsOf(k.seek).size(), seeks + (c.seeks ? 1 : 0));
            EXPECT_EQ(last->CallsOf(k.write).size(), writes + (c.physical ? 1 : 0));
            const bool logged =
                LogText().substr(logBefore.size()).find("Writing DD Value to database.") != std::string::npos;
            EXPECT_EQ(logged, c.physical && k.logsTheWrite);
        }
    }
    // All sixteen writes (eight cases for each of two kinds) share one connection.
    EXPECT_EQ(made, 1);
}

TEST_F(CommonFacilityWriterTest, CommentsAreCutTo2000CharactersAndErrorsAreQuiet) {
    std::string comment;
    // é takes two bytes in UTF-8, so the cut counts characters: 2100 characters (4200 bytes)
    // become 2000 characters (4000 bytes).
    for (int i = 0; i < 2100; ++i) comment += "é";
    ASSERT_TRUE(writer.WriteCOMtoKorvanVelm("H", 3, when, comment));
    const auto calls = last->CallsOf("WRITEDDH_C");
    ASSERT_EQ(calls.size(), 1u);
    std::string expected;
    for (int i = 0; i < 2000; ++i) expected += "é";
    // The comment is the third bound value of WRITEDDH_C.
    EXPECT_EQ(calls[0][2], DbValue(expected));
    EXPECT_TRUE(last->CallsOf("SEEKFDDH").empty()) << "comments look up no approval";

    const std::string logBefore = LogText();
    writer.DestroyConnection();
    // Daily comments go through WRITETBL_C; its error gives false and adds nothing to the log.
    script = [](FakeDbConnection& c) { c.procedures["WRITETBL_C"] = [](FakeDbCommand&) { throw ZepError(7, "no"); }; };
    EXPECT_FALSE(writer.WriteCOMtoKorvanVelm("P", 3, when, "daily"));
    EXPECT_EQ(LogText(), logBefore);
}

TEST_F(CommonFacilityWriterTest, LogbookInsertBindsEveryValueInBothDialects) {
    // Dialect 2 uses plain column names, while dialect 1 quotes COMMENT and TIMESTAMP in upper
    // case; both bind all six values.
    EXPECT_EQ(CommonFacilityWriter::LogbookInsertSql(2),
              "insert into logbookentries (comment, timestamp, datestamp, lbid, audituser, audittimestamp) "
              "values (?, ?, ?, ?, ?, ?)");
    EXPECT_EQ(CommonFacilityWriter::LogbookInsertSql(1),
              "insert into logbookentries (\"COMMENT\", \"TIMESTAMP\", datestamp, lbid, audituser, audittimestamp) "
              "values (?, ?, ?, ?, ?, ?)");

    // With type 1 configured, the writer must use dialect 1's insert.
    Set("KORVANVELM\\KORVANVELM_CONNECTION_DBTYPE", "1");
    script = [](FakeDbConnection& c) {
        // A query bound to the single value 2 gets one row holding 2; any other query gets none.
        c.onQuery = [](const std::string&, const std::vector<DbValue>& p) {
            DbRows r;
            if (p.size() == 1 && p[0] == DbValue(std::int32_t{2})) r.rows = {{LooseValue(std::int32_t{2})}};
            return r;
        };
    };
    // A comment holding quotes and SQL text is bound as a parameter, so the statement text stays
    // the fixed insert.
    const std::string comment = "'); drop table logbook; --";
    ASSERT_TRUE(writer.WriteToLogbook(9, when.date(), when, comment, 2));
    ASSERT_EQ(last->statements.size(), 1u);
    EXPECT_EQ(last->statements[0], CommonFacilityWriter::LogbookInsertSql(1));
    // The values are bound in column order: comment, time, date, lbid 2, the audit user, then the
    // fake clock's current time.
    EXPECT_EQ(last->statementParams[0],
              (std::vector<DbValue>{comment, when, when.date(), std::int32_t{2}, "VIA_X27350", clock.Now()}));
    EXPECT_EQ(last->queries,
              (std::vector<std::string>{CommonFacilityWriter::LogbookQuery, CommonFacilityWriter::LogbookQuery}));
}

TEST_F(CommonFacilityWriterTest, LogbookErrorsAreReported) {
    // Every statement fails, and the activity line names WriteToLogbook and the error.
    script = [](FakeDbConnection& c) { c.executeError = ZepError(23502, "null value in column"); };
    EXPECT_FALSE(writer.WriteToLogbook(1, when.date(), when, "note", 0));
    EXPECT_EQ(activity.lines.back(), "Error in WriteToLogbook: 23502 - null value in column");
    EXPECT_TRUE(writer.WriteToLogbook(1, when.date(), when, "   ", 0)) << "a blank comment is no error";
}

}  // namespace

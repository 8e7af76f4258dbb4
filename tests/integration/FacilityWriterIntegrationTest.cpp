/*
 * Runs the facility writer against the test server, each test on a facility database created in
 * SetUp and dropped in TearDown. Write sends a value with its text form through WriteToKorvanVelm.
 * Got snapshots the four flags the writer leaves after its last call, and Rows reads back a data
 * table, so each test pairs what the writer reported with what was stored. The tests cover how a
 * stamp maps to its day or slot, the lock date, stored approval levels, test mode, comments,
 * logbook entries, and failures of a procedure, a connection or the server.
 */
#include <gtest/gtest.h>

#include "integration/VelmTestServer.h"
#include "targetdb/CommonFacilityWriter.h"
#include "targetdb/TargetDbFixture.h"

// The facility writer against the test server: what it stores, skips and
// reports, on a fresh facility database per test.
namespace {

struct FacilityWriterIntegrationTest : TargetDbFixture, ::testing::Test {
    void SetUp() override {
        // Without a test server the test is skipped here, leaving facility empty so TearDown drops
        // nothing.
        VELM_SERVER_OR_SKIP(server);
        server->Configure(pw);
        facility = UniqueFacilityName("writer");
        server->CreateFacility(facility);
        db = server->Connect(facility);
        // The facility exists before the writer is configured; its lock date of 2024-03-01 lies
        // four days before day, so ordinary writes pass the lock check unless a test moves
        // LockDate.
        writer = std::make_unique<CommonFacilityWriter>(pw);
        writer->facilID = facility;
        writer->LockDate = DateTime::fromParts(2024, 3, 1);
    }
    void TearDown() override {
        // The writer and the connection are released before the drop, so no session of this test
        // still holds the facility database.
        writer.reset();
        db.reset();
        if (server && !facility.empty()) server->DropFacility(facility);
    }

    bool Write(const char* code, std::int32_t id, DateTime when, double value, std::int32_t approval) {
        // The text form is made from the number itself, so the stored textvalue mirrors the value,
        // as the audit check of 12.5 shows.
        return writer->WriteToKorvanVelm(code, id, when, value, TextForms::NumberText(value), approval);
    }
    struct Flags {
        bool physical, logical, disabled;
        DateTime stamp;
        bool operator==(const Flags&) const = default;
    };
    // Read right after a call, this captures whether it wrote physically or logically, whether it
    // was held back by approval or lock date, and the stamp it resolved; the defaulted == compares
    // all four.
    Flags Got() const {
        return {writer->PerfromedPhysicalWrite, writer->PerfromedLogicalWrite, writer->ApprovalLevelDisabledWrite,
                writer->PerfromedWriteDateStamp};
    }
    // The rows of a data table as "stamp value status" lines.
    std::vector<std::string> Rows(const std::string& table) {
        std::vector<std::string> out;
        for (const auto& r :
             db->Query("select datestamp, curvalue, status from " + table + " order by varid, datestamp").rows) {
            out.push_back(r[0].toText() + " " + r[1].toText() + " " + r[2].toText());
        }
        return out;
    }

    const VelmTestServer* server = nullptr;
    std::string facility;
    std::unique_ptr<OdbcConnection> db;
    std::unique_ptr<CommonFacilityWriter> writer;
    const DateTime day = DateTime::fromParts(2024, 3, 5);
};

TEST_F(FacilityWriterIntegrationTest, DailyValuesGoUnderTheirDayAndIntervalValuesUnderTheirSlot) {
    // The same 14:30 instant resolves by code: P to the day (00:00) and H to the hour (14:00). F
    // at 14:37 resolves to 14:30, and each lands in its own table.
    ASSERT_TRUE(Write("P", 1, day.addMinutes(14 * 60 + 30), 12.5, 1));
    EXPECT_EQ(Got(), (Flags{true, true, false, day}));
    ASSERT_TRUE(Write("H", 2, day.addMinutes(14 * 60 + 30), 3.25, 1));
    EXPECT_EQ(Got(), (Flags{true, true, false, day.addMinutes(14 * 60)}));
    ASSERT_TRUE(Write("F", 3, day.addMinutes(14 * 60 + 37), 4, 0));
    EXPECT_EQ(Rows("datatbl"), (std::vector<std::string>{"2024-03-05 00:00:00 12.5 1"}));
    EXPECT_EQ(Rows("dataddh"), (std::vector<std::string>{"2024-03-05 14:00:00 3.25 1"}));
    EXPECT_EQ(Rows("dataddf"), (std::vector<std::string>{"2024-03-05 14:30:00 4 0"}));
    const DbRows audit = db->Query("select audituser, textvalue from datatbl");
    EXPECT_EQ(audit.rows[0][0].text(), "VIA_X27350");
    EXPECT_EQ(audit.rows[0][1].text(), "12.5");
}

TEST_F(FacilityWriterIntegrationTest, ValuesBeforeTheLockDateAreSkippedAsASuccess) {
    // With the lock date at day itself, a stamp equal to it is written, while one second earlier
    // is skipped yet Write still returns true. The skip shows only in the disabled flag and the
    // resolved stamp: the previous day for P and 23:59 for S.
    writer->LockDate = day;
    ASSERT_TRUE(Write("P", 1, day, 1, 1));
    EXPECT_EQ(Got(), (Flags{true, true, false, day}));
    ASSERT_TRUE(Write("P", 1, day.addSeconds(-1), 2, 1));
    EXPECT_EQ(Got(), (Flags{false, false, true, day.addDays(-1)}));
    ASSERT_TRUE(Write("S", 2, day, 3, 1));
    EXPECT_EQ(Got(), (Flags{true, true, false, day}));
    ASSERT_TRUE(Write("S", 2, day.addSeconds(-1), 4, 1));
    EXPECT_EQ(Got(), (Flags{false, false, true, day.addMinutes(-1)}));
    EXPECT_EQ(Rows("datatbl"), (std::vector<std::string>{"2024-03-05 00:00:00 1 1"}));
    EXPECT_EQ(Rows("datadd1"), (std::vector<std::string>{"2024-03-05 00:00:00 3 1"}));
}

TEST_F(FacilityWriterIntegrationTest, AHigherStoredApprovalBlocksTheWriteAnEqualOrLowerOneIsOverwritten) {
    // Each code first stores approval 2. It then tries 1, which is blocked with the slot still
    // reported, then 2 (equal) and 3 (higher), which both overwrite, so each table ends with value
    // 4 at approval 3.
    for (const char* code : {"P", "H"}) {
        SCOPED_TRACE(code);
        const DateTime stamp = day.addMinutes(60 * 10);
        const DateTime slot = code[0] == 'P' ? day : stamp;
        ASSERT_TRUE(Write(code, 7, stamp, 1, 2));
        ASSERT_TRUE(Write(code, 7, stamp, 2, 1));
        EXPECT_EQ(Got(), (Flags{false, false, true, slot}));
        ASSERT_TRUE(Write(code, 7, stamp, 3, 2));
        EXPECT_EQ(Got(), (Flags{true, true, false, slot}));
        ASSERT_TRUE(Write(code, 7, stamp, 4, 3));
        EXPECT_EQ(Got(), (Flags{true, true, false, slot}));
    }
    EXPECT_EQ(Rows("datatbl"), (std::vector<std::string>{"2024-03-05 00:00:00 4 3"}));
    EXPECT_EQ(Rows("dataddh"), (std::vector<std::string>{"2024-03-05 10:00:00 4 3"}));
}

TEST_F(FacilityWriterIntegrationTest, TestModeDecidesAndReportsLikeARealRunButSavesNothing) {
    ASSERT_TRUE(Write("H", 8, day.addMinutes(90), 5, 2));  // a stored row of approval 2
    // Test mode is switched on only after the real write, so dataddh keeps that single row of
    // value 5. Every later step must leave the tables unchanged while the flags still tell what a
    // real run would do: logical without physical for a would-be write.
    writer->TestMode = true;
    writer->LockDate = day;
    struct Step {
        const char* code;
        DateTime when;
        std::int32_t approval;
        Flags expected;
    };
    // H at 01:30 resolves to the 01:00 slot holding approval 2, so approval 1 is blocked and 2
    // would overwrite; P has no row and would write.
    const Step steps[] = {
        {"H", day.addMinutes(90), 1, {false, false, true, day.addMinutes(60)}},  // blocked by approval
        {"H", day.addMinutes(90), 2, {false, true, false, day.addMinutes(60)}},  // would overwrite
        {"P", day.addMinutes(90), 1, {false, true, false, day}},                 // would write
        {"P", day.addSeconds(-1), 1, {false, false, true, day.addDays(-1)}},     // before the lock date
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(Write(s.code, 8, s.when, 9, s.approval));
        EXPECT_EQ(Got(), s.expected) << s.code << " " << s.approval;
    }
    EXPECT_TRUE(Rows("datatbl").empty());
    EXPECT_EQ(Rows("dataddh"), (std::vector<std::string>{"2024-03-05 01:00:00 5 2"}));
}

TEST_F(FacilityWriterIntegrationTest, CommentsAreWrittenForDaysAndSlots) {
    // Comments resolve stamps like values: P at 10:00 goes under the day, H at 10:05 under the
    // 10:00 slot.
    ASSERT_TRUE(writer->WriteCOMtoKorvanVelm("P", 4, day.addMinutes(600), "daily note"));
    EXPECT_EQ(Got(), (Flags{true, true, false, day}));
    // The 2500-character comment is stored cut to 2000 characters, as the length check below
    // shows.
    ASSERT_TRUE(writer->WriteCOMtoKorvanVelm("H", 4, day.addMinutes(605), std::string(2500, 'x')));
    // With the lock date past day the next comment is locked: it still returns true, with only the
    // disabled flag set.
    writer->LockDate = day.addDays(1);
    ASSERT_TRUE(writer->WriteCOMtoKorvanVelm("P", 4, day, "locked"));
    EXPECT_EQ(Got(), (Flags{false, false, true, day}));
    EXPECT_EQ(db->Query("select comment from datatbl_c").rows[0][0], LooseValue("daily note"));
    const DbRows hourly = db->Query("select datestamp, length(comment) from dataddh_c");
    EXPECT_EQ(hourly.rows[0][0], LooseValue("2024-03-05 10:00:00"));
    EXPECT_EQ(hourly.rows[0][1], LooseValue(std::int32_t{2000}));
}

TEST_F(FacilityWriterIntegrationTest, LogbookEntriesFallBackToTheDefaultLogbookThenToZero) {
    db->Execute("insert into logbook (id, name) values (1, 'Operations'), (2, 'Maintenance')");
    const std::string comment = "Pump 2 tripped; reset by operator's \"override\"";
    const DateTime at = day.addMinutes(615);
    ASSERT_TRUE(writer->WriteToLogbook(2, day, at, comment, 1));
    // Logbook 9 does not exist, so this entry falls back to the last argument, 1. With 8, not a
    // logbook either, the next one gets 0, and the blank comment writes no row, leaving three.
    ASSERT_TRUE(writer->WriteToLogbook(9, day, at, "to the default", 1));
    ASSERT_TRUE(writer->WriteToLogbook(9, day, at, "to none", 8));
    ASSERT_TRUE(writer->WriteToLogbook(9, day, at, "  ", 1));
    const DbRows rows = db->Query(
        "select lbid, comment, datestamp, timestamp, audituser, audittimestamp from logbookentries order by id");
    ASSERT_EQ(rows.rows.size(), 3u);
    EXPECT_EQ(rows.rows[0][0], LooseValue(std::int32_t{2}));
    EXPECT_EQ(rows.rows[0][1].text(), comment);
    EXPECT_EQ(rows.rows[0][2].text(), "2024-03-05 00:00:00");
    EXPECT_EQ(rows.rows[0][3].text(), "2024-03-05 10:15:00");
    EXPECT_EQ(rows.rows[0][4].text(), "VIA_X27350");
    // The audit timestamp must equal clock.Now() exactly, so it is taken from that clock rather
    // than from the server.
    EXPECT_EQ(rows.rows[0][5].text(), TextForms::IsoDateTime(clock.Now()));
    EXPECT_EQ(rows.rows[1][0], LooseValue(std::int32_t{1}));
    EXPECT_EQ(rows.rows[2][0], LooseValue(std::int32_t{0}));
}

TEST_F(FacilityWriterIntegrationTest, AMissingProcedureIsLoggedWithNumberAndDescription) {
    // Only the daily procedure is dropped: the P write fails and logs the procedure name with
    // number and description joined by " - ".
    db->Execute("drop function writedtbl");
    EXPECT_FALSE(Write("P", 1, day, 1, 1));
    const std::string log = LogText();
    EXPECT_NE(log.find("writedtbl"), std::string::npos) << log;
    EXPECT_NE(log.find(" - "), std::string::npos);
    // Interval tables are unaffected.
    EXPECT_TRUE(Write("H", 1, day, 1, 1));
}

TEST_F(FacilityWriterIntegrationTest, ALostConnectionFailsTheWriteAndIsReopenedAfterDestroy) {
    ASSERT_TRUE(Write("P", 1, day, 1, 1));
    // Terminating every other backend of the facility database cuts the writer's connection. The
    // next write fails, and only after DestroyConnection does a write reopen it, so datatbl ends
    // with value 3 and the failed value 2 is never stored.
    db->Query("select pg_terminate_backend(pid) from pg_stat_activity where datname = ? and pid <> pg_backend_pid()",
              {facility});
    EXPECT_FALSE(Write("P", 1, day, 2, 1));
    writer->DestroyConnection();
    EXPECT_TRUE(Write("P", 1, day, 3, 1));
    EXPECT_EQ(Rows("datatbl"), (std::vector<std::string>{"2024-03-05 00:00:00 3 1"}));
}

TEST_F(FacilityWriterIntegrationTest, AStoppedServerGivesFalseAndOneActivityLine) {
    // Port 1 refuses the connection: the write returns false and adds exactly one activity line, a
    // fixed prefix followed by the driver's error.
    Set("KORVANVELM\\KORVANVELM_CONNECTION_CUSTOMIZATIONS", "Port=1");
    EXPECT_FALSE(Write("P", 1, day, 1, 1));
    ASSERT_EQ(activity.lines.size(), 1u);
    EXPECT_EQ(activity.lines[0].rfind("Unable to Open Connection to Korvan Velm. Error : ", 0), 0u)
        << activity.lines[0];
    EXPECT_NE(activity.lines[0].find("Connection refused"), std::string::npos);
}

}  // namespace

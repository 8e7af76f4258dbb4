/*
 * Runs OdbcConnection against the real server on a facility database created per test and dropped
 * afterwards. The tests read typed values and nulls back from queries and bind text, dates and
 * bytes as parameters. They re-execute prepared procedure calls whose input and output parameters
 * alternate. They also check that errors, time-outs, a closed connection and an unreachable server
 * surface as ZepError with a number and a description.
 */
#include <gtest/gtest.h>

#include "base/ZepError.h"
#include "integration/VelmTestServer.h"

// The ODBC layer against the real server: value types both ways, bound
// parameters, procedure calls with interleaved output parameters, errors.
namespace {

class OdbcConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        VELM_SERVER_OR_SKIP(server);
        facility = UniqueFacilityName("odbc");
        server->CreateFacility(facility);
        connection = server->Connect(facility);
    }
    void TearDown() override {
        // The connection is released before the facility is dropped, so no open session remains on
        // it.
        connection.reset();
        if (server && !facility.empty()) server->DropFacility(facility);
    }

    const VelmTestServer* server = nullptr;
    std::string facility;
    std::unique_ptr<OdbcConnection> connection;
};

TEST_F(OdbcConnectionTest, QueryRowsKeepNullAndGiveNumbersDatesAndText) {
    const DbRows r = connection->Query(
        "select 42 as i, 1.5::float8 as d, 3000000000::bigint as big, null::varchar as n, "
        "timestamp '2024-03-08 14:05:09' as ts, 'a ü € \xF0\x9D\x84\x9E' as t, count(id) as c from approvalini");
    ASSERT_EQ(r.rows.size(), 1u);
    const auto& row = r.rows[0];
    // column finds the alias ts when asked for TS, so names match without regard to case; it is
    // the fifth column, index 4.
    EXPECT_EQ(r.column("TS"), 4);
    EXPECT_EQ(row[0], LooseValue(std::int32_t{42}));
    EXPECT_EQ(row[1], LooseValue(1.5));
    // 3000000000 does not fit in 32 bits, so the bigint is compared as a double.
    EXPECT_EQ(row[2], LooseValue(3000000000.0));
    EXPECT_TRUE(row[3].isNull());
    EXPECT_EQ(row[4], LooseValue("2024-03-08 14:05:09"));
    EXPECT_EQ(row[5], LooseValue("a ü € \xF0\x9D\x84\x9E"));
    // count(id) over approvalini gives 4 on a freshly created facility, so the new database
    // already holds four approval rows.
    EXPECT_EQ(row[6], LooseValue(std::int32_t{4}));
}

TEST_F(OdbcConnectionTest, BoundParametersCarryTextThatWouldBreakSpliced) {
    // Spliced into the statement, the quote, the semicolon and the double dash would end or
    // comment it out. Bound, they reach the column unchanged, and Execute reports one affected
    // row.
    const std::string comment = "it's; -- \"quoted\" ü";
    const DateTime when = DateTime::fromParts(2024, 3, 8, 14, 5, 9);
    EXPECT_EQ(connection->Execute("insert into logbookentries (lbid, datestamp, comment) values (?, ?, ?)",
                                  {std::int32_t{7}, when, comment}),
              1);
    const DbRows r = connection->Query("select comment, datestamp from logbookentries where lbid = ? and comment = ?",
                                       {std::int32_t{7}, comment});
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0].text(), comment);
    EXPECT_EQ(r.rows[0][1].text(), "2024-03-08 14:05:09");
}

TEST_F(OdbcConnectionTest, BoundBytesReachABinaryColumnUnchangedWhateverTheirSize) {
    connection->Execute("create table blobs (id integer, data bytea)");
    // Every byte value (text conversion would change the high and the zero
    // ones), small, past the long-type boundary, and large.
    std::vector<std::string> values = {"", std::string(1, '\0')};
    for (std::size_t size : {256u, 8001u, 300000u}) {
        std::string bytes(size, '\0');
        // The i / 256 term shifts each block of 256 bytes so that blocks differ: i = 0 gives 0, i
        // = 1 gives 7, and i = 256 gives (1792 + 1) & 0xFF = 1.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
        values.push_back(bytes);
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(connection->Execute("insert into blobs (id, data) values (?, ?)",
                                      {static_cast<std::int32_t>(i), DbBytes{values[i]}}),
                  1);
    }
    // An empty DbValue binds as null, checked on the last row.
    connection->Execute("insert into blobs (id, data) values (?, ?)", {std::int32_t{99}, DbValue()});
    const DbRows r = connection->Query("select id, data, length(data) from blobs order by id");
    ASSERT_EQ(r.rows.size(), values.size() + 1);
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(r.rows[i][2], LooseValue(static_cast<std::int32_t>(values[i].size()))) << i;
        // The empty value is checked only by its length of 0.
        if (!values[i].empty()) {
            EXPECT_TRUE(r.rows[i][1].text() == values[i]) << "value " << i << " differs";
        }
    }
    EXPECT_TRUE(r.rows.back()[1].isNull());
    // Bytes compare as bytes in a condition too.
    EXPECT_EQ(connection->Query("select id from blobs where data = ?", {DbBytes{values[3]}}).rows.size(), 1u);
}

TEST_F(OdbcConnectionTest, PreparedCallReExecutesWithNewValuesAndReadsInterleavedOutputs) {
    const std::vector<DbParam> write = {
        {"date", DbType::Date, DbDirection::In, 0},          {"varid", DbType::Int, DbDirection::In, 0},
        {"value", DbType::Double, DbDirection::In, 0},       {"textvalue", DbType::NVarChar, DbDirection::In, 255},
        {"audituser", DbType::VarChar, DbDirection::In, 50}, {"slotstarttime", DbType::Date, DbDirection::In, 0},
        {"slotendtime", DbType::Date, DbDirection::In, 0},   {"status", DbType::Int, DbDirection::In, 0}};
    // Inputs and outputs alternate: 0 and 1 in, 2 to 7 out, 8 and 9 in, 10 and 11 out; only the
    // input indexes are Set before each Execute.
    const std::vector<DbParam> seek = {
        {"datestamp_1", DbType::Date, DbDirection::In, 0},     {"varid_2", DbType::Int, DbDirection::In, 0},
        {"curvalue_3", DbType::Double, DbDirection::Out, 0},   {"textvalue_4", DbType::NVarChar, DbDirection::Out, 255},
        {"varid_5", DbType::Int, DbDirection::Out, 0},         {"audituser", DbType::VarChar, DbDirection::Out, 50},
        {"audittimestamp", DbType::Date, DbDirection::Out, 0}, {"datestamp_out", DbType::Date, DbDirection::Out, 0},
        {"slotstarttime", DbType::Date, DbDirection::In, 0},   {"slotendtime", DbType::Date, DbDirection::In, 0},
        {"status", DbType::Int, DbDirection::Out, 0},          {"forced", DbType::Int, DbDirection::Out, 0}};
    auto w = connection->PrepareCall("WRITEDDH", write);
    auto s = connection->PrepareCall("SEEKFDDH", seek);
    const DateTime t0 = DateTime::fromParts(2024, 3, 5, 13);
    // One prepared call is re-executed to write three hourly rows, 13:00 to 15:00, for variable 5.
    // Each row has value 10 + hour, text "h" plus the hour and status hour.
    for (int hour = 0; hour < 3; ++hour) {
        const DateTime t = t0.addMinutes(60 * hour);
        const std::vector<DbValue> values = {
            t, std::int32_t{5},  10.0 + hour,       "h" + std::to_string(hour), "TESTER",
            t, t.addMinutes(60), std::int32_t{hour}};
        for (std::size_t i = 0; i < values.size(); ++i) w->Set(i, values[i]);
        w->Execute();
    }
    for (int hour = 0; hour < 3; ++hour) {
        const DateTime t = t0.addMinutes(60 * hour);
        s->Set(0, t);
        s->Set(1, std::int32_t{5});
        s->Set(8, t);
        s->Set(9, t.addMinutes(60));
        s->Execute();
        EXPECT_EQ(s->Get(2), DbValue(10.0 + hour));
        EXPECT_EQ(s->Get(3), DbValue("h" + std::to_string(hour)));
        EXPECT_EQ(s->Get(4), DbValue(std::int32_t{5}));
        EXPECT_EQ(s->Get(5), DbValue("TESTER"));
        EXPECT_TRUE(s->Get(6).isDate());
        EXPECT_EQ(s->Get(7), DbValue(t));
        EXPECT_EQ(s->Get(10), DbValue(std::int32_t{hour}));
        // forced is not among the written parameters and reads back 0.
        EXPECT_EQ(s->Get(11), DbValue(std::int32_t{0}));
    }
    // A slot with no row leaves every output null.
    s->Set(0, t0.addDays(1));
    s->Set(8, t0.addDays(1));
    s->Set(9, t0.addDays(1).addMinutes(60));
    s->Execute();
    EXPECT_TRUE(s->Get(4).isNull());
    EXPECT_TRUE(s->Get(2).isNull());
}

TEST_F(OdbcConnectionTest, DatabaseErrorsCarryTheNativeNumberAndTheDiagnosticText) {
    try {
        connection->Query("select * from no_such_table");
        FAIL() << "no error";
    } catch (const ZepError& e) {
        EXPECT_NE(e.description().find("no_such_table"), std::string::npos) << e.text();
        // The text is the native number and the description joined by " - ", the form the facility
        // writer's log is searched for.
        EXPECT_EQ(e.text(), std::to_string(e.number()) + " - " + e.description());
    }
    // The connection stays usable.
    EXPECT_EQ(connection->Query("select 1").rows.size(), 1u);
}

TEST_F(OdbcConnectionTest, TheCommandTimeOutEndsALongStatement) {
    // A one-second time-out against a five-second sleep must abort the statement; after restoring
    // 30 the connection still runs statements.
    connection->CommandTimeout(1);
    try {
        connection->Query("select pg_sleep(5)");
        FAIL() << "the statement outlived its time-out";
    } catch (const ZepError& e) {
        EXPECT_FALSE(e.description().empty());
    }
    connection->CommandTimeout(30);
    EXPECT_EQ(connection->Query("select 1").rows.size(), 1u);
}

TEST_F(OdbcConnectionTest, ClosingTheConnectionStopsItsCommandsCleanly) {
    auto w = connection->PrepareCall("deletedtbl", {{"date", DbType::Date, DbDirection::In, 0},
                                                    {"varid", DbType::Int, DbDirection::In, 0},
                                                    {"audituser", DbType::VarChar, DbDirection::In, 50}});
    // The prepared command outlives the close, and executing it must throw ConnectionClosed.
    connection->Close();
    try {
        w->Execute();
        FAIL() << "a command ran on a closed connection";
    } catch (const ZepError& e) {
        EXPECT_EQ(e.number(), DbErrors::ConnectionClosed);
    }
}

TEST(OdbcConnectionFailureTest, NoServerListeningGivesNumberAndDescription) {
    const VelmTestServer* server = nullptr;
    VELM_SERVER_OR_SKIP(server);
    // A copy of the server settings pointed at port 1, with a five-second connection time-out,
    // must fail to open with a nonzero number and leave the connection closed.
    VelmTestServer stopped = *server;
    stopped.port = "1";  // nothing listens there
    OdbcConnection c;
    c.ConnectionString(stopped.ConnectionString("ZEPROOT"));
    c.ConnectionTimeout(5);
    try {
        c.Open();
        FAIL() << "connected to a port where nothing listens";
    } catch (const ZepError& e) {
        EXPECT_FALSE(e.description().empty());
        EXPECT_NE(e.number(), 0);
        EXPECT_EQ(e.text(), std::to_string(e.number()) + " - " + e.description());
    }
    EXPECT_FALSE(c.IsOpen());
}

}  // namespace

/*
 * Tests CollectorZoneName against a fake connection factory. The fixture sets connection settings
 * under the KORVANVELM keys and routes message boxes to a recording presenter. Its factory hands
 * out connections that record each query and its parameters and answer with the rows in answer.
 * The tests cover a trimmed first-row name with the id bound as a parameter, empty results that
 * show nothing, a failed open that shows its error box, and settings the connection manager
 * refuses.
 */
#include <gtest/gtest.h>

#include "base/ZepError.h"
#include "foundation/ZEPmsgBoxHandler.h"
#include "targetdb/CollectorZoneName.h"
#include "targetdb/FakeDbConnection.h"
#include "targetdb/TargetDbFixture.h"

namespace {

struct Boxes : IMessageBoxPresenter {
    int Show(const std::string& prompt, int style, const std::optional<std::string>& title,
             const std::optional<std::string>&, const std::optional<long>&) override {
        // Each box is recorded as prompt|title|style so that a test compares one string; a missing
        // title becomes empty. The presenter always answers OK.
        shown.push_back(prompt + "|" + title.value_or("") + "|" + std::to_string(style));
        return MsgBox::IdOk;
    }
    std::vector<std::string> shown;
};

struct CollectorZoneNameTest : TargetDbFixture, ::testing::Test {
    CollectorZoneNameTest() {
        Set("KORVANVELM\\KORVANVELM_CONNECTION_DBTYPE", "2");
        Set("KORVANVELM\\KORVANVELM_CONNECTION_PROVIDER", "PostgreSQL Unicode");
        Set("KORVANVELM\\KORVANVELM_CONNECTION_DATASOURCE", "127.0.0.1");
        // Boxes are shown rather than suppressed, so the tests can see which ones appear.
        pw.gMsgBoxHandler.SilentOperation(false);
        pw.gMsgBoxHandler.Presenter(&boxes);
    }
    // Connections that answer with `answer` and report what they were asked.
    DbConnectionFactory Factory() {
        return [this] {
            auto c = std::make_unique<FakeDbConnection>();
            // The errors are copied into each new connection, so a test sets them before calling
            // CollectorZoneName.
            c->openError = openError;
            c->queryError = queryError;
            c->onQuery = [this](const std::string& sql, const std::vector<DbValue>& params) {
                asked.push_back(sql);
                // Only the parameters of the latest query are kept.
                bound = params;
                DbRows r;
                r.rows = answer;
                return r;
            };
            return c;
        };
    }
    Boxes boxes;
    std::vector<std::vector<LooseValue>> answer;
    std::optional<ZepError> openError, queryError;
    std::vector<std::string> asked;
    std::vector<DbValue> bound;
};

TEST_F(CollectorZoneNameTest, TheZonesNameTrimmedWithTheIdBound) {
    // Two rows are answered: only the first is used, and its surrounding blanks are trimmed.
    answer = {{LooseValue(std::string("  Central European Time  "))}, {LooseValue(std::string("second"))}};
    EXPECT_EQ(CollectorZoneName(pw, 2, Factory()), "Central European Time");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "SELECT TIMEZONENAME FROM ZEPTIMEZONE WHERE  (ZEPTIMEZONEID = ?)");
    EXPECT_EQ(bound, std::vector<DbValue>{DbValue(std::int32_t{2})});
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(activity.lines.back(), "Connection to Korvan Velm was established.");
}

TEST_F(CollectorZoneNameTest, NoRowANullNameOrAFailedQueryGiveAnEmptyNameSilently) {
    // answer is still empty here, so the query finds no row.
    EXPECT_EQ(CollectorZoneName(pw, 9, Factory()), "");
    answer = {{LooseValue::null()}};
    EXPECT_EQ(CollectorZoneName(pw, 9, Factory()), "");
    // A failing query gives an empty name without showing a box.
    queryError = ZepError(207, "Invalid column name 'TIMEZONENAME'.");
    EXPECT_EQ(CollectorZoneName(pw, 9, Factory()), "");
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(CollectorZoneNameTest, AFailedConnectionShowsItsErrorAndGivesAnEmptyName) {
    openError = ZepError(101, "connection refused");
    EXPECT_EQ(CollectorZoneName(pw, 2, Factory()), "");
    ASSERT_EQ(boxes.shown.size(), 1u);
    // The prompt is "Error :", a CRLF, then the error number and text; the title names the target.
    EXPECT_EQ(boxes.shown[0], "Error :\r\n101 - connection refused|Failed to connect to Korvan Velm|48");
    EXPECT_TRUE(asked.empty());
}

TEST_F(CollectorZoneNameTest, AnUnusableConnectionSettingShowsItsBox) {
    // A provider of only blanks is refused before any connection is made, so nothing is queried.
    Set("KORVANVELM\\KORVANVELM_CONNECTION_PROVIDER", " ");
    EXPECT_EQ(CollectorZoneName(pw, 2, Factory()), "");
    EXPECT_EQ(boxes.shown, std::vector<std::string>{"Unable to init Korvan Velm Connection Manager||48"});
    EXPECT_TRUE(asked.empty());
}

}  // namespace

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/CliRunner.h"
#include "base/TextForms.h"
#include "foundation/RunLock.h"
#include "integration/VelmSeed.h"
#include "support/TestSupport.h"

// `x27350-cli last-run` and `last-run set` run as processes against the test
// server, on a collector and two facilities of the test's own (so that tests
// may run side by side on the shared root database): the first with a run
// record and a lock date, the second never run by the service.
namespace {

struct LastRunCli : ::testing::Test {
    void SetUp() override {
        VELM_SERVER_OR_SKIP(server);
        seed = std::make_unique<VelmSeed>(*server);
        zeproot = &seed->Root();
        collector = seed->AddCollector("Last run collector");
        first = UniqueFacilityName("lra");
        second = UniqueFacilityName("lrb");
        for (const auto& [facility, name] :
             {std::pair{first, std::string("Plant A, \"north\"")}, std::pair{second, std::string("Plant B")}}) {
            seed->AddFacility(facility, name);
            seed->AddFlowVariable(facility, collector);
        }
        server->Connect(first)->Execute(
            "insert into settings (setting, curvalue) values ('LockDate', '2024-02-01 00:00:00')");
        seed->AddRunRecord(collector, first);
        ASSERT_EQ(Cli({"config", "KORVANVELM\\KORVANVELM_CONNECTION_DBTYPE=2",
                       "KORVANVELM\\KORVANVELM_CONNECTION_PROVIDER=" + server->driver,
                       "KORVANVELM\\KORVANVELM_CONNECTION_DATASOURCE=" + server->host,
                       "KORVANVELM\\KORVANVELM_CONNECTION_CUSTOMIZATIONS=Port=" + server->port,
                       "KORVANVELM\\KORVANVELM_CONNECTION_TIMEOUT=10",
                       "KORVANVELM\\Y5_SERVER_INTERFACE_ID=" + std::to_string(collector)})
                      .exitCode,
                  0);
    }
    void TearDown() override {
        zeproot = nullptr;
        seed.reset();
    }

    CliResult Cli(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--home", home.path()});
        return RunCliProcess(args);
    }
    // The stored last run of a facility ("" when it has no record, "null" when the column is).
    std::string StoredLastRun(const std::string& facility) const {
        const DbRows r = zeproot->Query("select lastrun from y5_server_run where interface_id=? and filename=?",
                                        {DbValue(collector), DbValue(facility)});
        if (r.empty()) return "";
        return r.rows[0][0].isNull() ? "null" : r.rows[0][0].toText();
    }
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines = TextForms::Split(text, "\n");
        if (!lines.empty() && lines.back().empty()) lines.pop_back();
        return lines;
    }

    const VelmTestServer* server = nullptr;
    TempDir home;
    std::int32_t collector = 0;
    std::string first, second;
    std::unique_ptr<VelmSeed> seed;
    OdbcConnection* zeproot = nullptr;
};

TEST_F(LastRunCli, ListsTheCollectorsFacilitiesWithRecordLockDateAndAuditColumns) {
    const CliResult csv = Cli({"last-run", "--csv"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    // Only the two facilities holding variables of this collector, in file-name order.
    EXPECT_EQ(Lines(csv.out),
              (std::vector<std::string>{
                  "Facility,Facility ID,Last Run Date,Lock Date,Audit User,Audit Time,Workstation,Netuser,IP "
                  "Addresses,Local Path",
                  "\"Plant A, \"\"north\"\"\"," + first +
                      ",2024-03-05 06:00:00,2024-02-01 00:00:00,VIA_X27350,2024-03-05 06:00:07,SCADA-SRV01,x27350,"
                      "10.20.1.15,/opt/x27350/bin",
                  "Plant B," + second + ",,1970-01-01 00:00:00,,,,,,"}));

    const CliResult table = Cli({"last-run"});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    const auto lines = Lines(table.out);
    ASSERT_EQ(lines.size(), 3u) << table.out;
    // Aligned: every column starts where its header does; no blanks at a line's end.
    const std::size_t lockColumn = lines[0].find("Lock Date");
    EXPECT_EQ(lines[1].find("2024-02-01 00:00:00"), lockColumn) << table.out;
    EXPECT_EQ(lines[2].find("1970-01-01 00:00:00"), lockColumn) << table.out;
    EXPECT_EQ(lines[2].rfind("Plant B", 0), 0u);
    for (const auto& l : lines) EXPECT_NE(l.back(), ' ') << l;
}

TEST_F(LastRunCli, SetStoresTheLastRunAddingTheRecordWhereThereIsNone) {
    const CliResult added = Cli({"last-run", "set", second, "2024-03-04 00:00"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    EXPECT_EQ(added.out, second + ": last run none -> 2024-03-04 00:00:00\n");
    EXPECT_EQ(StoredLastRun(second), "2024-03-04 00:00:00");

    // Any letter case names the facility; the date may be unquoted and month first.
    std::string lower = first;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const CliResult changed = Cli({"last-run", "set", lower, "03/06/2024", "07:30"});
    ASSERT_EQ(changed.exitCode, 0) << changed.err;
    EXPECT_EQ(changed.out, first + ": last run 2024-03-05 06:00:00 -> 2024-03-06 07:30:00\n");
    EXPECT_EQ(StoredLastRun(first), "2024-03-06 07:30:00");
    // One record per facility, the audit columns as the service left them.
    const DbRows rows = zeproot->Query("select filename, audituser from y5_server_run where interface_id=? order by 1",
                                       {DbValue(collector)});
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.rows[0][1].toText(), "VIA_X27350");

    const CliResult listed = Cli({"last-run", "--csv"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find(second + ",2024-03-04 00:00:00,"), std::string::npos) << listed.out;
}

// A facility that is not in Velm is refused and nothing is stored, also when
// its name is built to change the statement it is bound into.
TEST_F(LastRunCli, UnknownFacilitiesAreRefusedAndNothingIsStored) {
    for (const std::string& facility : {std::string("NO_SUCH_PLANT"), second + "' or '1'='1"}) {
        const CliResult r = Cli({"last-run", "set", facility, "2024-03-04 00:00"});
        EXPECT_EQ(r.exitCode, 2) << facility;
        EXPECT_NE(r.err.find("There is no facility " + TextForms::Upper(facility) + " in Korvan Velm"),
                  std::string::npos)
            << r.err;
    }
    EXPECT_EQ(
        zeproot->Query("select lastrun from y5_server_run where interface_id=?", {DbValue(collector)}).rows.size(), 1u);
    EXPECT_EQ(StoredLastRun(first), "2024-03-05 06:00:00");
}

// With the configuration protected, set asks for its password as config does:
// none (no terminal) or a wrong one stores nothing.
TEST_F(LastRunCli, SetNeedsTheConfigurationPasswordWhenProtectionIsOn) {
    WriteText(home.file("new.txt"), "Secret42\n");
    WriteText(home.file("wrong.txt"), "secret42\n");
    WriteText(home.file("right.txt"), "Secret42\n");
    ASSERT_EQ(Cli({"protect", "on", "--new-password-file", home.file("new.txt")}).exitCode, 0);

    const CliResult none = Cli({"last-run", "set", second, "2024-03-04 00:00"});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_NE(none.err.find("password"), std::string::npos) << none.err;
    const CliResult wrong =
        Cli({"last-run", "set", second, "2024-03-04 00:00", "--config-password-file", home.file("wrong.txt")});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_NE(wrong.err.find("Provided Current Password is invalid"), std::string::npos) << wrong.err;
    EXPECT_EQ(StoredLastRun(second), "");

    const CliResult right =
        Cli({"last-run", "set", second, "2024-03-04 00:00", "--config-password-file", home.file("right.txt")});
    EXPECT_EQ(right.exitCode, 0) << right.err;
    EXPECT_EQ(StoredLastRun(second), "2024-03-04 00:00:00");
    // Reading needs no password.
    EXPECT_EQ(Cli({"last-run"}).exitCode, 0);
}

// An import under way stores its own end when it finishes, over a date set
// meanwhile: while a run holds the program folder, set is refused with the
// status of a busy folder, naming the holder, and stores nothing; with
// --wait it stores the date once the run has ended.
TEST_F(LastRunCli, SetWaitsForTheRunThatHoldsTheProgramFolder) {
    std::string heldBy, error;
    auto run =
        RunLock::Take(home.path(), "x27350-cli import", DateTime::fromParts(2024, 3, 7, 6, 0, 0), false, heldBy, error);
    ASSERT_TRUE(run) << error;
    const CliResult refused = Cli({"last-run", "set", first, "2024-03-05 00:00"});
    EXPECT_EQ(refused.exitCode, 75);
    EXPECT_NE(refused.err.find("Another run holds this program folder (process " + std::to_string(::getpid()) +
                               ", x27350-cli import, started 2024-03-07 06:00:00); the last run was not set. Use "
                               "--wait to wait for it."),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(StoredLastRun(first), "2024-03-05 06:00:00");

    CliProcess waiting({"--home", home.path(), "last-run", "set", first, "2024-03-05 00:00", "--wait"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(StoredLastRun(first), "2024-03-05 06:00:00");
    run.reset();
    const CliResult waited = waiting.Wait();
    EXPECT_EQ(waited.exitCode, 0) << waited.err;
    EXPECT_EQ(StoredLastRun(first), "2024-03-05 00:00:00");
}

TEST_F(LastRunCli, AnUnreadableLockDateOrAnUnreachableServerFails) {
    server->Connect(second)->Execute("drop table settings");
    const CliResult partial = Cli({"last-run", "--csv"});
    EXPECT_EQ(partial.exitCode, 1);
    EXPECT_NE(partial.out.find(second + ",,unreadable,"), std::string::npos) << partial.out;
    EXPECT_NE(partial.err.find("The lock date of facility " + second + " could not be read: "), std::string::npos)
        << partial.err;

    ASSERT_EQ(Cli({"config", "KORVANVELM\\KORVANVELM_CONNECTION_CUSTOMIZATIONS=Port=1"}).exitCode, 0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"last-run"}, std::vector<std::string>{"last-run", "set", second, "2024-03-04"}}) {
        const CliResult r = Cli(args);
        EXPECT_EQ(r.exitCode, 1) << args.size();
        EXPECT_NE(r.err.find("Unable to connect to Korvan Velm: "), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    EXPECT_EQ(StoredLastRun(second), "");
}

}  // namespace

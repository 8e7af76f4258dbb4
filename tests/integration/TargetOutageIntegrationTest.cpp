/*
 * Runs a full import into a private Velm server and stops that server part way through, to check
 * how the run retries and what the target keeps afterwards. PrivateServer starts its own server
 * through the test script, reads the address from the state file the script writes, and later
 * stops and restarts the same data folder with pg_ctl. The fixture seeds six hours of minute
 * readings for three hourly variables and sets the configuration. WithOutage hooks the import so
 * the server goes down after the first variable and, if asked, comes back at a chosen retry wait.
 * Values and LastRuns then read back what the run stored.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

#include "integration/VelmTestServer.h"
#include "orchestration/DatabaseImportOrchestration.h"
#include "platform/FileSystem.h"
#include "source/CustomSource.h"
#include "targetdb/TargetDbFixture.h"

// The import while the Velm server goes away: on a private server of the
// test's own (started with the sample data), so that stopping it disturbs
// no other test.
namespace {

// Wraps a path in single quotes so that the shell built by std::system takes it as one word.
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

class PrivateServer {
public:
    explicit PrivateServer(const std::string& folder) : state_(folder + "/velm.env") {
        // Named from the source tree, not from __FILE__: a compiler cache may make that relative.
        script_ = std::string(X27350_SCRIPTS_DIR) + "/velm-testdb.sh";
        const std::string cmd = "bash " + Quoted(script_) + " start --state " + Quoted(state_) +
                                " --sample --hours 1 --watch-pid " + std::to_string(::getpid()) + " >/dev/null 2>&1";
        // When the script fails, the state file is not read, so started_ stays false and SetUp
        // reports it.
        if (std::system(cmd.c_str()) != 0) return;
        std::ifstream in(state_);
        std::map<std::string, std::string> v;
        for (std::string line; std::getline(in, line);) {
            const auto eq = line.find('=');
            if (eq == std::string::npos) continue;
            std::string value = line.substr(eq + 1);
            // Strips the shell quoting the script writes, so a line such as VELM_PORT='5433' gives
            // 5433.
            if (value.size() >= 2 && value.front() == '\'') value = value.substr(1, value.size() - 2);
            v[line.substr(0, eq)] = value;
        }
        server.host = v["VELM_HOST"];
        server.port = v["VELM_PORT"];
        server.user = v["VELM_USER"];
        server.password = v["VELM_PASSWORD"];
        server.driver = v["VELM_DRIVER"];
        dir_ = v["VELM_DIR"];
        for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql")) {
            const std::string b = (e.path() / "bin").string();
            // Keeps the greatest bin folder by string comparison that holds pg_ctl, so
            // /usr/lib/postgresql/16/bin wins over /usr/lib/postgresql/15/bin.
            if (FileSystem::IsFile(b + "/pg_ctl") && b > bin_) bin_ = b;
        }
        // The port is needed to connect, and bin_ is needed to Pause and Resume.
        started_ = !server.port.empty() && !bin_.empty();
    }
    ~PrivateServer() {
        const std::string cmd = "bash " + Quoted(script_) + " stop --state " + Quoted(state_) + " >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "the private test server did not stop cleanly\n");
    }
    bool started() const { return started_; }

    bool Pause() { return PgCtl("-m fast -w -t 60 stop"); }
    bool Resume() {
        // Restarts the same data folder on the port and socket folder the script chose, so the
        // connection settings in server stay valid.
        return PgCtl("-l " + Quoted(dir_ + "/server.log") + " -w -t 60 -o \"-c listen_addresses=127.0.0.1 -p " +
                     server.port + " -c unix_socket_directories=" + dir_ +
                     "/socket -c fsync=off -c max_connections=60 -c shared_buffers=32MB\" start");
    }

    VelmTestServer server;

private:
    bool PgCtl(const std::string& args) {
        // pg_ctl refuses to run as root, so under root it runs as the postgres user.
        const std::string asUser = ::getuid() == 0 ? "runuser -u postgres -- " : "";
        const std::string cmd =
            asUser + Quoted(bin_ + "/pg_ctl") + " -D " + Quoted(dir_ + "/data") + " " + args + " >/dev/null 2>&1";
        return std::system(cmd.c_str()) == 0;
    }

    std::string script_, state_, dir_, bin_;
    bool started_ = false;
};

struct TargetOutageIntegrationTest : TargetDbFixture, ::testing::Test {
    void SetUp() override {
        const VelmTestServer* shared = nullptr;
        // Only decides whether the test runs; the shared server itself is not used, because
        // stopping it would disturb other tests.
        VELM_SERVER_OR_SKIP(shared);  // only where the integration tests run
        velm = std::make_unique<PrivateServer>(dir.path());
        ASSERT_TRUE(velm->started()) << "the private test server did not start";
        velm->server.Configure(pw);
        // Three hourly variables of the sample plant; the others stay out.
        velm->server.Connect("WTP1")->Execute("update vardesc set y5_enabled=0 where varid not in (1001,1003,1004)");

        FileSystem::CreateFolder(dir.file("scada"));
        std::string data = "Date,Time,FIT101_INF_FLOW,FIT201_EFF_FLOW,LIT301_TANK_LEVEL\r\n";
        // Writes 360 minute rows, from 00:00 to 05:59. For m=61 the row is
        // "03/05/2024,01:01:00,107.5,91.25,3.061".
        for (int m = 0; m < 6 * 60; ++m) {
            char line[96];
            std::snprintf(line, sizeof line, "03/05/2024,%02d:%02d:00,%d.5,%d.25,3.%03d\r\n", m / 60, m % 60,
                          100 + m % 9, 90 + m % 5, m);
            data += line;
        }
        WriteText(dir.file("scada/plant_20240305.csv"), data);
        SetFileTime(dir.file("scada/plant_20240305.csv"), DateTime::fromParts(2024, 3, 5, 6, 1, 0));

        pw.gNTServiceMode = true;
        Set("KORVANVELM\\Y5_SERVER_INTERFACE_ID", "101");
        Set("OPTIONS\\NOIU\\LIMITFACILITY", "WTP1");
        Set("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN", "03-05-2024 00:00:00");
        Set("X27350\\SOURCE_DATA_PATH", dir.file("scada"));
        Set("X27350\\DATA\\TIME_COL", "2");
        Set("X27350\\ARCHIVE", "FALSE");
        Set("X27350\\REMOVE_SOURCEFILE", "FALSE");
        // Three attempts match the three waits and the logged "3 times" expected by the tests
        // below.
        Set("TARGET\\RECOVERY\\ATTEMPTS", "3");
        pw.sourceFactory = [](ProcessWide& p) { return std::make_shared<CustomSource>(p); };
    }
    void TearDown() override {
        if (HasFailure()) {
            std::cerr << LogText();
        }
        // Stops the private server while its state file under dir still exists.
        velm.reset();
    }

    // Stops the server before the second variable; `resumeAtWait` > 0 starts
    // it again at that wait of the run.
    ImportRequest WithOutage(int resumeAtWait) {
        ImportRequest r;
        r.hooks.onVariable = [this](std::int32_t done, std::int32_t, const std::string&) {
            // done==1 means the first variable is finished. The paused flag makes the stop happen
            // once and records whether it worked.
            if (done == 1 && !paused) paused = velm->Pause();
        };
        // Replaces the real wait between reconnects. Because waits starts counting at 1, a
        // resumeAtWait of 0 never restarts the server.
        r.hooks.sleep = [this, resumeAtWait](long) {
            ++waits;
            if (waits == resumeAtWait) velm->Resume();
        };
        return r;
    }
    // Stored hourly values, and how many distinct (variable, stamp) pairs they are.
    std::pair<long, long> Values() {
        const DbRows r = velm->server.Connect("WTP1")->Query(
            "select count(*), count(distinct (varid, datestamp)) from dataddh where varid in (1001,1003,1004)");
        return {std::stol(r.rows[0][0].toText()), std::stol(r.rows[0][1].toText())};
    }
    DbRows LastRuns() {
        return velm->server.Connect("ZEPROOT")->Query("select lastrun from y5_server_run where interface_id=101");
    }

    std::unique_ptr<PrivateServer> velm;
    bool paused = false;
    int waits = 0;
};

TEST_F(TargetOutageIntegrationTest, AServerBackWithinTheAttemptsLetsTheRunFinishWithEveryValue) {
    EXPECT_EQ(ImportAll(pw, WithOutage(2)), ImportOutcome::Succeeded);
    EXPECT_TRUE(paused);
    EXPECT_EQ(waits, 2);
    EXPECT_TRUE(
        Logged("Connection error occured while communicating with Korvan Velm. Will attempt to re-connect "
               "to source for 3 times"));
    // Three variables times six hours gives 18 values, all distinct.
    EXPECT_EQ(Values(), std::make_pair(18L, 18L));
    const DbRows runs = LastRuns();
    ASSERT_EQ(runs.rows.size(), 1u);
    EXPECT_EQ(runs.rows[0][0].toText(), "2024-03-06 09:30:00");
}

TEST_F(TargetOutageIntegrationTest, AServerGoneForGoodEndsTheRunWithoutALastRunAndASecondImportCompletesOnce) {
    // The server never comes back, so all three attempts are used up.
    EXPECT_EQ(ImportAll(pw, WithOutage(0)), ImportOutcome::Failed);
    EXPECT_EQ(waits, 3);
    EXPECT_TRUE(Logged("Unable to connect to Korvan Velm."));
    ASSERT_TRUE(velm->Resume());
    EXPECT_TRUE(LastRuns().empty());
    const auto partial = Values();
    // One variable times six hours of data gives 6 values.
    EXPECT_EQ(partial.first, 6);  // the first variable was written before the server went

    // The second import must add the other 12 values without storing the first variable's 6 again.
    ASSERT_EQ(ImportAll(pw, ImportRequest{}), ImportOutcome::Succeeded);
    EXPECT_EQ(Values(), std::make_pair(18L, 18L));
    EXPECT_EQ(LastRuns().rows.size(), 1u);
}

}  // namespace

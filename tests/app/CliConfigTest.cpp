#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "app/CliRunner.h"
#include "foundation/ProcessWide.h"
#include "orchestration/ProgramEntryPoint.h"
#include "support/TestSupport.h"

namespace {
struct CliConfig : ::testing::Test {
    CliResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", home.path()});
        return RunCliProcess(args);
    }
    TempDir home;
};
}  // namespace

TEST_F(CliConfig, ListsEveryKeyWithPasswordsMasked) {
    const CliResult r = Run({"config"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("OPTIONS\\LOG_VERBOSITY : 0\n"), std::string::npos);
    EXPECT_NE(r.out.find("OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD : ********\n"), std::string::npos);
    EXPECT_EQ(r.out.find("60482"), std::string::npos);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 97);
}

TEST_F(CliConfig, SetsAndSavesKnownKeysOnly) {
    CliResult r = Run({"config", "options\\log_verbosity=4", "X27350\\SOURCE_DATA_PATH=/data/scada"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = Run({"config"});
    EXPECT_NE(r.out.find("OPTIONS\\LOG_VERBOSITY : 4\n"), std::string::npos);
    EXPECT_NE(r.out.find("X27350\\SOURCE_DATA_PATH : /data/scada\n"), std::string::npos);

    const std::string before = ReadText(home.file("x27350.xml"));
    r = Run({"config", "OPTIONS\\KEEP_LOGS_FOR=50", "OPTIONS\\NO_SUCH_KEY=1"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("OPTIONS\\NO_SUCH_KEY"), std::string::npos);
    EXPECT_EQ(ReadText(home.file("x27350.xml")), before);
}

TEST_F(CliConfig, ProtectedAndEncryptedConfiguration) {
    // Switching protection on already asks for the current (default) password.
    WriteText(home.file("pw"), "60482\n");
    ASSERT_EQ(Run({"config", "OPTIONS\\ENCRYPT_PROTECT_CONFIG=YES", "OPTIONS\\PASSWORD_PROTECT_CONFIG=YES",
                   "--config-password-file", home.file("pw")})
                  .exitCode,
              0);
    const std::string saved = ReadText(home.file("x27350.xml"));
    EXPECT_NE(saved.find("encrypted=\"True\""), std::string::npos);
    EXPECT_EQ(saved.find("PASSWORD_PROTECT_CONFIG"), std::string::npos);

    // Protection is on now: no password, a wrong one, then the right one.
    CliResult r = Run({"config", "OPTIONS\\KEEP_LOGS_FOR=50"});
    EXPECT_EQ(r.exitCode, 2);
    WriteText(home.file("pw"), "wrong\n");
    r = Run({"config", "OPTIONS\\KEEP_LOGS_FOR=50", "--config-password-file", home.file("pw")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("Provided Current Password is invalid"), std::string::npos);
    EXPECT_EQ(ReadText(home.file("x27350.xml")), saved);
    WriteText(home.file("pw"), "60482\n");
    r = Run({"config", "OPTIONS\\KEEP_LOGS_FOR=50", "--config-password-file", home.file("pw")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = Run({"config"});
    EXPECT_NE(r.out.find("OPTIONS\\KEEP_LOGS_FOR : 50\n"), std::string::npos);
    EXPECT_NE(r.out.find("OPTIONS\\ENCRYPT_PROTECT_CONFIG : YES\n"), std::string::npos);
}

TEST_F(CliConfig, UnreadableConfigurationExitsNonZero) {
    WriteText(home.file("x27350.xml"), "not xml");
    const CliResult r = Run({"config"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("Unable to read configuration at " + home.file("x27350.xml")), std::string::npos);
}

TEST(CliHome, EnvironmentNamesTheProgramFolder) {
    TempDir home;
    const CliResult r = RunCliProcess({"config"}, {"X27350_HOME=" + home.path()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(ReadText(home.file("x27350.xml")).empty());
}

TEST_F(CliConfig, CloudPasswordIsStoredScrambled) {
    WriteText(home.file("cloudpw"), "S3cret-pass\n");
    const CliResult r = Run({"cloud", "set-password", "--password-file", home.file("cloudpw")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string xml = ReadText(home.file("x27350.xml"));
    EXPECT_EQ(xml.find("S3cret-pass"), std::string::npos);
    EXPECT_NE(xml.find("<CSV_EXP_PWD>|~"), std::string::npos);

    FakeClock clock;
    ProcessWide pw(clock);
    ASSERT_TRUE(RunStartup(pw, StartupContext{home.path(), "x27350", ""}));
    EXPECT_EQ(pw.gCsvExpPwd, "S3cret-pass");
}

// Config commands started together on one folder each keep their change.
TEST_F(CliConfig, ConcurrentCommandsLoseNoUpdate) {
    ASSERT_EQ(Run({"config"}).exitCode, 0);
    for (int round = 0; round < 12; ++round) {
        const std::string a = std::to_string(10 + round), b = std::to_string(100 + round);
        CliResult ra, rb;
        std::thread first([&] { ra = Run({"config", "OPTIONS\\KEEP_LOGS_FOR=" + b}); });
        std::thread second([&] { rb = Run({"config", "X27350\\SOURCE_DATA_PATH=/data/" + a}); });
        first.join();
        second.join();
        ASSERT_EQ(ra.exitCode, 0) << ra.err;
        ASSERT_EQ(rb.exitCode, 0) << rb.err;
        const CliResult list = Run({"config"});
        EXPECT_NE(list.out.find("OPTIONS\\KEEP_LOGS_FOR : " + b + "\n"), std::string::npos) << "round " << round;
        EXPECT_NE(list.out.find("X27350\\SOURCE_DATA_PATH : /data/" + a + "\n"), std::string::npos) << "round " << round;
    }
}

// The command line is logged (at verbosity 2 and above) without the passwords it sets.
TEST_F(CliConfig, LoggedCommandLineMasksPasswords) {
    ASSERT_EQ(Run({"config", "OPTIONS\\LOG_VERBOSITY=2"}).exitCode, 0);
    ASSERT_EQ(Run({"config", "csv\\csv_exp_pwd=supersecret1", "CSV\\CSV_EXP_USER=op@plant"}).exitCode, 0);
    std::string logs;
    for (const auto& e : std::filesystem::directory_iterator(home.file("log"))) logs += ReadText(e.path().string());
    EXPECT_EQ(logs.find("supersecret1"), std::string::npos);
    EXPECT_NE(logs.find("COMMAND=--home " + home.path() + " config csv\\csv_exp_pwd=******** CSV\\CSV_EXP_USER=op@plant"),
              std::string::npos)
        << logs;
}

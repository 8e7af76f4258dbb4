#include <gtest/gtest.h>

#include "app/CliRunner.h"
#include "support/TestSupport.h"

// The cloud commands as a script sees them; the conversations with the
// service are covered against the loopback server.
TEST(CloudCli, ArgumentsAndAnUnusableCloudUrl) {
    TempDir home;
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", home.path()});
        return RunCliProcess(args);
    };
    EXPECT_EQ(run({"cloud"}).exitCode, 2);
    EXPECT_EQ(run({"cloud", "upload"}).exitCode, 2);
    EXPECT_EQ(run({"cloud", "upload", home.file("none.csv")}).exitCode, 2);

    // The default cloud URL is empty: no API address, no request.
    for (const char* action : {"login", "plants"}) {
        const CliResult r = run({"cloud", action});
        EXPECT_EQ(r.exitCode, 1) << action;
        const std::string message = "The cloud URL '' gives no API address";
        const size_t first = r.err.find(message);
        EXPECT_NE(first, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(message, first + 1), std::string::npos) << r.err;  // said once
        EXPECT_EQ(r.out, "") << action;
    }
    WriteText(home.file("out.csv"), "h\r\n");
    const CliResult r = run({"cloud", "upload", home.file("out.csv")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("File upload failed!  Response = ''"), std::string::npos) << r.err;
}

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/CliRunner.h"
#include "support/TestSupport.h"

// The packaged units restart a failed service, but not a start that failed
// for a reason no restart can mend: the exit statuses they name in
// RestartPreventExitStatus= are those the real service program ends with
// when it cannot start that way.
namespace {

// The statuses a unit names in RestartPreventExitStatus=; empty when it has none.
std::set<int> PreventedStatuses(const std::string& unit) {
    std::set<int> statuses;
    std::ifstream in(unit);
    for (std::string line; std::getline(in, line);) {
        const std::string key = "RestartPreventExitStatus=";
        if (line.rfind(key, 0) != 0) continue;
        std::istringstream words(line.substr(key.size()));
        for (int status; words >> status;) statuses.insert(status);
    }
    return statuses;
}

TEST(ServiceUnitRestart, AStartNoRestartCanMendIsNotRepeated) {
    const std::filesystem::path packaging = std::filesystem::path(X27350_SAMPLES_DIR) / ".." / "packaging";
    TempDir dir;
    WriteText(dir.file("file"), "");
    std::filesystem::create_directory(dir.file("broken"));
    WriteText(dir.file("broken/x27350.xml"), "<zepconfigurationxml><spec version=\"1\"");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string home;
    } cases[] = {
        {"the configuration cannot be read", {"NTSERVICE"}, dir.file("broken")},
        {"the program folder is a file", {"NTSERVICE"}, dir.file("file")},
        {"the program folder's parent is a file", {"NTSERVICE"}, dir.file("file/home")},
        {"an unknown option", {"NTSERVICE", "--bogus"}, dir.file("unused")},
        {"a --home that cannot be the program folder", {"--home", dir.file("file/home"), "NTSERVICE"}, ""},
    };
    for (const char* unit : {"x27350.service.in", "x27350@.service.in"}) {
        SCOPED_TRACE(unit);
        const std::set<int> prevented = PreventedStatuses((packaging / unit).string());
        ASSERT_FALSE(prevented.empty());
        // 0 is a stop on request, which Restart=on-failure does not restart anyway.
        EXPECT_EQ(prevented.count(0), 0u);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const CliResult r = RunProcess(X27350_SERVICE_PATH, c.args,
                                           {c.home.empty() ? "X27350_HOME" : "X27350_HOME=" + c.home, "NOTIFY_SOCKET"});
            EXPECT_EQ(prevented.count(r.exitCode), 1u) << "exit status " << r.exitCode << ": " << r.err;
            EXPECT_FALSE(r.err.empty());
        }
    }
}

}  // namespace

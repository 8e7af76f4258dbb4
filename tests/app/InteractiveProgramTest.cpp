#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "app/CliRunner.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {
std::string NewestLog(const std::string& home) {
    std::string newest;
    if (!fs::exists(home + "/log")) return newest;
    for (const auto& e : fs::directory_iterator(home + "/log")) newest = std::max(newest, e.path().string());
    return newest.empty() ? std::string() : ReadText(newest);
}
}  // namespace

// Without a display the operator's program says where to go instead, and
// leaves nothing behind.
TEST(InteractiveProgram, WithoutADisplayItPointsAtTheBatchFrontEnd) {
    TempDir home;
    const CliResult r = RunProcess(X27350_SERVICE_PATH, {},
                                   {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "X27350_HOME=" + home.path()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("needs a display"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("x27350-cli"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(home.path()));
}

// --home names the folder the window opens on, over X27350_HOME.
TEST(InteractiveProgram, OpensOnTheFolderThatHomeNames) {
    TempDir home, other;
    CliProcess program(X27350_SERVICE_PATH, {"--home", home.path()},
                       {"QT_QPA_PLATFORM=offscreen", "X27350_HOME=" + other.path()});
    bool loaded = false;
    for (int i = 0; i < 600 && !loaded; ++i) {
        loaded =
            NewestLog(home.path()).find("Configuration loaded from " + home.file("x27350.xml")) != std::string::npos;
        if (!loaded) ::usleep(50000);
    }
    program.Signal(SIGTERM);
    const CliResult r = program.Wait(30);
    EXPECT_TRUE(loaded) << NewestLog(home.path()) << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::is_empty(other.path()));
}

// The program opens its window (here on Qt's offscreen platform), starts up
// as the service does (configuration, session log), and ends cleanly on
// SIGTERM.
TEST(InteractiveProgram, OpensTheMainWindowAndEndsOnSigterm) {
    TempDir home;
    CliProcess program(X27350_SERVICE_PATH, {}, {"QT_QPA_PLATFORM=offscreen", "X27350_HOME=" + home.path()});
    bool loaded = false;
    for (int i = 0; i < 600 && !loaded; ++i) {
        loaded =
            NewestLog(home.path()).find("Configuration loaded from " + home.file("x27350.xml")) != std::string::npos;
        if (!loaded) ::usleep(50000);
    }
    ASSERT_TRUE(loaded) << NewestLog(home.path());
    program.Signal(SIGTERM);
    const CliResult r = program.Wait(30);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::exists(home.file("x27350.xml")));
}

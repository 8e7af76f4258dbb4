// The collectors' folders the window offers, and what a user who may not
// open them or control their services is told.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/CollectorAccess.h"
#include "foundation/CollectorFolders.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using CollectorFolders::Collector;

// Installed lists the root first and then its subfolders in name order. A subfolder counts when it
// holds x27350.xml as a file or has a log folder, so spare, other and notes.txt are left out. The
// root gets the plain unit x27350 and each subfolder x27350@ plus its name; "my plant" is kept,
// but with an empty unit, because its name cannot be an instance.
TEST(CollectorFolders, ListsTheRootAndEachSubfolderHoldingAConfigurationOrALogFolder) {
    TempDir root;
    WriteText(root.file("x27350.xml"), "<x/>");
    fs::create_directories(root.file("log"));  // the root's own logs: no collector
    fs::create_directories(root.file("plant2"));
    WriteText(root.file("plant2/x27350.xml"), "<x/>");
    fs::create_directories(root.file("plant1/log"));  // a collector that has run, its configuration not saved yet
    fs::create_directories(root.file("spare"));       // nothing of a collector
    fs::create_directories(root.file("other/x27350.xml"));  // a folder by that name is no configuration
    WriteText(root.file("notes.txt"), "x");
    fs::create_directories(root.file("my plant/log"));  // no unit can be named after it
    // The link is listed under its own path and named plant3, after itself, not after plant2, the
    // folder it points to.
    fs::create_directory_symlink(root.file("plant2"), root.file("plant3"));  // a collector elsewhere, linked in

    // A space sorts before letters, so "my plant" comes ahead of plant1. The "/./" spelling below
    // must produce these same paths, so Installed returns normalised folders.
    const std::vector<Collector> expected = {
        {root.path(), "x27350"},
        {root.file("my plant"), ""},
        {root.file("plant1"), "x27350@plant1"},
        {root.file("plant2"), "x27350@plant2"},
        {root.file("plant3"), "x27350@plant3"},
    };
    EXPECT_EQ(CollectorFolders::Installed(root.path()), expected);
    // The root as the user may have typed it.
    EXPECT_EQ(CollectorFolders::Installed(root.path() + "/./"), expected);

    // A root that is no collector itself still has its subfolders listed.
    fs::remove(root.file("x27350.xml"));
    // With the configuration and the root's log folder both gone, the root is no entry any more,
    // so the first entry is the first subfolder by name.
    fs::remove_all(root.file("log"));
    const auto withoutRoot = CollectorFolders::Installed(root.path());
    ASSERT_FALSE(withoutRoot.empty());
    EXPECT_EQ(withoutRoot.front().folder, root.file("my plant"));

    // A root that does not exist, or that is a plain file, gives an empty list rather than an
    // error.
    EXPECT_TRUE(CollectorFolders::Installed(root.file("missing")).empty());
    EXPECT_TRUE(CollectorFolders::Installed(root.file("notes.txt")).empty());
}

// The empty name is the root and gives the bare template. Letters, digits and the marks in
// north-2.b_x:y pass unchanged, while a space, bytes outside ASCII or an @ give the empty string,
// which means no unit. "x27350@" has 7 characters and ".service" 8, so 240 a's make 7 + 240 + 8 =
// 255 and fit, while 241 make 256 and are refused.
TEST(CollectorFolders, UnitNamesFollowTheTemplateUnitsInstance) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "x27350"},
        {"plant2", "x27350@plant2"},
        {"north-2.b_x:y", "x27350@north-2.b_x:y"},
        // The template takes the instance as the folder name as it is: a
        // name systemd would have to escape cannot be served.
        {"my plant", ""},
        {"pl\xc3\xa4nt", ""},
        {"a@b", ""},
        // Unit names are at most 255 characters, ".service" included.
        {std::string(240, 'a'), "x27350@" + std::string(240, 'a')},
        {std::string(241, 'a'), ""},
    };
    // The input is streamed so that a failing case shows which name it was.
    for (const auto& [name, unit] : cases) EXPECT_EQ(CollectorFolders::UnitOf(name), unit) << name;
}

// Normalised gives each path one spelling so that paths can be compared: a trailing slash goes,
// "." and ".." are resolved, "/" stays as it is, and a relative path is made absolute against the
// process's current folder.
TEST(CollectorFolders, FoldersAreComparedInOneForm) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/var/lib/x27350/", "/var/lib/x27350"},
        {"/var/lib/x27350/plant2/../plant1/.", "/var/lib/x27350/plant1"},
        {"/", "/"},
        {"relative", (fs::current_path() / "relative").string()},
    };
    for (const auto& [given, normal] : cases) EXPECT_EQ(CollectorFolders::Normalised(given), normal) << given;
}

// Access denied, a demand for interactive authentication, a refusal to run as another user and a
// polkit agent error all count as refusals, even with a line before or after them. A missing unit,
// a failed start, no bus, a command that could not run, and empty text do not count.
TEST(CollectorAccess, TellsAPermissionRefusalFromOtherFailures) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Failed to start x27350.service: Access denied", true},
        {"Failed to stop x27350@plant2.service: Interactive authentication required.\nSee system logs and "
         "'systemctl status x27350@plant2.service' for details.",
         true},
        {"==== AUTHENTICATION FAILED ====\nFailed to start x27350.service: Access denied", true},
        {"Error executing command as another user: Not authorized\n\nThis incident has been reported.", true},
        {"polkit-agent-helper-1: error response to PolicyKit daemon", true},
        {"Failed to start x27350.service: Unit x27350.service not found.", false},
        {"Job for x27350.service failed because the control process exited with error code.", false},
        {"Failed to connect to bus: No such file or directory", false},
        {"systemctl could not be run", false},
        {"", false},
    };
    for (const auto& [refusal, permission] : cases) {
        EXPECT_EQ(CollectorAccess::IsPermissionRefusal(refusal), permission) << refusal;
    }
}

// The advice is the rule sentence plus lines joined by \r\n and chosen by membership. None gives
// the join command with the user name, NotActive asks the user to log in again, and Active repeats
// the action and unit passed in, in a sudo systemctl line. That unit comes from the argument, not
// from the refusal, which names x27350.service. A refusal that is not about permission gives "".
TEST(CollectorAccess, ARefusedControlSaysWhoMayAndHowToJoin) {
    using M = CollectorAccess::Membership;
    const std::string rule =
        "Members of the group x27350 may start, stop and restart the collector's services (the package installs a "
        "polkit rule for that).";
    struct Case {
        std::string refusal;
        M membership;
        std::string advice;
    };
    const std::vector<Case> cases = {
        {"Failed to start x27350.service: Access denied", M::None,
         rule + "\r\nTo join the group:\r\n    sudo adduser alice x27350\r\nthen log out and in again."},
        {"Failed to start x27350.service: Interactive authentication required.", M::None,
         rule + "\r\nTo join the group:\r\n    sudo adduser alice x27350\r\nthen log out and in again."},
        {"Failed to start x27350.service: Access denied", M::NotActive,
         rule + "\r\nYou are in the group, but this session began before you joined it: log out and in again."},
        {"Failed to start x27350.service: Access denied", M::Active,
         rule + "\r\nYou are a member, so the rule is missing or does not cover x27350@plant2.service. Meanwhile an "
                "administrator can do it:\r\n    sudo systemctl start x27350@plant2.service"},
        // Not about permission: the system's reason says it all.
        {"Failed to start x27350.service: Unit x27350.service not found.", M::None, ""},
        {"Job for x27350.service failed because the control process exited with error code.", M::Active, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CollectorAccess::ControlRefusalAdvice(c.refusal, "start", "x27350@plant2.service", "alice",
                                                        c.membership),
                  c.advice)
            << c.refusal;
    }
}

// FolderRefusal joins a head that names the folder and the failure reason, a middle chosen by
// membership, and a tail that names the folder the window keeps. An empty failure gives empty
// text. For a folder of the group root the middle is left out.
TEST(CollectorAccess, AFolderTheUserCannotWriteSaysWhyAndWhatToDo) {
    using M = CollectorAccess::Membership;
    const std::string folder = "/var/lib/x27350/plant2";
    const std::string head = "You cannot write into the program folder /var/lib/x27350/plant2 (Permission denied).";
    const std::string tail = "\r\nThe window stays on /home/alice/.local/share/x27350.";
    struct Case {
        std::string failure;
        std::string group;
        M membership;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"", "x27350", M::None, ""},
        {"Permission denied", "x27350", M::None,
         head +
             "\r\nThe collectors' folders belong to the group x27350; its members may open them. To join the "
             "group:\r\n    sudo adduser alice x27350\r\nthen log out and in again." +
             tail},
        {"Permission denied", "x27350", M::NotActive,
         head +
             "\r\nThe collectors' folders belong to the group x27350. You are in the group, but this session began "
             "before you joined it: log out and in again." +
             tail},
        {"Permission denied", "x27350", M::Active,
         head +
             "\r\nThe folder belongs to the group x27350, but does not let the group write there (see: ls -ld "
             "/var/lib/x27350/plant2)." +
             tail},
        // Another group's folder: joining x27350 would not help.
        {"Permission denied", "root", M::None, head + tail},
    };
    // On failure the group and the membership are printed, the membership as its number.
    for (const Case& c : cases) {
        EXPECT_EQ(CollectorAccess::FolderRefusal(folder, c.failure, c.group, "/home/alice/.local/share/x27350",
                                                 "alice", c.membership),
                  c.text)
            << c.group << " " << static_cast<int>(c.membership);
    }
}

// An empty folder passes with "", with or without a log folder it can write. For a refused folder
// the reason is the system's error text, or "not a folder" when the path is a plain file.
TEST(CollectorAccess, TheFolderCheckTriesTheFolderAndItsLogFolder) {
    TempDir dir;
    EXPECT_EQ(CollectorAccess::FolderOpenRefusal(dir.path(), "/here"), "");
    fs::create_directories(dir.file("log"));
    EXPECT_EQ(CollectorAccess::FolderOpenRefusal(dir.path(), "/here"), "");
    WriteText(dir.file("plain"), "x");
    struct Case {
        std::string folder;
        std::string reason;
    };
    // Nobody may create files in /proc, root included.
    const std::vector<Case> cases = {{dir.file("missing"), "No such file or directory"},
                                     {dir.file("plain"), "not a folder"},
                                     {"/proc", "No such file or directory"}};
    for (const Case& c : cases) {
        EXPECT_EQ(CollectorAccess::FolderOpenRefusal(c.folder, "/here"),
                  "You cannot write into the program folder " + c.folder + " (" + c.reason +
                      ").\r\nThe window stays on /here.");
    }
    // A log folder that cannot be written is refused as well.
    fs::remove(dir.file("log"));
    // The log folder becomes a link to /proc, so the folder itself can be written but its log
    // folder cannot, and the reason gets the prefix "its log folder:".
    fs::create_directory_symlink("/proc", dir.file("log"));
    EXPECT_EQ(CollectorAccess::FolderOpenRefusal(dir.path(), "/here"),
              "You cannot write into the program folder " + dir.path() +
                  " (its log folder: No such file or directory).\r\nThe window stays on /here.");
}

}  // namespace

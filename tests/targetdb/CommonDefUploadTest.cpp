/*
 * Tests the server-free parts of CommonDefUpload. FirstValue, the parser for id files, is checked
 * over a table of texts. UploadCurrentDefinition is run with connections that fail to open, with
 * settings the connection manager refuses, and with a package choice the front end cancels. The
 * fixture records message boxes, the folder the package chooser was offered and each busy on/off
 * call. This lets tests show that failures stop before the chooser and before any busy indicator.
 */
#include "targetdb/CommonDefUpload.h"

#include <gtest/gtest.h>

#include "targetdb/FakeDbConnection.h"
#include "targetdb/TargetDbFixture.h"

// The upload's parts that need no server: the id files' first value and the
// way out when there is no connection (the stored definition itself is
// tested against the test server, tests/integration).
namespace {

TEST(DefinitionIdFiles, TheFirstValueEndsAtACommaOrTheLineAndLosesBlanksAndQuotes) {
    // Each case pairs a file text with its expected first value. nullopt means no value at all,
    // and only the empty text gives it here.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"27350\r\n", "27350"},
        {"27350", "27350"},
        {"  27350 , other\r\n", "27350"},
        {"\t1033\t\n", "1033"},
        {"\"8.0.3\"\r\n", "8.0.3"},
        {"  \"8,0 3\" ,x", "8,0 3"},  // a quoted value keeps its commas and inner blanks
        {"\xEF\xBB\xBF"
         "1033\r\n",
         "1033"},
        {"\r\n27350", ""},  // an empty first line is an empty value
        {"", std::nullopt},
    };
    // The text is streamed into the failure message to show which case failed.
    for (const auto& [text, value] : cases) EXPECT_EQ(CommonDefUpload::FirstValue(text), value) << text;
}

struct Boxes : IMessageBoxPresenter {
    struct Box {
        std::string prompt;
        int style;
        std::string title;
    };
    int Show(const std::string& prompt, int style, const std::optional<std::string>& title,
             const std::optional<std::string>&, const std::optional<long>&) override {
        // A missing title is recorded as empty.
        shown.push_back({prompt, style, title.value_or("")});
        return MsgBox::IdOk;
    }
    std::vector<Box> shown;
};

struct DefUploadWithoutServer : TargetDbFixture, ::testing::Test {
    DefUploadWithoutServer() {
        pw.gMsgBoxHandler.SilentOperation(false);
        pw.gMsgBoxHandler.Presenter(&boxes);
        Set("KORVANVELM\\KORVANVELM_CONNECTION_DBTYPE", "2");
        Set("KORVANVELM\\KORVANVELM_CONNECTION_PROVIDER", "SQLNCLI11");
        Set("KORVANVELM\\KORVANVELM_CONNECTION_DATASOURCE", "velm-host");
        // The chooser records the folder it was offered and returns no choice, as a cancelled
        // dialog would.
        frontEnd.choosePackage = [this](const std::string& folder) {
            chooserFolder = folder;
            return std::optional<std::string>();
        };
        // Each busy switch is recorded in order, so an empty list means the busy state was never
        // set.
        frontEnd.busy = [this](bool on) { busy.push_back(on); };
    }
    DbConnectionFactory Failing() {
        return [] {
            auto c = std::make_unique<FakeDbConnection>();
            // Every connection from this factory fails to open with the same error.
            c->openError = ZepError(17, "Server does not exist or access denied.");
            return c;
        };
    }

    Boxes boxes;
    CommonDefUpload::FrontEnd frontEnd;
    std::optional<std::string> chooserFolder;
    std::vector<bool> busy;
};

TEST_F(DefUploadWithoutServer, NoConnectionShowsWhyAndAsksForNoPackage) {
    const auto r = CommonDefUpload::UploadCurrentDefinition(pw, frontEnd, Failing());
    EXPECT_EQ(r.outcome, CommonDefUpload::Outcome::NoConnection);
    EXPECT_EQ(r.message, "Error :\r\n17 - Server does not exist or access denied.");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].prompt, r.message);
    EXPECT_EQ(boxes.shown[0].style, MsgBox::Exclamation);
    EXPECT_EQ(boxes.shown[0].title, "Failed to connect to Korvan Velm");
    // The chooser is not reached when the connection fails.
    EXPECT_FALSE(chooserFolder);
    EXPECT_TRUE(busy.empty());

    // The file store says the same when it cannot connect, and gives no id.
    std::string id = "x";
    // The source file exists, so the failure comes from the connection. id starts as "x", so the
    // "-1" checked below was written by BlobPutFile.
    WriteText(dir.file("file.bin"), "data");
    EXPECT_FALSE(BlobPutFile(pw, dir.file("file.bin"), "dir", "file.bin", id, Failing()));
    EXPECT_EQ(id, "-1");
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].title, "Failed to connect to Korvan Velm");
}

TEST_F(DefUploadWithoutServer, SettingsTheManagerRefusesShowThatBox) {
    // Type 0 is among the settings Init refuses (see ConnectionManagerTest), so no connection is
    // tried.
    Set("KORVANVELM\\KORVANVELM_CONNECTION_DBTYPE", "0");
    const auto r = CommonDefUpload::UploadCurrentDefinition(pw, frontEnd, Failing());
    EXPECT_EQ(r.outcome, CommonDefUpload::Outcome::NoConnectionManager);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].prompt, "Unable to init Korvan Velm Connection Manager");
    EXPECT_EQ(boxes.shown[0].style, MsgBox::Exclamation);
    EXPECT_FALSE(chooserFolder);
}

TEST_F(DefUploadWithoutServer, CancellingTheChoiceShowsNothing) {
    // A fake connection without errors opens, so the upload goes on to the chooser, which cancels.
    const auto r =
        CommonDefUpload::UploadCurrentDefinition(pw, frontEnd, [] { return std::make_unique<FakeDbConnection>(); });
    EXPECT_EQ(r.outcome, CommonDefUpload::Outcome::Cancelled);
    EXPECT_FALSE(r.stored());
    // The chooser is offered the program folder.
    EXPECT_EQ(chooserFolder, pw.programFolder);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(busy.empty());
}

}  // namespace

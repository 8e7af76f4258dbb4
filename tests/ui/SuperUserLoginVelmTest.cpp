/*
 * Checks the Super user login window against a live Velm test database. SetUp inserts a Super user
 * and an Operator under generated names, with one encoded password, and TearDown deletes both
 * rows. The test then drives a new dialog for each case by typing and clicking OK. Message boxes
 * go to a recording presenter, so a refusal shows up as exactly one new box whose prompt and style
 * are checked.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "integration/VelmTestServer.h"
#include "targetdb/CommonUISuperUserLogin.h"
#include "targetdb/TargetDbFixture.h"
#include "ui/CommonUISuperUserLoginDialog.h"
#include "ui/GuiTestSupport.h"

// The login window against the Velm test database: a Super user of the
// test's own, and an Operator with the same password.
namespace {

struct SuperUserLoginVelm : TargetDbFixture, ::testing::Test {
    void SetUp() override {
        VELM_SERVER_OR_SKIP(server);
        pw.gMsgBoxHandler.SilentOperation(false);
        pw.gMsgBoxHandler.Presenter(&boxes);
        zeproot = server->Connect("ZEPROOT");
        // Both accounts get the same password, so the Operator case can only be refused for its
        // user type, never for its password.
        super = UniqueFacilityName("boss");
        oper = UniqueFacilityName("clerk");
        zeproot->Execute(
            "insert into \"USER\" (username, password, usertype) values (?, ?, 'Super'), (?, ?, 'Operator')",
            {DbValue(super), DbValue(CommonUISuperUserLogin::EncodeVelmPassword("Pass9")), DbValue(oper),
             DbValue(CommonUISuperUserLogin::EncodeVelmPassword("Pass9"))});
    }
    void TearDown() override {
        // zeproot is null when SetUp stopped before connecting; nothing is deleted then.
        if (zeproot) zeproot->Execute("delete from \"USER\" where username in (?, ?)", {DbValue(super), DbValue(oper)});
    }

    const VelmTestServer* server = nullptr;
    std::unique_ptr<OdbcConnection> zeproot;
    std::string super, oper;
    RecordingPresenter boxes;
};

TEST_F(SuperUserLoginVelm, OnlyASuperUserWithItsPasswordGetsIn) {
    // A null refusal means the login must succeed with no new box. The first case pads the name
    // with blanks and types "pass9" against the stored "Pass9"; it is accepted, and UserName()
    // still returns the padded name as typed.
    const struct {
        std::string user, password;
        const char* refusal;  // none: accepted
    } cases[] = {
        {" " + super + " ", "pass9", nullptr},  // name and password without regard to case and blanks
        {super, "Pass8", CommonUISuperUserLogin::kInvalid},
        {oper, "Pass9", CommonUISuperUserLogin::kNotSuper},
        {"nobody", "Pass9", CommonUISuperUserLogin::kInvalid},
        {super + "' or '1'='1", "Pass9", CommonUISuperUserLogin::kInvalid},
        {super, "", CommonUISuperUserLogin::kInvalid},
    };
    for (const auto& c : cases) {
        CommonUISuperUserLoginDialog d(pw, *zeproot);
        EXPECT_EQ(d.windowTitle(), "Must Provide Korvan Velm Super User Credentials");
        d.show();
        // The count taken before OK lets each case see only the boxes its own click produced.
        const std::size_t before = boxes.Boxes().size();
        QTest::keyClicks(Find<QLineEdit>(d, "username"), QString::fromStdString(c.user));
        QTest::keyClicks(Find<QLineEdit>(d, "password"), QString::fromStdString(c.password));
        QTest::mouseClick(Find<QPushButton>(d, "btnOK"), Qt::LeftButton);
        const auto shown = boxes.Boxes();
        if (!c.refusal) {
            EXPECT_EQ(shown.size(), before) << c.user;
            EXPECT_FALSE(d.CancelPressed()) << c.user;
            EXPECT_FALSE(d.isVisible()) << c.user;
            EXPECT_EQ(d.UserName(), c.user);
            continue;
        }
        // A refused login shows one Exclamation box and leaves the window open with
        // CancelPressed() true; the Cancel click then hides it.
        ASSERT_EQ(shown.size(), before + 1) << c.user;
        EXPECT_EQ(shown.back().prompt, c.refusal) << c.user;
        EXPECT_EQ(shown.back().style, MsgBox::Exclamation);
        EXPECT_TRUE(d.CancelPressed()) << c.user;
        EXPECT_TRUE(d.isVisible()) << "the window stays open: " << c.user;
        QTest::mouseClick(Find<QPushButton>(d, "btnCancel"), Qt::LeftButton);
        EXPECT_TRUE(d.CancelPressed());
        EXPECT_FALSE(d.isVisible());
    }
    // None of the refused logins may close the connection that TearDown uses to delete the two
    // users.
    EXPECT_TRUE(zeproot->IsOpen());
}

}  // namespace

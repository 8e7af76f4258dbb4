// The two configuration password dialogs and the protected save from the window.
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <optional>

#include "foundation/CommonGlobals.h"
#include "foundation/ConfigProtection.h"
#include "ui/BackgroundTask.h"
#include "ui/CommonAskForConfigPassword.h"
#include "ui/CommonChangeConfigPassword.h"
#include "ui/SettingsDialogSupport.h"

namespace {

using ConfigPasswordDialogs = SettingsDialogFixture;

TEST_F(ConfigPasswordDialogs, FieldsShowBarsAndTakeFiftyCharacters) {
    CommonAskForConfigPassword ask(pw);
    CommonChangeConfigPassword change(pw);
    EXPECT_EQ(ask.windowTitle(), "Configuration is password protected");
    EXPECT_EQ(Find<QLabel>(ask, "Label1")->text(),
              "You must provide current password in order to save any changes to the current configuration.");
    EXPECT_EQ(change.windowTitle(), "Change Configuration Protection Password");
    EXPECT_EQ(Find<QLabel>(change, "Label1")->text(), "NOTE: Default current password is '60482'");
    QStringList frames;
    for (auto* f : change.findChildren<QGroupBox*>()) frames << f->title();
    frames.sort();
    EXPECT_EQ(frames, (QStringList{"Confirm Password", "Current Password", "New Password", "Password"}));
    for (QLineEdit* field : {Find<QLineEdit>(ask, "pOld"), Find<QLineEdit>(change, "pOld"),
                             Find<QLineEdit>(change, "pNew1"), Find<QLineEdit>(change, "pnew2")}) {
        QTest::keyClicks(field, QString(60, QLatin1Char('x')));
        EXPECT_EQ(field->text().size(), 50) << field->objectName().toStdString();
        EXPECT_EQ(field->displayText(), QString(50, QLatin1Char('|'))) << field->objectName().toStdString();
    }
    EXPECT_FALSE(ask.CancelPressed());
    EXPECT_FALSE(change.CancelPressed());
}

// Each case stores a password in the configuration before the dialog is built, then types into
// pOld and presses OK. Only an exact match is accepted: a blank at either end or any change of
// letter case makes it refuse, so "secret1" and "SECRET1" both fail against "Secret1".
TEST_F(ConfigPasswordDialogs, AskAcceptsOnlyTheStoredPasswordExactly) {
    struct Case {
        const char* stored;
        const char* typed;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"60482", "60482", true},      {"60482", " 60482", false},  // a leading blank
        {"60482", "60482 ", false},                                 // a trailing one
        {"Secret1", "secret1", false},                              // letter case counts
        {"Secret1", "SECRET1", false}, {"Secret1", "Secret1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / '" + c.typed + "'");
        Set(Path(ConfigProtection::kPasswordKey), c.stored);
        // The box recorder keeps every message box shown during the fixture, so each case compares
        // against the count taken before it rather than against zero.
        const size_t before = boxes.Boxes().size();
        CommonAskForConfigPassword dialog(pw);
        dialog.show();
        QTest::keyClicks(Find<QLineEdit>(dialog, "pOld"), QString::fromLatin1(c.typed));
        Find<QPushButton>(dialog, "btnOK")->click();
        EXPECT_FALSE(dialog.CancelPressed());
        // An accepted dialog hides itself, while a refused one stays open, so visibility is the
        // inverse of acceptance.
        EXPECT_EQ(dialog.isVisible(), !c.accepted);
        const auto shown = boxes.Boxes();
        if (c.accepted) {
            EXPECT_EQ(shown.size(), before);
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        } else {
            // This is an ASSERT so that back() is never read from a list that gained no box for
            // this case.
            ASSERT_EQ(shown.size(), before + 1);
            EXPECT_EQ(shown.back().prompt, "Provided Current Password is invalid");
            EXPECT_EQ(shown.back().title, "Invalid Password");
            EXPECT_EQ(shown.back().style, 48);
            // The typed text stays for another try; Cancel then ends the dialog.
            EXPECT_EQ(Find<QLineEdit>(dialog, "pOld")->text(), QString::fromLatin1(c.typed));
            Find<QPushButton>(dialog, "btnCancel")->click();
            EXPECT_TRUE(dialog.CancelPressed());
            EXPECT_FALSE(dialog.isVisible());
        }
    }
}

// The case order proves which check wins. A wrong current password is reported before a mismatch
// or a short password. With the right current password, "ab" against "abc" reports the mismatch
// and not the length. The minimum is five characters, so "abcd" and two empty fields are refused,
// "abcde" passes, and "  x  " passes because blanks count.
TEST_F(ConfigPasswordDialogs, ChangeChecksCurrentThenMatchThenLength) {
    struct Case {
        const char* name;
        const char* old;
        const char* new1;
        const char* new2;
        const char* refusal;  // nullptr: accepted
    };
    const std::vector<Case> cases = {
        {"wrong current before mismatch", "60483", "abcde", "abcdf", "Provided Current Password is invalid"},
        {"wrong current before short", "", "ab", "ab", "Provided Current Password is invalid"},
        {"mismatch before short", "60482", "ab", "abc", "New passwords do not match."},
        {"mismatch in letter case", "60482", "Abcde", "abcde", "New passwords do not match."},
        {"four characters", "60482", "abcd", "abcd", "Password must be at least 5 characters long."},
        {"both empty", "60482", "", "", "Password must be at least 5 characters long."},
        {"five characters", "60482", "abcde", "abcde", nullptr},
        {"blanks are characters", "60482", "  x  ", "  x  ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = boxes.Boxes().size();
        CommonChangeConfigPassword dialog(pw);
        dialog.show();
        QTest::keyClicks(Find<QLineEdit>(dialog, "pOld"), QString::fromLatin1(c.old));
        QTest::keyClicks(Find<QLineEdit>(dialog, "pNew1"), QString::fromLatin1(c.new1));
        QTest::keyClicks(Find<QLineEdit>(dialog, "pnew2"), QString::fromLatin1(c.new2));
        Find<QPushButton>(dialog, "btnOK")->click();
        EXPECT_FALSE(dialog.CancelPressed());
        const auto shown = boxes.Boxes();
        if (!c.refusal) {
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(shown.size(), before);
            // The accepted dialog hands the new password back through NewPassword. The check after
            // the loop shows that the stored password is left unchanged.
            EXPECT_EQ(dialog.NewPassword(), c.new1);
        } else {
            EXPECT_TRUE(dialog.isVisible());
            ASSERT_EQ(shown.size(), before + 1);
            EXPECT_EQ(shown.back().prompt, c.refusal);
            EXPECT_EQ(shown.back().title, "Unable to change password");
            EXPECT_EQ(shown.back().style, 48);
            EXPECT_EQ(Find<QLineEdit>(dialog, "pNew1")->text(), QString::fromLatin1(c.new1));
            EXPECT_EQ(Find<QLineEdit>(dialog, "pnew2")->text(), QString::fromLatin1(c.new2));
        }
    }
    // The dialogs never write the configuration themselves.
    EXPECT_EQ(Item(Path(ConfigProtection::kPasswordKey)), "60482");
    // No accepted case may mark the configuration as changed, because a save is left to the
    // caller.
    EXPECT_FALSE(pw.gConfiguration.ChangeWasMade());
}

// Escape and the frame's close button are Cancel: never taken for a right password.
TEST_F(ConfigPasswordDialogs, EveryWayOutButOkIsCancel) {
    // Each way out is applied to a fresh pair of dialogs, and both dialogs must then report
    // CancelPressed as true.
    for (const char* how : {"Escape", "close", "Cancel"}) {
        SCOPED_TRACE(how);
        CommonAskForConfigPassword ask(pw);
        CommonChangeConfigPassword change(pw);
        // The casts give the initializer list a single element type, QDialog*.
        for (QDialog* d : {static_cast<QDialog*>(&ask), static_cast<QDialog*>(&change)}) {
            d->show();
            if (std::string(how) == "Escape")
                QTest::keyClick(d, Qt::Key_Escape);
            else if (std::string(how) == "close")
                d->close();
            else
                d->findChild<QPushButton*>("btnCancel")->click();
            EXPECT_FALSE(d->isVisible());
        }
        EXPECT_TRUE(ask.CancelPressed());
        EXPECT_TRUE(change.CancelPressed());
    }
}

// The save of the window with protection on: the password dialog is asked
// through the program's asker; only the right password saves.
struct ProtectedSave : SettingsDialogFixture {
    // The stored password is set to Pass-1 and protection is set to "YES". That state is saved,
    // and the change flag is cleared. One unsaved edit is then made, so every save attempt has
    // something to write and SavedToFile shows whether it reached the file. window is declared
    // before asker, so it is already constructed when its address is passed here.
    ProtectedSave() : asker(pw, &window) {
        pw.passwordAsker = &asker;
        Set(Path(ConfigProtection::kFlagKey), "YES");
        Set(Path(ConfigProtection::kPasswordKey), "Pass-1");
        EXPECT_TRUE(pw.gConfiguration.SaveConfig());
        pw.gConfiguration.ChangeWasMade(false);
        Set("OPTIONS\\INSTANCE_SERVICE_NAME", "renamed-unit");
    }
    // The asker is detached so that pw is not left pointing at a member that is being destroyed.
    ~ProtectedSave() override { pw.passwordAsker = nullptr; }
    // The save is judged by searching the file text for the edited value.
    bool SavedToFile() const { return ConfigFile().find("renamed-unit") != std::string::npos; }

    QWidget window;
    ConfigPasswordDialogAsker asker;
};

// ModalActor drives each modal dialog through the scripted steps in order. The wrong case types
// "pass-1", which differs from the stored password only in letter case, so it is refused and then
// cancelled. Because a refused save leaves the edit pending, every later case still has the same
// change to save.
TEST_F(ProtectedSave, OnlyTheRightPasswordSaves) {
    struct Case {
        const char* name;
        std::vector<ModalActor::Step> steps;
        bool saved;
    };
    const std::vector<Case> cases = {
        {"cancelled", {PressCancel()}, false},
        {"wrong, then cancelled", {TypeAndOk({{"pOld", "pass-1"}}), PressCancel()}, false},
        {"right", {TypeAndOk({{"pOld", "Pass-1"}})}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModalActor actor(c.steps);
        EXPECT_EQ(SaveConfiguration(pw), c.saved);
        // Done means every scripted step was used, and Unexpected must be zero, meaning no dialog
        // appeared beyond the script.
        EXPECT_TRUE(actor.Done());
        EXPECT_EQ(actor.Unexpected(), 0);
        EXPECT_EQ(actor.Seen().front(), "CommonAskForConfigPassword");
        EXPECT_EQ(SavedToFile(), c.saved);
        // What was not saved is still there to save.
        EXPECT_EQ(pw.gConfiguration.ChangeWasMade(), !c.saved);
        EXPECT_EQ(Item("OPTIONS\\INSTANCE_SERVICE_NAME"), "renamed-unit");
    }
    // Across all three cases, the only message box is the single refusal from the wrong-password
    // case.
    EXPECT_EQ(Prompts(), std::vector<std::string>{"Provided Current Password is invalid"});
}

// An import saves from its worker thread: the question still comes up on the window's thread.
TEST_F(ProtectedSave, ASaveFromAWorkerThreadAsksOnTheWindowsThread) {
    // RunInBackground runs the save away from the test's thread, and its callback stores the
    // result. WaitUntil then waits until that result is present. The actor must still meet exactly
    // one ask dialog and answer it with the right password.
    ModalActor actor({TypeAndOk({{"pOld", "Pass-1"}})});
    std::optional<bool> saved;
    RunInBackground<bool>(
        &window, [this] { return SaveConfiguration(pw); }, [&saved](bool ok) { saved = ok; });
    ASSERT_TRUE(WaitUntil([&saved] { return saved.has_value(); }));
    EXPECT_TRUE(*saved);
    EXPECT_TRUE(SavedToFile());
    EXPECT_EQ(actor.Seen(), std::vector<std::string>{"CommonAskForConfigPassword"});
}

// Protection switched off in memory saves without asking; "yes" is no protection.
TEST_F(ProtectedSave, NoQuestionWithoutProtection) {
    // Only the exact flag "YES" turns protection on, so both "NO" and lower-case "yes" save
    // without a dialog. processEvents lets any queued dialog come up before Seen is checked. The
    // edit is made again after each save so the next flag also has a change to write.
    for (const char* flag : {"NO", "yes"}) {
        SCOPED_TRACE(flag);
        Set(Path(ConfigProtection::kFlagKey), flag);
        ModalActor actor({});
        EXPECT_TRUE(SaveConfiguration(pw));
        QApplication::processEvents();
        EXPECT_TRUE(actor.Seen().empty());
        Set("OPTIONS\\INSTANCE_SERVICE_NAME", "renamed-unit");
    }
}

}  // namespace

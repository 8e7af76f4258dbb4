/*
 * Tests the automated-import settings dialog against a process whose clock is fixed by the
 * fixture. The checks cover how keys under kKey load into the dialog's controls, and how Apply
 * validates, rounds and clamps typed numbers before storing them or refuses them all. They also
 * cover how Save applies and then writes the configuration file, and how Close hides the window.
 * The ScheduleDialog fixture sends every message box to a recording presenter and snapshots the
 * configuration when it is built. Each table-driven case therefore calls Restore, stores its own
 * keys and then builds a fresh dialog, whose constructor does the loading.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <array>
#include <functional>
#include <map>

#include "support/ProcessFixture.h"
#include "ui/CommonConfigNTSvc.h"
#include "ui/GuiTestSupport.h"
#include "ui/QtDateTime.h"

namespace {

// Prefix joined to every key that Set and Item touch; for example "SCHEDULE\\DAILY" becomes
// OPTIONS\AUTOMATED_IMPORT\SCHEDULE\DAILY.
const std::string kKey = "OPTIONS\\AUTOMATED_IMPORT\\";

// Replaces the whole text of a line edit through real key clicks, so the widget's edit signals
// fire as if an operator typed. Selecting and clearing first stops the loaded value from being
// kept in front of the new text.
void Type(QLineEdit* box, const QString& text) {
    box->selectAll();
    box->clear();
    QTest::keyClicks(box, text);
}

// ProcessFixture supplies pw, with its clock fixed by the given parts. The default start date
// checked in LoadingShowsTheStoredValues is derived from that clock.
struct ScheduleDialog : ProcessFixture, ::testing::Test {
    ScheduleDialog() : ProcessFixture(DateTime::fromParts(2024, 3, 5, 10, 15, 0)) {
        // Every message box goes to boxes instead of the screen, so tests can count and read them.
        // This must happen before any dialog is constructed, because a failing load raises a box
        // from the constructor.
        pw.gMsgBoxHandler.Presenter(&boxes);
        // Copies every configuration item as it was before any case ran; Restore writes these
        // copies back.
        pw.gConfiguration.forEachItem([this](const std::string& k, const std::string& v) { start[k] = v; });
    }
    // Only keys present in the snapshot are rewritten, so each case starts from the same values
    // for all of them.
    void Restore() {
        for (const auto& [k, v] : start) pw.gConfiguration.setItem(k, v);
    }
    // Keys below OPTIONS\AUTOMATED_IMPORT\.
    void Set(const std::map<std::string, std::string>& values) {
        for (const auto& [k, v] : values) pw.gConfiguration.setItem(kKey + k, v);
    }
    // Reads a key under kKey, returning the configuration's current text for it.
    std::string Item(const std::string& key) const { return pw.gConfiguration.item(kKey + key); }

    // Accumulates across cases within one test, so tests compare counts taken before and after the
    // action under test.
    RecordingPresenter boxes;
    std::map<std::string, std::string> start;
};

TEST_F(ScheduleDialog, ToolbarKeysCaptionsAndTips) {
    CommonConfigNTSvc d(pw);
    EXPECT_EQ(d.windowTitle(), "Automated Import Configuration");
    const std::vector<std::array<QString, 3>> expected = {
        {"check", "Apply Settings", "Applies settings (but does not save into configuration XML)"},
        {"save", "Save Settings", "Applies Settings and Saves them into Configuration XML"},
        {"help", "Help", "Displays Help Article"},
        {"Close", "Close", "Closes this form"},
    };
    // The actions are compared by position, so the toolbar order is part of what is tested.
    const QList<QAction*> bar = d.myToolBar()->actions();
    // ASSERT stops the test before the loop could index past the end of a shorter toolbar.
    ASSERT_EQ(bar.size(), static_cast<int>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(bar[static_cast<int>(i)]->objectName(), expected[i][0]);
        EXPECT_EQ(bar[static_cast<int>(i)]->text(), expected[i][1]);
        EXPECT_EQ(bar[static_cast<int>(i)]->toolTip(), expected[i][2]);
    }
}

TEST_F(ScheduleDialog, LoadingShowsTheStoredValues) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> stored;
        std::function<void(CommonConfigNTSvc&)> check;
    };
    // Each case gives the keys to store before loading and a check run on the freshly built
    // dialog.
    const std::vector<Case> cases = {
        {"the defaults",
         {},
         [](CommonConfigNTSvc& d) {
             // Only the starting configuration is stored here, so these are the values the dialog
             // shows for it.
             EXPECT_TRUE(d.optDaily()->isChecked());
             EXPECT_EQ(d.dayTimeHour()->text(), "0");
             EXPECT_EQ(d.dayTimeMinutes()->text(), "1");
             EXPECT_EQ(d.HourTimeMinutes()->text(), "1");
             EXPECT_EQ(d.MinutelyMinutes()->text(), "10");
             EXPECT_EQ(d.txtTimeShift()->text(), "0");
             EXPECT_TRUE(d.optCalcAll()->isChecked());
             EXPECT_TRUE(d.modeReal()->isChecked());
             // Yesterday at midnight, shown month first.
             EXPECT_EQ(d.dtStart()->text(), "03/04/2024 00:00:00");
         }},
        {"daily and hourly both on shows daily",
         {{"SCHEDULE\\DAILY", "YES"}, {"SCHEDULE\\HOURLY", "YES"}},
         [](CommonConfigNTSvc& d) { EXPECT_TRUE(d.optDaily()->isChecked()); }},
        {"hourly",
         {{"SCHEDULE\\DAILY", "NO"}, {"SCHEDULE\\HOURLY", "YES"}},
         [](CommonConfigNTSvc& d) { EXPECT_TRUE(d.optHourly()->isChecked()); }},
        {"flags compared exactly: yes is not YES",
         {{"SCHEDULE\\DAILY", "yes"},
          {"SCHEDULE\\HOURLY", "NO"},
          {"SUBMIT_CALC_REQUEST", "yes"},
          {"REAL_OPERATION_MODE", "Yes"}},
         [](CommonConfigNTSvc& d) {
             // Flags must equal "YES" exactly. "yes" for DAILY and "NO" for HOURLY leave Minutely
             // checked, "yes" leaves no calculation requested, and "Yes" leaves test mode.
             EXPECT_TRUE(d.optMinutely()->isChecked());
             EXPECT_TRUE(d.optCalcNone()->isChecked());
             EXPECT_TRUE(d.modeTest()->isChecked());
         }},
        {"numbers rounded halves to even; text gives the fallbacks",
         {{"SCHEDULE\\DAILY_HOUR", "7.5"},
          {"SCHEDULE\\DAILY_MINUTE", "abc"},
          {"SCHEDULE\\HOURLY_MINUTE", "2.5"},
          {"SCHEDULE\\MINUTELY_MINUTE", "x"},
          {"STARTDATE_SHIFT_MINUTE", " -15 "},
          {"DEFAULT_LAST_RUN", "12-31-2023 23:59:58"}},
         [](CommonConfigNTSvc& d) {
             // 7.5 rounds half to even, giving 8, while 2.5 gives 2. The unreadable "abc" and "x"
             // fall back to 1 and 10. The shift text is shown as stored, spaces included. The
             // stored date with dashes reappears month first with slashes.
             EXPECT_EQ(d.dayTimeHour()->text(), "8");
             EXPECT_EQ(d.dayTimeMinutes()->text(), "1");
             EXPECT_EQ(d.HourTimeMinutes()->text(), "2");
             EXPECT_EQ(d.MinutelyMinutes()->text(), "10");
             EXPECT_EQ(d.txtTimeShift()->text(), " -15 ");
             EXPECT_EQ(d.dtStart()->text(), "12/31/2023 23:59:58");
         }},
        {"minutes of Minutely out of range show as applying stores them",
         {{"SCHEDULE\\MINUTELY_MINUTE", "-5"}, {"SCHEDULE\\DAILY_HOUR", "abc"}},
         [](CommonConfigNTSvc& d) {
             // A negative Minutely value shows as 10, the same value Apply stores for it below. An
             // unreadable daily hour shows as 0.
             EXPECT_EQ(d.MinutelyMinutes()->text(), "10");
             EXPECT_EQ(d.dayTimeHour()->text(), "0");
         }},
        {"minutes above 1440",
         {{"SCHEDULE\\MINUTELY_MINUTE", "5000"}},
         [](CommonConfigNTSvc& d) { EXPECT_EQ(d.MinutelyMinutes()->text(), "1440"); }},
    };
    // Restore runs before Set so each case's keys are laid over the starting configuration, not
    // over the previous case's keys.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restore();
        Set(c.stored);
        CommonConfigNTSvc d(pw);
        c.check(d);
    }
    // None of these loads may raise a message box.
    EXPECT_TRUE(boxes.Boxes().empty());
}

// A failing load raises one OkOnly box with an empty title and stops there. The controls show
// which steps ran first: the shift loads before the date picker, and the schedule flags load
// before the daily hour.
TEST_F(ScheduleDialog, ALoadThatFailsStopsThereAndSaysSo) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> stored;
        std::function<void(CommonConfigNTSvc&)> check;
    };
    const std::vector<Case> cases = {
        {"a last run that is no date stops at the picker",
         {{"DEFAULT_LAST_RUN", "someday"},
          {"STARTDATE_SHIFT_MINUTE", "30"},
          {"SCHEDULE\\DAILY", "NO"},
          {"SCHEDULE\\HOURLY", "YES"},
          {"SUBMIT_CALC_REQUEST", "NO"},
          {"REAL_OPERATION_MODE", "NO"}},
         [](CommonConfigNTSvc& d) {
             // The shift of 30 was loaded, but the stored NO/YES flags, calculation and mode were
             // not. Those controls keep their initial state: Daily checked, the hour empty, all
             // calculation and real mode.
             EXPECT_EQ(d.txtTimeShift()->text(), "30");
             EXPECT_TRUE(d.optDaily()->isChecked());
             EXPECT_EQ(d.dayTimeHour()->text(), "");
             EXPECT_TRUE(d.optCalcAll()->isChecked());
             EXPECT_TRUE(d.modeReal()->isChecked());
         }},
        {"an hour beyond 32 bits stops at the hour",
         {{"SCHEDULE\\DAILY_HOUR", "1e12"}, {"SCHEDULE\\DAILY", "NO"}, {"SCHEDULE\\MINUTELY", "YES"}},
         [](CommonConfigNTSvc& d) {
             // MINUTELY=YES was applied before the hour failed. The hour and every box loaded
             // after it stay empty.
             EXPECT_TRUE(d.optMinutely()->isChecked());
             EXPECT_EQ(d.dayTimeHour()->text(), "");
             EXPECT_EQ(d.MinutelyMinutes()->text(), "");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restore();
        Set(c.stored);
        // The count is taken before construction, so only the box raised by this load is counted.
        const std::size_t before = boxes.Boxes().size();
        CommonConfigNTSvc d(pw);
        ASSERT_EQ(boxes.Boxes().size(), before + 1);
        EXPECT_EQ(boxes.Boxes().back().prompt, "Failed to refresh UI from CONFIG");
        EXPECT_EQ(boxes.Boxes().back().style, MsgBox::OkOnly);
        EXPECT_EQ(boxes.Boxes().back().title, "");
        c.check(d);
    }
}

// Each case types into the loaded dialog and presses Apply.
// Every number box after Apply shows what was stored (rounded, held within
// its range); a box that cannot be used refuses the whole apply with one
// message naming it, and keeps what was typed.
TEST_F(ScheduleDialog, ApplyClampsRoundsShowsTheStoredValuesOrRefuses) {
    struct Case {
        const char* name;
        std::function<void(CommonConfigNTSvc&)> edit;
        bool applied;
        std::map<std::string, std::string> stored;
        // Written as "unchanged" after the dialog has loaded. A refused apply must leave every one
        // of these keys with that text.
        std::vector<std::string> untouched;  // set to "unchanged" before
        // Pointer to a control accessor paired with the text that control must show after Apply;
        // it is called as (d.*box)().
        std::vector<std::pair<QLineEdit* (CommonConfigNTSvc::*)() const, QString>> shown;
        std::vector<std::string> messages;
    };
    using D = CommonConfigNTSvc;
    // The message names the control's caption, quotes the typed text and gives the accepted range.
    const std::string invalidShift =
        "Invalid value provided for 'Constant to Add to Start Date': \"soon\" is not a number from -86400 to 86400. "
        "Nothing was applied.";
    const std::string invalidHourly =
        "Invalid value provided for 'Hourly at (minutes)': \"40000\" is not a number from 0 to 59. Nothing was "
        "applied.";
    const std::vector<Case> cases = {
        {"an hour of 25 is stored and shown as 23",
         [](D& d) { Type(d.dayTimeHour(), "25"); },
         true,
         {{"SCHEDULE\\DAILY_HOUR", "23"}},
         {},
         {{&D::dayTimeHour, "23"}},
         {}},
        {"daily minutes of 99 are stored and shown as 59",
         [](D& d) { Type(d.dayTimeMinutes(), "99"); },
         true,
         {{"SCHEDULE\\DAILY_MINUTE", "59"}},
         {},
         {{&D::dayTimeMinutes, "59"}},
         {}},
        {"a negative hour is stored as 0",
         [](D& d) { Type(d.dayTimeHour(), "-3"); },
         true,
         {{"SCHEDULE\\DAILY_HOUR", "0"}},
         {},
         {},
         {}},
        {"Minutely: -5 stores 10",
         [](D& d) { Type(d.MinutelyMinutes(), "-5"); },
         true,
         {{"SCHEDULE\\MINUTELY_MINUTE", "10"}},
         {},
         {{&D::MinutelyMinutes, "10"}},
         {}},
        {"Minutely: 0 stores 0",
         [](D& d) { Type(d.MinutelyMinutes(), "0"); },
         true,
         {{"SCHEDULE\\MINUTELY_MINUTE", "0"}},
         {},
         {},
         {}},
        {"Minutely: 2000 stores 1440",
         [](D& d) { Type(d.MinutelyMinutes(), "2000"); },
         true,
         {{"SCHEDULE\\MINUTELY_MINUTE", "1440"}},
         {},
         {},
         {}},
        {"halves to even: 12.5 and 13.5",
         [](D& d) {
             // 12.5 rounds to 12 and 13.5 rounds to 14, the even neighbour in each case.
             Type(d.dayTimeMinutes(), "12.5");
             Type(d.HourTimeMinutes(), "13.5");
         },
         true,
         {{"SCHEDULE\\DAILY_MINUTE", "12"}, {"SCHEDULE\\HOURLY_MINUTE", "14"}},
         {},
         {{&D::dayTimeMinutes, "12"}, {&D::HourTimeMinutes, "14"}},
         {}},
        {"the shift is held to a day either way",
         [](D& d) { Type(d.txtTimeShift(), "100000"); },
         true,
         {{"STARTDATE_SHIFT_MINUTE", "86400"}},
         {},
         {},
         {}},
        {"the shift is held to a day either way, below",
         [](D& d) { Type(d.txtTimeShift(), "-100000"); },
         true,
         {{"STARTDATE_SHIFT_MINUTE", "-86400"}},
         {},
         {},
         {}},
        {"a shift that is no number refuses the apply; nothing of it is stored",
         [](D& d) {
             // Several controls are changed besides the bad shift. The refusal must keep every one
             // of them out of the configuration, not only the shift.
             Type(d.txtTimeShift(), "soon");
             Type(d.dayTimeHour(), "5");
             d.optHourly()->click();
             d.optCalcNone()->click();
             d.modeTest()->click();
         },
         false,
         {},
         {"STARTDATE_SHIFT_MINUTE", "SCHEDULE\\DAILY_HOUR", "SCHEDULE\\DAILY", "SCHEDULE\\HOURLY",
          "SUBMIT_CALC_REQUEST", "REAL_OPERATION_MODE", "DEFAULT_LAST_RUN"},
         {{&D::txtTimeShift, "soon"}, {&D::dayTimeHour, "5"}},
         {invalidShift}},
        {"a number beyond what the key holds refuses the apply",
         [](D& d) {
             // 40000 in the hourly minutes is refused with a message, whereas 99 in the daily
             // minutes was clamped to 59.
             Type(d.dayTimeHour(), "5");
             Type(d.dayTimeMinutes(), "6");
             Type(d.HourTimeMinutes(), "40000");
             d.optMinutely()->click();
         },
         false,
         {},
         {"SCHEDULE\\DAILY_HOUR", "DEFAULT_LAST_RUN", "SCHEDULE\\DAILY_MINUTE", "SCHEDULE\\HOURLY_MINUTE",
          "SCHEDULE\\MINUTELY_MINUTE", "SCHEDULE\\DAILY", "SCHEDULE\\MINUTELY", "SUBMIT_CALC_REQUEST",
          "REAL_OPERATION_MODE"},
         {{&D::HourTimeMinutes, "40000"}},
         {invalidHourly}},
        {"Minutely stores a consistent set of flags",
         [](D& d) { d.optMinutely()->click(); },
         true,
         {{"SCHEDULE\\DAILY", "NO"}, {"SCHEDULE\\HOURLY", "NO"}, {"SCHEDULE\\MINUTELY", "YES"}},
         {},
         {},
         {}},
        {"the picker's date is stored month first",
         [](D& d) { d.dtStart()->setDateTime(ToQDateTime(DateTime::fromParts(2023, 11, 2, 6, 7, 8))); },
         true,
         {{"DEFAULT_LAST_RUN", "11-02-2023 06:07:08"}},
         {},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restore();
        // The dialog loads the restored values first. The untouched keys are overwritten only
        // afterwards, so any key Apply writes loses the text "unchanged".
        CommonConfigNTSvc d(pw);
        for (const std::string& key : c.untouched) pw.gConfiguration.setItem(kKey + key, "unchanged");
        c.edit(d);
        const std::size_t before = boxes.Boxes().size();
        // The "check" action is the toolbar's Apply.
        d.Action("check")->trigger();
        const std::vector<std::string>& messages = c.messages;
        const auto all = boxes.Boxes();
        // Exactly one box per expected message; each must be an Exclamation titled "Validation
        // failed".
        ASSERT_EQ(all.size(), before + messages.size());
        for (std::size_t i = 0; i < messages.size(); ++i) {
            const auto& box = all[before + i];
            EXPECT_EQ(box.prompt, messages[i]);
            EXPECT_EQ(box.style, MsgBox::Exclamation);
            EXPECT_EQ(box.title, "Validation failed");
        }
        for (const auto& [key, value] : c.stored) EXPECT_EQ(Item(key), value) << key;
        for (const std::string& key : c.untouched) EXPECT_EQ(Item(key), "unchanged") << key;
        // After Apply, clamped numbers are written back into their boxes, such as 25 becoming 23.
        // A refused apply keeps the typed text, such as "soon".
        for (const auto& [box, text] : c.shown) EXPECT_EQ((d.*box)()->text(), text);
    }
}

// All three flags are stored as YES. Loading shows Daily, as in the load cases, and Apply then
// stores DAILY=YES with the other two set to NO.
TEST_F(ScheduleDialog, DailyAndHourlyBothOnAreStoredAsOneSchedule) {
    Set({{"SCHEDULE\\DAILY", "YES"}, {"SCHEDULE\\HOURLY", "YES"}, {"SCHEDULE\\MINUTELY", "YES"}});
    CommonConfigNTSvc d(pw);
    d.Action("check")->trigger();
    EXPECT_EQ(Item("SCHEDULE\\DAILY"), "YES");
    EXPECT_EQ(Item("SCHEDULE\\HOURLY"), "NO");
    EXPECT_EQ(Item("SCHEDULE\\MINUTELY"), "NO");
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(ScheduleDialog, SaveAppliesThenWritesTheFile) {
    // The configuration path points into the fixture's dir, so Save writes a file the test can
    // read back.
    pw.gConfiguration.path(dir.file("x27350.xml"));
    CommonConfigNTSvc d(pw);
    Type(d.dayTimeHour(), "6");
    d.Action("save")->trigger();
    // One Information box reports the save; the file then holds the applied hour as an XML
    // element.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].prompt, "Saved successfully");
    EXPECT_EQ(boxes.Boxes()[0].style, MsgBox::Information);
    EXPECT_NE(ReadText(dir.file("x27350.xml")).find("<DAILY_HOUR>6</DAILY_HOUR>"), std::string::npos);

    // A path inside a subfolder named missing makes the write fail. The failure is reported as an
    // Exclamation box, not through a return value.
    pw.gConfiguration.path(dir.file("missing/x27350.xml"));
    d.Action("save")->trigger();
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].prompt, "Unable to save configuration");
    EXPECT_EQ(boxes.Boxes()[1].style, MsgBox::Exclamation);

    // A refused apply stores and saves nothing.
    pw.gConfiguration.path(dir.file("x27350.xml"));
    // A valid hour together with an unusable shift makes Save's apply refuse. The file and the
    // stored key both keep 6, so nothing was written.
    Type(d.dayTimeHour(), "7");
    // "1e10" is refused, although 100000 in the same box was clamped to 86400 above.
    Type(d.txtTimeShift(), "1e10");
    d.Action("save")->trigger();
    ASSERT_EQ(boxes.Boxes().size(), 3u);
    EXPECT_EQ(boxes.Boxes()[2].prompt,
              "Invalid value provided for 'Constant to Add to Start Date': \"1e10\" is not a number from -86400 to "
              "86400. Nothing was applied.");
    EXPECT_NE(ReadText(dir.file("x27350.xml")).find("<DAILY_HOUR>6</DAILY_HOUR>"), std::string::npos);
    EXPECT_EQ(Item("SCHEDULE\\DAILY_HOUR"), "6");
}

TEST_F(ScheduleDialog, CloseMatchesInAnyCaseAndOtherKeysDoNothing) {
    CommonConfigNTSvc d(pw);
    // The dialog is shown first so that isVisible can tell whether Close hid it.
    d.show();
    // An unknown key neither hides the dialog nor raises a box.
    d.ButtonClick("unknown");
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(boxes.Boxes().empty());
    // The key is matched without regard to case, so "CLOSE" hides the dialog like the "Close"
    // action.
    d.ButtonClick("CLOSE");
    EXPECT_FALSE(d.isVisible());
    d.show();
    d.Action("Close")->trigger();
    EXPECT_FALSE(d.isVisible());
    // Values typed but not applied are dropped with the dialog.
    EXPECT_EQ(Item("SCHEDULE\\DAILY_HOUR"), "0");
}

}  // namespace

/*
 * Exercises the two date-range import dialogs, the plain picker and its UTC variant, against a
 * fake clock and a fixed time zone, so every expected date can be worked out by hand. The fixtures
 * hand the same clock and zone to each dialog. Tests then pick shortcut entries, switch the
 * display zone or set the pickers directly, and read the range back through Start and End or
 * through the UTC labels. Modal runs are driven by a callback queued with WhenModalAppears before
 * exec, which acts on the dialog once it is shown.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QToolBar>

#include "import/RelativeDateRange.h"
#include "support/TestSupport.h"
#include "ui/CommonUIDatePicker.h"
#include "ui/CommonUIDatePickerUTC.h"
#include "ui/GuiTestSupport.h"
#include "ui/QtDateTime.h"

// The two date-range dialogs with a fixed clock: 10 March 2024, 14:37:20 in
// Sydney, which is in daylight time then (UTC 03:37:20).
namespace {

// Time parts default to zero, so At(2024, 3, 9) is midnight at the start of that day.
DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return DateTime::fromParts(y, mo, d, h, mi, s); }

struct DateDialogs : ::testing::Test {
    // Every dialog in these tests reads this clock, so advancing it changes what later shortcuts
    // compute.
    FakeClock clock{At(2024, 3, 10, 14, 37, 20)};
    FixedTimeZone zone{{-600, "AUS Eastern Standard Time", -60, 10, true}};
};

// Pairs Start and End so that one EXPECT_EQ checks both ends and prints both on failure.
std::pair<DateTime, DateTime> Range(const CommonUIDatePicker& d) { return {d.Start(), d.End()}; }

TEST_F(DateDialogs, ThePlainDialogOpensOnYesterdayAndToday) {
    CommonUIDatePicker d(clock, zone);
    EXPECT_EQ(d.windowTitle(), "Select Date Range to Import");
    QStringList settings;
    for (int i = 0; i < d.cboRelDateSetting()->count(); ++i) settings << d.cboRelDateSetting()->itemText(i);
    ASSERT_EQ(settings.size(), static_cast<int>(RelativeDateSettings().size()));
    EXPECT_EQ(settings.front(), "LAST HOUR");
    EXPECT_EQ(settings.back(), "ALL");
    EXPECT_EQ(d.cboRelDateSetting()->currentIndex(), 3);
    EXPECT_EQ(d.cboRelDateSetting()->currentText(), "YESTERDAY AND TODAY");
    // Seconds are dropped from now, so 14:37:20 becomes 14:37, and the start is midnight of the
    // day before.
    EXPECT_EQ(Range(d), std::make_pair(At(2024, 3, 9), At(2024, 3, 10, 14, 37)));
    EXPECT_EQ(d.dtStart()->displayFormat(), "MM/dd/yyyy HH:mm:ss");
    EXPECT_EQ(d.dtEnd()->text(), "03/10/2024 14:37:00");

    QStringList frames;
    for (const QGroupBox* g : d.findChildren<QGroupBox*>()) frames << g->title();
    EXPECT_EQ(frames,
              (QStringList{"Set Using Start and End Date Shortcuts", "Start Date and Time", "End Date and Time"}));
    QStringList keys, captions, tips;
    for (const QAction* a : d.myToolBar()->actions()) {
        keys << a->objectName();
        captions << a->text();
        tips << a->toolTip();
        // Streams the object name so a failure says which action lacks an icon.
        EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
    }
    EXPECT_EQ(keys, (QStringList{"wizard", "help", "cancel"}));
    EXPECT_EQ(captions, (QStringList{"Import", "Help", "Cancel"}));
    EXPECT_EQ(tips, (QStringList{"Start Import for selected variables", "Help", "Cancels Import"}));
}

TEST_F(DateDialogs, ChoosingAShortcutSetsBothPickersFromTheClock) {
    CommonUIDatePicker d(clock, zone);
    // Worked from now, 10 March 2024 14:37. LAST HOUR is the previous whole hour, 13:00 to 14:00.
    // LAST QUATER is the whole previous calendar quarter, ending at midnight on 31 December. 60
    // DAYS 5 DAYS AGO ends on 5 March and starts 60 days earlier, on 5 January, counting 29 days
    // for February 2024.
    const struct {
        const char* setting;
        DateTime start, end;
    } cases[] = {
        {"LAST HOUR", At(2024, 3, 10, 13), At(2024, 3, 10, 14)}, {"TODAY", At(2024, 3, 10), At(2024, 3, 10, 14, 37)},
        {"LAST QUATER", At(2023, 10, 1), At(2023, 12, 31)},      {"60 DAYS 5 DAYS AGO", At(2024, 1, 5), At(2024, 3, 5)},
        {"ALL", At(1970, 1, 1), At(2024, 3, 10, 14, 37)},
    };
    for (const auto& c : cases) {
        // ASSERT, so a missing entry stops the test before the range comparison.
        ASSERT_TRUE(ChooseEntry(d.cboRelDateSetting(), c.setting)) << c.setting;
        EXPECT_EQ(Range(d), std::make_pair(c.start, c.end)) << c.setting;
    }
    // Choosing the entry already shown reads the clock again.
    ChooseEntry(d.cboRelDateSetting(), "LAST HOUR");
    // Moves the fake clock to 15:37:20, so the repeated LAST HOUR must give 14:00 to 15:00 rather
    // than the stale 13:00 to 14:00.
    clock.Advance(3600);
    ChooseEntry(d.cboRelDateSetting(), "LAST HOUR");
    EXPECT_EQ(Range(d), std::make_pair(At(2024, 3, 10, 14), At(2024, 3, 10, 15)));
}

TEST_F(DateDialogs, ImportTakesThePickersAsTheyStandAndEveryOtherWayCancels) {
    {
        CommonUIDatePicker d(clock, zone);
        // Queued before exec because exec does not return until the dialog closes; the callback
        // edits the start picker and triggers Import from inside the modal loop.
        WhenModalAppears([&d](QWidget*) {
            d.dtStart()->setDateTime(ToQDateTime(At(2024, 2, 29, 23, 59, 58)));
            d.Action("wizard")->trigger();
        });
        EXPECT_EQ(d.exec(), QDialog::Accepted);
        EXPECT_FALSE(d.WasCancelled());
        // Hand-set seconds survive: import keeps 23:59:58 as set, while the shortcut end stays at
        // 14:37.
        EXPECT_EQ(Range(d), std::make_pair(At(2024, 2, 29, 23, 59, 58), At(2024, 3, 10, 14, 37)));
    }
    const std::vector<std::pair<const char*, std::function<void(CommonUIDatePicker&)>>> ways = {
        {"Cancel", [](CommonUIDatePicker& d) { d.Action("cancel")->trigger(); }},
        {"frame", [](CommonUIDatePicker& d) { d.close(); }},
    };
    for (const auto& [way, act] : ways) {
        CommonUIDatePicker plain(clock, zone);
        CommonUIDatePickerUTC utc(clock, zone);
        // The static_cast gives the braced list one element type, so both dialogs run through a
        // base-class pointer.
        for (CommonUIDatePicker* d : {&plain, static_cast<CommonUIDatePicker*>(&utc)}) {
            // Init-capture, because a structured binding cannot be captured directly by a lambda
            // before C++20.
            WhenModalAppears([d, &act = act](QWidget*) { act(*d); });
            EXPECT_EQ(d->exec(), QDialog::Rejected) << way;
            EXPECT_TRUE(d->WasCancelled()) << way;
        }
    }
}

struct UtcDateDialog : DateDialogs {
    // Offsets are minutes east of UTC, as the label tests below show: 600 puts the collector at
    // UTC+10 and 660 puts the interface at UTC+11.
    UtcDateDialog() { d.Init(7, 600, 660, "AUS Eastern", "AUS Eastern Standard Time"); }
    QString StartLabel() const { return d.UTC_Start()->text(); }
    QString EndLabel() const { return d.UTC_End()->text(); }
    // Declared in the derived fixture, so the base's clock and zone already exist when d takes
    // them, and d exists before the constructor body calls Init.
    CommonUIDatePickerUTC d{clock, zone};
};

TEST_F(UtcDateDialog, OpensInTheCollectorsZoneWithTheUtcTimesBelowThePickers) {
    QStringList zones;
    for (int i = 0; i < d.cboTimeZone()->count(); ++i) zones << d.cboTimeZone()->itemText(i);
    EXPECT_EQ(zones, (QStringList{"UTC [Greenwich Mean Time]", "Collector [AUS Eastern]",
                                  "Interface [AUS Eastern Standard Time]"}));
    EXPECT_EQ(d.cboTimeZone()->currentIndex(), CommonUIDatePickerUTC::CollectorEntry);
    EXPECT_EQ(d.CollectTZID(), 7);
    EXPECT_EQ(d.CollectTZOff(), 600);
    EXPECT_EQ(d.InterfaceTZOff(), 660);
    EXPECT_EQ(d.cboRelDateSetting()->currentText(), "YESTERDAY AND TODAY");
    // The shortcut is taken at the collector's time now (UTC 03:37:20 + 10 hours),
    // so its end is UTC now.
    EXPECT_EQ(Range(d), std::make_pair(At(2024, 3, 9), At(2024, 3, 10, 13, 37)));
    // The label is the picker read as collector time less 10 hours, so 9 March 00:00 becomes 8
    // March 14:00.
    EXPECT_EQ(StartLabel(), "03/08/2024 14:00:00");
    EXPECT_EQ(EndLabel(), "03/10/2024 03:37:00");

    QStringList frames;
    for (const QGroupBox* g : d.findChildren<QGroupBox*>()) frames << g->title();
    EXPECT_TRUE(frames.contains("Display Time With Regard To:"));
    QStringList captions;
    for (const QLabel* l : d.findChildren<QLabel*>()) captions << l->text();
    EXPECT_EQ(captions.count("UTC Time:"), 2);

    // Without a collector zone name the entry reads "Collector []".
    d.Init(7, 600, 660, "", "Local");
    EXPECT_EQ(d.cboTimeZone()->itemText(1), "Collector []");
    // The interface entry takes its bracketed name from the last Init argument.
    EXPECT_EQ(d.cboTimeZone()->itemText(2), "Interface [Local]");
}

TEST_F(UtcDateDialog, ChangingTheZoneChangesOnlyTheLabelsAndImportTakesWhatTheyShow) {
    d.dtStart()->setDateTime(ToQDateTime(At(2024, 2, 1, 10)));
    d.dtEnd()->setDateTime(ToQDateTime(At(2024, 2, 2, 10)));
    // Collector is still selected, so both labels are the pickers less 10 hours.
    EXPECT_EQ(StartLabel(), "02/01/2024 00:00:00");
    EXPECT_EQ(EndLabel(), "02/02/2024 00:00:00");
    const struct {
        int zone;
        const char* start;
    } cases[] = {
        {CommonUIDatePickerUTC::UtcEntry, "02/01/2024 10:00:00"},
        {CommonUIDatePickerUTC::InterfaceEntry, "01/31/2024 23:00:00"},  // Sydney in daylight time
        {CommonUIDatePickerUTC::CollectorEntry, "02/01/2024 00:00:00"},
    };
    for (const auto& c : cases) {
        d.cboTimeZone()->setCurrentIndex(c.zone);
        // Only the labels move. UTC shows the picker unchanged, and Interface subtracts 11 hours,
        // giving 31 January 23:00.
        EXPECT_EQ(StartLabel(), c.start) << c.zone;
        EXPECT_EQ(d.Start(), At(2024, 2, 1, 10)) << "the picker stays";
    }
    // The loop ends with Collector selected, so import converts with the 10-hour offset.
    WhenModalAppears([this](QWidget*) { d.Action("wizard")->trigger(); });
    EXPECT_EQ(d.exec(), QDialog::Accepted);
    EXPECT_FALSE(d.WasCancelled());
    // InteractiveStart and InteractiveEnd hold the UTC moments the labels show, not the raw picker
    // values.
    EXPECT_EQ(d.InteractiveStart(), At(2024, 2, 1));
    EXPECT_EQ(d.InteractiveEnd(), At(2024, 2, 2));
}

// A shortcut means the same moments whichever zone the pickers are read in:
// "TODAY" always ends at UTC now.
TEST_F(UtcDateDialog, AShortcutIsTakenAtTheSelectedZonesTimeNow) {
    const struct {
        int zone;
        DateTime start, end;
        const char* startLabel;
    } cases[] = {
        {CommonUIDatePickerUTC::UtcEntry, At(2024, 3, 10), At(2024, 3, 10, 3, 37), "03/10/2024 00:00:00"},
        {CommonUIDatePickerUTC::CollectorEntry, At(2024, 3, 10), At(2024, 3, 10, 13, 37), "03/09/2024 14:00:00"},
        {CommonUIDatePickerUTC::InterfaceEntry, At(2024, 3, 10), At(2024, 3, 10, 14, 37), "03/09/2024 13:00:00"},
    };
    for (const auto& c : cases) {
        d.cboTimeZone()->setCurrentIndex(c.zone);
        ChooseEntry(d.cboRelDateSetting(), "TODAY");
        // The start is midnight of that zone's date, which is 10 March in all three zones. The end
        // is that zone's own now, which in each case maps back to UTC 03:37, so only the start
        // label shifts with the offset.
        EXPECT_EQ(Range(d), std::make_pair(c.start, c.end)) << c.zone;
        EXPECT_EQ(StartLabel(), c.startLabel) << c.zone;
        EXPECT_EQ(EndLabel(), "03/10/2024 03:37:00") << c.zone;
    }
}

}  // namespace

namespace {
// A range that ends before it starts, or where it starts, cannot be imported.
TEST(DateRangeDialog, ImportWaitsUntilTheEndIsAfterTheStart) {
    FakeClock clock(DateTime::fromParts(2024, 3, 10, 14, 37, 20));
    // Default zone facts: this test checks only the order of start and end.
    FixedTimeZone zone(TimeZoneFacts{});
    CommonUIDatePicker dialog(clock, zone);
    // Shown so that the visibility checks mean something, since a child of a hidden dialog never
    // reports isVisible as true.
    dialog.show();
    QAction* import = dialog.Action("wizard");
    auto* problem = dialog.findChild<QLabel*>("rangeProblem");
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(import->isEnabled());
    EXPECT_FALSE(problem->isVisible());
    dialog.SetRange(DateTime::fromParts(2024, 3, 5), DateTime::fromParts(2024, 3, 4));
    EXPECT_FALSE(import->isEnabled());
    EXPECT_TRUE(problem->isVisible());
    import->trigger();
    // Triggering the disabled Import leaves the dialog open, and WasCancelled stays true, which is
    // its state until an import succeeds.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.WasCancelled());
    // An end equal to the start is refused too: the end must be strictly later.
    dialog.SetRange(DateTime::fromParts(2024, 3, 4), DateTime::fromParts(2024, 3, 4));
    EXPECT_FALSE(import->isEnabled());
    dialog.SetRange(DateTime::fromParts(2024, 3, 4), DateTime::fromParts(2024, 3, 5));
    EXPECT_TRUE(import->isEnabled());
    import->trigger();
    // Once the range is valid, a single trigger clears the cancelled state.
    EXPECT_FALSE(dialog.WasCancelled());
}
}  // namespace

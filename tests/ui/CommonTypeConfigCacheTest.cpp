// The source cache settings dialog.
#include <QAction>
#include <QCheckBox>
#include <QRadioButton>
#include <QToolBar>

#include "ui/CommonTypeConfigCache.h"
#include "ui/SettingsDialogSupport.h"

namespace {

// Key names of the three set points in the configuration.
constexpr const char* kDatapoints = "SOURCE\\CACHE\\LIMIT_BY_DATAPOINTS_SETPOINT";
constexpr const char* kDays = "SOURCE\\CACHE\\LIMIT_BY_DAYS_SETPOINT";
constexpr const char* kBytes = "SOURCE\\CACHE\\LIMIT_BY_BYTES_SETPOINT";

using CacheDialog = SettingsDialogFixture;

// Values are written before the dialog is built, so it loads them as it opens.
TEST_F(CacheDialog, ToolbarAndLoad) {
    Set("SOURCE\\CACHE\\ENABLED", "true");  // only "TRUE" itself is Enabled
    Set("SOURCE\\CACHE\\LIMIT_BY_DAYS", "FALSE");
    Set("SOURCE\\CACHE\\LIMIT_BY_BYTES", "True");
    Set(kBytes, " 12.5 ");
    CommonTypeConfigCache dialog(pw);
    EXPECT_EQ(dialog.windowTitle(), "Advanced Configuration : Source Input Cache");
    std::vector<std::vector<QString>> bar;
    for (QAction* a : dialog.myToolBar()->actions()) bar.push_back({a->objectName(), a->text(), a->toolTip()});
    EXPECT_EQ(bar, (std::vector<std::vector<QString>>{
                       {"check", "Apply Settings", "Applies settings (but does not save into configuration XML)"},
                       {"help", "Help", "Displays Help Article"},
                       {"close", "Close", "Closes this form"}}));
    // "true" is not "TRUE", so the off button is chosen; likewise "True" leaves the bytes box
    // unchecked.
    EXPECT_TRUE(dialog.enFalse()->isChecked());
    EXPECT_TRUE(dialog.chDatapoints()->isChecked());
    EXPECT_FALSE(dialog.chkDays()->isChecked());
    EXPECT_FALSE(dialog.chkBytes()->isChecked());
    // Set points are shown as stored.
    EXPECT_EQ(dialog.setBytes()->text(), " 12.5 ");
    // The days and datapoints set points are the demo configuration's own values.
    EXPECT_EQ(dialog.setDays()->text(), "14");
    EXPECT_EQ(dialog.setDatapoints()->text(), "60480");
    // Loading the dialog raises no box.
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Typed set points are stored rounded and held within their ranges, and the
// boxes show what was stored.
TEST_F(CacheDialog, SetPointsAreRoundedAndClamped) {
    struct Case {
        QLineEdit* (CommonTypeConfigCache::*box)() const;
        const char* key;
        const char* typed;
        const char* stored;
    };
    // 0 and -40 go up to 1 and 2000000 down to 1296000; days stop at 300; a half goes to the even
    // neighbour (14.5 to 14, 15.5 to 16); bytes stop at 10368000, and " 1e3 " is trimmed and read
    // as 1000.
    const std::vector<Case> cases = {
        {&CommonTypeConfigCache::setDatapoints, kDatapoints, "0", "1"},
        {&CommonTypeConfigCache::setDatapoints, kDatapoints, "-40", "1"},
        {&CommonTypeConfigCache::setDatapoints, kDatapoints, "2000000", "1296000"},
        {&CommonTypeConfigCache::setDays, kDays, "365", "300"},
        {&CommonTypeConfigCache::setDays, kDays, "14.5", "14"},
        {&CommonTypeConfigCache::setDays, kDays, "15.5", "16"},
        {&CommonTypeConfigCache::setBytes, kBytes, "20000000", "10368000"},
        {&CommonTypeConfigCache::setBytes, kBytes, " 1e3 ", "1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " '" + c.typed + "'");
        // A new dialog per case, because each apply closes the one before.
        CommonTypeConfigCache dialog(pw);
        dialog.show();
        TypeOver((dialog.*c.box)(), QString::fromLatin1(c.typed));
        dialog.Action("check")->trigger();
        EXPECT_EQ(Item(c.key), c.stored);
        EXPECT_EQ((dialog.*c.box)()->text().toStdString(), c.stored);
        EXPECT_FALSE(dialog.isVisible());  // the dialog closes after an apply
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

// A set point that is no number, or one beyond what the key holds, refuses
// the apply with one message naming its box; the dialog stays open with what
// was typed, and nothing of the apply is stored.
TEST_F(CacheDialog, ASetPointThatCannotBeUsedRefusesTheApply) {
    struct Case {
        QLineEdit* (CommonTypeConfigCache::*box)() const;
        const char* typed;
        const char* message;
    };
    // Each message names the box's label, quotes what was typed and gives the allowed range; an
    // empty box is refused too.
    const std::vector<Case> cases = {
        {&CommonTypeConfigCache::setBytes, "lots",
         "Invalid value provided for 'Number of Bytes cached is below': \"lots\" is not a number from 1 to 10368000. "
         "Nothing was applied."},
        {&CommonTypeConfigCache::setBytes, "99999999999",
         "Invalid value provided for 'Number of Bytes cached is below': \"99999999999\" is not a number from 1 to "
         "10368000. Nothing was applied."},
        {&CommonTypeConfigCache::setDays, "1e10",
         "Invalid value provided for 'Number of Days in cached date range is below': \"1e10\" is not a number from 1 "
         "to 300. Nothing was applied."},
        {&CommonTypeConfigCache::setDatapoints, "",
         "Invalid value provided for 'Number of Datapoints cached is below': \"\" is not a number from 1 to 1296000. "
         "Nothing was applied."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Starts every case from disabled and notes the stored datapoints, so the checks can show
        // the apply changed neither.
        Set("SOURCE\\CACHE\\ENABLED", "FALSE");
        const std::string datapoints = Item(kDatapoints);
        CommonTypeConfigCache dialog(pw);
        dialog.show();
        // A valid switch to enabled and a valid datapoints value go with the bad one, so the
        // checks prove that no part of the apply is stored.
        QTest::keyClick(dialog.enTrue(), Qt::Key_Space);
        ASSERT_TRUE(dialog.enTrue()->isChecked());
        TypeOver(dialog.setDatapoints(), "7");
        TypeOver((dialog.*c.box)(), QString::fromLatin1(c.typed));
        // Cleared here, so the check below sees only what the refused apply did.
        pw.gConfiguration.ChangeWasMade(false);
        const std::size_t before = boxes.Boxes().size();
        dialog.Action("check")->trigger();
        const auto shown = boxes.Boxes();
        ASSERT_EQ(shown.size(), before + 1);
        EXPECT_EQ(shown.back().prompt, c.message);
        EXPECT_EQ(shown.back().title, "Validation failed");
        EXPECT_EQ(shown.back().style, 48);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ((dialog.*c.box)()->text().toStdString(), c.typed);
        EXPECT_FALSE(pw.gConfiguration.ChangeWasMade());
        EXPECT_EQ(Item("SOURCE\\CACHE\\ENABLED"), "FALSE");
        EXPECT_EQ(Item(kDatapoints), datapoints);
    }
}

// Closing without an apply stores nothing and marks no change; the days stay at 14.
TEST_F(CacheDialog, ApplyNeverSavesTheFileAndCloseWritesNothing) {
    const std::string file = ConfigFile();
    {
        CommonTypeConfigCache dialog(pw);
        dialog.setDays()->setText("20");
        dialog.chkBytes()->setChecked(false);
        dialog.Action("close")->trigger();
        EXPECT_FALSE(pw.gConfiguration.ChangeWasMade());
        EXPECT_EQ(Item(kDays), "14");
    }
    CommonTypeConfigCache dialog(pw);
    dialog.setDays()->setText("20");
    dialog.Action("CHECK")->trigger();
    EXPECT_EQ(Item(kDays), "20");
    // The apply changed the item, yet the configuration file is exactly as it was.
    EXPECT_EQ(ConfigFile(), file);
}

}  // namespace

// The source cache settings dialog.
#include <QAction>
#include <QCheckBox>
#include <QRadioButton>
#include <QToolBar>

#include "ui/CommonTypeConfigCache.h"
#include "ui/SettingsDialogSupport.h"

namespace {

constexpr const char* kDatapoints = "SOURCE\\CACHE\\LIMIT_BY_DATAPOINTS_SETPOINT";
constexpr const char* kDays = "SOURCE\\CACHE\\LIMIT_BY_DAYS_SETPOINT";
constexpr const char* kBytes = "SOURCE\\CACHE\\LIMIT_BY_BYTES_SETPOINT";

using CacheDialog = SettingsDialogFixture;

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
    EXPECT_TRUE(dialog.enFalse()->isChecked());
    EXPECT_TRUE(dialog.chDatapoints()->isChecked());
    EXPECT_FALSE(dialog.chkDays()->isChecked());
    EXPECT_FALSE(dialog.chkBytes()->isChecked());
    // Set points are shown as stored.
    EXPECT_EQ(dialog.setBytes()->text(), " 12.5 ");
    EXPECT_EQ(dialog.setDays()->text(), "14");
    EXPECT_EQ(dialog.setDatapoints()->text(), "60480");
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(CacheDialog, SetPointsAreRoundedAndClamped) {
    struct Case {
        QLineEdit* (CommonTypeConfigCache::*box)() const;
        const char* key;
        const char* typed;
        const char* stored;
    };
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
        CommonTypeConfigCache dialog(pw);
        dialog.show();
        (dialog.*c.box)()->setText(QString::fromLatin1(c.typed));
        dialog.Action("check")->trigger();
        EXPECT_EQ(Item(c.key), c.stored);
        EXPECT_FALSE(dialog.isVisible());  // the dialog closes after an apply
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(CacheDialog, LettersKeepTheStoredValueAndTheRestIsStillApplied) {
    CommonTypeConfigCache dialog(pw);
    dialog.enTrue()->setChecked(true);
    dialog.chDatapoints()->setChecked(false);
    dialog.setDatapoints()->setText("500");
    dialog.setBytes()->setText("lots");
    dialog.setDays()->setText("3");
    EXPECT_TRUE(dialog.ApplySettings());
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].prompt,
              "Invalid value provided for 'SOURCE\\CACHE\\LIMIT_BY_BYTES_SETPOINT'. Will use previous value.");
    EXPECT_EQ(shown[0].title, "Validation failed");
    EXPECT_EQ(shown[0].style, 48);
    EXPECT_EQ(dialog.setBytes()->text(), "483840");
    EXPECT_EQ(Item(kBytes), "483840");
    // The keys before it and the day set point after it are written.
    EXPECT_EQ(Item("SOURCE\\CACHE\\ENABLED"), "TRUE");
    EXPECT_EQ(Item("SOURCE\\CACHE\\LIMIT_BY_DATAPOINTS"), "FALSE");
    EXPECT_EQ(Item(kDatapoints), "500");
    EXPECT_EQ(Item(kDays), "3");
    EXPECT_TRUE(dialog.enTrue()->isChecked());
}

TEST_F(CacheDialog, ANumberBeyondThirtyTwoBitsStopsTheApply) {
    CommonTypeConfigCache dialog(pw);
    dialog.show();
    dialog.enTrue()->setChecked(true);
    dialog.setDatapoints()->setText("7");
    dialog.setBytes()->setText("1e10");
    dialog.setDays()->setText("9");
    dialog.Action("check")->trigger();
    EXPECT_EQ(Prompts(), std::vector<std::string>{"Unable to apply settings"});
    EXPECT_EQ(boxes.Boxes()[0].style, 48);
    EXPECT_FALSE(dialog.isVisible());
    // What came before stays written; the rest is not.
    EXPECT_EQ(Item("SOURCE\\CACHE\\ENABLED"), "TRUE");
    EXPECT_EQ(Item(kDatapoints), "7");
    EXPECT_EQ(Item(kBytes), "483840");
    EXPECT_EQ(Item(kDays), "14");
}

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
    EXPECT_EQ(ConfigFile(), file);
}

}  // namespace

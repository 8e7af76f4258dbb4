/*
 * Exercises the source-settings dialog CustomConfig with GoogleTest and Qt Test. It checks that
 * stored configuration keys load into its controls, that edits are checked and stored by its check
 * and save actions, and that its folder page and column picker behave as an operator would see
 * them. The SourceDialog fixture copies the sample data into a scratch folder and installs a
 * RecordingPresenter, so every message box becomes a record the test can read. It then sets a
 * known group of keys and snapshots the whole configuration, so Restore can reset it between
 * table-driven cases. Most tests open a fresh dialog per case, act through clicks, typed keys and
 * synthetic focus events, then compare control state, stored keys, the status label and the
 * recorded prompts. Modal column pickers are handled by callbacks given to WhenModalAppears, and
 * each callback closes the picker so the click that opened it can return.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <functional>
#include <map>

#include "foundation/ConfigurationKeys.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingsReader.h"
#include "source/CustomSource.h"
#include "support/ProcessFixture.h"
#include "ui/CustomConfig.h"
#include "ui/GuiTestSupport.h"
#include "ui/SourceFilesPage.h"
#include "ui/frmSelectColumn.h"

namespace {

namespace fs = std::filesystem;

// The demo data folder under the samples directory named by the build macro. The fixture only
// reads it, copying its entries into the scratch folder before any dialog sees a path.
const fs::path kSampleData = fs::path(X27350_SAMPLES_DIR) / "demo" / "data";

// Replaces the whole text of a box by typing, not by setText. The keystrokes go through the box's
// own key handling, as an operator's would. Selecting and clearing first means a box holding "30"
// ends up with "5" after Type(box, "5"), not "305". An empty text leaves the box empty.
void Type(QLineEdit* box, const QString& text) {
    box->selectAll();
    box->clear();
    QTest::keyClicks(box, text);
}

// The modal window that came up, when it is the column picker; any other is
// closed, so that the test fails instead of waiting.
frmSelectColumn* PickerOf(QWidget* w) {
    // qobject_cast yields null for any other window class, so a stray modal box is told apart from
    // the picker without a crash.
    auto* picker = qobject_cast<frmSelectColumn*>(w);
    if (!picker) {
        // ADD_FAILURE does not return, so the window is still closed. That ends its modal loop and
        // lets the click that opened it return, and callers then see null and stop.
        ADD_FAILURE() << "not the column picker: " << w->metaObject()->className();
        w->close();
    }
    return picker;
}

// The page of the data files, which runs the folder test and asks for folders.
SourceFilesPage& Files(const CustomConfig& d) { return *Find<SourceFilesPage>(d, "SourceFilesPage"); }

// Leaving a box for another of the dialog's controls.
void Leave(QWidget* box) {
    // The event is delivered synchronously with sendEvent. The box's focus-out handling has
    // therefore run by the next line, and real keyboard focus never moves, so no other control's
    // focus handling is triggered.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &out);
}

// The configuration with every key at its default, and the demo's layout of
// the source: wide files of the sample, date and time in columns 1 and 2.
struct SourceDialog : ProcessFixture, ::testing::Test {
    // The order matters: the copy and the presenter come first, then the keys, and the snapshot
    // comes last. Restore therefore returns to these fixture values and not to the configuration's
    // bare defaults. dir and pw belong to ProcessFixture and are built before this body runs.
    SourceDialog() {
        // A copy of the sample, so that nothing run here can touch the bundled files.
        fs::create_directory(dir.file("scada"));
        // Each entry of the sample folder is copied flat into scratch/scada. copy_file throws if
        // an entry cannot be copied, which fails the fixture before any test runs.
        for (const auto& e : fs::directory_iterator(kSampleData)) {
            fs::copy_file(e.path(), fs::path(dir.file("scada")) / e.path().filename());
        }
        // Installed before any dialog exists, so even messages raised while a dialog loads land in
        // boxes.
        pw.gMsgBoxHandler.Presenter(&boxes);
        // The source path keeps its trailing "/", matching how the dialog shows folders, so
        // applying the loaded values unchanged writes the same text back. With REMOVE TRUE and
        // ARCHIVE FALSE, the delete option is the one loaded.
        Set({{"X27350\\SOURCE_DATA_PATH", data},
             {"X27350\\ARCHIVE_DATA_PATH", dir.file("archive")},
             {"X27350\\DATA\\TIME_COL", "2"},
             {"X27350\\ARCHIVE", "FALSE"},
             {"X27350\\REMOVE_SOURCEFILE", "TRUE"}});
        // Takes every key the configuration holds, including the five just set. Restore uses this
        // map as its target.
        pw.gConfiguration.forEachItem([this](const std::string& k, const std::string& v) { start[k] = v; });
    }
    // Every key back to what the fixture set.
    void Restore() {
        // Only keys present in the snapshot are reset. A key first created by a test after
        // construction keeps whatever value it last got.
        for (const auto& [k, v] : start) pw.gConfiguration.setItem(k, v);
    }
    // The std::map iterates in key order, so keys are stored alphabetically, one setItem each,
    // whatever order the caller listed them in.
    void Set(const std::map<std::string, std::string>& values) {
        for (const auto& [k, v] : values) pw.gConfiguration.setItem(k, v);
    }
    // Shown so that visibility, focus and keyboard checks work. The unique_ptr gives each case its
    // own dialog, destroyed at the end of the case, so no state carries over between cases.
    std::unique_ptr<CustomConfig> Open() {
        auto d = std::make_unique<CustomConfig>(pw);
        d->show();
        return d;
    }
    // The prompt text of every recorded box, oldest first, so a test can slice off the messages
    // raised by one action.
    std::vector<std::string> Prompts() const {
        std::vector<std::string> p;
        for (const auto& b : boxes.Boxes()) p.push_back(b.prompt);
        return p;
    }

    // Initialised before the constructor body because members are built before it runs, and dir
    // from the base class is ready by then.
    const std::string data = dir.file("scada") + "/";
    RecordingPresenter boxes;
    std::map<std::string, std::string> start;
};

// Each case resets to the fixture's keys, stores its own values on top and builds a dialog that is
// never shown, then reads its controls. Loading alone must raise no message box, whatever odd text
// a case stores.
TEST_F(SourceDialog, LoadingShowsTheStoredSettingsAsTheControlsHoldThem) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> stored;
        std::function<void(CustomConfig&)> check;
    };
    // Each case stores only the keys it is about; the others keep the fixture's values.
    const std::vector<Case> cases = {
        {"folders gain a separator; a mask is trimmed",
         {{"X27350\\SOURCE_DATA_PATH", "/data/scada"},
          {"X27350\\ARCHIVE_DATA_PATH", "C:\\"},
          {"X27350\\SOURCE_FILE_MASK", "  *.txt "}},
         [](CustomConfig& d) {
             // A folder stored without a trailing separator is shown with "/" appended.
             EXPECT_EQ(Find<QLineEdit>(d, "txtSourceFolder")->text(), "/data/scada/");
             // The stored text is C: followed by one backslash. It already ends in a separator, so
             // nothing is added.
             EXPECT_EQ(Find<QLineEdit>(d, "txtArchiveFolder")->text(), "C:\\");
             // The blanks around the stored mask are dropped, so "  *.txt " shows as "*.txt".
             EXPECT_EQ(Find<QComboBox>(d, "cmbFileExtension")->currentText(), "*.txt");
         }},
        {"a comma with blanks is the comma; anything else the tab",
         {{"X27350\\DATA_DELIMITER", " , "}},
         [](CustomConfig& d) { EXPECT_EQ(Find<QComboBox>(d, "cmbDataDelimiter")->currentIndex(), 0); }},
        {"a semicolon reads as the tab",
         {{"X27350\\DATA_DELIMITER", ";"}},
         [](CustomConfig& d) { EXPECT_EQ(Find<QComboBox>(d, "cmbDataDelimiter")->currentIndex(), 1); }},
        {"delete chosen: its day box only",
         {{"X27350\\REMOVE_SOURCEFILE", " true "}, {"X27350\\ARCHIVE", "FALSE"}, {"X27350\\DAYS_TO_REMOVE_FILES", "x"}},
         [](CustomConfig& d) {
             // " true " with blanks still selects deletion, because ARCHIVE is FALSE here.
             EXPECT_TRUE(Find<QRadioButton>(d, "optRemoveSource")->isChecked());
             EXPECT_TRUE(Find<QLineEdit>(d, "txtDaysToRemoveFiles")->isEnabled());
             EXPECT_FALSE(Find<QLineEdit>(d, "txtDaysToArchiveFiles")->isEnabled());
             EXPECT_FALSE(Find<QLineEdit>(d, "txtArchiveFolder")->isEnabled());
             EXPECT_FALSE(Find<QPushButton>(d, "btnArchiveBrowse")->isEnabled());
             // The stored day count "x" is not a number, so the box shows 30 instead.
             EXPECT_EQ(Find<QLineEdit>(d, "txtDaysToRemoveFiles")->text(), "30");
         }},
        {"both on (the defaults) shows archiving",
         {{"X27350\\REMOVE_SOURCEFILE", "TRUE"}, {"X27350\\ARCHIVE", "TRUE"}, {"X27350\\DAYS_TO_ARCHIVE", "45"}},
         [](CustomConfig& d) {
             // With both flags TRUE, the archive option wins and the delete option is left
             // unchecked.
             EXPECT_TRUE(Find<QRadioButton>(d, "optArchiveSource")->isChecked());
             EXPECT_FALSE(Find<QRadioButton>(d, "optRemoveSource")->isChecked());
             EXPECT_TRUE(Find<QLineEdit>(d, "txtDaysToArchiveFiles")->isEnabled());
             EXPECT_TRUE(Find<QLineEdit>(d, "txtArchiveFolder")->isEnabled());
             EXPECT_FALSE(Find<QLineEdit>(d, "txtDaysToRemoveFiles")->isEnabled());
             EXPECT_EQ(Find<QLineEdit>(d, "txtDaysToArchiveFiles")->text(), "45");
         }},
        {"neither on stays neither",
         {{"X27350\\REMOVE_SOURCEFILE", "FALSE"}, {"X27350\\ARCHIVE", "FALSE"}},
         [](CustomConfig& d) {
             // Neither flag set leaves both of these options unchecked and both day boxes
             // disabled.
             EXPECT_FALSE(Find<QRadioButton>(d, "optArchiveSource")->isChecked());
             EXPECT_FALSE(Find<QRadioButton>(d, "optRemoveSource")->isChecked());
             EXPECT_FALSE(Find<QLineEdit>(d, "txtDaysToArchiveFiles")->isEnabled());
             EXPECT_FALSE(Find<QLineEdit>(d, "txtDaysToRemoveFiles")->isEnabled());
         }},
        {"sort only for exactly TRUE; search-all as the source reads it",
         {{"X27350\\SORTED_ARRAY", "true"}, {"X27350\\SEARCH_ALL_FILES_4_TAGS", "True"}},
         [](CustomConfig& d) {
             // Lower-case "true" does not check the sort box, while "True" does check the
             // search-all option, so the two flags are read by different rules.
             EXPECT_FALSE(Find<QCheckBox>(d, "chkSortArray")->isChecked());
             EXPECT_TRUE(Find<QRadioButton>(d, "optSearchAllFiles")->isChecked());
         }},
        {"one date-time column disables the time frame; narrow enables its frame",
         {{"X27350\\DATA\\DATETIMEONECOLUMN", "1"},
          {"X27350\\SOURCE_DATA_FORMAT", " narrow "},
          {"X27350\\DATA\\RESULT_COL", "4"},
          {"X27350\\DATA\\TAG_COL", "3"}},
         [](CustomConfig& d) {
             // "1" in the one-column key selects one date-time column, which disables the separate
             // time frame.
             EXPECT_TRUE(Find<QRadioButton>(d, "optDateOneColumn")->isChecked());
             EXPECT_FALSE(Find<QFrame>(d, "frmTime")->isEnabled());
             // " narrow " with blanks and in lower case still selects the narrow layout.
             EXPECT_TRUE(Find<QRadioButton>(d, "optNarrow")->isChecked());
             EXPECT_TRUE(Find<QGroupBox>(d, "frmNarrowMap")->isEnabled());
             EXPECT_EQ(Find<QLineEdit>(d, "txtResult_Col")->text(), "4");
             EXPECT_EQ(Find<QLineEdit>(d, "txtTag_Col")->text(), "3");
         }},
        {"wide: the narrow frame is off but holds the columns",
         {{"X27350\\SOURCE_DATA_FORMAT", "WIDE"}, {"X27350\\DATA\\RESULT_COL", "7"}},
         [](CustomConfig& d) {
             EXPECT_TRUE(Find<QRadioButton>(d, "optWide")->isChecked());
             // Wide leaves the narrow map disabled, yet its boxes still load the stored columns,
             // here 7, and the time column keeps the fixture's 2.
             EXPECT_FALSE(Find<QGroupBox>(d, "frmNarrowMap")->isEnabled());
             EXPECT_EQ(Find<QLineEdit>(d, "txtResult_Col")->text(), "7");
             EXPECT_TRUE(Find<QFrame>(d, "frmTime")->isEnabled());
             EXPECT_EQ(Find<QLineEdit>(d, "txtTime_Col")->text(), "2");
         }},
        {"header rows: the flag converted, the number only when numeric",
         {{"X27350\\HEADER_ROW_EXISTS", "0"}, {"X27350\\NUMBER_HEADER_ROWS", "many"}},
         [](CustomConfig& d) {
             // "0" unchecks the header box, and the count "many" is not numeric, so the box shows
             // 1.
             EXPECT_FALSE(Find<QCheckBox>(d, "chkHeaderRowExists")->isChecked());
             EXPECT_EQ(Find<QLineEdit>(d, "txtNumberHeaderRows")->text(), "1");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restore comes before each case's own Set, so one case's stored values never reach the
        // next.
        Restore();
        Set(c.stored);
        CustomConfig d(pw);
        c.check(d);
    }
    // Checked once after all cases: no load in the table raised a message box.
    EXPECT_TRUE(boxes.Boxes().empty());
}

// A flag shows as the program reads it, whatever text is stored: the removal
// step, for one, also takes 1.
TEST_F(SourceDialog, FlagsShowAsTheProgramReadsThem) {
    // Each flag key is paired with the control that shows it. All four are read as checkable
    // buttons.
    const std::pair<Key, const char*> flags[] = {
        {Key::RemoveSourceFile, "optRemoveSource"},
        {Key::SortedArray, "chkSortArray"},
        {Key::SearchAllFiles4Tags, "optSearchAllFiles"},
        {Key::HeaderRowExists, "chkHeaderRowExists"},
    };
    // Each text is stored under every flag at once, then compared one flag at a time.
    for (const std::string text : {"YES", " yes ", "Yes", "1", "TRUE", ""}) {
        Restore();
        for (const auto& [key, button] : flags) Set({{Path(key), text}});
        Set({{Path(Key::Archive), "FALSE"}});  // with both on the dialog shows archiving
        CustomConfig d(pw);
        for (const auto& [key, button] : flags) {
            // The expected value comes from SettingsReader itself, not from a fixed table, so the
            // dialog must agree with the reader for every text, whatever rule Flag applies.
            EXPECT_EQ(Find<QAbstractButton>(d, button)->isChecked(), SettingsReader(pw.gConfiguration).Flag(key))
                << Path(key) << "='" << text << "'";
        }
        Restore();
        // ARCHIVE is checked on its own with REMOVE FALSE, so that its option shows the archive
        // flag alone and not the combined choice.
        Set({{Path(Key::Archive), text}, {Path(Key::RemoveSourceFile), "FALSE"}});
        CustomConfig archive(pw);
        EXPECT_EQ(Find<QAbstractButton>(archive, "optArchiveSource")->isChecked(),
                  SettingsReader(pw.gConfiguration).Flag(Key::Archive))
            << "'" << text << "'";
    }
}

// No fixture here: only the general tree is defined, so the source keys the dialog reads are
// absent.
TEST(SourceDialogWithoutSourceKeys, SaysTheLoadFailedAndRefusesToApply) {
    FakeClock clock;
    ProcessWide pw{clock};
    RecordingPresenter boxes;
    pw.gMsgBoxHandler.Presenter(&boxes);
    DefineGeneralTree(pw.gConfiguration, clock.Now());
    CustomConfig d(pw);
    // Exactly one box is raised, and it is raised during construction.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].prompt, "Failed to refresh UI from CONFIG");
    // A folder is typed so the folder check passes and the apply goes on to the column checks.
    Type(Find<QLineEdit>(d, "txtSourceFolder"), "/data/scada");
    d.Action("check")->trigger();
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    // The empty column box is refused before any key is looked at.
    EXPECT_EQ(boxes.Boxes()[1].prompt, "Error, DATE column must be numeric greater than 1");
    // With both columns valid, every box check passes and the apply reaches the missing keys,
    // which gives the generic refusal.
    Type(Find<QLineEdit>(d, "txtDate_Col"), "1");
    Type(Find<QLineEdit>(d, "txtTime_Col"), "2");
    d.Action("check")->trigger();
    ASSERT_EQ(boxes.Boxes().size(), 3u);
    EXPECT_EQ(boxes.Boxes()[2].prompt, "Unable to apply settings");
}

TEST_F(SourceDialog, OptionsEnableTheirBoxes) {
    auto d = Open();
    // Choosing archive enables its day box, its folder and its browse button, and disables the
    // delete day box.
    Find<QRadioButton>(*d, "optArchiveSource")->click();
    EXPECT_TRUE(Find<QLineEdit>(*d, "txtDaysToArchiveFiles")->isEnabled());
    EXPECT_TRUE(Find<QLineEdit>(*d, "txtArchiveFolder")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(*d, "btnArchiveBrowse")->isEnabled());
    EXPECT_FALSE(Find<QLineEdit>(*d, "txtDaysToRemoveFiles")->isEnabled());
    // The two options are exclusive, so choosing delete unchecks archive and reverses which boxes
    // are enabled.
    Find<QRadioButton>(*d, "optRemoveSource")->click();
    EXPECT_FALSE(Find<QRadioButton>(*d, "optArchiveSource")->isChecked());
    EXPECT_FALSE(Find<QLineEdit>(*d, "txtDaysToArchiveFiles")->isEnabled());
    EXPECT_FALSE(Find<QLineEdit>(*d, "txtArchiveFolder")->isEnabled());
    EXPECT_TRUE(Find<QLineEdit>(*d, "txtDaysToRemoveFiles")->isEnabled());
    // One date-time column disables the time frame, and two columns enable it again.
    Find<QRadioButton>(*d, "optDateOneColumn")->click();
    EXPECT_FALSE(Find<QFrame>(*d, "frmTime")->isEnabled());
    Find<QRadioButton>(*d, "optDateTwoColumns")->click();
    EXPECT_TRUE(Find<QFrame>(*d, "frmTime")->isEnabled());
    // The narrow map is enabled only while the narrow layout is chosen.
    Find<QRadioButton>(*d, "optNarrow")->click();
    EXPECT_TRUE(Find<QGroupBox>(*d, "frmNarrowMap")->isEnabled());
    Find<QRadioButton>(*d, "optWide")->click();
    EXPECT_FALSE(Find<QGroupBox>(*d, "frmNarrowMap")->isEnabled());
}

// On focus-out, a day box is held to the range 7 to 1000, and text that is not a number becomes
// 30. For example, 5 shows 7 and 2000 shows 1000, with one message each. The wording differs
// slightly between the archive box and the delete box. Values on the bounds, 7 and 1000, raise
// nothing.
TEST_F(SourceDialog, LeavingADayBoxKeepsItsCountWithinItsRange) {
    struct Case {
        bool archive;
        const char* typed;
        const char* shown;
        std::string message;  // "" for none
    };
    const std::vector<Case> cases = {
        {true, "5", "7", "Days cannot be less than 7.\r\rSetting the value to 7 days"},
        {false, "5", "7", "Days cannot be less than 7.\r\rSetting value to 7 days"},
        {true, "2000", "1000", "Days cannot be greater than 1000.\r\rSetting the value to 1000 days"},
        {false, "1001", "1000", "Days cannot be greater than 1000.\r\rSetting value to 1000 days"},
        {true, "many", "30", "Days has to be numeric.\r\rSetting value to 30 days"},
        {false, "", "30", "Days has to be numeric.\r\rSetting value to 30 days"},
        {true, "7", "7", ""},
        {false, "1000", "1000", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.archive ? "archive " : "delete ") + c.typed);
        // A fresh dialog per case, so a corrected box from one case cannot affect the next.
        auto d = Open();
        (c.archive ? Find<QRadioButton>(*d, "optArchiveSource") : Find<QRadioButton>(*d, "optRemoveSource"))->click();
        QLineEdit* box =
            c.archive ? Find<QLineEdit>(*d, "txtDaysToArchiveFiles") : Find<QLineEdit>(*d, "txtDaysToRemoveFiles");
        Type(box, c.typed);
        // Counted after typing, so only a message raised by leaving the box is compared.
        const std::size_t before = boxes.Boxes().size();
        Leave(box);
        EXPECT_EQ(box->text(), c.shown);
        const auto shown = boxes.Boxes();
        if (c.message.empty()) {
            EXPECT_EQ(shown.size(), before);
        } else {
            ASSERT_EQ(shown.size(), before + 1);
            EXPECT_EQ(shown.back().prompt, c.message);
        }
    }
}

// Each case changes the loaded dialog, then presses Apply. Keys are set to
// "unchanged" before, so that what the apply did not reach shows.
// Every box is checked before anything is stored: a refusal gives one
// message naming its box and stores nothing of that apply. After an apply
// each box shows what was stored.
TEST_F(SourceDialog, ApplyChecksEveryBoxThenStoresAndShowsTheStoredValues) {
    // applied says whether the status label reached "Settings Applied". messages holds the prompts
    // the apply raises. stored and untouched say which keys must and must not change. shown holds
    // box texts after the apply.
    struct Case {
        const char* name;
        std::function<void(CustomConfig&)> edit;
        bool applied;
        std::vector<std::string> messages;
        std::map<std::string, std::string> stored;
        std::vector<std::string> untouched;
        std::map<std::string, std::string> shown = {};  // box -> text after the apply
    };
    const std::vector<Case> cases = {
        {"a mask typed in lower case is stored as typed",
         [](CustomConfig& d) {
             // The mask is typed into the combo's own line edit after clearing it, so the combo's
             // current text is exactly what was typed.
             Find<QComboBox>(d, "cmbFileExtension")->lineEdit()->clear();
             QTest::keyClicks(Find<QComboBox>(d, "cmbFileExtension")->lineEdit(), "*.txt");
         },
         true,
         {},
         {{"X27350\\SOURCE_FILE_MASK", "*.txt"}},
         {}},
        {"the import folder gains its separator",
         [](CustomConfig& d) { Type(Find<QLineEdit>(d, "txtSourceFolder"), "/data/scada"); },
         true,
         {},
         {{"X27350\\SOURCE_DATA_PATH", "/data/scada/"}},
         {}},
        {"a blank import folder refuses the apply",
         [](CustomConfig& d) { Type(Find<QLineEdit>(d, "txtSourceFolder"), "   "); },
         false,
         {"Error, must specify Import Folder"},
         {},
         {"X27350\\SOURCE_DATA_PATH", "X27350\\ARCHIVE_DATA_PATH", "X27350\\SOURCE_FILE_MASK"}},
        {"archiving without an archive folder refuses the apply",
         [](CustomConfig& d) {
             Find<QRadioButton>(d, "optArchiveSource")->click();
             // A single blank counts as no folder. SOURCE_DATA_PATH is listed as untouched even
             // though it passes its check, which proves nothing is stored before every box is
             // checked.
             Type(Find<QLineEdit>(d, "txtArchiveFolder"), " ");
         },
         false,
         {"Error, must specify Archive Folder"},
         {},
         {"X27350\\SOURCE_DATA_PATH", "X27350\\ARCHIVE_DATA_PATH", "X27350\\SOURCE_FILE_MASK", "X27350\\ARCHIVE"}},
        {"deleting needs no archive folder; the folder is stored all the same",
         [](CustomConfig& d) {
             Find<QRadioButton>(d, "optRemoveSource")->click();
             // Deletion does not check the archive folder, so the empty text is stored as it
             // stands.
             Type(Find<QLineEdit>(d, "txtArchiveFolder"), "");
         },
         true,
         {},
         {{"X27350\\ARCHIVE_DATA_PATH", ""}, {"X27350\\REMOVE_SOURCEFILE", "TRUE"}, {"X27350\\ARCHIVE", "FALSE"}},
         {}},
        {"tab, search-all, narrow, sort and the day counts",
         [](CustomConfig& d) {
             // Index 1 of the delimiter list is stored as a tab character.
             Find<QComboBox>(d, "cmbDataDelimiter")->setCurrentIndex(1);
             Find<QRadioButton>(d, "optSearchAllFiles")->click();
             Find<QRadioButton>(d, "optNarrow")->click();
             Find<QCheckBox>(d, "chkSortArray")->click();
             Find<QRadioButton>(d, "optArchiveSource")->click();
             // 90 lies inside 7 to 1000, so it is stored without a message.
             Type(Find<QLineEdit>(d, "txtDaysToArchiveFiles"), "90");
             Type(Find<QLineEdit>(d, "txtResult_Col"), "4");
             // Blanks around a column number are dropped, so " 3 " is stored as "3".
             Type(Find<QLineEdit>(d, "txtTag_Col"), " 3 ");
         },
         true,
         {},
         {{"X27350\\DATA_DELIMITER", "\t"},
          {"X27350\\SEARCH_ALL_FILES_4_TAGS", "TRUE"},
          {"X27350\\SOURCE_DATA_FORMAT", "NARROW"},
          {"X27350\\SORTED_ARRAY", "TRUE"},
          {"X27350\\ARCHIVE", "TRUE"},
          {"X27350\\REMOVE_SOURCEFILE", "FALSE"},
          {"X27350\\DAYS_TO_ARCHIVE", "90"},
          {"X27350\\DATA\\RESULT_COL", "4"},
          {"X27350\\DATA\\TAG_COL", "3"}},
         {}},
        {"a day count typed but not left is held to its range",
         [](CustomConfig& d) { Type(Find<QLineEdit>(d, "txtDaysToRemoveFiles"), "3"); },
         true,
         {"Days cannot be less than 7.\r\rSetting value to 7 days"},
         {{"X27350\\DAYS_TO_REMOVE_FILES", "7"}},
         {},
         {{"txtDaysToRemoveFiles", "7"}}},
        {"a day count with a fraction is rounded",
         [](CustomConfig& d) { Type(Find<QLineEdit>(d, "txtDaysToRemoveFiles"), "44.5"); },
         true,
         {},
         {{"X27350\\DAYS_TO_REMOVE_FILES", "44"}},
         {},
         {{"txtDaysToRemoveFiles", "44"}}},
        {"header rows checked with text that is no number refuse the apply",
         [](CustomConfig& d) {
             // click toggles, so the box is clicked only when not already checked, whatever the
             // fixture loaded.
             if (!Find<QCheckBox>(d, "chkHeaderRowExists")->isChecked())
                 Find<QCheckBox>(d, "chkHeaderRowExists")->click();
             // A checked header box makes the count mandatory. "abc" refuses the apply and stays
             // in the box.
             Type(Find<QLineEdit>(d, "txtNumberHeaderRows"), "abc");
         },
         false,
         {"Invalid value provided for 'Number of Header Row Exists': \"abc\" is not a number 0 or more. Nothing was "
          "applied."},
         {},
         {"X27350\\HEADER_ROW_EXISTS", "X27350\\NUMBER_HEADER_ROWS", "X27350\\SOURCE_DATA_PATH"},
         {{"txtNumberHeaderRows", "abc"}}},
        {"header rows are rounded and held at 0 or more",
         [](CustomConfig& d) {
             if (!Find<QCheckBox>(d, "chkHeaderRowExists")->isChecked())
                 Find<QCheckBox>(d, "chkHeaderRowExists")->click();
             // A negative count is held at zero, so "-2" is stored and shown as 0.
             Type(Find<QLineEdit>(d, "txtNumberHeaderRows"), "-2");
         },
         true,
         {},
         {{"X27350\\HEADER_ROW_EXISTS", "TRUE"}, {"X27350\\NUMBER_HEADER_ROWS", "0"}},
         {},
         {{"txtNumberHeaderRows", "0"}}},
        {"header rows unchecked: the number is not stored",
         [](CustomConfig& d) {
             // An unconditional toggle: the expected FALSE shows the box loads checked, and the
             // typed 4 must then be left unstored.
             Find<QCheckBox>(d, "chkHeaderRowExists")->click();
             Type(Find<QLineEdit>(d, "txtNumberHeaderRows"), "4");
         },
         true,
         {},
         {{"X27350\\HEADER_ROW_EXISTS", "FALSE"}},
         {"X27350\\NUMBER_HEADER_ROWS"}},
        {"date column 0",
         [](CustomConfig& d) { Type(Find<QLineEdit>(d, "txtDate_Col"), "0"); },
         false,
         {"Error, DATE column cannot be less than 1"},
         {},
         {"X27350\\SOURCE_FILE_MASK", "X27350\\SORTED_ARRAY", "X27350\\DATA\\DATE_COL",
          "X27350\\DATA\\DATETIMEONECOLUMN", "X27350\\DATA\\TIME_COL"},
         {{"txtDate_Col", "0"}}},
        {"date column x",
         [](CustomConfig& d) { Type(Find<QLineEdit>(d, "txtDate_Col"), "x"); },
         false,
         {"Error, DATE column must be numeric greater than 1"},
         {},
         {"X27350\\DATA\\DATE_COL", "X27350\\DATA\\DATETIMEONECOLUMN"}},
        {"column 1 is accepted",
         [](CustomConfig& d) {
             // Column 1 is the lowest accepted, for both date and time.
             Type(Find<QLineEdit>(d, "txtDate_Col"), "1");
             Type(Find<QLineEdit>(d, "txtTime_Col"), "1");
         },
         true,
         {},
         {{"X27350\\DATA\\DATE_COL", "1"}, {"X27350\\DATA\\TIME_COL", "1"}},
         {}},
        {"time column 0 with two columns",
         [](CustomConfig& d) { Type(Find<QLineEdit>(d, "txtTime_Col"), "0"); },
         false,
         {"Error, TIME column cannot be less than 1"},
         {},
         {"X27350\\DATA\\DATE_COL", "X27350\\DATA\\DATETIMEONECOLUMN", "X27350\\DATA\\TIME_COL"}},
        {"time column q with two columns",
         [](CustomConfig& d) { Type(Find<QLineEdit>(d, "txtTime_Col"), "q"); },
         false,
         {"Error, TIME column must be numeric greater than 1"},
         {},
         {"X27350\\DATA\\TIME_COL"}},
        {"one column: the time column is neither checked nor stored",
         [](CustomConfig& d) {
             // With one date-time column, the time box is skipped, so even "q" neither refuses the
             // apply nor reaches TIME_COL.
             Find<QRadioButton>(d, "optDateOneColumn")->click();
             Type(Find<QLineEdit>(d, "txtTime_Col"), "q");
         },
         true,
         {},
         {{"X27350\\DATA\\DATETIMEONECOLUMN", "TRUE"}},
         {"X27350\\DATA\\TIME_COL"}},
        {"wide: result and tag columns are neither checked nor stored",
         [](CustomConfig& d) {
             // Wide skips the result and tag boxes, so "zz" and an empty tag are accepted and
             // leave their keys unchanged.
             Type(Find<QLineEdit>(d, "txtResult_Col"), "zz");
             Type(Find<QLineEdit>(d, "txtTag_Col"), "");
         },
         true,
         {},
         {{"X27350\\SOURCE_DATA_FORMAT", "WIDE"}},
         {"X27350\\DATA\\RESULT_COL", "X27350\\DATA\\TAG_COL"}},
        {"narrow: a result column that is no number",
         [](CustomConfig& d) {
             Find<QRadioButton>(d, "optNarrow")->click();
             Type(Find<QLineEdit>(d, "txtResult_Col"), "zz");
         },
         false,
         {"Error, RESULT column must be numeric"},
         {},
         {"X27350\\SOURCE_DATA_FORMAT", "X27350\\DATA\\RESULT_COL", "X27350\\DATA\\TAG_COL"}},
        {"narrow: a tag column that is no number, after the result column",
         [](CustomConfig& d) {
             Find<QRadioButton>(d, "optNarrow")->click();
             // A valid result column lets the check reach the tag box, whose text then gives the
             // only message.
             Type(Find<QLineEdit>(d, "txtResult_Col"), "5");
             Type(Find<QLineEdit>(d, "txtTag_Col"), "tag");
         },
         false,
         {"Error, TAG column must be numeric"},
         {},
         {"X27350\\DATA\\RESULT_COL", "X27350\\DATA\\TAG_COL"}},
        {"narrow: a tag column before the first column",
         [](CustomConfig& d) {
             Find<QRadioButton>(d, "optNarrow")->click();
             Type(Find<QLineEdit>(d, "txtTag_Col"), "0");
         },
         false,
         {"Error, TAG column cannot be less than 1"},
         {},
         {"X27350\\DATA\\TAG_COL"}},
        {"narrow: columns are shown as stored",
         [](CustomConfig& d) {
             Find<QRadioButton>(d, "optNarrow")->click();
             // "4.5" is stored as 4, and the boxes then show the stored value, not the typed one.
             Type(Find<QLineEdit>(d, "txtResult_Col"), "4.5");
             Type(Find<QLineEdit>(d, "txtTag_Col"), " 3 ");
         },
         true,
         {},
         {{"X27350\\DATA\\RESULT_COL", "4"}, {"X27350\\DATA\\TAG_COL", "3"}},
         {},
         {{"txtResult_Col", "4"}, {"txtTag_Col", "3"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = Open();
        // Seeded after the dialog has loaded, so its controls hold the fixture values. Any key the
        // apply writes replaces "unchanged", and any key it skips keeps it.
        for (const std::string& key : c.untouched) pw.gConfiguration.setItem(key, "unchanged");
        // A marker: if the apply never sets the status label, it still reads "before".
        Find<QLabel>(*d, "lblstatus2")->setText("before");
        c.edit(*d);
        const std::size_t before = boxes.Boxes().size();
        // The change flag is cleared just before the apply, so a refused apply can prove that it
        // stored nothing at all.
        pw.gConfiguration.ChangeWasMade(false);
        d->Action("check")->trigger();
        const auto all = Prompts();
        // Only prompts raised by this apply are compared; earlier ones from opening or editing are
        // cut off.
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()), c.messages);
        EXPECT_EQ(Find<QLabel>(*d, "lblstatus2")->text(), c.applied ? "Settings Applied" : "before");
        // Applying, refused or not, leaves the dialog open.
        EXPECT_TRUE(d->isVisible());
        if (!c.applied) {
            EXPECT_FALSE(pw.gConfiguration.ChangeWasMade()) << "nothing of a refused apply is stored";
        }
        for (const auto& [key, value] : c.stored) EXPECT_EQ(Item(key), value) << key;
        for (const std::string& key : c.untouched) EXPECT_EQ(Item(key), "unchanged") << key;
        for (const auto& [box, text] : c.shown) EXPECT_EQ(Find<QLineEdit>(*d, box.c_str())->text().toStdString(), text);
        // Restore puts the "unchanged" and edited keys back to their fixture values for the next
        // case.
        Restore();
    }
}

// A refused apply moves to the tab holding the offending box and focuses that box, without reading
// any data file.
TEST_F(SourceDialog, AFailedCheckPutsTheFocusOnItsBoxOnItsTab) {
    auto d = Open();
    // hasFocus only turns true on a widget in the active window, so the dialog is made active
    // first.
    QApplication::setActiveWindow(d.get());
    Type(Find<QLineEdit>(*d, "txtDate_Col"), "x");
    EXPECT_EQ(Find<QTabWidget>(*d, "tabs")->currentIndex(), 0);
    d->Action("check")->trigger();
    EXPECT_EQ(Find<QTabWidget>(*d, "tabs")->currentIndex(), 1);
    // Polled for up to 5000 ms, because the focus change is not checked as being in place the
    // moment the action returns.
    EXPECT_TRUE(WaitUntil([&] { return Find<QLineEdit>(*d, "txtDate_Col")->hasFocus(); }, 5000));
    // Moving to the tab for the refusal opened no data file.
    EXPECT_EQ(Find<QLabel>(*d, "lblstatus2")->text(), "");
}

// Archiving, deleting and keeping the data files are three choices: each
// is shown as loaded, can be chosen by keyboard from any other, and is
// stored as exactly that choice.
TEST_F(SourceDialog, TheOldFilesChoiceRoundTripsIncludingNeither) {
    // All four stored combinations map to one of three options; both TRUE shows archive.
    const struct {
        const char* archive;
        const char* remove;
        const char* shown;
    } stored[] = {{"FALSE", "FALSE", "optKeepSource"},
                  {"TRUE", "FALSE", "optArchiveSource"},
                  {"FALSE", "TRUE", "optRemoveSource"},
                  {"TRUE", "TRUE", "optArchiveSource"}};
    // Each choice and the pair of flags it must store.
    const struct {
        const char* option;
        const char* archive;
        const char* remove;
    } chosen[] = {{"optKeepSource", "FALSE", "FALSE"},
                  {"optArchiveSource", "TRUE", "FALSE"},
                  {"optRemoveSource", "FALSE", "TRUE"}};
    // 4 stored states times 3 choices gives 12 round trips, each reset by Restore at the end.
    for (const auto& s : stored) {
        for (const auto& c : chosen) {
            SCOPED_TRACE(std::string(s.archive) + "/" + s.remove + " -> " + c.option);
            Set({{"X27350\\ARCHIVE", s.archive}, {"X27350\\REMOVE_SOURCEFILE", s.remove}});
            auto d = Open();
            // Made active so the arrow keys reach the radio group's focused button.
            QApplication::setActiveWindow(d.get());
            EXPECT_TRUE(Find<QRadioButton>(*d, s.shown)->isChecked());
            // Arrow keys move the choice within the group, as the operator does.
            auto* target = Find<QRadioButton>(*d, c.option);
            QRadioButton* at = Find<QRadioButton>(*d, s.shown);
            at->setFocus();
            // Two Down presses followed by four Up presses reach each of the three options from
            // each starting one, whatever their order in the group. The loop stops as soon as the
            // target is checked.
            for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up}) {
                if (target->isChecked()) break;
                // Arrow keys move focus as well as the check, so each key goes to whichever button
                // holds focus now.
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus ? focus : at, key);
            }
            ASSERT_TRUE(target->isChecked());
            d->Action("check")->trigger();
            // The apply stores exactly the chosen pair of flags.
            EXPECT_EQ(Item("X27350\\ARCHIVE"), c.archive);
            EXPECT_EQ(Item("X27350\\REMOVE_SOURCEFILE"), c.remove);
            EXPECT_EQ(Find<QLabel>(*d, "lblstatus2")->text(), "Settings Applied");
            // Loaded again, the dialog shows what was chosen.
            auto again = Open();
            // A second dialog built from the stored keys shows the same choice.
            EXPECT_TRUE(Find<QRadioButton>(*again, c.option)->isChecked());
            // Keeping the files needs no day count and no archive folder.
            const bool keep = std::string(c.option) == "optKeepSource";
            // The archive folder is enabled only for the archive choice, not for keep or delete.
            EXPECT_EQ(Find<QLineEdit>(*again, "txtArchiveFolder")->isEnabled(),
                      !keep && std::string(c.option) == "optArchiveSource");
            EXPECT_FALSE(keep && Find<QLineEdit>(*again, "txtDaysToRemoveFiles")->isEnabled());
            Restore();
        }
    }
}

TEST_F(SourceDialog, SaveWritesTheFileAndSaysSoOnlyWhenItDid) {
    // Saving writes to this scratch path, which the test reads back.
    pw.gConfiguration.path(dir.file("x27350.xml"));
    auto d = Open();
    Type(Find<QLineEdit>(*d, "txtDate_Col"), "3");
    d->Action("save")->trigger();
    // A good save raises a single information box and extends the status text.
    ASSERT_EQ(Prompts(), std::vector<std::string>{"Saved successfully"});
    EXPECT_EQ(boxes.Boxes().back().style, MsgBox::Information);
    EXPECT_EQ(Find<QLabel>(*d, "lblstatus2")->text(), "Settings Applied and Saved");
    // The file holds the applied date column, found as its XML element.
    EXPECT_NE(ReadText(dir.file("x27350.xml")).find("<DATE_COL>3</DATE_COL>"), std::string::npos);

    // A file that cannot be written: the values stay applied, the status line says no more.
    pw.gConfiguration.path(dir.file("missing/x27350.xml"));
    Type(Find<QLineEdit>(*d, "txtDate_Col"), "4");
    // The parent folder of the new path does not exist, so the save fails after the apply has
    // already succeeded.
    d->Action("save")->trigger();
    EXPECT_EQ(Prompts().back(), "Unable to save configuration");
    EXPECT_EQ(boxes.Boxes().back().style, MsgBox::Exclamation);
    EXPECT_EQ(Find<QLabel>(*d, "lblstatus2")->text(), "Settings Applied");
    // The failed save leaves the new value stored in the configuration.
    EXPECT_EQ(Item("X27350\\DATA\\DATE_COL"), "4");

    // A refused apply saves nothing and says only what was refused.
    pw.gConfiguration.path(dir.file("x27350.xml"));
    // A date column of 0 refuses the apply, so the save is not attempted.
    Type(Find<QLineEdit>(*d, "txtDate_Col"), "0");
    d->Action("save")->trigger();
    EXPECT_EQ(Prompts().back(), "Error, DATE column cannot be less than 1");
    // The file still holds 3, so the refused save did not write.
    EXPECT_NE(ReadText(dir.file("x27350.xml")).find("<DATE_COL>3</DATE_COL>"), std::string::npos);
}

TEST_F(SourceDialog, AnAppliedChangeDropsTheKeptSourceSoTheNextImportReadsIt) {
    // Folders stored as the dialog shows them, so that an apply of the loaded values changes nothing.
    Set({{"SOURCE\\STATICCOMMONIMPORT", "TRUE"},
         {"X27350\\REMOVE_SOURCEFILE", "FALSE"},
         {"X27350\\ARCHIVE_DATA_PATH", dir.file("archive") + "/"}});
    // Made while the stored layout is wide, as the assertion confirms.
    auto kept = std::make_shared<CustomSource>(pw);
    ASSERT_TRUE(kept->WideFormat());
    pw.customSource = kept;
    // Watches the source's lifetime without keeping it alive.
    std::weak_ptr<IImportSource> watch = kept;
    // After the reset, pw holds the only owner, so expiry proves that pw dropped the source.
    kept.reset();

    auto d = Open();
    // Nothing changed: the source stays.
    d->Action("check")->trigger();
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(pw.customSource, watch.lock());

    // The format chosen when it was made no longer holds: it goes, and a new
    // one reads the applied format.
    Find<QRadioButton>(*d, "optNarrow")->click();
    d->Action("check")->trigger();
    EXPECT_EQ(Find<QLabel>(*d, "lblstatus2")->text(), "Settings Applied");
    // A changed layout, with the static-import key TRUE, drops the source and destroys it.
    EXPECT_EQ(pw.customSource, nullptr);
    EXPECT_TRUE(watch.expired());
    // A source built now reads the narrow layout that was just applied.
    EXPECT_FALSE(CustomSource(pw).WideFormat());

    // A source renewed by every import anyway is left to the import.
    Set({{"SOURCE\\STATICCOMMONIMPORT", "FALSE"}});
    auto renewed = std::make_shared<CustomSource>(pw);
    pw.customSource = renewed;
    // With the static-import key FALSE, even a real change leaves the source in place.
    Find<QCheckBox>(*d, "chkSortArray")->click();
    d->Action("check")->trigger();
    EXPECT_EQ(pw.customSource, renewed);
}

TEST_F(SourceDialog, TestConnectionLooksAtTheFolderOffTheWindowsThread) {
    struct Case {
        const char* name;
        std::string folder;
        bool archive;  // else delete
        std::string box;
        std::string status;
    };
    // Inside the scratch folder but never created.
    const std::string missing = dir.file("missing");
    const std::vector<Case> cases = {
        {"a folder that is not there", missing, false, "Unable to make connection to source folder specified", ""},
        {"a file is no folder", data + "plant_20240304.csv", false,
         "Unable to make connection to source folder specified", ""},
        {"deleting: the folder is writable", dir.path(), false, "", "Test Connection Successful"},
        {"archiving: the folder is writable", dir.path(), true, "", "Test Connection Successful"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = Open();
        (c.archive ? Find<QRadioButton>(*d, "optArchiveSource") : Find<QRadioButton>(*d, "optRemoveSource"))->click();
        // Typed through the keys, so the test starts from the box's text.
        Type(Find<QLineEdit>(*d, "txtSourceFolder"), QString::fromStdString(c.folder));
        const std::size_t before = boxes.Boxes().size();
        Find<QPushButton>(*d, "btnTestConnection")->click();
        // The button is disabled right after the click, showing that the test has not finished
        // within the click.
        EXPECT_FALSE(Find<QPushButton>(*d, "btnTestConnection")->isEnabled());
        // Waits up to 10 s for the folder test to end, then expects the button to be enabled
        // again.
        ASSERT_TRUE(WaitUntil([&] { return !Files(*d).TestRunning(); }, 10000));
        EXPECT_TRUE(Find<QPushButton>(*d, "btnTestConnection")->isEnabled());
        // The typed folder gains a "/" whatever the result, including a file path or a missing
        // folder.
        EXPECT_EQ(Find<QLineEdit>(*d, "txtSourceFolder")->text().toStdString(), c.folder + "/");
        if (c.box.empty()) {
            // Success raises no box and reports only on the status line.
            EXPECT_EQ(boxes.Boxes().size(), before);
        } else {
            ASSERT_EQ(boxes.Boxes().size(), before + 1);
            EXPECT_EQ(boxes.Boxes().back().prompt, c.box);
            EXPECT_EQ(boxes.Boxes().back().title, "Test Connection");
        }
        // On failure the status line stays empty and the box carries the message.
        EXPECT_EQ(Find<QLabel>(*d, "lblstatus2")->text().toStdString(), c.status);
    }
    // The probe's file is gone again, and a name already taken is passed over.
    WriteText(dir.file("1.tmp"), "mine");
    auto d = Open();
    Type(Find<QLineEdit>(*d, "txtSourceFolder"), QString::fromStdString(dir.path()));
    Find<QPushButton>(*d, "btnTestConnection")->click();
    ASSERT_TRUE(WaitUntil([&] { return !Files(*d).TestRunning(); }, 10000));
    EXPECT_EQ(Find<QLabel>(*d, "lblstatus2")->text(), "Test Connection Successful");
    EXPECT_EQ(ReadText(dir.file("1.tmp")), "mine");
    // No second temporary file remains after the test.
    EXPECT_FALSE(fs::exists(dir.file("2.tmp")));
}

TEST_F(SourceDialog, TestConnectionSaysWhenTheFolderCannotBeWritten) {
    // A folder nobody may create files in, root included.
    const std::string locked = "/proc";
    // Archive and delete report the same message.
    for (bool archive : {false, true}) {
        auto d = Open();
        (archive ? Find<QRadioButton>(*d, "optArchiveSource") : Find<QRadioButton>(*d, "optRemoveSource"))->click();
        Type(Find<QLineEdit>(*d, "txtSourceFolder"), QString::fromStdString(locked));
        Find<QPushButton>(*d, "btnTestConnection")->click();
        ASSERT_TRUE(WaitUntil([&] { return !Files(*d).TestRunning(); }, 10000));
        EXPECT_EQ(Find<QLabel>(*d, "lblstatus2")->text(),
                  "Unable to write to source folder, must have write permission in order to Remove Source File After "
                  "Archive");
    }
    // An unwritable folder is reported on the status line only, never in a box.
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(SourceDialog, BrowsingPutsTheChosenFolderIntoItsBox) {
    auto d = Open();
    Find<QRadioButton>(*d, "optArchiveSource")->click();
    std::vector<QString> asked;
    QString answer;
    // Replaces the folder dialog. It records title and starting folder and returns answer, where
    // an empty answer stands for a cancel.
    Files(*d).SetFolderChooser([&](QWidget*, const QString& title, const QString& from) {
        asked.push_back(title + "|" + from);
        return answer;
    });
    const QString oldSource = Find<QLineEdit>(*d, "txtSourceFolder")->text();

    // A cancel leaves the box unchanged.
    answer = "";  // cancelled
    Find<QPushButton>(*d, "btnFileBrowse")->click();
    EXPECT_EQ(Find<QLineEdit>(*d, "txtSourceFolder")->text(), oldSource);

    answer = "/srv/scada";
    // QPointer turns null once the picker it tracks is deleted.
    QPointer<frmSelectColumn> pickerBefore = d->findChild<frmSelectColumn*>();
    ASSERT_FALSE(pickerBefore.isNull());
    Find<QPushButton>(*d, "btnFileBrowse")->click();
    // The chosen folder gains a "/", and the status names the previous folder.
    EXPECT_EQ(Find<QLineEdit>(*d, "txtSourceFolder")->text(), "/srv/scada/");
    EXPECT_EQ(Find<QLabel>(*d, "lblstatus2")->text(), "Previous Import Folder: " + oldSource);
    // A new import folder replaces the column picker: the old one is gone and a new child exists.
    EXPECT_TRUE(pickerBefore.isNull());
    EXPECT_NE(d->findChild<frmSelectColumn*>(), nullptr);

    // The same folder with its separator counts as no change, so the status is left alone.
    answer = "/srv/scada/";  // the same folder again: nothing changes
    Find<QLabel>(*d, "lblstatus2")->setText("kept");
    Find<QPushButton>(*d, "btnFileBrowse")->click();
    EXPECT_EQ(Find<QLabel>(*d, "lblstatus2")->text(), "kept");

    const QString oldArchive = Find<QLineEdit>(*d, "txtArchiveFolder")->text();
    answer = "/srv/archive";
    Find<QPushButton>(*d, "btnArchiveBrowse")->click();
    EXPECT_EQ(Find<QLineEdit>(*d, "txtArchiveFolder")->text(), "/srv/archive/");
    EXPECT_EQ(Find<QLineEdit>(*d, "txtSourceFolder")->text(), "/srv/scada/");

    // Four questions: cancel, new folder, same folder and archive folder.
    ASSERT_EQ(asked.size(), 4u);
    const QString title = "Select Folder for Generic SCADA CSV File to Import";
    EXPECT_EQ(asked[0], title + "|" + oldSource);
    // The archive browse uses the same title and starts from the archive box's old text.
    EXPECT_EQ(asked[3], title + "|" + oldArchive);
}

// ---- the column picker ---------------------------------------------------------

TEST_F(SourceDialog, TheColumnPickerShowsTheFirstSampleFileAndTakesADoubleClickedColumn) {
    auto d = Open();
    // Switching tabs by hand opens nothing; only a column button does.
    Find<QTabWidget>(*d, "tabs")->setCurrentIndex(1);
    // Only the button opens the data file, not the tab.
    EXPECT_EQ(Find<QLabel>(*d, "lblstatus2")->text().toStdString(), "");
    ASSERT_TRUE(boxes.Boxes().empty());

    // Filled inside the modal callback, because the picker blocks the click until it closes.
    struct Seen {
        QString title;
        int columns = 0, rows = 0;
        std::vector<int> highlighted;  // rows of column 2 selected
        QString firstHeader;
        bool headerBold = false;
    } seen;
    // Runs when a modal window appears, while the button click that opened it is still in
    // progress.
    WhenModalAppears([&](QWidget* w) {
        frmSelectColumn* picker = PickerOf(w);
        if (!picker) return;
        QTableView* grid = picker->grdData();
        seen.title = picker->windowTitle();
        seen.columns = grid->model()->columnCount();
        seen.rows = grid->model()->rowCount();
        for (const QModelIndex& i : grid->selectionModel()->selectedIndexes()) {
            // Column index 1 is the second column; its selected rows are collected.
            if (i.column() == 1) seen.highlighted.push_back(i.row());
        }
        seen.firstHeader = grid->model()->index(0, 2).data().toString();
        seen.headerBold = grid->model()->index(0, 2).data(Qt::FontRole).value<QFont>().bold();
        // Row 3, column index 4 is the fifth column, so the box should read 5.
        const QModelIndex target = grid->model()->index(3, 4);
        grid->scrollTo(target);
        const QRect cell = grid->visualRect(target);
        // A double click as a person makes it: a click, then the second press.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        // The picker takes the double-clicked column and closes.
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        // If the double click did not close it, rejecting ends the wait so the checks below fail
        // instead of hanging.
        if (picker->isVisible()) picker->reject();  // fails below rather than waiting here
    });
    Find<QPushButton>(*d, "btnTime")->click();
    EXPECT_EQ(seen.title, "Get Column number for TIME");
    EXPECT_EQ(seen.columns, 14);
    EXPECT_EQ(seen.rows, static_cast<int>(frmSelectColumn::MaxLines));
    EXPECT_EQ(seen.highlighted.size(), static_cast<size_t>(frmSelectColumn::HighlightRows));
    EXPECT_EQ(seen.firstHeader, "FIT101_INF_FLOW");
    EXPECT_TRUE(seen.headerBold);
    EXPECT_EQ(Find<QLineEdit>(*d, "txtTime_Col")->text(), "5");
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(SourceDialog, TheColumnPickersButtonsTakeTheClickedColumnOrKeepTheBox) {
    struct Case {
        const char* key;
        int clicked;  // 1-based column clicked first; 0 for none
        const char* box;
    };
    // check with column 6 clicked stores 6. check with no click and cancel both leave the box at
    // its loaded 1.
    const std::vector<Case> cases = {{"check", 6, "6"}, {"check", 0, "1"}, {"cancel", 6, "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.clicked));
        auto d = Open();
        WhenModalAppears([&](QWidget* w) {
            frmSelectColumn* picker = PickerOf(w);
            if (!picker) return;
            if (c.clicked > 0) {
                QTableView* grid = picker->grdData();
                // Row 1 and column clicked - 1, because model indexes count from 0 while clicked
                // counts from 1.
                const QModelIndex target = grid->model()->index(1, c.clicked - 1);
                grid->scrollTo(target);
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(target).center());
                // ActiveColumn counts from 1, like the box.
                EXPECT_EQ(picker->ActiveColumn(), c.clicked);
            }
            // The picker's button is triggered by its key.
            picker->Action(c.key)->trigger();
            if (picker->isVisible()) picker->reject();
        });
        Find<QPushButton>(*d, "btnDate")->click();
        EXPECT_EQ(Find<QLineEdit>(*d, "txtDate_Col")->text(), c.box);
    }
}

TEST_F(SourceDialog, TheColumnPickerFollowsTheTypedMaskDelimiterAndHeaderRows) {
    const std::string folder = dir.file("narrow");
    fs::create_directory(folder);
    // Tab-separated with CRLF line ends: two header rows, then one data row.
    WriteText(folder + "/b.txt", "Date\tTime\tTag\tValue\r\nunits\t\t\t\r\n03/04/2024\t00:00:00\tFIT101\t1.5\r\n");
    WriteText(folder + "/a.csv", "not,this,one\n");
    auto d = Open();
    Type(Find<QLineEdit>(*d, "txtSourceFolder"), QString::fromStdString(folder));
    Find<QComboBox>(*d, "cmbFileExtension")->lineEdit()->clear();
    // Typed in upper case: the picker still picks b.txt and skips a.csv, so the mask ignores case
    // here.
    QTest::keyClicks(Find<QComboBox>(*d, "cmbFileExtension")->lineEdit(), "*.TXT");
    Find<QComboBox>(*d, "cmbDataDelimiter")->setCurrentIndex(1);
    // Two header rows are shown bold in the picker.
    Type(Find<QLineEdit>(*d, "txtNumberHeaderRows"), "2");
    Find<QRadioButton>(*d, "optNarrow")->click();
    // The tag column starts the picker at column 3.
    Type(Find<QLineEdit>(*d, "txtTag_Col"), "3");
    std::vector<bool> bold;
    int columns = 0;
    std::string file;
    WhenModalAppears([&](QWidget* w) {
        frmSelectColumn* picker = PickerOf(w);
        if (!picker) return;
        file = picker->SelectFile();
        auto* model = picker->grdData()->model();
        columns = model->columnCount();
        // A valid font entry marks a row as a header row.
        for (int r = 0; r < model->rowCount(); ++r) bold.push_back(model->index(r, 0).data(Qt::FontRole).isValid());
        EXPECT_EQ(picker->ActiveColumn(), 3);
        // Cancel leaves the tag box at 3.
        picker->Action("cancel")->trigger();
    });
    Find<QPushButton>(*d, "btnTag")->click();
    EXPECT_EQ(file, folder + "/b.txt");
    EXPECT_EQ(columns, 4);
    EXPECT_EQ(bold, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(Find<QLineEdit>(*d, "txtTag_Col")->text(), "3");
}

TEST_F(SourceDialog, NoDataFileGivesAMessageAndNoPicker) {
    // A missing folder and a folder with no matching file give the same result.
    for (const std::string& folder : {dir.file("missing"), dir.path()}) {
        SCOPED_TRACE(folder);
        auto d = Open();
        Type(Find<QLineEdit>(*d, "txtSourceFolder"), QString::fromStdString(folder));
        Find<QLabel>(*d, "lblstatus2")->setText("before");
        const std::size_t before = boxes.Boxes().size();
        Find<QPushButton>(*d, "btnDate")->click();  // would wait for a modal picker if one were shown
        ASSERT_EQ(boxes.Boxes().size(), before + 1);
        EXPECT_EQ(boxes.Boxes().back().prompt, "Unable to retrieve data, no file found.");
        EXPECT_EQ(boxes.Boxes().back().title, "Selecting Column to Map");
        // The date box keeps its loaded 1.
        EXPECT_EQ(Find<QLineEdit>(*d, "txtDate_Col")->text(), "1");
    }
}

// Moving to the column tab, by keyboard or by a click on the tab, looks at
// no data file: there is no message for a folder without one.
TEST_F(SourceDialog, TheColumnTabOpensNoDataFile) {
    for (const std::string& folder : {dir.file("missing"), data}) {
        SCOPED_TRACE(folder);
        auto d = Open();
        QApplication::setActiveWindow(d.get());
        Type(Find<QLineEdit>(*d, "txtSourceFolder"), QString::fromStdString(folder));
        Find<QLabel>(*d, "lblstatus2")->setText("before");
        auto* tabs = Find<QTabWidget>(*d, "tabs");
        // Ctrl+Tab moves to the next tab and, pressed again, back to the first.
        QTest::keyClick(tabs, Qt::Key_Tab, Qt::ControlModifier);
        ASSERT_EQ(tabs->currentIndex(), 1);
        QTest::keyClick(tabs, Qt::Key_Tab, Qt::ControlModifier);
        ASSERT_EQ(tabs->currentIndex(), 0);
        // A click on the tab bar, done through the bar, not the widget.
        tabs->tabBar()->setCurrentIndex(1);
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_EQ(Find<QLabel>(*d, "lblstatus2")->text(), "before");
        EXPECT_TRUE(QApplication::topLevelWidgets().contains(d.get()));
        // No modal window is left open.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(SourceDialog, ThePickerRefusesAFileItCannotRead) {
    // Built directly, with no dialog and no file chosen.
    frmSelectColumn picker(pw);
    picker.SelectColTitle("Get Column number for DATE");
    // Loading with no file raises the "no file found" box.
    EXPECT_FALSE(picker.Load());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].prompt, "Unable to retrieve data, no file found.");
    EXPECT_EQ(boxes.Boxes()[0].title, "Error Selecting Column");

    // A folder given as the file gives the system's error number and text in the message.
    picker.SelectFile(dir.path());
    EXPECT_FALSE(picker.Load());
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].prompt,
              "Unable to retrieve data from file : " + dir.path() + "\r\nError (21) Is a directory");
    EXPECT_EQ(boxes.Boxes()[1].title, "Error Selecting Column");

    picker.SelectFile(dir.file("gone.csv"));
    EXPECT_FALSE(picker.Load());
    EXPECT_EQ(boxes.Boxes().back().prompt, "Unable to retrieve data from file : " + dir.file("gone.csv") +
                                               "\r\nError (2) No such file or directory");
    // A failed load leaves the grid with no rows.
    EXPECT_EQ(picker.grdData()->model()->rowCount(), 0);
}

}  // namespace

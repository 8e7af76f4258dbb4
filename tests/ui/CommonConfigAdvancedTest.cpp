// The advanced settings dialog: load, apply rules, protection, files, and the
// cloud buttons against a loopback HTTPS server.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolBar>
#include <atomic>
#include <filesystem>
#include <memory>

#include "cloud/CloudPassword.h"
#include "cloud/LoopbackHttpsServer.h"
#include "foundation/ConfigProtection.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingsReader.h"
#include "platform/HttpClient.h"
#include "ui/CloudConnectionPage.h"
#include "ui/CommonAskForConfigPassword.h"
#include "ui/CommonConfigAdvanced.h"
#include "ui/CommonTypeConfigCache.h"
#include "ui/SettingsDialogSupport.h"

namespace {

using Advanced = SettingsDialogFixture;

// The page of the cloud connection, which keeps what the service answered.
const CloudConnectionPage& Cloud(const CommonConfigAdvanced& dialog) {
    // Returns the cloud connection page found among the dialog's children by object name. Tests
    // read what the service answered from it: plant id, lists and busy state.
    return *Find<CloudConnectionPage>(dialog, "CloudConnectionPage");
}

// Tab captions of a tab widget, in tab order.
QStringList Texts(const QTabWidget* tabs) {
    QStringList t;
    for (int i = 0; i < tabs->count(); ++i) t << tabs->tabText(i);
    return t;
}

TEST_F(Advanced, CaptionsTabsAndToolbar) {
    CommonConfigAdvanced dialog(pw);
    EXPECT_EQ(dialog.windowTitle(), "Advanced Configuration");
    EXPECT_EQ(Texts(Find<QTabWidget>(dialog, "SSTab1")),
              (QStringList{"Monitoring", "Protection", "Recovery", "Source Caching", "Unit Conversion",
                           "Additional Info", "Performance", "Output to CSV"}));
    EXPECT_EQ(Texts(Find<QTabWidget>(dialog, "SSTab2")),
              (QStringList{"Output CSV File", "Input CSV File", "Connection"}));
    // Each toolbar action as object name, text and tooltip, in toolbar order.
    std::vector<std::vector<QString>> bar;
    for (QAction* a : Find<QToolBar>(dialog, "myToolBar")->actions())
        bar.push_back({a->objectName(), a->text(), a->toolTip()});
    EXPECT_EQ(bar, (std::vector<std::vector<QString>>{
                       {"check", "Apply Settings", "Applies settings (but does not save into configuration XML)"},
                       {"save", "Save Settings", "Applies Settings and Saves them into Configuration XML"},
                       {"help", "Help", "Displays Help Article"},
                       {"Close", "Close", "Closes this form"}}));
    // The verbosity box offers exactly the levels 0 to 9.
    QStringList levels;
    for (int i = 0; i < Find<QComboBox>(dialog, "o_log_level")->count(); ++i)
        levels << Find<QComboBox>(dialog, "o_log_level")->itemText(i);
    EXPECT_EQ(levels, (QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    // Conversion and additional info are not part of this collector.
    EXPECT_TRUE(Find<QPushButton>(dialog, "LaunchCacheConfig")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(dialog, "LaunchUnitConfig")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(dialog, "LaunchAInfoConfig")->isEnabled());
    // The cloud password box hides what is typed: three characters display as three asterisks.
    EXPECT_EQ(Find<QLineEdit>(dialog, "txtVESKPwd")->echoMode(), QLineEdit::Password);
    Find<QLineEdit>(dialog, "txtVESKPwd")->setText("abc");
    EXPECT_EQ(Find<QLineEdit>(dialog, "txtVESKPwd")->displayText(), "***");
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Each case stores one value, builds a fresh dialog and reads the box. Numbers are fitted to their
// range on load (REFRESH_LOGSIZE 150000 shows 99999), and unreadable text gets a fallback ("soon"
// shows 5). Halves go to the even neighbour: 12.5 shows 12 but 3.5 shows 4. KEEP_LOGS_FOR "abc"
// and the padded service name are shown as stored.
TEST_F(Advanced, LoadShowsStoredValuesOrTheirFallbacks) {
    struct Case {
        const char* key;
        const char* stored;
        std::function<QString(const CommonConfigAdvanced&)> shown;
        const char* expected;
    };
    // Readers closed over an object name, so a case can name its box without writing a lambda.
    auto text = [](const char* box) {
        return [box](const CommonConfigAdvanced& d) { return Find<QLineEdit>(d, box)->text(); };
    };
    auto checked = [](const char* button) {
        return [button](const CommonConfigAdvanced& d) {
            return QString(Find<QAbstractButton>(d, button)->isChecked() ? "on" : "off");
        };
    };
    using D = CommonConfigAdvanced;
    // Flags show how each key is read: ENCRYPT_PROTECT_CONFIG takes "Yes", while CSV_OUTPUT and
    // PASSWORD_PROTECT_CONFIG take only "YES". CSV_OUT_OVERWRITE "Yes" ticks the second radio
    // button, not the first.
    const std::vector<Case> cases = {
        {"OPTIONS\\LOG_VERBOSITY", "7", [](const D& d) { return Find<QComboBox>(d, "o_log_level")->currentText(); },
         "7"},
        {"OPTIONS\\KEEP_LOGS_FOR", "abc", text("o_log_keepdays"), "abc"},
        {"OPTIONS\\INSTANCE_SERVICE_NAME", " unit ", text("o_ntservice_name"), " unit "},
        {"OPTIONS\\REFRESH_STATUS_SECONDS", "12.5", text("o_display_status"), "12"},
        {"OPTIONS\\REFRESH_STATUS_SECONDS", "soon", text("o_display_status"), "5"},
        {"OPTIONS\\REFRESH_LOG_SECONDS", "", text("o_display_log"), "30"},
        {"OPTIONS\\REFRESH_LOGSIZE", "150000", text("o_display_bytes"), "99999"},
        {"OPTIONS\\REFRESH_LOGSIZE", "big", text("o_display_bytes"), "4096"},
        {"SOURCE\\RECOVERY\\ATTEMPTS", "x", text("o_source_reconnect_total"), "99"},
        {"SOURCE\\RECOVERY\\SECONDS", "x", text("o_source_reconnect_second"), "5"},
        {"TARGET\\RECOVERY\\ATTEMPTS", "3.5", text("o_velm_reconnect_total"), "4"},
        {"TARGET\\RECOVERY\\SECONDS", "x", text("o_velm_reconnect_second"), "5"},
        {"OPTIONS\\PERFORMANCE\\POLL_WAIT", "x", text("txtPollWait"), "500"},
        // As the program reads them: the interactive login and the password
        // protection compare exactly, the encryption in any letter case.
        {"OPTIONS\\PASSWORD_PROTECT_INTERACTIVE_IMPORT", " yes ", checked("o_require_interactive"), "off"},
        {"OPTIONS\\ENCRYPT_PROTECT_CONFIG", "Yes", checked("o_protect_encrypt"), "on"},
        {"OPTIONS\\PASSWORD_PROTECT_CONFIG", "yes", checked("o_protect_change"), "off"},
        {"OPTIONS\\DONT_OVERWRITE_VELM", "yes", checked("chkOverwriteVELM"), "off"},
        {"CSV\\CSV_OUTPUT", "yes", checked("chkOutputCSV"), "off"},
        {"CSV\\CSV_OUTPUT", "YES", checked("chkOutputCSV"), "on"},
        {"CSV\\CSV_OUT_OVERWRITE", "YES", checked("optOutputFileExist0"), "on"},
        {"CSV\\CSV_OUT_OVERWRITE", "Yes", checked("optOutputFileExist1"), "on"},
        {"OPTIONS\\PERFORMANCE\\THROTTLE", " true ", checked("optThrottleEnabled"), "on"},
        {"OPTIONS\\PERFORMANCE\\MSG_AFTER", "1", checked("optMsgAfterEnabled"), "on"},
        {"CSV\\CSV_EXP_PLANT", "Plant Z", [](const D& d) { return Find<QComboBox>(d, "cboVESKPlant")->currentText(); },
         "Plant Z"},
    };
    // The old value is saved, the case's value set and the old one put back afterwards, so each
    // case starts from the same configuration.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = '" + c.stored + "'");
        const std::string before = Item(c.key);
        Set(c.key, c.stored);
        CommonConfigAdvanced dialog(pw);
        EXPECT_EQ(c.shown(dialog).toStdString(), c.expected);
        Set(c.key, before);
    }
    // The stored password is scrambled, and the dialog shows it in clear.
    Set("CSV\\CSV_EXP_PWD", ScramblePassword("s3cret pass_1"));
    Set("CSV\\CSV_EXP_PLANT_ID", "P9");
    CommonConfigAdvanced dialog(pw);
    EXPECT_EQ(Find<QLineEdit>(dialog, "txtVESKPwd")->text(), "s3cret pass_1");
    // The page takes the stored plant id. It has no cloud lists until a Load succeeds.
    EXPECT_EQ(Cloud(dialog).PlantId(), "P9");
    EXPECT_FALSE(Cloud(dialog).CloudLists().has_value());
    EXPECT_TRUE(boxes.Boxes().empty());
}

// A flag shows as the program reads it, whatever text is stored (the texts
// `config` notes are among these).
TEST_F(Advanced, FlagsShowAsTheProgramReadsThem) {
    // Each flag key with the button that shows it.
    const std::pair<Key, const char*> flags[] = {
        {Key::PasswordProtectInteractiveImport, "o_require_interactive"},
        {Key::EncryptProtectConfig, "o_protect_encrypt"},
        {Key::PasswordProtectConfig, "o_protect_change"},
        {Key::DontOverwriteVelm, "chkOverwriteVELM"},
        {Key::CsvOutput, "chkOutputCSV"},
        {Key::CsvOutOverwrite, "optOutputFileExist0"},
        {Key::CsvOutScadaStat, "chkOutScadaStat"},
        {Key::CsvInput, "chkInputCSV"},
        {Key::CsvExport, "chkAutoUpload"},
        {Key::PerformanceThrottle, "optThrottleEnabled"},
        {Key::PerformanceMsgBefore, "optMsgBeforeEnabled"},
        {Key::PerformanceMsgAfter, "optMsgAfterEnabled"},
    };
    // For each spelling, every flag is set at once. Each button must agree with
    // SettingsReader::Flag, the program's own reading, whatever that reading is.
    for (const std::string text : {"YES", " yes ", "Yes", "1", "TRUE", ""}) {
        for (const auto& [key, button] : flags) Set(Path(key), text);
        CommonConfigAdvanced dialog(pw);
        for (const auto& [key, button] : flags) {
            EXPECT_EQ(Find<QAbstractButton>(dialog, button)->isChecked(), SettingsReader(pw.gConfiguration).Flag(key))
                << Path(key) << "='" << text << "'";
        }
    }
}

// Each case: one box typed into, Apply Settings, what is stored, what the
// box shows afterwards and the boxes shown.
// A number box after Apply shows what was stored: rounded and held within
// its range. Text that is no number, or a number beyond what the key holds,
// is refused with one message naming the box; the window stays open with
// what was typed and nothing of that apply is stored.
TEST_F(Advanced, NumbersAreStoredAndShownClampedOrRefused) {
    // One typed value per case. A null stored means the apply is refused; prompts lists every box
    // shown, in order.
    struct Case {
        const char* box;
        const char* key;
        const char* typed;
        const char* stored;  // nullptr: refused
        std::vector<std::string> prompts;
    };
    // Parts of the expected messages. refused builds the single refusal that names the box, quotes
    // what was typed and gives the key's range.
    const std::string rounding = " will be rounded to nearest whole number";
    const std::string wait = "Artificial Wait between Source Polling";
    const std::string minimum = "Invalid value provided for " + wait + ". Will use minimum value of 1.";
    const auto refused = [](const std::string& field, const std::string& typed, const std::string& range) {
        return "Invalid value provided for '" + field + "': \"" + typed + "\" is not a number " + range +
               ". Nothing was applied.";
    };
    // Range checks: KEEP_LOGS_FOR 3 and 0 become 7, 5000 becomes 1000 and 10.5 becomes 10, but
    // 40000 is refused, not clamped. POLL_WAIT reports rounding (12.5 to 12, 13.5 to 14) and the
    // minimum and maximum it uses. For -3.7 both the rounding and the minimum messages appear,
    // then 1 is stored. An empty box is refused.
    const std::vector<Case> cases = {
        {"o_log_keepdays", "OPTIONS\\KEEP_LOGS_FOR", "3", "7", {}},
        {"o_log_keepdays", "OPTIONS\\KEEP_LOGS_FOR", "0", "7", {}},
        {"o_log_keepdays", "OPTIONS\\KEEP_LOGS_FOR", "5000", "1000", {}},
        {"o_log_keepdays", "OPTIONS\\KEEP_LOGS_FOR", "10.5", "10", {}},
        {"o_log_keepdays",
         "OPTIONS\\KEEP_LOGS_FOR",
         "abc",
         nullptr,
         {refused("Keep Logfiles For", "abc", "from 7 to 1000")}},
        {"o_log_keepdays",
         "OPTIONS\\KEEP_LOGS_FOR",
         "40000",
         nullptr,
         {refused("Keep Logfiles For", "40000", "from 7 to 1000")}},
        {"o_display_status", "OPTIONS\\REFRESH_STATUS_SECONDS", "100", "99", {}},
        {"o_display_log", "OPTIONS\\REFRESH_LOG_SECONDS", "-1", "0", {}},
        {"o_display_bytes", "OPTIONS\\REFRESH_LOGSIZE", "500", "1024", {}},
        {"o_display_bytes",
         "OPTIONS\\REFRESH_LOGSIZE",
         "99999999999",
         nullptr,
         {refused("Log Size to Read during Refresh", "99999999999", "from 1024 to 99999")}},
        {"o_source_reconnect_total", "SOURCE\\RECOVERY\\ATTEMPTS", "1000", "999", {}},
        {"o_source_reconnect_second", "SOURCE\\RECOVERY\\SECONDS", "0", "1", {}},
        {"o_velm_reconnect_total",
         "TARGET\\RECOVERY\\ATTEMPTS",
         "",
         nullptr,
         {refused("Korvan Velm Re-Connect attempts", "", "from 0 to 999")}},
        {"o_velm_reconnect_second", "TARGET\\RECOVERY\\SECONDS", "60", "59", {}},
        {"txtPollWait",
         "OPTIONS\\PERFORMANCE\\POLL_WAIT",
         "12.5",
         "12",
         {wait + " field can only accept whole numbers. 12.5" + rounding}},
        {"txtPollWait",
         "OPTIONS\\PERFORMANCE\\POLL_WAIT",
         "13.5",
         "14",
         {wait + " field can only accept whole numbers. 13.5" + rounding}},
        {"txtPollWait", "OPTIONS\\PERFORMANCE\\POLL_WAIT", "0", "1", {minimum}},
        {"txtPollWait",
         "OPTIONS\\PERFORMANCE\\POLL_WAIT",
         "-3.7",
         "1",
         {wait + " field can only accept whole numbers. -3.7" + rounding, minimum}},
        {"txtPollWait",
         "OPTIONS\\PERFORMANCE\\POLL_WAIT",
         "12000",
         "9999",
         {"Invalid value provided for " + wait + ". Will use maximum value of 9999."}},
        {"txtPollWait", "OPTIONS\\PERFORMANCE\\POLL_WAIT", "fast", nullptr, {refused(wait, "fast", "from 1 to 9999")}},
    };
    // Every case runs in a fresh dialog and restores the key and verbosity, so cases do not see
    // each other's changes.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " '" + c.typed + "'");
        const std::string before = Item(c.key);
        const std::string levelBefore = Item("OPTIONS\\LOG_VERBOSITY");
        // A verbosity different from the current one, so whether the apply stored it can be seen.
        const std::string level = levelBefore == "4" ? "5" : "4";
        // Boxes are counted before the apply, so only this case's boxes are compared.
        const size_t seen = boxes.Boxes().size();
        CommonConfigAdvanced dialog(pw);
        // The dialog is shown and made active so keystrokes, and the focus check on refusal, work.
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // The wait box takes typing only with the throttle on.
        QTest::keyClick(Find<QRadioButton>(dialog, "optThrottleEnabled"), Qt::Key_Space);
        // Another change of the same apply, stored only when the apply is.
        ChooseEntry(Find<QComboBox>(dialog, "o_log_level"), QString::fromStdString(level));
        // The box is typed over after the verbosity change, so a refusal must also hold back the
        // earlier change of the same apply.
        QLineEdit* box = Find<QLineEdit>(dialog, c.box);
        TypeOver(box, QString::fromLatin1(c.typed));
        // Cleared just before the apply, so a refused apply can be checked to have stored nothing.
        pw.gConfiguration.ChangeWasMade(false);
        dialog.Action("check")->trigger();
        const auto shown = boxes.Boxes();
        std::vector<std::string> prompts;
        // Every new box is a validation box with the same title and style, 48.
        for (size_t i = seen; i < shown.size(); ++i) {
            prompts.push_back(shown[i].prompt);
            EXPECT_EQ(shown[i].title, "Validation failed");
            EXPECT_EQ(shown[i].style, 48);
        }
        EXPECT_EQ(prompts, c.prompts);
        EXPECT_TRUE(dialog.isVisible());
        // On success the key, the box and the verbosity all show the applied values.
        if (c.stored) {
            EXPECT_EQ(Item(c.key), c.stored);
            EXPECT_EQ(box->text().toStdString(), c.stored) << "the box shows what was stored";
            EXPECT_EQ(Item("OPTIONS\\LOG_VERBOSITY"), level);
        } else {
            EXPECT_FALSE(pw.gConfiguration.ChangeWasMade()) << "nothing of the apply is stored";
            EXPECT_EQ(Item(c.key), before);
            EXPECT_EQ(Item("OPTIONS\\LOG_VERBOSITY"), levelBefore);
            EXPECT_EQ(box->text().toStdString(), c.typed) << "the box keeps what was typed";
            EXPECT_TRUE(WaitUntil([&] { return box->hasFocus(); }, 5000));
            EXPECT_TRUE(box->isVisible()) << "its tab is brought up";
        }
        Set(c.key, before);
        Set("OPTIONS\\LOG_VERBOSITY", levelBefore);
    }
}

// Auto upload or CSV input without CSV output is refused. Upload is checked first, so with both
// ticked the upload message wins.
TEST_F(Advanced, OutputFileRulesRefuseBeforeAnythingIsStored) {
    struct Case {
        bool upload, input;
        const char* refusal;
    };
    const std::vector<Case> cases = {
        {true, true, "If Auto Uploading CSV file, Output to CSV must be checked!"},
        {true, false, "If Auto Uploading CSV file, Output to CSV must be checked!"},
        {false, true, "If importing Variables from CSV file, Output to CSV must be checked!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        const size_t seen = boxes.Boxes().size();
        CommonConfigAdvanced dialog(pw);
        // The service name and a poll wait of 0.5 are changed too. The checks below show that the
        // refusal stores neither.
        Find<QCheckBox>(dialog, "chkAutoUpload")->setChecked(c.upload);
        Find<QCheckBox>(dialog, "chkInputCSV")->setChecked(c.input);
        Find<QLineEdit>(dialog, "o_ntservice_name")->setText("other");
        Find<QLineEdit>(dialog, "txtPollWait")->setText("0.5");
        dialog.Action("save")->trigger();
        const auto shown = boxes.Boxes();
        // Two boxes: the rule's text with style 0 and no title, then "Unable to apply settings"
        // with style 48.
        ASSERT_EQ(shown.size(), seen + 2);
        EXPECT_EQ(shown[seen].prompt, c.refusal);
        EXPECT_EQ(shown[seen].style, 0);
        EXPECT_EQ(shown[seen].title, "");
        EXPECT_EQ(shown[seen + 1].prompt, "Unable to apply settings");
        EXPECT_EQ(shown[seen + 1].style, 48);
        EXPECT_FALSE(pw.gConfiguration.ChangeWasMade());
        // The running program's export switch stays off.
        EXPECT_FALSE(pw.gCsvExport);
    }
    // With output on, both are allowed.
    CommonConfigAdvanced dialog(pw);
    // With CSV output ticked, upload and input pass, and both flags are stored as "YES".
    Find<QCheckBox>(dialog, "chkOutputCSV")->setChecked(true);
    Find<QCheckBox>(dialog, "chkAutoUpload")->setChecked(true);
    Find<QCheckBox>(dialog, "chkInputCSV")->setChecked(true);
    EXPECT_TRUE(dialog.ApplySettings());
    EXPECT_EQ(Item("CSV\\CSV_EXPORT"), "YES");
    EXPECT_EQ(Item("CSV\\CSV_INPUT"), "YES");
}

// Apply puts the CSV and cloud values, the verbosity and the retention to use at once.
TEST_F(Advanced, ApplyStoresEveryValueAndTheRunningProgramUsesThem) {
    CommonConfigAdvanced dialog(pw);
    // Counts settingsApplied, which one successful apply emits once.
    QSignalSpy applied(&dialog, &CommonConfigAdvanced::settingsApplied);
    Find<QComboBox>(dialog, "o_log_level")->setCurrentText("6");
    Find<QLineEdit>(dialog, "o_ntservice_name")->setText("  x27350-b  ");
    Find<QCheckBox>(dialog, "o_require_interactive")->setChecked(true);
    Find<QCheckBox>(dialog, "o_protect_encrypt")->setChecked(true);
    Find<QCheckBox>(dialog, "chkOverwriteVELM")->setChecked(true);
    Find<QRadioButton>(dialog, "optThrottleEnabled")->setChecked(true);
    Find<QRadioButton>(dialog, "optMsgBeforeDisabled")->setChecked(true);
    Find<QCheckBox>(dialog, "chkOutputCSV")->setChecked(true);
    Find<QLineEdit>(dialog, "txtOutputCSVPath")->setText("/data/out");
    Find<QLineEdit>(dialog, "txtOutputCSVFilename")->setText("values_{yyyy}.csv");
    Find<QRadioButton>(dialog, "optOutputFileExist0")->setChecked(true);
    Find<QCheckBox>(dialog, "chkOutScadaStat")->setChecked(true);
    Find<QCheckBox>(dialog, "chkInputCSV")->setChecked(true);
    Find<QLineEdit>(dialog, "txtInputCSVPath")->setText("/data/in/");
    Find<QLineEdit>(dialog, "txtInputCSVFilename")->setText("vars.csv");
    Find<QCheckBox>(dialog, "chkAutoUpload")->setChecked(true);
    // The default-address button fills the address with DefaultCloudUrl, which is then stored.
    Find<QPushButton>(dialog, "btnDefaultURL")->click();
    Find<QLineEdit>(dialog, "txtVESKUser")->setText("op");
    Find<QLineEdit>(dialog, "txtVESKPwd")->setText("pa ss");
    Find<QLineEdit>(dialog, "txtVESKProxy")->setText("proxy:8080");
    Find<QComboBox>(dialog, "cboVESKPlant")->setEditText("Plant Q");
    ASSERT_TRUE(dialog.ApplySettings());
    EXPECT_EQ(applied.count(), 1);
    // The service name is stored trimmed. The password protection flag stays "NO" because its box
    // was left unticked. The performance keys store TRUE or FALSE where the others store YES or
    // NO.
    const std::vector<std::pair<const char*, const char*>> stored = {
        {"OPTIONS\\LOG_VERBOSITY", "6"},
        {"OPTIONS\\INSTANCE_SERVICE_NAME", "x27350-b"},
        {"OPTIONS\\PASSWORD_PROTECT_INTERACTIVE_IMPORT", "YES"},
        {"OPTIONS\\ENCRYPT_PROTECT_CONFIG", "YES"},
        {"OPTIONS\\PASSWORD_PROTECT_CONFIG", "NO"},
        {"OPTIONS\\DONT_OVERWRITE_VELM", "YES"},
        {"OPTIONS\\PERFORMANCE\\THROTTLE", "TRUE"},
        {"OPTIONS\\PERFORMANCE\\MSG_BEFORE", "FALSE"},
        {"OPTIONS\\PERFORMANCE\\MSG_AFTER", "TRUE"},
        {"CSV\\CSV_OUTPUT", "YES"},
        {"CSV\\CSV_OUT_PATH", "/data/out"},
        {"CSV\\CSV_OUT_FILENAME", "values_{yyyy}.csv"},
        {"CSV\\CSV_OUT_OVERWRITE", "YES"},
        {"CSV\\CSV_OUT_SCADA_STAT", "YES"},
        {"CSV\\CSV_INPUT", "YES"},
        {"CSV\\CSV_IN_PATH", "/data/in/"},
        {"CSV\\CSV_IN_FILENAME", "vars.csv"},
        {"CSV\\CSV_EXPORT", "YES"},
        {"CSV\\CSV_EXP_URL", CloudConnectionPage::DefaultCloudUrl},
        {"CSV\\CSV_EXP_USER", "op"},
        {"CSV\\CSV_EXP_PROXY", "proxy:8080"},
        {"CSV\\CSV_EXP_PLANT", "Plant Q"},
    };
    for (const auto& [key, value] : stored) EXPECT_EQ(Item(key), value) << key;
    // The password is stored scrambled, and unscrambling gives back what was typed.
    EXPECT_NE(Item("CSV\\CSV_EXP_PWD"), "pa ss");
    EXPECT_EQ(UnscramblePassword(Item("CSV\\CSV_EXP_PWD")), "pa ss");
    // The default address gives an API address.
    EXPECT_TRUE(ApiBaseUrl(CloudConnectionPage::DefaultCloudUrl, "api").has_value());

    // The globals change at once. A trailing "/" is added to the output folder ("/data/out"
    // becomes "/data/out/"), while "/data/in/" already ends with one and is kept.
    EXPECT_TRUE(pw.gCsvOutput && pw.gCsvInput && pw.gCsvOutOverwrite && pw.gCsvOutScadaStat && pw.gCsvExport);
    EXPECT_EQ(pw.gCsvOutPath, "/data/out/");
    EXPECT_EQ(pw.gCsvOutFilename, "values_{yyyy}.csv");
    EXPECT_EQ(pw.gCsvInPath, "/data/in/");
    EXPECT_EQ(pw.gCsvInFilename, "vars.csv");
    EXPECT_EQ(pw.gCsvExpUser, "op");
    EXPECT_EQ(pw.gCsvExpPwd, "pa ss");
    EXPECT_EQ(pw.gCsvExpProxy, "proxy:8080");
    EXPECT_EQ(pw.gCsvExpPlant, "Plant Q");
    EXPECT_EQ(pw.gLog.Verbosity(), 6);

    // Applying again what is shown changes no stored password.
    const std::string scrambled = Item("CSV\\CSV_EXP_PWD");
    // A fresh dialog applying what it loaded must leave the scrambled text as it is, not scramble
    // it anew.
    CommonConfigAdvanced again(pw);
    ASSERT_TRUE(again.ApplySettings());
    EXPECT_EQ(Item("CSV\\CSV_EXP_PWD"), scrambled);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// A control character in the password cannot be put in the stored form. The refusal comes first,
// then "Unable to apply settings", and nothing is stored.
TEST_F(Advanced, APasswordTheStoredFormCannotHoldIsRefused) {
    CommonConfigAdvanced dialog(pw);
    Find<QLineEdit>(dialog, "o_ntservice_name")->setText("other");
    Find<QLineEdit>(dialog, "txtVESKPwd")->setText("\x01");
    dialog.Action("check")->trigger();
    const auto prompts = Prompts();
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_NE(prompts[0].find("The cloud password cannot be stored"), std::string::npos) << prompts[0];
    EXPECT_EQ(prompts[1], "Unable to apply settings");
    EXPECT_FALSE(pw.gConfiguration.ChangeWasMade());
}

// Without a Load there is no list to map the typed name to an id, so both the stored id and the
// running id stay "P1".
TEST_F(Advanced, APlantNameTypedWithoutLoadKeepsTheOldId) {
    Set("CSV\\CSV_EXP_PLANT", "Plant A");
    Set("CSV\\CSV_EXP_PLANT_ID", "P1");
    CommonConfigAdvanced dialog(pw);
    Find<QComboBox>(dialog, "cboVESKPlant")->setEditText("Plant B");
    ASSERT_TRUE(dialog.ApplySettings());
    EXPECT_EQ(Item("CSV\\CSV_EXP_PLANT"), "Plant B");
    EXPECT_EQ(Item("CSV\\CSV_EXP_PLANT_ID"), "P1");
    EXPECT_EQ(pw.gCsvExpPlantId, "P1");
}

// With the throttle off, all ten controls are disabled and the wait box takes the palette's button
// colour. Turning it on enables them and restores the base colour, and turning it off disables
// them again.
TEST_F(Advanced, ThrottleOptionEnablesTheWaitAndMessageOptions) {
    CommonConfigAdvanced dialog(pw);  // the default: disabled
    auto controls = [&dialog] {
        std::vector<QWidget*> w = {
            Find<QGroupBox>(dialog, "PollWaitFrame"),          Find<QLineEdit>(dialog, "txtPollWait"),
            Find<QGroupBox>(dialog, "MsgBeforeFrame"),         Find<QGroupBox>(dialog, "MsgAfterFrame"),
            Find<QRadioButton>(dialog, "optMsgBeforeEnabled"), Find<QRadioButton>(dialog, "optMsgBeforeDisabled"),
            Find<QRadioButton>(dialog, "optMsgAfterEnabled"),  Find<QRadioButton>(dialog, "optMsgAfterDisabled")};
        w.push_back(dialog.findChild<QLabel*>("lblEvery"));
        w.push_back(dialog.findChild<QLabel*>("lblMilliseconds"));
        return w;
    };
    // Colours come from the application palette, so the check holds under any style.
    const QColor boxColour = QApplication::palette().color(QPalette::Base);
    const QColor faceColour = QApplication::palette().color(QPalette::Button);
    for (QWidget* w : controls()) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(Find<QLineEdit>(dialog, "txtPollWait")->palette().color(QPalette::Base), faceColour);
    Find<QRadioButton>(dialog, "optThrottleEnabled")->click();
    for (QWidget* w : controls()) EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(Find<QLineEdit>(dialog, "txtPollWait")->palette().color(QPalette::Base), boxColour);
    Find<QRadioButton>(dialog, "optThrottleDisabled")->click();
    for (QWidget* w : controls()) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
}

// The protection box: switching on takes a new password, switching off the
// current one; a cancelled question leaves protection as it was.
TEST_F(Advanced, ProtectionIsSwitchedOnlyThroughThePasswordDialogs) {
    // Each case sets the stored flag and whether the box is ticked, then answers the password
    // dialogs in order and checks which dialogs came up and what is stored.
    struct Case {
        const char* name;
        const char* flagBefore;
        bool ticked;
        std::vector<ModalActor::Step> steps;
        std::vector<std::string> dialogs;
        const char* flagAfter;
        const char* passwordAfter;
    };
    // Unticking asks for the current password, and a wrong one asks again. Ticking asks for the
    // old password and a new one twice, then stores the new one. A stored lower-case "yes" reads
    // as off, so ticking asks again. A box matching the stored state asks nothing. Every apply
    // succeeds, even when cancelled.
    const std::vector<Case> cases = {
        {"on, unticked, cancelled", "YES", false, {PressCancel()}, {"CommonAskForConfigPassword"}, "YES", "60482"},
        {"on, unticked, wrong then cancelled",
         "YES",
         false,
         {TypeAndOk({{"pOld", "60483"}}), PressCancel()},
         {"CommonAskForConfigPassword", "CommonAskForConfigPassword"},
         "YES",
         "60482"},
        {"on, unticked, confirmed",
         "YES",
         false,
         {TypeAndOk({{"pOld", "60482"}})},
         {"CommonAskForConfigPassword"},
         "NO",
         "60482"},
        {"off, ticked, cancelled", "NO", true, {PressCancel()}, {"CommonChangeConfigPassword"}, "NO", "60482"},
        {"off, ticked, confirmed",
         "NO",
         true,
         {TypeAndOk({{"pOld", "60482"}, {"pNew1", "n3w-pw"}, {"pnew2", "n3w-pw"}})},
         {"CommonChangeConfigPassword"},
         "YES",
         "n3w-pw"},
        {"lower-case yes is off: ticked asks for a new one",
         "yes",
         true,
         {PressCancel()},
         {"CommonChangeConfigPassword"},
         "yes",
         "60482"},
        {"on, ticked", "YES", true, {}, {}, "YES", "60482"},
        {"off, unticked", "NO", false, {}, {}, "NO", "60482"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Flag and password are reset each case, so an earlier change of password cannot carry
        // over.
        Set(Path(ConfigProtection::kFlagKey), c.flagBefore);
        Set(Path(ConfigProtection::kPasswordKey), "60482");
        CommonConfigAdvanced dialog(pw);
        Find<QCheckBox>(dialog, "o_protect_change")->setChecked(c.ticked);
        ModalActor actor(c.steps);
        EXPECT_TRUE(dialog.ApplySettings());
        // Lets posted events run before the checks.
        QApplication::processEvents();
        EXPECT_EQ(actor.Seen(), c.dialogs);
        EXPECT_EQ(actor.Unexpected(), 0);
        EXPECT_EQ(Item(Path(ConfigProtection::kFlagKey)), c.flagAfter);
        EXPECT_EQ(Item(Path(ConfigProtection::kPasswordKey)), c.passwordAfter);
        // The box shows what was chosen, whatever the answer.
        EXPECT_EQ(Find<QCheckBox>(dialog, "o_protect_change")->isChecked(), c.ticked);
    }
}

// Save Settings with protection on asks through the program's asker, after the apply.
TEST_F(Advanced, SaveSettingsSavesOnlyWithTheRightPassword) {
    // The asker and its parent window are locals. pw.passwordAsker is cleared at the end so
    // nothing later uses them after they are destroyed.
    QWidget window;
    ConfigPasswordDialogAsker asker(pw, &window);
    pw.passwordAsker = &asker;
    // The flag is saved to the file first, so saving through the dialog needs the password.
    Set(Path(ConfigProtection::kFlagKey), "YES");
    ASSERT_TRUE(pw.gConfiguration.SaveConfig());
    struct Case {
        const char* name;
        std::vector<ModalActor::Step> steps;
        const char* result;
    };
    const std::vector<Case> cases = {
        {"cancelled", {PressCancel()}, "Unable to save configuration"},
        {"wrong, then cancelled", {TypeAndOk({{"pOld", "6048"}}), PressCancel()}, "Unable to save configuration"},
        {"right", {TypeAndOk({{"pOld", "60482"}})}, "Saved successfully"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t seen = boxes.Boxes().size();
        CommonConfigAdvanced dialog(pw);
        // The case name, with dashes for spaces, goes into the service name. Finding it in the
        // file afterwards shows whether this save wrote it.
        Find<QLineEdit>(dialog, "o_ntservice_name")->setText(QString::fromLatin1(c.name).replace(' ', '-'));
        ModalActor actor(c.steps);
        dialog.Action("save")->trigger();
        EXPECT_TRUE(actor.Done());
        const auto shown = boxes.Boxes();
        ASSERT_GT(shown.size(), seen);
        EXPECT_EQ(shown.back().prompt, c.result);
        // Success shows style 64, and a failed or cancelled password shows style 48.
        EXPECT_EQ(shown.back().style, std::string(c.result) == "Saved successfully" ? 64 : 48);
        const bool saved =
            ConfigFile().find(QString::fromLatin1(c.name).replace(' ', '-').toStdString()) != std::string::npos;
        EXPECT_EQ(saved, std::string(c.result) == "Saved successfully");
    }
    pw.passwordAsker = nullptr;
}

// The cache dialog opens modally. Applying 21 days in it stores the value in memory but leaves the
// configuration file unchanged.
TEST_F(Advanced, ConfigureCachingOpensTheCacheDialogModally) {
    CommonConfigAdvanced dialog(pw);
    const std::string file = ConfigFile();
    ModalActor actor({[](QWidget* w) {
        auto* cache = qobject_cast<CommonTypeConfigCache*>(w);
        ASSERT_NE(cache, nullptr);
        cache->setDays()->setText("21");
        cache->Action("check")->trigger();
    }});
    Find<QPushButton>(dialog, "LaunchCacheConfig")->click();
    EXPECT_EQ(actor.Seen(), std::vector<std::string>{"CommonTypeConfigCache"});
    EXPECT_EQ(Item("SOURCE\\CACHE\\LIMIT_BY_DAYS_SETPOINT"), "21");
    EXPECT_EQ(ConfigFile(), file);
}

TEST_F(Advanced, BrowseButtonsFillThePathsWithTheirSeparator) {
    namespace fs = std::filesystem;
    // Folder and file names with spaces, so the paths written back are checked with them intact.
    fs::create_directories(dir.file("out folder"));
    fs::create_directories(dir.file("lists"));
    WriteText(dir.file("lists/plant vars.csv"), "x\n");
    CommonConfigAdvanced dialog(pw);

    std::vector<std::string> titles;
    {
        // The output browse asks for a folder. The chosen folder is written with "/" appended.
        ModalActor outFolder({[&](QWidget* w) {
            auto* files = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(files, nullptr);
            titles.push_back(files->windowTitle().toStdString());
            EXPECT_EQ(files->fileMode(), QFileDialog::Directory);
            files->setDirectory(QString::fromStdString(dir.file("out folder")));
            static_cast<QDialog*>(files)->accept();
        }});
        Find<QPushButton>(dialog, "btnOutCSVBrowse")->click();
        EXPECT_TRUE(outFolder.Done());
        EXPECT_EQ(Find<QLineEdit>(dialog, "txtOutputCSVPath")->text().toStdString(), dir.file("out folder") + "/");
    }
    {
        // The chosen file's name replaces the one there was.
        Find<QLineEdit>(dialog, "txtInputCSVFilename")->setText("old.csv");
        // The input browse offers CSV files and adds the "csv" suffix. A full path typed into the
        // name box sets the path to its folder with "/" and the file name to just the name.
        ModalActor inFile({[&](QWidget* w) {
            auto* files = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(files, nullptr);
            titles.push_back(files->windowTitle().toStdString());
            EXPECT_EQ(files->nameFilters(), QStringList{"CSV (*.csv)"});
            EXPECT_EQ(files->defaultSuffix(), "csv");
            // Typed as a person may type it: the dialog lists the folder's files in its own time.
            auto* name = files->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromStdString(dir.file("lists/plant vars.csv")));
            static_cast<QDialog*>(files)->accept();
        }});
        Find<QPushButton>(dialog, "btnInCSVBrowse")->click();
        EXPECT_TRUE(inFile.Done());
        EXPECT_EQ(Find<QLineEdit>(dialog, "txtInputCSVPath")->text().toStdString(), dir.file("lists") + "/");
        EXPECT_EQ(Find<QLineEdit>(dialog, "txtInputCSVFilename")->text(), "plant vars.csv");
    }
    {
        // Cancelled, nothing changes.
        ModalActor cancelled({[](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); }});
        // A rejected dialog leaves the path as the last accepted choice.
        Find<QPushButton>(dialog, "btnOutCSVBrowse")->click();
        EXPECT_TRUE(cancelled.Done());
        EXPECT_EQ(Find<QLineEdit>(dialog, "txtOutputCSVPath")->text().toStdString(), dir.file("out folder") + "/");
    }
    // The folder and file dialogs have different titles, in the order they were opened.
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Browse for the destination folder for the exported file", "Select Folder"}));
}

// Close hides the dialog without applying, so the changed service name is not stored and no box
// appears.
TEST_F(Advanced, CloseAppliesNothing) {
    CommonConfigAdvanced dialog(pw);
    dialog.show();
    Find<QLineEdit>(dialog, "o_ntservice_name")->setText("other");
    dialog.Action("close")->trigger();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(pw.gConfiguration.ChangeWasMade());
    EXPECT_TRUE(boxes.Boxes().empty());
}

// ---- the cloud buttons, against a loopback HTTPS server ----------------

const char* const kHost = "api-test.localhost";
// Set while the service refuses the locations request.
std::atomic<bool> gLocationsRefused{false};

// The cloud service as far as the dialog uses it: one user, one tenant,
// one site with two plants.
std::string Service(const ReceivedRequest& r) {
    // Answers by request line. Any request not listed here gets a 404.
    const std::string line = r.RequestLine();
    if (line == "POST /connect/token HTTP/1.1") {
        // The token request must carry, as form-encoded fields with '&' on both sides, the user
        // and password the fixture stores. Anything else gets a 401 with an invalid_grant body.
        if (r.body.find("&username=op%2Eone%40plant%2Eexample&password=s3cret+pass%5F1&") == std::string::npos)
            return LoopbackHttpsServer::Answer(
                401, "Unauthorized", R"({"error":"invalid_grant","error_description":"invalid_username_or_password"})");
        return LoopbackHttpsServer::Answer(200, "OK", R"({"access_token":"T0K3N","token_type":"Bearer"})");
    }
    // Every request after the token must carry the bearer token the token answer gave.
    if (r.head.find("\r\nAuthorization: Bearer T0K3N\r\n") == std::string::npos)
        return LoopbackHttpsServer::Answer(401, "Unauthorized", R"({"message":"Unauthorized"})");
    // The user belongs to a single tenant, "ten-1", whose descendants are asked for next.
    if (line == "GET /enterprise/core/v1/user?expand=tenant HTTP/1.1")
        return LoopbackHttpsServer::Answer(
            200, "OK", R"([{"id":"u-7","userName":"op.one@plant.example","tenants":[{"id":"ten-1"}]}])");
    // Checked before the normal answer, so setting gLocationsRefused turns the locations request
    // into a 503.
    if (line == "GET /enterprise/twin/v1/digitaltwin/ref/ten-1/Descendants HTTP/1.1" && gLocationsRefused)
        return LoopbackHttpsServer::Answer(503, "Service Unavailable", "{}");
    // One site of category 1 and two plants of category 2 under it. The dialog lists the two
    // plants' names.
    if (line == "GET /enterprise/twin/v1/digitaltwin/ref/ten-1/Descendants HTTP/1.1")
        return LoopbackHttpsServer::Answer(200, "OK", R"({"items":[
          {"twinReferenceId":"S1","categoryId":1,"name":"North"},
          {"twinReferenceId":"P1","categoryId":2,"parentTwinReferenceId":"S1","name":"Plant A"},
          {"twinReferenceId":"P2","categoryId":2,"parentTwinReferenceId":"S1","name":"Plant B"}],"searchOption":{}})");
    return LoopbackHttpsServer::Answer(404, "Not Found", "{}");
}

// A test PKI certifies kHost. The client trusts its CA file, sends kHost to the loopback server
// and skips any proxy. The cloud settings are stored and applied to the running program before the
// dialog is built, so the dialog starts from them.
struct AdvancedCloud : SettingsDialogFixture {
    AdvancedCloud() : pki({kHost}), server(pki, Service, std::chrono::seconds(60)) {
        CurlHttpClient::Options o;
        o.caBundle = pki.caFile();
        o.connectTo = {server.ConnectTo(kHost)};
        o.noProxy = true;
        client = std::make_unique<CurlHttpClient>(o);
        pw.httpClient = client.get();
        Set("CSV\\CSV_EXP_URL", "https://portal-test.localhost");
        Set("CSV\\CSV_EXP_USER", "op.one@plant.example");
        Set("CSV\\CSV_EXP_PWD", ScramblePassword("s3cret pass_1"));
        Set("CSV\\CSV_EXP_PLANT", "Plant A");
        Set("CSV\\CSV_EXP_PLANT_ID", "P1");
        ApplyCsvSettings(pw);
        dialog = std::make_unique<CommonConfigAdvanced>(pw);
    }
    // Releases the client from pw before the client member is destroyed, and resets the flag that
    // tests share.
    ~AdvancedCloud() override {
        pw.httpClient = nullptr;
        gLocationsRefused = false;
    }

    // Presses a cloud button: while the service answers, the buttons wait.
    // False when nothing was sent off (the apply before it was refused).
    bool PressAndWait(QPushButton* button) {
        QSignalSpy finished(&Cloud(*dialog), &CloudConnectionPage::cloudFinished);
        button->click();
        if (!Cloud(*dialog).CloudBusy()) return finished.count() > 0;
        for (QPushButton* b : {Find<QPushButton>(*dialog, "btnLoadTennant"), Find<QPushButton>(*dialog, "btnTest")})
            EXPECT_FALSE(b->isEnabled());
        for (const char* key : {"check", "save"}) EXPECT_FALSE(dialog->Action(key)->isEnabled());
        EXPECT_TRUE(finished.wait(60000));
        EXPECT_FALSE(Cloud(*dialog).CloudBusy());
        for (QPushButton* b : {Find<QPushButton>(*dialog, "btnLoadTennant"), Find<QPushButton>(*dialog, "btnTest")})
            EXPECT_TRUE(b->isEnabled());
        for (const char* key : {"check", "save"}) EXPECT_TRUE(dialog->Action(key)->isEnabled());
        return true;
    }
    // The plant box's entries, in order.
    QStringList Plants() const {
        QStringList names;
        for (int i = 0; i < Find<QComboBox>(*dialog, "cboVESKPlant")->count(); ++i)
            names << Find<QComboBox>(*dialog, "cboVESKPlant")->itemText(i);
        return names;
    }

    // pki is declared before server because server is built from it.
    TestPki pki;
    LoopbackHttpsServer server;
    std::unique_ptr<CurlHttpClient> client;
    std::unique_ptr<CommonConfigAdvanced> dialog;
};

// A Load makes three requests: token, user and locations. It fills the plants but keeps the
// current choice. Choosing "Plant B" stores its id "P2", while a name the list does not hold keeps
// "P2".
TEST_F(AdvancedCloud, LoadFillsThePlantsAndApplyStoresTheChosenId) {
    ASSERT_TRUE(PressAndWait(Find<QPushButton>(*dialog, "btnLoadTennant")));
    EXPECT_EQ(Prompts(), std::vector<std::string>{"Load Completed!"});
    EXPECT_EQ(server.Requests().size(), 3u);
    EXPECT_EQ(Plants(), (QStringList{"Plant A", "Plant B"}));
    ASSERT_TRUE(Cloud(*dialog).CloudLists().has_value());
    EXPECT_EQ(Cloud(*dialog).CloudLists()->TenantID, "ten-1");
    // Loading changes no choice.
    EXPECT_EQ(Find<QComboBox>(*dialog, "cboVESKPlant")->currentText(), "Plant A");

    Find<QComboBox>(*dialog, "cboVESKPlant")->setCurrentIndex(1);
    dialog->Action("check")->trigger();
    EXPECT_EQ(Item("CSV\\CSV_EXP_PLANT"), "Plant B");
    EXPECT_EQ(Item("CSV\\CSV_EXP_PLANT_ID"), "P2");
    EXPECT_EQ(pw.gCsvExpPlantId, "P2");

    // A name the list does not hold keeps the id.
    Find<QComboBox>(*dialog, "cboVESKPlant")->setEditText("Plant C");
    dialog->Action("check")->trigger();
    EXPECT_EQ(Item("CSV\\CSV_EXP_PLANT"), "Plant C");
    EXPECT_EQ(Item("CSV\\CSV_EXP_PLANT_ID"), "P2");
}

// After a refused locations request the plant list is empty. "Plant B" from the earlier answer
// gets no id and "P1" stays.
TEST_F(AdvancedCloud, RefusedLocationsLeaveNoStalePlantToPick) {
    ASSERT_TRUE(PressAndWait(Find<QPushButton>(*dialog, "btnLoadTennant")));
    EXPECT_EQ(Plants(), (QStringList{"Plant A", "Plant B"}));
    gLocationsRefused = true;
    ASSERT_TRUE(PressAndWait(Find<QPushButton>(*dialog, "btnLoadTennant")));
    EXPECT_EQ(Prompts(), (std::vector<std::string>{"Load Completed!", "GetLocations response returned error 503",
                                                   "Load Completed!"}));
    EXPECT_TRUE(Plants().isEmpty());
    // The configured choice stays; a name of the earlier answer gets no id from it.
    EXPECT_EQ(Find<QComboBox>(*dialog, "cboVESKPlant")->currentText(), "Plant A");
    Find<QComboBox>(*dialog, "cboVESKPlant")->setEditText("Plant B");
    dialog->Action("check")->trigger();
    EXPECT_EQ(Item("CSV\\CSV_EXP_PLANT"), "Plant B");
    EXPECT_EQ(Item("CSV\\CSV_EXP_PLANT_ID"), "P1");
}

// A wrong stored password fails at login, with a 401 and a load error. No lists are kept, and an
// apply keeps the stored id.
TEST_F(AdvancedCloud, ARefusedLoginLoadsNothing) {
    Set("CSV\\CSV_EXP_PWD", ScramblePassword("wrong"));
    ApplyCsvSettings(pw);
    ASSERT_TRUE(PressAndWait(Find<QPushButton>(*dialog, "btnLoadTennant")));
    const auto prompts = Prompts();
    ASSERT_GE(prompts.size(), 2u);
    EXPECT_EQ(prompts.front().rfind("Login Failed\r\nReturn Status: 401: ", 0), 0u) << prompts.front();
    EXPECT_EQ(prompts.back(), "Error occured in GetUsers. Unable to load Operations!");
    EXPECT_FALSE(Cloud(*dialog).CloudLists().has_value());
    EXPECT_TRUE(Plants().isEmpty());
    dialog->Action("check")->trigger();
    EXPECT_EQ(Item("CSV\\CSV_EXP_PLANT_ID"), "P1");
}

// Test applies first, then logs in with one request. A password typed into the box is what gets
// tried. When the apply is refused no request is sent and PressAndWait returns false.
TEST_F(AdvancedCloud, TestConnectionAppliesThenLogsIn) {
    struct Case {
        const char* name;
        std::function<void(CommonConfigAdvanced&)> edit;
        std::vector<std::string> prompts;
        size_t requests;
    };
    const std::vector<Case> cases = {
        {"right password", [](CommonConfigAdvanced&) {}, {"Successfully connected and logged into Nimbra ZEP DM"}, 1},
        {"typed password is applied first",
         [](CommonConfigAdvanced& d) { Find<QLineEdit>(d, "txtVESKPwd")->setText("wrong"); },
         {"Login Failed\r\nReturn Status: 401: error: invalid_grant\r\nerror_description: "
          "invalid_username_or_password\r\n"},
         1},
        {"apply refused",
         [](CommonConfigAdvanced& d) { Find<QCheckBox>(d, "chkAutoUpload")->setChecked(true); },
         {"If Auto Uploading CSV file, Output to CSV must be checked!", "Unable to apply settings"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t seenBoxes = boxes.Boxes().size();
        const size_t seenRequests = server.Requests().size();
        // A fresh dialog each case, with boxes and requests counted beforehand, so each case sees
        // only its own.
        dialog = std::make_unique<CommonConfigAdvanced>(pw);
        c.edit(*dialog);
        EXPECT_EQ(PressAndWait(Find<QPushButton>(*dialog, "btnTest")), c.requests > 0);
        const auto prompts = Prompts();
        EXPECT_EQ(std::vector<std::string>(prompts.begin() + static_cast<long>(seenBoxes), prompts.end()), c.prompts);
        EXPECT_EQ(server.Requests().size() - seenRequests, c.requests);
    }
}

// The dialog closed and released while a Load is under way waits for its answer.
TEST_F(AdvancedCloud, ReleasingTheDialogDuringALoadWaitsForIt) {
    // Resetting the dialog while it is busy must wait for the load. By then the completion box and
    // all three requests are there.
    Find<QPushButton>(*dialog, "btnLoadTennant")->click();
    ASSERT_TRUE(Cloud(*dialog).CloudBusy());
    dialog->Action("close")->trigger();
    dialog.reset();
    EXPECT_EQ(Prompts(), std::vector<std::string>{"Load Completed!"});
    EXPECT_EQ(server.Requests().size(), 3u);
}

}  // namespace

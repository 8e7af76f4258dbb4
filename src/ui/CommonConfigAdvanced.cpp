#include "ui/CommonConfigAdvanced.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <set>
#include <tuple>

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "cloud/CloudPassword.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ConfigProtection.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingRules.h"
#include "orchestration/ProgramEntryPoint.h"
#include "ui/BackgroundTask.h"
#include "ui/CommonAskForConfigPassword.h"
#include "ui/CommonChangeConfigPassword.h"
#include "ui/CommonTypeConfigCache.h"
#include "ui/DialogToolBar.h"
#include "ui/HelpViewer.h"
#include "ui/IconManager.h"

namespace {

constexpr const char* kVerbosity = "OPTIONS\\LOG_VERBOSITY";
constexpr const char* kKeepLogs = "OPTIONS\\KEEP_LOGS_FOR";
constexpr const char* kServiceName = "OPTIONS\\INSTANCE_SERVICE_NAME";
constexpr const char* kStatusSeconds = "OPTIONS\\REFRESH_STATUS_SECONDS";
constexpr const char* kLogSeconds = "OPTIONS\\REFRESH_LOG_SECONDS";
constexpr const char* kLogSize = "OPTIONS\\REFRESH_LOGSIZE";
constexpr const char* kInteractiveLogin = "OPTIONS\\PASSWORD_PROTECT_INTERACTIVE_IMPORT";
constexpr const char* kEncrypt = "OPTIONS\\ENCRYPT_PROTECT_CONFIG";
constexpr const char* kDontOverwrite = "OPTIONS\\DONT_OVERWRITE_VELM";
constexpr const char* kSourceAttempts = "SOURCE\\RECOVERY\\ATTEMPTS";
constexpr const char* kSourceSeconds = "SOURCE\\RECOVERY\\SECONDS";
constexpr const char* kTargetAttempts = "TARGET\\RECOVERY\\ATTEMPTS";
constexpr const char* kTargetSeconds = "TARGET\\RECOVERY\\SECONDS";
constexpr const char* kThrottle = "OPTIONS\\PERFORMANCE\\THROTTLE";
constexpr const char* kPollWait = "OPTIONS\\PERFORMANCE\\POLL_WAIT";
constexpr const char* kMsgBefore = "OPTIONS\\PERFORMANCE\\MSG_BEFORE";
constexpr const char* kMsgAfter = "OPTIONS\\PERFORMANCE\\MSG_AFTER";
constexpr const char* kCsvOutput = "CSV\\CSV_OUTPUT";
constexpr const char* kCsvOutPath = "CSV\\CSV_OUT_PATH";
constexpr const char* kCsvOutFilename = "CSV\\CSV_OUT_FILENAME";
constexpr const char* kCsvOutOverwrite = "CSV\\CSV_OUT_OVERWRITE";
constexpr const char* kCsvOutScadaStat = "CSV\\CSV_OUT_SCADA_STAT";
constexpr const char* kCsvInput = "CSV\\CSV_INPUT";
constexpr const char* kCsvInPath = "CSV\\CSV_IN_PATH";
constexpr const char* kCsvInFilename = "CSV\\CSV_IN_FILENAME";
constexpr const char* kCsvExport = "CSV\\CSV_EXPORT";
constexpr const char* kCsvExpUrl = "CSV\\CSV_EXP_URL";
constexpr const char* kCsvExpUser = "CSV\\CSV_EXP_USER";
constexpr const char* kCsvExpPwd = "CSV\\CSV_EXP_PWD";
constexpr const char* kCsvExpProxy = "CSV\\CSV_EXP_PROXY";
constexpr const char* kCsvExpPlant = "CSV\\CSV_EXP_PLANT";
constexpr const char* kCsvExpPlantId = "CSV\\CSV_EXP_PLANT_ID";

constexpr const char* kUnableToApply = "Unable to apply settings";

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
const char* YesNo(bool on) { return on ? "YES" : "NO"; }
const char* TrueFalse(bool on) { return on ? "TRUE" : "FALSE"; }
bool IsLenientYes(const std::string& value) { return TextForms::Upper(TextForms::Trim(value)) == "YES"; }
bool IsLenientTrue(const std::string& value) { return TextForms::Upper(TextForms::Trim(value)) == "TRUE"; }

// A stored number as its box shows it: the whole number (halves to even),
// at most `atMost`; `fallback` for a text that is not a number or one too
// large to show as a whole number.
QString ShownNumber(const std::string& stored, long fallback, double atMost = HUGE_VAL) {
    const auto n = TextForms::ParseNumber(stored);
    if (!n) return QString::number(fallback);
    const double whole = std::min(TextForms::RoundHalfEven(*n), atMost);
    if (whole < -2147483648.0 || whole > 2147483647.0) return QString::number(fallback);
    return QString::number(static_cast<long>(whole));
}

QLineEdit* NewBox(const char* name, QWidget* parent, int width = 0) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    if (width > 0) box->setMaximumWidth(width);
    return box;
}

QLabel* NewLabel(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* label = new QLabel(text, parent);
    if (name) label->setObjectName(QString::fromLatin1(name));
    return label;
}

// A frame holding one line: words, a box, more words.
QGroupBox* LineFrame(const QString& caption, const QString& before, QWidget* box, const QString& after,
                     QWidget* parent) {
    auto* frame = new QGroupBox(caption, parent);
    auto* row = new QHBoxLayout(frame);
    if (!before.isEmpty()) row->addWidget(NewLabel(before, frame));
    row->addWidget(box);
    if (!after.isEmpty()) row->addWidget(NewLabel(after, frame));
    row->addStretch(1);
    return frame;
}

// A frame with an Enabled / Disabled pair.
QGroupBox* OptionFrame(const QString& caption, QRadioButton* on, QRadioButton* off, QWidget* parent) {
    auto* frame = new QGroupBox(caption, parent);
    auto* row = new QHBoxLayout(frame);
    on->setParent(frame);
    off->setParent(frame);
    row->addWidget(on);
    row->addWidget(off);
    row->addStretch(1);
    return frame;
}

QRadioButton* NewOption(const QString& caption, const char* name) {
    auto* option = new QRadioButton(caption);
    option->setObjectName(QString::fromLatin1(name));
    return option;
}

QCheckBox* NewCheck(const QString& caption, const char* name, QWidget* parent) {
    auto* check = new QCheckBox(caption, parent);
    check->setObjectName(QString::fromLatin1(name));
    return check;
}

QPushButton* NewButton(const QString& caption, const char* name, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Enter in a box must not press whichever button comes first.
    button->setAutoDefault(false);
    return button;
}

QWidget* Page(QTabWidget* tabs, const QString& caption) {
    auto* page = new QWidget(tabs);
    tabs->addTab(page, caption);
    return page;
}

}  // namespace

CommonConfigAdvanced::CommonConfigAdvanced(ProcessWide& pw, QWidget* parent) : QDialog(parent), pw_(pw) {
    setObjectName(QStringLiteral("CommonConfigAdvanced"));
    setWindowTitle(tr("Advanced Configuration"));
    IconManager::InitForm(this, QStringLiteral("ADVANCED"));
    BuildControls();
    IconManager::initToolbar(myToolBar_);
    if (!RefreshFromConfig()) Show("Failed to refresh UI from CONFIG", MsgBox::OkOnly);
}

void CommonConfigAdvanced::BuildControls() {
    myToolBar_ = new QToolBar(this);
    PrepareDialogToolBar(myToolBar_);
    AddSettingsButtons(myToolBar_, "Close", [this](const QString& key) { ToolbarAction(key); });

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("SSTab1"));
    // Every tab in sight: the dialog is as wide as its tab strip.
    tabs_->setUsesScrollButtons(false);

    // Monitoring
    {
        QWidget* page = Page(tabs_, tr("Monitoring"));
        o_log_level_ = new QComboBox(page);
        o_log_level_->setObjectName(QStringLiteral("o_log_level"));
        for (int i = 0; i <= 9; ++i) o_log_level_->addItem(QString::number(i));
        o_log_keepdays_ = NewBox("o_log_keepdays", page, 70);
        o_ntservice_name_ = NewBox("o_ntservice_name", page);
        o_display_status_ = NewBox("o_display_status", page, 70);
        o_display_log_ = NewBox("o_display_log", page, 70);
        o_display_bytes_ = NewBox("o_display_bytes", page, 70);
        auto* verbosity = new QGroupBox(tr("Verbosity of Log"), page);
        auto* verbosityRow = new QHBoxLayout(verbosity);
        verbosityRow->addWidget(o_log_level_);
        verbosityRow->addStretch(1);
        auto* name = new QGroupBox(tr("NT Service Name to Monitor"), page);
        (new QVBoxLayout(name))->addWidget(o_ntservice_name_);
        auto* grid = new QGridLayout(page);
        grid->addWidget(verbosity, 0, 0);
        grid->addWidget(LineFrame(tr("Keep Logfiles For"), {}, o_log_keepdays_, tr("days"), page), 1, 0);
        grid->addWidget(name, 0, 1);
        grid->addWidget(
            LineFrame(tr("Auto-Refresh Service Status"), tr("every"), o_display_status_, tr("seconds"), page), 1, 1);
        grid->addWidget(LineFrame(tr("Auto-Refresh Log View"), tr("every"), o_display_log_, tr("seconds"), page), 2, 1);
        grid->addWidget(
            LineFrame(tr("Log Size to Read during Refresh"), tr("latest"), o_display_bytes_, tr("bytes"), page), 3, 1);
        grid->setRowStretch(4, 1);
    }

    // Protection
    {
        QWidget* page = Page(tabs_, tr("Protection"));
        auto* misuse = new QGroupBox(tr("Protect Application Against Misuse"), page);
        o_require_interactive_ =
            NewCheck(tr("Require Korvan Velm Super User Login Credentials to Import Data in Interactive Mode"),
                     "o_require_interactive", misuse);
        o_protect_encrypt_ = NewCheck(tr("Encrypt Configuration File"), "o_protect_encrypt", misuse);
        o_protect_change_ = NewCheck(tr("Require Password to Change Configuration"), "o_protect_change", misuse);
        auto* misuseLayout = new QVBoxLayout(misuse);
        misuseLayout->addWidget(o_require_interactive_);
        misuseLayout->addWidget(o_protect_encrypt_);
        misuseLayout->addWidget(o_protect_change_);
        auto* overwrite = new QGroupBox(tr("Velm Overwrite Protection"), page);
        chkOverwriteVELM_ = NewCheck(tr("Don't Overwrite Velm Data"), "chkOverwriteVELM", overwrite);
        (new QVBoxLayout(overwrite))->addWidget(chkOverwriteVELM_);
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(misuse);
        layout->addWidget(overwrite);
        layout->addStretch(1);
    }

    // Recovery
    {
        QWidget* page = Page(tabs_, tr("Recovery"));
        auto frame = [page](const QString& caption, QLineEdit* total, QLineEdit* seconds) {
            auto* f = new QGroupBox(caption, page);
            auto* grid = new QGridLayout(f);
            grid->addWidget(NewLabel(tr("Automatically Attempt to Re-Connect"), f), 0, 0);
            grid->addWidget(total, 0, 1);
            grid->addWidget(NewLabel(tr("times"), f), 0, 2);
            grid->addWidget(NewLabel(tr("Wait"), f), 1, 0);
            grid->addWidget(seconds, 1, 1);
            grid->addWidget(NewLabel(tr("seconds between connection attempts"), f), 1, 2);
            grid->setColumnStretch(3, 1);
            return f;
        };
        o_source_reconnect_total_ = NewBox("o_source_reconnect_total", page, 70);
        o_source_reconnect_second_ = NewBox("o_source_reconnect_second", page, 70);
        o_velm_reconnect_total_ = NewBox("o_velm_reconnect_total", page, 70);
        o_velm_reconnect_second_ = NewBox("o_velm_reconnect_second", page, 70);
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(
            frame(tr("When Source Connection breaks"), o_source_reconnect_total_, o_source_reconnect_second_));
        layout->addWidget(
            frame(tr("When Korvan Velm Connection breaks"), o_velm_reconnect_total_, o_velm_reconnect_second_));
        layout->addStretch(1);
    }

    // Source Caching, Unit Conversion, Additional Info: one button each.
    auto buttonPage = [this](const QString& tab, const QString& caption, QPushButton* b) {
        QWidget* page = Page(tabs_, tab);
        auto* frame = new QGroupBox(caption, page);
        b->setParent(frame);
        auto* row = new QHBoxLayout(frame);
        row->addWidget(b);
        row->addStretch(1);
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(frame);
        layout->addStretch(1);
    };
    LaunchCacheConfig_ = NewButton(tr("Configure Caching"), "LaunchCacheConfig", this);
    LaunchUnitConfig_ = NewButton(tr("Configure Conversion"), "LaunchUnitConfig", this);
    LaunchAInfoConfig_ = NewButton(tr("Configure Additional Info"), "LaunchAInfoConfig", this);
    buttonPage(tr("Source Caching"), tr("Source Input Caching Options"), LaunchCacheConfig_);
    buttonPage(tr("Unit Conversion"), tr("Unit Conversion Options"), LaunchUnitConfig_);
    buttonPage(tr("Additional Info"), tr("Additional Info Writer Options"), LaunchAInfoConfig_);
    connect(LaunchCacheConfig_, &QPushButton::clicked, this, &CommonConfigAdvanced::ConfigureCaching);

    // Performance
    {
        QWidget* page = Page(tabs_, tr("Performance"));
        optThrottleEnabled_ = NewOption(tr("Enabled"), "optThrottleEnabled");
        optThrottleDisabled_ = NewOption(tr("Disabled"), "optThrottleDisabled");
        optMsgBeforeEnabled_ = NewOption(tr("Enabled"), "optMsgBeforeEnabled");
        optMsgBeforeDisabled_ = NewOption(tr("Disabled"), "optMsgBeforeDisabled");
        optMsgAfterEnabled_ = NewOption(tr("Enabled"), "optMsgAfterEnabled");
        optMsgAfterDisabled_ = NewOption(tr("Disabled"), "optMsgAfterDisabled");
        QGroupBox* throttle = OptionFrame(tr("Performance Throttle"), optThrottleEnabled_, optThrottleDisabled_, page);
        pollWaitFrame_ = new QGroupBox(tr("Insert Artifical Wait between Source Polling"), page);
        txtPollWait_ = NewBox("txtPollWait", pollWaitFrame_, 70);
        lblEvery_ = NewLabel(tr("Every"), pollWaitFrame_, "lblEvery");
        lblMilliseconds_ = NewLabel(tr("Milliseconds"), pollWaitFrame_, "lblMilliseconds");
        auto* row = new QHBoxLayout(pollWaitFrame_);
        row->addWidget(lblEvery_);
        row->addWidget(txtPollWait_);
        row->addWidget(lblMilliseconds_);
        row->addStretch(1);
        msgBeforeFrame_ =
            OptionFrame(tr("Process Messages Before Wait"), optMsgBeforeEnabled_, optMsgBeforeDisabled_, page);
        msgAfterFrame_ =
            OptionFrame(tr("Process Messages After Wait"), optMsgAfterEnabled_, optMsgAfterDisabled_, page);
        auto* layout = new QVBoxLayout(page);
        for (QWidget* w : {static_cast<QWidget*>(throttle), static_cast<QWidget*>(pollWaitFrame_),
                           static_cast<QWidget*>(msgBeforeFrame_), static_cast<QWidget*>(msgAfterFrame_)}) {
            layout->addWidget(w);
        }
        layout->addStretch(1);
        connect(optThrottleEnabled_, &QRadioButton::toggled, this, [this] { ThrottleChosen(); });
    }

    // Output to CSV, with its own three tabs.
    {
        QWidget* page = Page(tabs_, tr("Output to CSV"));
        csvTabs_ = new QTabWidget(page);
        csvTabs_->setObjectName(QStringLiteral("SSTab2"));
        (new QVBoxLayout(page))->addWidget(csvTabs_);

        auto pathRows = [](QWidget* parent, QLineEdit* path, QPushButton* browse, QLineEdit* file) {
            auto* grid = new QGridLayout;
            grid->addWidget(NewLabel(tr("Path"), parent), 0, 0);
            grid->addWidget(path, 0, 1);
            grid->addWidget(browse, 0, 2);
            grid->addWidget(NewLabel(tr("Filename"), parent), 1, 0);
            grid->addWidget(file, 1, 1);
            return grid;
        };

        QWidget* out = Page(csvTabs_, tr("Output CSV File"));
        chkOutputCSV_ = NewCheck(tr("Output data to CSV file instead of to Velm"), "chkOutputCSV", out);
        txtOutputCSVPath_ = NewBox("txtOutputCSVPath", out);
        btnOutCSVBrowse_ = NewButton(QStringLiteral("..."), "btnOutCSVBrowse", out);
        btnOutCSVBrowse_->setMaximumWidth(40);
        txtOutputCSVFilename_ = NewBox("txtOutputCSVFilename", out);
        auto* exists = new QGroupBox(tr("If File Exists"), out);
        optOverwrite_ = NewOption(tr("Overwrite"), "optOutputFileExist0");
        optAppend_ = NewOption(tr("Append"), "optOutputFileExist1");
        optOverwrite_->setParent(exists);
        optAppend_->setParent(exists);
        auto* existsRow = new QHBoxLayout(exists);
        existsRow->addWidget(optOverwrite_);
        existsRow->addWidget(optAppend_);
        existsRow->addStretch(1);
        auto* tags = new QGroupBox(tr("SCADA Tags"), out);
        chkOutScadaStat_ = NewCheck(tr("Append Statistic to Tag"), "chkOutScadaStat", tags);
        (new QVBoxLayout(tags))->addWidget(chkOutScadaStat_);
        auto* frames = new QHBoxLayout;
        frames->addWidget(exists);
        frames->addWidget(tags);
        auto* outLayout = new QVBoxLayout(out);
        outLayout->addWidget(chkOutputCSV_);
        outLayout->addLayout(pathRows(out, txtOutputCSVPath_, btnOutCSVBrowse_, txtOutputCSVFilename_));
        outLayout->addLayout(frames);
        outLayout->addStretch(1);
        connect(btnOutCSVBrowse_, &QPushButton::clicked, this, &CommonConfigAdvanced::BrowseOutputFolder);

        QWidget* in = Page(csvTabs_, tr("Input CSV File"));
        chkInputCSV_ = NewCheck(tr("Input Variables from CSV (Bypass Velm)"), "chkInputCSV", in);
        txtInputCSVPath_ = NewBox("txtInputCSVPath", in);
        btnInCSVBrowse_ = NewButton(QStringLiteral("..."), "btnInCSVBrowse", in);
        btnInCSVBrowse_->setMaximumWidth(40);
        txtInputCSVFilename_ = NewBox("txtInputCSVFilename", in);
        auto* inLayout = new QVBoxLayout(in);
        inLayout->addWidget(chkInputCSV_);
        inLayout->addLayout(pathRows(in, txtInputCSVPath_, btnInCSVBrowse_, txtInputCSVFilename_));
        inLayout->addStretch(1);
        connect(btnInCSVBrowse_, &QPushButton::clicked, this, &CommonConfigAdvanced::BrowseInputFile);

        QWidget* cnn = Page(csvTabs_, tr("Connection"));
        chkAutoUpload_ = NewCheck(tr("Auto upload of csv file to Vesk"), "chkAutoUpload", cnn);
        auto* info = new QGroupBox(tr("Connection Information for Vesk"), cnn);
        txtVESKURL_ = NewBox("txtVESKURL", info);
        btnDefaultURL_ = NewButton(tr("Set to Default"), "btnDefaultURL", info);
        txtVESKUser_ = NewBox("txtVESKUser", info);
        txtVESKPwd_ = NewBox("txtVESKPwd", info);
        txtVESKPwd_->setEchoMode(QLineEdit::Password);
        txtVESKPwd_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
        txtVESKProxy_ = NewBox("txtVESKProxy", info);
        cboVESKPlant_ = new QComboBox(info);
        cboVESKPlant_->setObjectName(QStringLiteral("cboVESKPlant"));
        // A plant name may be typed as well as chosen from what Load found.
        cboVESKPlant_->setEditable(true);
        cboVESKPlant_->setInsertPolicy(QComboBox::NoInsert);
        btnLoadTennant_ = NewButton(tr("Load"), "btnLoadTennant", info);
        btnTest_ = NewButton(tr("Test Connection"), "btnTest", info);
        auto* grid = new QGridLayout(info);
        int row = 0;
        for (auto [caption, box, extra] : std::initializer_list<std::tuple<QString, QWidget*, QWidget*>>{
                 {tr("URL"), txtVESKURL_, btnDefaultURL_},
                 {tr("User"), txtVESKUser_, nullptr},
                 {tr("Password"), txtVESKPwd_, nullptr},
                 {tr("Proxy"), txtVESKProxy_, nullptr},
                 {tr("Operation"), cboVESKPlant_, btnLoadTennant_}}) {
            grid->addWidget(NewLabel(caption, info), row, 0);
            grid->addWidget(box, row, 1);
            if (extra) grid->addWidget(extra, row, 2);
            ++row;
        }
        grid->addWidget(btnTest_, row, 2);
        grid->setColumnStretch(1, 1);
        auto* cnnLayout = new QVBoxLayout(cnn);
        cnnLayout->addWidget(chkAutoUpload_);
        cnnLayout->addWidget(info);
        cnnLayout->addStretch(1);
        connect(btnDefaultURL_, &QPushButton::clicked, this, &CommonConfigAdvanced::SetDefaultUrl);
        connect(btnLoadTennant_, &QPushButton::clicked, this, &CommonConfigAdvanced::LoadPlants);
        connect(btnTest_, &QPushButton::clicked, this, &CommonConfigAdvanced::TestConnection);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(myToolBar_);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(9, 0, 9, 9);
    body->addWidget(tabs_);
    layout->addLayout(body);
}

QAction* CommonConfigAdvanced::Action(const QString& key) const { return FindToolAction(myToolBar_, key); }

void CommonConfigAdvanced::Show(const std::string& text, int style, const std::string& title) {
    pw_.gMsgBoxHandler.ZepMsgBox(text, style, title.empty() ? std::nullopt : std::optional<std::string>(title));
}

bool CommonConfigAdvanced::RefreshFromConfig() {
    LaunchAInfoConfig_->setEnabled(false);
    LaunchUnitConfig_->setEnabled(false);
    LaunchCacheConfig_->setEnabled(true);
    const ZEPConfiguration& c = pw_.gConfiguration;
    try {
        const int level = o_log_level_->findText(Q(c.item(kVerbosity)));
        // A verbosity the list does not hold shows what the log uses.
        o_log_level_->setCurrentIndex(level >= 0 ? level : std::clamp(pw_.gLog.Verbosity(), 0, 9));
        o_log_keepdays_->setText(Q(c.item(kKeepLogs)));
        o_ntservice_name_->setText(Q(c.item(kServiceName)));
        o_display_status_->setText(ShownNumber(c.item(kStatusSeconds), 5));
        o_display_log_->setText(ShownNumber(c.item(kLogSeconds), 30));
        // No more than the setting allows.
        o_display_bytes_->setText(
            ShownNumber(c.item(kLogSize), 4096, static_cast<double>(SettingRules::Find(kLogSize)->hi)));

        o_require_interactive_->setChecked(IsLenientYes(c.item(kInteractiveLogin)));
        o_protect_encrypt_->setChecked(IsLenientYes(c.item(kEncrypt)));
        o_protect_change_->setChecked(IsLenientYes(c.item(ConfigProtection::kFlagKey)));
        chkOverwriteVELM_->setChecked(c.item(kDontOverwrite) == "YES");

        o_source_reconnect_total_->setText(ShownNumber(c.item(kSourceAttempts), 99));
        o_source_reconnect_second_->setText(ShownNumber(c.item(kSourceSeconds), 5));
        o_velm_reconnect_total_->setText(ShownNumber(c.item(kTargetAttempts), 99));
        o_velm_reconnect_second_->setText(ShownNumber(c.item(kTargetSeconds), 5));

        (IsLenientTrue(c.item(kThrottle)) ? optThrottleEnabled_ : optThrottleDisabled_)->setChecked(true);
        txtPollWait_->setText(ShownNumber(c.item(kPollWait), 500));
        (IsLenientTrue(c.item(kMsgBefore)) ? optMsgBeforeEnabled_ : optMsgBeforeDisabled_)->setChecked(true);
        (IsLenientTrue(c.item(kMsgAfter)) ? optMsgAfterEnabled_ : optMsgAfterDisabled_)->setChecked(true);

        chkOutputCSV_->setChecked(c.item(kCsvOutput) == "YES");
        txtOutputCSVPath_->setText(Q(c.item(kCsvOutPath)));
        txtOutputCSVFilename_->setText(Q(c.item(kCsvOutFilename)));
        (c.item(kCsvOutOverwrite) == "YES" ? optOverwrite_ : optAppend_)->setChecked(true);
        chkOutScadaStat_->setChecked(c.item(kCsvOutScadaStat) == "YES");
        chkInputCSV_->setChecked(c.item(kCsvInput) == "YES");
        txtInputCSVPath_->setText(Q(c.item(kCsvInPath)));
        txtInputCSVFilename_->setText(Q(c.item(kCsvInFilename)));
        chkAutoUpload_->setChecked(c.item(kCsvExport) == "YES");
        txtVESKURL_->setText(Q(c.item(kCsvExpUrl)));
        txtVESKUser_->setText(Q(c.item(kCsvExpUser)));
        txtVESKPwd_->setText(Q(UnscramblePassword(c.item(kCsvExpPwd))));
        txtVESKProxy_->setText(Q(c.item(kCsvExpProxy)));
        cboVESKPlant_->setEditText(Q(c.item(kCsvExpPlant)));
        plantId_ = c.item(kCsvExpPlantId);
        ThrottleChosen();
        return true;
    } catch (const std::exception&) {
        ThrottleChosen();
        return false;
    }
}

void CommonConfigAdvanced::ThrottleChosen() {
    const bool on = optThrottleEnabled_->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(pollWaitFrame_), static_cast<QWidget*>(txtPollWait_), lblEvery_,
                       lblMilliseconds_, static_cast<QWidget*>(msgBeforeFrame_), static_cast<QWidget*>(msgAfterFrame_),
                       static_cast<QWidget*>(optMsgBeforeEnabled_), static_cast<QWidget*>(optMsgBeforeDisabled_),
                       static_cast<QWidget*>(optMsgAfterEnabled_), static_cast<QWidget*>(optMsgAfterDisabled_)}) {
        w->setEnabled(on);
    }
    // The wait box looks like a box when it can be typed into, like the frame when not.
    QPalette palette = txtPollWait_->palette();
    palette.setColor(QPalette::Base, QApplication::palette().color(on ? QPalette::Base : QPalette::Button));
    txtPollWait_->setPalette(palette);
}

// One numeric setting through its rule: stored rounded and clamped (the box
// shows the stored number only when `showStored`), or the stored value shown
// again for a text that is not a number. False when the apply must stop.
bool CommonConfigAdvanced::StoreNumber(QLineEdit* box, const char* key, bool showStored) {
    ZEPConfiguration& config = pw_.gConfiguration;
    const SettingRules::DialogValue v = SettingRules::ApplyTyped(*SettingRules::Find(key), S(box->text()));
    for (const auto& m : v.messages) Show(m.text, MsgBox::Exclamation, m.title);
    switch (v.action) {
        case SettingRules::DialogValue::Action::Store:
            config.setItem(key, v.value);
            if (showStored) box->setText(Q(v.value));
            return true;
        case SettingRules::DialogValue::Action::KeepStored:
            box->setText(Q(config.item(key)));
            return true;
        case SettingRules::DialogValue::Action::StopApply:
            return false;
    }
    return false;
}

// Switching protection on takes the current password and a new one,
// switching it off the current one; a cancelled question leaves it as it was.
void CommonConfigAdvanced::ApplyProtectionFlag() {
    ZEPConfiguration& config = pw_.gConfiguration;
    const bool wasOn = ConfigProtection::IsOn(config);
    const bool ticked = o_protect_change_->isChecked();
    if (ticked && !wasOn) {
        CommonChangeConfigPassword dialog(pw_, this);
        dialog.exec();
        if (!dialog.CancelPressed()) ConfigProtection::SwitchOn(config, dialog.NewPassword());
    } else if (!ticked && wasOn) {
        CommonAskForConfigPassword dialog(pw_, this);
        dialog.exec();
        if (!dialog.CancelPressed()) ConfigProtection::SwitchOff(config);
    } else {
        config.setItem(ConfigProtection::kFlagKey, YesNo(ticked));
    }
}

bool CommonConfigAdvanced::ApplySettings() {
    ZEPConfiguration& config = pw_.gConfiguration;
    try {
        // Refusals that keep everything as it was.
        const std::map<std::string, std::string, std::less<>> boxes = {
            {kCsvOutput, YesNo(chkOutputCSV_->isChecked())},
            {kCsvInput, YesNo(chkInputCSV_->isChecked())},
            {kCsvExport, YesNo(chkAutoUpload_->isChecked())}};
        const auto valueOf = [&](std::string_view key) {
            const auto it = boxes.find(key);
            return it != boxes.end() ? it->second : config.item(std::string(key));
        };
        const auto broken = SettingRules::BrokenCombinations(valueOf, {kCsvOutput, kCsvInput, kCsvExport});
        if (!broken.empty()) {
            Show(std::string(broken.front()->dialogMessage), MsgBox::OkOnly);
            return false;
        }
        // A password the stored form cannot hold would read back wrong: refused before anything is stored.
        const std::string password = S(txtVESKPwd_->text());
        std::string storedPassword = config.item(kCsvExpPwd);
        // An unchanged password keeps its stored form, so that applying changes nothing.
        if (UnscramblePassword(storedPassword) != password) {
            try {
                storedPassword = ScramblePassword(password);
            } catch (const ZepError& e) {
                Show("The cloud password cannot be stored: " + e.text(), MsgBox::Exclamation, "Validation failed");
                return false;
            }
        }

        const std::string oldVerbosity = config.item(kVerbosity);
        const std::string oldKeepDays = config.item(kKeepLogs);
        config.setItem(kVerbosity, S(o_log_level_->currentText()));
        config.setItem(kServiceName, std::string(TextForms::Trim(S(o_ntservice_name_->text()))));
        for (auto [box, key] : {std::pair{o_log_keepdays_, kKeepLogs}, std::pair{o_display_status_, kStatusSeconds},
                                std::pair{o_display_log_, kLogSeconds}, std::pair{o_display_bytes_, kLogSize}}) {
            if (!StoreNumber(box, key, false)) return false;
        }
        config.setItem(kEncrypt, YesNo(o_protect_encrypt_->isChecked()));
        config.setItem(kInteractiveLogin, YesNo(o_require_interactive_->isChecked()));
        ApplyProtectionFlag();
        for (auto [box, key] : {std::pair{o_source_reconnect_total_, kSourceAttempts},
                                std::pair{o_source_reconnect_second_, kSourceSeconds},
                                std::pair{o_velm_reconnect_total_, kTargetAttempts},
                                std::pair{o_velm_reconnect_second_, kTargetSeconds}}) {
            if (!StoreNumber(box, key, false)) return false;
        }
        config.setItem(kThrottle, TrueFalse(optThrottleEnabled_->isChecked()));
        if (!StoreNumber(txtPollWait_, kPollWait, true)) return false;
        config.setItem(kMsgBefore, TrueFalse(optMsgBeforeEnabled_->isChecked()));
        config.setItem(kMsgAfter, TrueFalse(optMsgAfterEnabled_->isChecked()));

        config.setItem(kCsvOutput, YesNo(chkOutputCSV_->isChecked()));
        config.setItem(kCsvOutPath, S(txtOutputCSVPath_->text()));
        config.setItem(kCsvOutFilename, S(txtOutputCSVFilename_->text()));
        config.setItem(kCsvOutOverwrite, YesNo(optOverwrite_->isChecked()));
        config.setItem(kCsvOutScadaStat, YesNo(chkOutScadaStat_->isChecked()));
        config.setItem(kCsvInput, YesNo(chkInputCSV_->isChecked()));
        config.setItem(kCsvInPath, S(txtInputCSVPath_->text()));
        config.setItem(kCsvInFilename, S(txtInputCSVFilename_->text()));
        config.setItem(kCsvExport, YesNo(chkAutoUpload_->isChecked()));
        config.setItem(kCsvExpUrl, S(txtVESKURL_->text()));
        config.setItem(kCsvExpUser, S(txtVESKUser_->text()));
        config.setItem(kCsvExpPwd, storedPassword);
        config.setItem(kCsvExpProxy, S(txtVESKProxy_->text()));
        config.setItem(kCsvExpPlant, S(cboVESKPlant_->currentText()));
        LookUpPlantId();
        config.setItem(kCsvExpPlantId, plantId_);
        ApplyCsvSettings(pw_);
        config.setItem(kDontOverwrite, YesNo(chkOverwriteVELM_->isChecked()));

        // The running log follows its settings at once, as start-up set it.
        if (config.item(kVerbosity) != oldVerbosity) {
            pw_.gLog.Verbosity(RepairVerbosity(config.item(kVerbosity)));
            pw_.gLog.AssertVerbosity();
        }
        if (config.item(kKeepLogs) != oldKeepDays) pw_.gLog.LSM_Init(RepairKeepLogsFor(config.item(kKeepLogs)));
        emit settingsApplied();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void CommonConfigAdvanced::LookUpPlantId() {
    if (!lists_ || lists_->Plants.empty()) return;
    const std::string name = S(cboVESKPlant_->currentText());
    for (const CloudTwin& plant : lists_->Plants) {
        if (plant.Name == name) {
            plantId_ = plant.TwinID;
            return;
        }
    }
}

void CommonConfigAdvanced::ToolbarAction(const QString& key) {
    const QString k = key.toLower();
    if (k == QLatin1String("check")) {
        if (!ApplySettings()) Show(kUnableToApply, MsgBox::Exclamation);
    } else if (k == QLatin1String("save")) {
        if (!ApplySettings()) {
            Show(kUnableToApply, MsgBox::Exclamation);
        } else if (SaveConfiguration(pw_)) {
            Show("Saved successfully", MsgBox::Information);
        } else {
            Show("Unable to save configuration", MsgBox::Exclamation);
        }
    } else if (k == QLatin1String("help")) {
        if (!ShowHelpTopic(this, QStringLiteral("12045"))) Show("Unable to display help", MsgBox::Exclamation);
    } else if (k == QLatin1String("close")) {
        // Nothing is applied; what Load found stays while the dialog lives.
        hide();
    }
}

void CommonConfigAdvanced::BrowseOutputFolder() {
    QFileDialog dialog(this, tr("Browse for the destination folder for the exported file"),
                       txtOutputCSVPath_->text().trimmed());
    dialog.setObjectName(QStringLiteral("BrowseForFolder"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    QString folder = dialog.selectedFiles().front();
    folder = folder.left(folder.indexOf(QChar(0))).trimmed();
    if (folder.isEmpty()) return;
    // The file name is appended to the folder as it stands.
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    txtOutputCSVPath_->setText(folder);
}

void CommonConfigAdvanced::BrowseInputFile() {
    QFileDialog dialog(this, tr("Select Folder"), txtInputCSVPath_->text().trimmed(), tr("CSV (*.csv)"));
    dialog.setObjectName(QStringLiteral("SelectInputFile"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString file = dialog.selectedFiles().front();
    const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return;
    txtInputCSVPath_->setText(file.left(slash + 1));
    // The file chosen is the list: a name kept from before would name another file in this folder.
    txtInputCSVFilename_->setText(file.mid(slash + 1));
}

void CommonConfigAdvanced::SetDefaultUrl() { txtVESKURL_->setText(QString::fromLatin1(DefaultCloudUrl)); }

void CommonConfigAdvanced::ConfigureCaching() {
    CommonTypeConfigCache dialog(pw_, this);
    dialog.exec();
}

void CommonConfigAdvanced::SetCloudBusy(bool busy) {
    cloudBusy_ = busy;
    // The cloud work reads the process-wide cloud values, which an apply rewrites.
    for (QPushButton* b : {btnLoadTennant_, btnTest_}) b->setEnabled(!busy);
    for (const char* key : {"check", "save"}) Action(QString::fromLatin1(key))->setEnabled(!busy);
    if (busy) {
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
}

void CommonConfigAdvanced::RunCloudWork(std::function<void()> work, std::function<void()> done) {
    SetCloudBusy(true);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    workerDone_ = finished;
    RunInBackground<bool>(
        this,
        [work = std::move(work), finished] {
            work();
            finished->store(true);
            return true;
        },
        [this, done = std::move(done)](bool) {
            done();
            SetCloudBusy(false);
            emit cloudFinished();
        });
}

CommonConfigAdvanced::~CommonConfigAdvanced() {
    // The worker may be waiting for one of its boxes on this thread.
    while (workerDone_ && !workerDone_->load()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void CommonConfigAdvanced::LoadPlants() {
    if (cloudBusy_) return;
    ProcessWide* pw = &pw_;
    const CloudLocations before = lists_.value_or(CloudLocations{});
    auto found = std::make_shared<std::optional<CloudLocations>>();
    RunCloudWork(
        [pw, before, found] {
            CloudLocations lists = before;
            try {
                if (LoadCloudPlants(*pw, lists)) *found = std::move(lists);
            } catch (const std::exception& e) {
                pw->gMsgBoxHandler.ZepMsgBox(std::string("Unable to load Operations: ") + e.what(),
                                             MsgBox::Exclamation);
            }
        },
        [this, found] {
            if (!*found) return;
            lists_ = std::move(*found);
            FillPlantBox();
        });
}

// The plant names in the order of the answer; the name in the box stays, so
// that a Load alone changes no choice.
void CommonConfigAdvanced::FillPlantBox() {
    const QString typed = cboVESKPlant_->currentText();
    cboVESKPlant_->clear();
    for (const CloudTwin& plant : lists_->Plants) cboVESKPlant_->addItem(Q(plant.Name));
    const int at = cboVESKPlant_->findText(typed, Qt::MatchExactly);
    cboVESKPlant_->setCurrentIndex(at);
    cboVESKPlant_->setEditText(typed);
}

void CommonConfigAdvanced::TestConnection() {
    if (cloudBusy_) return;
    if (!ApplySettings()) {
        Show(kUnableToApply, MsgBox::Exclamation);
        return;
    }
    ProcessWide* pw = &pw_;
    RunCloudWork(
        [pw] {
            std::string token;
            try {
                CloudLogin(*pw, token, true);
            } catch (const std::exception& e) {
                pw->gMsgBoxHandler.ZepMsgBox(std::string("Login Failed\r\n") + e.what(), MsgBox::Exclamation);
            }
        },
        [] {});
}

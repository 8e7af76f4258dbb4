#include "ui/CustomConfig.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFrame>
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
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingRules.h"
#include "foundation/SettingsReader.h"
#include "import/ImportSource.h"
#include "platform/FileSystem.h"
#include "source/SourceFiles.h"
#include "ui/BackgroundTask.h"
#include "ui/DialogToolBar.h"
#include "ui/HelpViewer.h"
#include "ui/IconManager.h"
#include "ui/frmSelectColumn.h"

namespace {

constexpr const char* kSourcePath = "X27350\\SOURCE_DATA_PATH";
constexpr const char* kArchivePath = "X27350\\ARCHIVE_DATA_PATH";
constexpr const char* kFormat = "X27350\\SOURCE_DATA_FORMAT";
constexpr const char* kMask = "X27350\\SOURCE_FILE_MASK";
constexpr const char* kHeaderExists = "X27350\\HEADER_ROW_EXISTS";
constexpr const char* kHeaderRows = "X27350\\NUMBER_HEADER_ROWS";
constexpr const char* kRemove = "X27350\\REMOVE_SOURCEFILE";
constexpr const char* kArchive = "X27350\\ARCHIVE";
constexpr const char* kDelimiter = "X27350\\DATA_DELIMITER";
constexpr const char* kSearchAll = "X27350\\SEARCH_ALL_FILES_4_TAGS";
constexpr const char* kRemoveDays = "X27350\\DAYS_TO_REMOVE_FILES";
constexpr const char* kArchiveDays = "X27350\\DAYS_TO_ARCHIVE";
constexpr const char* kOneColumn = "X27350\\DATA\\DATETIMEONECOLUMN";
constexpr const char* kDateCol = "X27350\\DATA\\DATE_COL";
constexpr const char* kTimeCol = "X27350\\DATA\\TIME_COL";
constexpr const char* kTagCol = "X27350\\DATA\\TAG_COL";
constexpr const char* kResultCol = "X27350\\DATA\\RESULT_COL";
constexpr const char* kSorted = "X27350\\SORTED_ARRAY";
constexpr const char* kStaticSource = "SOURCE\\STATICCOMMONIMPORT";

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
const char* TrueFalse(bool on) { return on ? "TRUE" : "FALSE"; }

bool IsSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

// A folder as the settings hold it: with a separator at its end, so that
// file names can be appended. A blank folder stays blank (and is refused).
QString WithSeparator(const QString& folder) {
    if (folder.trimmed().isEmpty() || IsSeparator(folder.back())) return folder;
    return folder + QLatin1Char('/');
}

// Chooses one of two options, or neither (a group that holds no choice yet).
void Choose(QRadioButton* a, bool onA, QRadioButton* b, bool onB) {
    if (onB) {
        b->setChecked(true);
    } else if (onA) {
        a->setChecked(true);
    } else {
        a->setAutoExclusive(false);
        b->setAutoExclusive(false);
        a->setChecked(false);
        b->setChecked(false);
        a->setAutoExclusive(true);
        b->setAutoExclusive(true);
    }
}

QLineEdit* Box(const char* name, QWidget* parent, int width = 0) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    if (width > 0) box->setFixedWidth(width);
    return box;
}

QPushButton* Button(const char* name, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    if (caption == QLatin1String("...")) b->setFixedWidth(36);
    return b;
}

QRadioButton* Option(const char* name, const QString& caption, QWidget* parent) {
    auto* o = new QRadioButton(caption, parent);
    o->setObjectName(QString::fromLatin1(name));
    return o;
}

// What the folder test found, made off the window's thread.
struct FolderProbe {
    bool exists = false;
    std::string existError;  // why the folder could not be looked at
    bool writeChecked = false;
    bool writable = false;
    std::string writeError;
};

FolderProbe ProbeFolder(const std::string& folder, bool checkWrite) {
    FolderProbe p;
    std::error_code ec;
    const auto status = std::filesystem::status(folder, ec);
    if (ec) {
        p.existError = ec.message();
        return p;
    }
    p.exists = std::filesystem::is_directory(status);
    if (!p.exists || !checkWrite) return p;
    p.writeChecked = true;
    // A file of a name not yet taken (1.tmp, 2.tmp ...) is made and removed.
    for (int n = 1; n <= 10000; ++n) {
        const std::string path = FileSystem::Join(folder, std::to_string(n) + ".tmp");
        errno = 0;
        std::FILE* f = std::fopen(path.c_str(), "wx");
        if (!f) {
            if (errno == EEXIST) continue;
            p.writeError = std::strerror(errno ? errno : EACCES);
            return p;
        }
        std::fclose(f);
        if (std::remove(path.c_str()) != 0) {
            p.writeError = std::strerror(errno);
            return p;
        }
        p.writable = true;
        return p;
    }
    p.writeError = "no free name for a test file";
    return p;
}

}  // namespace

CustomConfig::CustomConfig(ProcessWide& pw, QWidget* parent)
    : QDialog(parent),
      pw_(pw),
      myToolBar_(new QToolBar(this)),
      tabs_(new QTabWidget(this)),
      lblstatus2_(new QLabel(this)) {
    setObjectName(QStringLiteral("CustomConfig"));
    setWindowTitle(tr("Source Configuration"));
    IconManager::InitForm(this, QStringLiteral("SETUP"));
    chooser_ = [](QWidget* owner, const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
    };
    BuildToolBar();

    tabs_->setObjectName(QStringLiteral("tabs"));
    tabs_->addTab(BuildFileTab(), tr("Source File Configuration"));
    tabs_->addTab(BuildColumnTab(), tr("Column Mappings"));
    connect(tabs_, &QTabWidget::currentChanged, this, &CustomConfig::TabChanged);

    lblstatus2_->setObjectName(QStringLiteral("lblstatus2"));
    lblstatus2_->setFrameShape(QFrame::StyledPanel);
    lblstatus2_->setFrameShadow(QFrame::Sunken);
    lblstatus2_->setMinimumHeight(lblstatus2_->fontMetrics().height() + 8);
    lblstatus2_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(myToolBar_);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(9, 0, 9, 9);
    body->addWidget(tabs_, 1);
    body->addWidget(lblstatus2_);
    layout->addLayout(body, 1);

    RefreshFromConfig();
}

CustomConfig::~CustomConfig() = default;

void CustomConfig::BuildToolBar() {
    PrepareDialogToolBar(myToolBar_);
    AddSettingsButtons(myToolBar_, "close", [this](const QString& key) { ButtonClick(key); });
    IconManager::initToolbar(myToolBar_);
}

QWidget* CustomConfig::BuildFileTab() {
    auto* page = new QWidget(this);

    auto* folderFrame = new QGroupBox(tr("Import Folder Location"), page);
    txtSourceFolder_ = Box("txtSourceFolder", folderFrame);
    btnFileBrowse_ = Button("btnFileBrowse", QStringLiteral("..."), folderFrame);
    btnFileBrowse_->setToolTip(tr(BrowseTitle));
    auto* folderRow = new QHBoxLayout(folderFrame);
    folderRow->addWidget(txtSourceFolder_, 1);
    folderRow->addWidget(btnFileBrowse_);

    auto* oldFrame = new QGroupBox(tr("Old Data Files"), page);
    optArchiveSource_ = Option("optArchiveSource", tr("Archive Files Older Than"), oldFrame);
    txtDaysToArchiveFiles_ = Box("txtDaysToArchiveFiles", oldFrame, 60);
    optRemoveSource_ = Option("optRemoveSource", tr("Delete Files Older Than"), oldFrame);
    txtDaysToRemoveFiles_ = Box("txtDaysToRemoveFiles", oldFrame, 60);
    txtArchiveFolder_ = Box("txtArchiveFolder", oldFrame);
    btnArchiveBrowse_ = Button("btnArchiveBrowse", QStringLiteral("..."), oldFrame);
    btnArchiveBrowse_->setToolTip(tr(BrowseTitle));
    auto* oldGrid = new QGridLayout(oldFrame);
    oldGrid->addWidget(optArchiveSource_, 0, 0);
    oldGrid->addWidget(txtDaysToArchiveFiles_, 0, 1);
    oldGrid->addWidget(new QLabel(tr("days"), oldFrame), 0, 2);
    oldGrid->addWidget(optRemoveSource_, 1, 0);
    oldGrid->addWidget(txtDaysToRemoveFiles_, 1, 1);
    oldGrid->addWidget(new QLabel(tr("days"), oldFrame), 1, 2);
    oldGrid->setColumnStretch(3, 1);
    auto* archiveRow = new QHBoxLayout;
    archiveRow->addWidget(new QLabel(tr("Archive File Location:"), oldFrame));
    archiveRow->addWidget(txtArchiveFolder_, 1);
    archiveRow->addWidget(btnArchiveBrowse_);
    oldGrid->addLayout(archiveRow, 2, 0, 1, 4);
    txtDaysToArchiveFiles_->installEventFilter(this);
    txtDaysToRemoveFiles_->installEventFilter(this);
    connect(optArchiveSource_, &QRadioButton::toggled, this, &CustomConfig::OldFileOptionChosen);
    connect(optRemoveSource_, &QRadioButton::toggled, this, &CustomConfig::OldFileOptionChosen);

    auto* filesFrame = new QGroupBox(tr("Data Files"), page);
    cmbFileExtension_ = new QComboBox(filesFrame);
    cmbFileExtension_->setObjectName(QStringLiteral("cmbFileExtension"));
    cmbFileExtension_->setEditable(true);
    cmbFileExtension_->setInsertPolicy(QComboBox::NoInsert);
    cmbFileExtension_->addItems({QStringLiteral("*.TXT"), QStringLiteral("*.CSV")});
    cmbDataDelimiter_ = new QComboBox(filesFrame);
    cmbDataDelimiter_->setObjectName(QStringLiteral("cmbDataDelimiter"));
    cmbDataDelimiter_->addItems({tr("Comma Separated Values"), tr("Tab Separated Values")});
    chkSortArray_ = new QCheckBox(tr("Sort Processing Array"), filesFrame);
    chkSortArray_->setObjectName(QStringLiteral("chkSortArray"));
    chkHeaderRowExists_ = new QCheckBox(tr("Number of Header Row Exists"), filesFrame);
    chkHeaderRowExists_->setObjectName(QStringLiteral("chkHeaderRowExists"));
    txtNumberHeaderRows_ = Box("txtNumberHeaderRows", filesFrame, 60);
    txtNumberHeaderRows_->setText(QStringLiteral("1"));
    auto* filesGrid = new QGridLayout(filesFrame);
    filesGrid->addWidget(new QLabel(tr("File Mask"), filesFrame), 0, 0);
    filesGrid->addWidget(cmbFileExtension_, 0, 1);
    filesGrid->addWidget(new QLabel(tr("Data Delimiter"), filesFrame), 1, 0);
    filesGrid->addWidget(cmbDataDelimiter_, 1, 1);
    filesGrid->addWidget(chkHeaderRowExists_, 2, 0);
    filesGrid->addWidget(txtNumberHeaderRows_, 2, 1, Qt::AlignLeft);
    filesGrid->addWidget(chkSortArray_, 3, 0, 1, 2);
    filesGrid->setColumnStretch(2, 1);

    auto* searchFrame = new QGroupBox(tr("Search All Files for Tags"), page);
    optSearchAllFiles_ = Option("optSearchAllFiles", tr("Enable"), searchFrame);
    optDisableAllFiles_ = Option("optDisableAllFiles", tr("Disable"), searchFrame);
    auto* searchRow = new QHBoxLayout(searchFrame);
    searchRow->addWidget(optSearchAllFiles_);
    searchRow->addWidget(optDisableAllFiles_);
    searchRow->addStretch(1);
    optDisableAllFiles_->setChecked(true);

    btnTestConnection_ = Button("btnTestConnection", tr("Test Connection"), page);
    connect(btnTestConnection_, &QPushButton::clicked, this, &CustomConfig::TestConnection);
    connect(btnFileBrowse_, &QPushButton::clicked, this, [this] { BrowseFolder(txtSourceFolder_); });
    connect(btnArchiveBrowse_, &QPushButton::clicked, this, [this] { BrowseFolder(txtArchiveFolder_); });

    auto* lower = new QHBoxLayout;
    lower->addWidget(filesFrame, 1);
    lower->addWidget(searchFrame, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(folderFrame);
    layout->addWidget(oldFrame);
    layout->addLayout(lower);
    auto* testRow = new QHBoxLayout;
    testRow->addStretch(1);
    testRow->addWidget(btnTestConnection_);
    layout->addLayout(testRow);
    layout->addStretch(1);
    return page;
}

QWidget* CustomConfig::BuildColumnTab() {
    auto* page = new QWidget(this);

    auto* formatFrame = new QGroupBox(tr("Data Format"), page);
    optWide_ = Option("optWide", tr("Wide"), formatFrame);
    optNarrow_ = Option("optNarrow", tr("Narrow"), formatFrame);
    optWide_->setToolTip(tr("One column per tag, the tags named in the header row"));
    optNarrow_->setToolTip(tr("One row per value: date, time, tag and value columns"));
    auto* formatRow = new QHBoxLayout(formatFrame);
    formatRow->addWidget(optWide_);
    formatRow->addWidget(optNarrow_);
    formatRow->addStretch(1);
    optWide_->setChecked(true);
    connect(optNarrow_, &QRadioButton::toggled, this, &CustomConfig::FormatChosen);

    auto* dateFrame = new QGroupBox(tr("Date and Time"), page);
    optDateOneColumn_ = Option("optDateOneColumn", tr("Date and Time in the same column"), dateFrame);
    optDateTwoColumns_ = Option("optDateTwoColumns", tr("Separate columns for date and time"), dateFrame);
    optDateTwoColumns_->setChecked(true);
    connect(optDateOneColumn_, &QRadioButton::toggled, this, &CustomConfig::DateColumnsChosen);
    txtDate_Col_ = Box("txtDate_Col", dateFrame, 60);
    btnDate_ = Button("btnDate", QStringLiteral("..."), dateFrame);
    btnDate_->setToolTip(tr("Get Column number for DATE"));
    frmTime_ = new QFrame(dateFrame);
    frmTime_->setObjectName(QStringLiteral("frmTime"));
    txtTime_Col_ = Box("txtTime_Col", frmTime_, 60);
    btnTime_ = Button("btnTime", QStringLiteral("..."), frmTime_);
    btnTime_->setToolTip(tr("Get Column number for TIME"));
    auto* timeRow = new QHBoxLayout(frmTime_);
    timeRow->setContentsMargins(0, 0, 0, 0);
    auto* timeLabel = new QLabel(tr("TIME Column"), frmTime_);
    timeLabel->setMinimumWidth(110);
    timeRow->addWidget(timeLabel);
    timeRow->addWidget(txtTime_Col_);
    timeRow->addWidget(btnTime_);
    timeRow->addStretch(1);
    auto* dateLabel = new QLabel(tr("DATE Column"), dateFrame);
    dateLabel->setMinimumWidth(110);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(dateLabel);
    dateRow->addWidget(txtDate_Col_);
    dateRow->addWidget(btnDate_);
    dateRow->addStretch(1);
    auto* dateLayout = new QVBoxLayout(dateFrame);
    dateLayout->addWidget(optDateOneColumn_);
    dateLayout->addWidget(optDateTwoColumns_);
    dateLayout->addLayout(dateRow);
    dateLayout->addWidget(frmTime_);

    frmNarrowMap_ = new QGroupBox(tr("Narrow Format Column Mapping"), page);
    frmNarrowMap_->setObjectName(QStringLiteral("frmNarrowMap"));
    txtResult_Col_ = Box("txtResult_Col", frmNarrowMap_, 60);
    btnResult_ = Button("btnResult", QStringLiteral("..."), frmNarrowMap_);
    btnResult_->setToolTip(tr("Get Column number for RESULT"));
    txtTag_Col_ = Box("txtTag_Col", frmNarrowMap_, 60);
    btnTag_ = Button("btnTag", QStringLiteral("..."), frmNarrowMap_);
    btnTag_->setToolTip(tr("Get Column number for Signal Tag"));
    auto* narrowGrid = new QGridLayout(frmNarrowMap_);
    auto* resultLabel = new QLabel(tr("RESULT Column"), frmNarrowMap_);
    resultLabel->setMinimumWidth(110);
    narrowGrid->addWidget(resultLabel, 0, 0);
    narrowGrid->addWidget(txtResult_Col_, 0, 1);
    narrowGrid->addWidget(btnResult_, 0, 2);
    narrowGrid->addWidget(new QLabel(tr("Signal Tag Column"), frmNarrowMap_), 1, 0);
    narrowGrid->addWidget(txtTag_Col_, 1, 1);
    narrowGrid->addWidget(btnTag_, 1, 2);
    narrowGrid->setColumnStretch(3, 1);

    connect(btnDate_, &QPushButton::clicked, this,
            [this] { PickColumn(tr("Get Column number for DATE"), txtDate_Col_); });
    connect(btnTime_, &QPushButton::clicked, this,
            [this] { PickColumn(tr("Get Column number for TIME"), txtTime_Col_); });
    connect(btnResult_, &QPushButton::clicked, this,
            [this] { PickColumn(tr("Get Column number for RESULT"), txtResult_Col_); });
    connect(btnTag_, &QPushButton::clicked, this,
            [this] { PickColumn(tr("Get Column number for Signal Tag"), txtTag_Col_); });

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(formatFrame);
    layout->addWidget(dateFrame);
    layout->addWidget(frmNarrowMap_);
    layout->addStretch(1);
    return page;
}

QAction* CustomConfig::Action(const QString& key) const { return FindToolAction(myToolBar_, key); }

void CustomConfig::Status(const QString& text) { lblstatus2_->setText(text); }

// ---- loading -------------------------------------------------------------------

bool CustomConfig::RefreshFromConfig() {
    bool ok = true;
    try {
        const ZEPConfiguration& c = pw_.gConfiguration;
        auto numeric = [](const std::string& s) { return TextForms::IsNumeric(s); };
        auto upperTrimmed = [](const std::string& s) { return TextForms::Upper(TextForms::Trim(s)); };

        txtSourceFolder_->setText(WithSeparator(Q(c.item(kSourcePath))));
        txtArchiveFolder_->setText(WithSeparator(Q(c.item(kArchivePath))));
        cmbFileExtension_->setCurrentText(Q(std::string(TextForms::Trim(c.item(kMask)))));

        chkHeaderRowExists_->setChecked(SettingsText::Boolean(c.item(kHeaderExists)).value_or(false));
        const std::string rows = c.item(kHeaderRows);
        if (numeric(rows)) txtNumberHeaderRows_->setText(Q(rows));

        cmbDataDelimiter_->setCurrentIndex(TextForms::Trim(c.item(kDelimiter)) == "," ? 0 : 1);

        const std::string removeDays = c.item(kRemoveDays), archiveDays = c.item(kArchiveDays);
        txtDaysToRemoveFiles_->setText(numeric(removeDays) ? Q(removeDays) : QStringLiteral("30"));
        txtDaysToArchiveFiles_->setText(numeric(archiveDays) ? Q(archiveDays) : QStringLiteral("30"));
        // Both on (the defaults) shows archiving: it keeps the files.
        Choose(optRemoveSource_, upperTrimmed(c.item(kRemove)) == "TRUE", optArchiveSource_,
               upperTrimmed(c.item(kArchive)) == "TRUE");

        chkSortArray_->setChecked(c.item(kSorted) == "TRUE");
        (c.item(kSearchAll) == "TRUE" ? optSearchAllFiles_ : optDisableAllFiles_)->setChecked(true);

        const bool oneColumn = SettingsText::Boolean(c.item(kOneColumn)).value_or(false);
        (oneColumn ? optDateOneColumn_ : optDateTwoColumns_)->setChecked(true);
        txtDate_Col_->setText(Q(c.item(kDateCol)));
        txtTime_Col_->setText(Q(c.item(kTimeCol)));

        (upperTrimmed(c.item(kFormat)) == "NARROW" ? optNarrow_ : optWide_)->setChecked(true);
        txtResult_Col_->setText(Q(c.item(kResultCol)));
        txtTag_Col_->setText(Q(c.item(kTagCol)));
    } catch (const std::exception&) {
        ok = false;
        pw_.gMsgBoxHandler.ZepMsgBox("Failed to refresh UI from CONFIG", MsgBox::OkOnly);
    }
    OldFileOptionChosen();
    DateColumnsChosen();
    FormatChosen();
    RecreatePicker();
    return ok;
}

// ---- option handlers -----------------------------------------------------------

void CustomConfig::OldFileOptionChosen() {
    const bool archive = optArchiveSource_->isChecked();
    const bool remove = optRemoveSource_->isChecked();
    txtDaysToArchiveFiles_->setEnabled(archive);
    txtArchiveFolder_->setEnabled(archive);
    btnArchiveBrowse_->setEnabled(archive);
    txtDaysToRemoveFiles_->setEnabled(remove);
}

void CustomConfig::DateColumnsChosen() { frmTime_->setEnabled(!optDateOneColumn_->isChecked()); }

void CustomConfig::FormatChosen() { frmNarrowMap_->setEnabled(optNarrow_->isChecked()); }

void CustomConfig::TabChanged(int index) {
    // Leaving the first tab opens the data file, so that the operator learns
    // at once when the folder holds none.
    const bool leavingFirst = lastTab_ == 0 && index != 0;
    lastTab_ = index;
    if (!leavingFirst || applying_) return;
    Status(tr("Opening data file ...."));
    OpenColumnPicker(QString(), -1, nullptr);
}

bool CustomConfig::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && (watched == txtDaysToArchiveFiles_ || watched == txtDaysToRemoveFiles_)) {
        const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
        // Another window coming up (a message box, the operator's switch to
        // another program) is no leaving of the box.
        auto* box = static_cast<QLineEdit*>(watched);
        if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason && box->isEnabled()) {
            CheckDaysBox(box);
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool CustomConfig::CheckDaysBox(QLineEdit* box) {
    if (checkingDays_) return true;
    const SettingRules::Rule* rule = SettingRules::Find(box == txtDaysToRemoveFiles_ ? kRemoveDays : kArchiveDays);
    if (!rule) return true;
    const SettingRules::DialogValue v = SettingRules::ApplyTyped(*rule, S(box->text()));
    if (v.messages.empty()) return true;
    checkingDays_ = true;
    // The corrected value first: whatever the message box does to the focus
    // finds a value that passes.
    box->setText(Q(v.value));
    for (const auto& m : v.messages) {
        pw_.gMsgBoxHandler.ZepMsgBox(m.text, MsgBox::Exclamation,
                                     m.title.empty() ? std::nullopt : std::optional<std::string>(m.title));
    }
    box->setFocus();
    checkingDays_ = false;
    return false;
}

// ---- applying --------------------------------------------------------------------

void CustomConfig::Refuse(const std::string& message, QLineEdit* box) {
    if (!message.empty()) pw_.gMsgBoxHandler.ZepMsgBox(message, MsgBox::Exclamation);
    for (int i = 0; i < tabs_->count(); ++i) {
        if (tabs_->widget(i)->isAncestorOf(box)) tabs_->setCurrentIndex(i);
    }
    box->setFocus();
}

bool CustomConfig::StoreTyped(const std::string& key, QLineEdit* box) {
    ZEPConfiguration& c = pw_.gConfiguration;
    const SettingRules::Rule* rule = SettingRules::Find(key);
    const std::string typed = S(box->text());
    if (!rule) {
        c.setItem(key, typed);
        return true;
    }
    const SettingRules::DialogValue v = SettingRules::ApplyTyped(*rule, typed);
    switch (v.action) {
        case SettingRules::DialogValue::Action::Store:
            for (const auto& m : v.messages) {
                pw_.gMsgBoxHandler.ZepMsgBox(m.text, MsgBox::Exclamation,
                                             m.title.empty() ? std::nullopt : std::optional<std::string>(m.title));
            }
            c.setItem(key, v.value);
            return true;
        case SettingRules::DialogValue::Action::KeepStored:
            for (const auto& m : v.messages) pw_.gMsgBoxHandler.ZepMsgBox(m.text, MsgBox::Exclamation, m.title);
            box->setText(Q(c.item(key)));
            return true;
        case SettingRules::DialogValue::Action::StopApply:
            for (const auto& m : v.messages) pw_.gMsgBoxHandler.ZepMsgBox(m.text, MsgBox::Exclamation);
            Refuse(std::string(), box);
            return false;
    }
    return false;
}

std::map<std::string, std::string> CustomConfig::SourceSettings() const {
    std::map<std::string, std::string> all;
    for (const std::string& key : pw_.gConfiguration.KeysUnder("X27350")) all[key] = pw_.gConfiguration.item(key);
    return all;
}

bool CustomConfig::ApplySettings() {
    applying_ = true;
    const auto before = SourceSettings();
    bool ok = false;
    try {
        ok = ApplySteps();
    } catch (const std::exception& e) {
        pw_.gLog.WriteLog(std::string("Source settings not applied: ") + e.what(), 0);
        ok = false;
    }
    // A source kept from one import to the next read its format and sorting
    // when it was made: it must not outlive a change of them.
    if (pw_.customSource && SourceSettings() != before) {
        bool renewedAnyway = false;
        try {
            renewedAnyway = SettingsText::Boolean(pw_.gConfiguration.item(kStaticSource)) == false;
        } catch (const std::exception&) {
        }
        if (!renewedAnyway) {
            pw_.customSource.reset();
            pw_.gLog.WriteLog("Source settings applied: the next import makes a new data source with them", 5);
        }
    }
    applying_ = false;
    return ok;
}

bool CustomConfig::ApplySteps() {
    ZEPConfiguration& c = pw_.gConfiguration;
    txtSourceFolder_->setText(WithSeparator(txtSourceFolder_->text()));

    if (!StoreTyped(kSourcePath, txtSourceFolder_)) return false;

    const bool archive = optArchiveSource_->isChecked();
    std::string archiveFolder = S(txtArchiveFolder_->text());
    const auto broken = SettingRules::BrokenCombinations(
        [&](std::string_view key) -> std::string {
            if (key == kArchive) return TrueFalse(archive);
            if (key == kArchivePath) return archiveFolder;
            return c.item(std::string(key));
        },
        {kArchive, kArchivePath});
    if (!broken.empty()) {
        Refuse(std::string(broken.front()->dialogMessage), txtArchiveFolder_);
        return false;
    }
    c.setItem(kArchivePath, archiveFolder);

    c.setItem(kMask, S(cmbFileExtension_->currentText()));
    c.setItem(kDelimiter, cmbDataDelimiter_->currentIndex() == 0 ? "," : "\t");
    c.setItem(kSearchAll, TrueFalse(optSearchAllFiles_->isChecked()));
    c.setItem(kFormat, optNarrow_->isChecked() ? "NARROW" : "WIDE");

    if (chkHeaderRowExists_->isChecked()) {
        c.setItem(kHeaderExists, "TRUE");
        if (!StoreTyped(kHeaderRows, txtNumberHeaderRows_)) return false;
    } else {
        c.setItem(kHeaderExists, "FALSE");
    }

    // A day count typed but not yet left gets the rule of leaving its box.
    for (QLineEdit* days : {txtDaysToRemoveFiles_, txtDaysToArchiveFiles_}) {
        if (days->isEnabled()) CheckDaysBox(days);
    }
    const std::string removeDays = S(txtDaysToRemoveFiles_->text()), archiveDays = S(txtDaysToArchiveFiles_->text());
    c.setItem(kRemove, TrueFalse(optRemoveSource_->isChecked()));
    if (TextForms::IsNumeric(removeDays)) c.setItem(kRemoveDays, removeDays);
    c.setItem(kArchive, TrueFalse(archive));
    if (TextForms::IsNumeric(archiveDays)) c.setItem(kArchiveDays, archiveDays);
    c.setItem(kSorted, TrueFalse(chkSortArray_->isChecked()));

    if (!StoreTyped(kDateCol, txtDate_Col_)) return false;
    c.setItem(kOneColumn, TrueFalse(optDateOneColumn_->isChecked()));
    if (!optDateOneColumn_->isChecked() && !StoreTyped(kTimeCol, txtTime_Col_)) return false;

    if (optWide_->isChecked()) return true;
    if (!StoreTyped(kResultCol, txtResult_Col_)) return false;
    return StoreTyped(kTagCol, txtTag_Col_);
}

// ---- toolbar ---------------------------------------------------------------------

void CustomConfig::ButtonClick(const QString& key) {
    const QString k = key.toLower();
    ZEPmsgBoxHandler& boxes = pw_.gMsgBoxHandler;
    if (k == QLatin1String("check")) {
        if (ApplySettings()) {
            Status(tr("Settings Applied"));
        } else {
            boxes.ZepMsgBox("Unable to apply settings", MsgBox::Exclamation);
        }
    } else if (k == QLatin1String("save")) {
        if (!ApplySettings()) {
            boxes.ZepMsgBox("Unable to apply settings", MsgBox::Exclamation);
            return;
        }
        if (SaveConfiguration(pw_)) {
            boxes.ZepMsgBox("Saved successfully", MsgBox::Information);
            Status(tr("Settings Applied and Saved"));
        } else {
            boxes.ZepMsgBox("Unable to save configuration", MsgBox::Exclamation);
            Status(tr("Settings Applied"));
        }
    } else if (k == QLatin1String("help")) {
        if (!ShowHelpTopic(this, QString::fromLatin1(HelpTopic))) {
            boxes.ZepMsgBox("Unable to display help", MsgBox::Exclamation);
        }
    } else if (k == QLatin1String("close")) {
        delete picker_;
        picker_ = nullptr;
        close();
    }
}

// ---- folder test and browsing -------------------------------------------------------

void CustomConfig::TestConnection() {
    if (testRunning_) return;
    txtSourceFolder_->setText(WithSeparator(txtSourceFolder_->text()));
    const std::string folder = FileSystem::NativePath(S(txtSourceFolder_->text()));
    // Archiving moves the files out of the folder as deleting removes them:
    // either needs the right to write there.
    const bool checkWrite = optRemoveSource_->isChecked() || optArchiveSource_->isChecked();
    testRunning_ = true;
    btnTestConnection_->setEnabled(false);
    RunInBackground<FolderProbe>(
        this, [folder, checkWrite] { return ProbeFolder(folder, checkWrite); },
        [this](const FolderProbe& p) {
            testRunning_ = false;
            btnTestConnection_->setEnabled(true);
            if (!p.existError.empty()) pw_.gLog.WriteLog("ERROR: PathExist() " + p.existError, 5);
            if (!p.exists) {
                pw_.gMsgBoxHandler.ZepMsgBox("Unable to make connection to source folder specified",
                                             MsgBox::Exclamation, std::string("Test Connection"));
                return;
            }
            if (!p.writeError.empty()) pw_.gLog.WriteLog("ERROR: IsPathWritable() " + p.writeError, 0);
            if (p.writeChecked && !p.writable) {
                Status(
                    tr("Unable to write to source folder, must have write permission in order to Remove Source "
                       "File After Archive"));
            } else {
                Status(tr("Test Connection Successful"));
            }
        });
}

void CustomConfig::BrowseFolder(QLineEdit* box) {
    const QString old = box->text();
    const QString chosen =
        chooser_ ? chooser_(this, tr(BrowseTitle), Q(FileSystem::NativePath(S(old.trimmed())))) : QString();
    if (chosen.isEmpty()) return;
    const QString folder = WithSeparator(chosen);
    if (folder == WithSeparator(old)) return;
    Status(QString());
    RecreatePicker();
    Status(tr("Previous Import Folder: ") + old);
    box->setText(folder);
}

// ---- column picker ---------------------------------------------------------------

void CustomConfig::RecreatePicker() {
    delete picker_;
    picker_ = new frmSelectColumn(pw_, this);
}

void CustomConfig::PickColumn(const QString& title, QLineEdit* box) {
    // The box's number, 1 when it holds none; never -1, which only loads.
    const long current = SettingsText::WholeNumber(S(box->text())).value_or(1);
    OpenColumnPicker(title, current < 0 ? 0 : current, box);
}

void CustomConfig::OpenColumnPicker(const QString& title, long currentColumn, QLineEdit* box) {
    const std::string folder = S(WithSeparator(txtSourceFolder_->text()));
    // The file the reader would read first: the same mask, the same order.
    const std::string mask = S(cmbFileExtension_->currentText());
    const auto names = ListDataFiles(FileSystem::NativePath(folder), mask.empty() ? std::string("*") : mask);
    if (!names || names->empty()) {
        pw_.gMsgBoxHandler.ZepMsgBox("Unable to retrieve data, no file found.", MsgBox::Exclamation,
                                     std::string("Selecting Column to Map"));
        return;
    }
    if (!picker_) RecreatePicker();
    const std::string file = folder + names->front();
    picker_->SelectColTitle(title);
    picker_->ColumnSelected(currentColumn);
    picker_->SelectFile(file);
    picker_->DataDelimiter(cmbDataDelimiter_->currentIndex() == 1 ? "\t" : ",");
    std::size_t headerRows = 0;
    if (chkHeaderRowExists_->isChecked()) {
        const auto rows = SettingsText::WholeNumber(S(txtNumberHeaderRows_->text()), 0);
        headerRows = rows ? static_cast<std::size_t>(*rows) : 1;
    }
    picker_->HeaderRows(headerRows);
    if (currentColumn == -1) {
        if (picker_->Load()) Status(tr("Data File Opened ") + Q(file));
        return;
    }
    if (!picker_->Load()) return;
    if (picker_->exec() == QDialog::Accepted && picker_->ColumnSelected() > 0 && box) {
        box->setText(QString::number(picker_->ColumnSelected()));
    }
}

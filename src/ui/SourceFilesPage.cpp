/*
 * Builds the source files settings tab: the import folder, what happens to old data files
 * (archive, delete or keep, with day counts and an archive folder), the file mask, delimiter,
 * header rows, sorting and tag search. Fill copies the configuration into the controls, and Filled
 * then enables the controls of the chosen old-file option. Check validates the folder, the archive
 * pair and the header rows. Apply then stores everything, applying the day-count rule again. Test
 * Connection probes the folder on a background thread and reports through the status signal.
 * DataFiles describes the controls for the column picker.
 */
#include "ui/SourceFilesPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <utility>

#include "base/TextForms.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingRules.h"
#include "foundation/SettingsReader.h"
#include "platform/FileSystem.h"
#include "ui/BackgroundTask.h"
#include "ui/PageWidgets.h"
#include "ui/QtText.h"

namespace {

constexpr Key kSourcePath = Key::SourceDataPath;
constexpr Key kArchivePath = Key::ArchiveDataPath;
constexpr Key kMask = Key::SourceFileMask;
constexpr Key kHeaderExists = Key::HeaderRowExists;
constexpr Key kHeaderRows = Key::NumberHeaderRows;
constexpr Key kRemove = Key::RemoveSourceFile;
constexpr Key kArchive = Key::Archive;
constexpr Key kDelimiter = Key::DataDelimiter;
constexpr Key kSearchAll = Key::SearchAllFiles4Tags;
constexpr Key kRemoveDays = Key::DaysToRemoveFiles;
constexpr Key kArchiveDays = Key::DaysToArchive;
constexpr Key kSorted = Key::SortedArray;

// Both separators count, so a folder typed with either ends correctly.
bool IsSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

// A folder as the settings hold it: with a separator at its end, so that
// file names can be appended. A blank folder stays blank (and is refused).
QString WithSeparator(const QString& folder) {
    // Example: "C:\data" becomes "C:\data/", "C:\data\" stays as it is, and "   " stays blank.
    if (folder.trimmed().isEmpty() || IsSeparator(folder.back())) return folder;
    return folder + QLatin1Char('/');
}

// What the folder test found, made off the window's thread.
struct FolderProbe {
    bool exists = false;
    std::string existError;  // why the folder could not be looked at
    // Set only when the folder exists and a write test was asked for, so a writeError without it
    // never happens.
    bool writeChecked = false;
    std::optional<std::string> writeError;
};

// Runs off the window's thread, so it touches only the folder text it is given.
FolderProbe ProbeFolder(const std::string& folder, bool checkWrite) {
    FolderProbe p;
    p.exists = FileSystem::IsFolder(folder, p.existError);
    if (!p.exists || !checkWrite) return p;
    p.writeChecked = true;
    p.writeError = FileSystem::WriteProbeFailure(folder);
    return p;
}

}  // namespace

SourceFilesPage::SourceFilesPage(ProcessWide& pw, QWidget* parent)
    : SettingsPage(pw, "SourceFilesPage", parent),
      chooser_([](QWidget* owner, const QString& title, const QString& start) {
          // The default chooser shows only folders; BrowseFolder checks chooser_ before calling
          // it.
          return QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
      }) {
    auto* folderFrame = new QGroupBox(tr("Import Folder Location"), this);
    txtSourceFolder_ = NewBox("txtSourceFolder", folderFrame);
    btnFileBrowse_ = NewEllipsisButton("btnFileBrowse", folderFrame);
    btnFileBrowse_->setToolTip(tr(BrowseTitle));
    auto* folderRow = new QHBoxLayout(folderFrame);
    folderRow->addWidget(txtSourceFolder_, 1);
    folderRow->addWidget(btnFileBrowse_);

    auto* oldFrame = new QGroupBox(tr("Old Data Files"), this);
    optArchiveSource_ = NewOption(tr("Archive Files Older Than"), "optArchiveSource", oldFrame);
    txtDaysToArchiveFiles_ = NewFixedBox("txtDaysToArchiveFiles", oldFrame, 60);
    optRemoveSource_ = NewOption(tr("Delete Files Older Than"), "optRemoveSource", oldFrame);
    txtDaysToRemoveFiles_ = NewFixedBox("txtDaysToRemoveFiles", oldFrame, 60);
    // Neither archiving nor deleting: the data files stay where they are.
    optKeepSource_ = NewOption(tr("Keep Files in the Import Folder"), "optKeepSource", oldFrame);
    txtArchiveFolder_ = NewBox("txtArchiveFolder", oldFrame);
    btnArchiveBrowse_ = NewEllipsisButton("btnArchiveBrowse", oldFrame);
    btnArchiveBrowse_->setToolTip(tr(BrowseTitle));
    auto* oldGrid = new QGridLayout(oldFrame);
    oldGrid->addWidget(optArchiveSource_, 0, 0);
    oldGrid->addWidget(txtDaysToArchiveFiles_, 0, 1);
    oldGrid->addWidget(new QLabel(tr("days"), oldFrame), 0, 2);
    oldGrid->addWidget(optRemoveSource_, 1, 0);
    oldGrid->addWidget(txtDaysToRemoveFiles_, 1, 1);
    oldGrid->addWidget(new QLabel(tr("days"), oldFrame), 1, 2);
    oldGrid->setColumnStretch(3, 1);
    oldGrid->addWidget(optKeepSource_, 2, 0, 1, 3);
    auto* archiveRow = new QHBoxLayout;
    archiveRow->addWidget(new QLabel(tr("Archive File Location:"), oldFrame));
    archiveRow->addWidget(txtArchiveFolder_, 1);
    archiveRow->addWidget(btnArchiveBrowse_);
    oldGrid->addLayout(archiveRow, 3, 0, 1, 4);
    // The filter reports focus leaving the two day boxes; eventFilter checks them at that point.
    txtDaysToArchiveFiles_->installEventFilter(this);
    txtDaysToRemoveFiles_->installEventFilter(this);
    // toggled fires for the button turned off as well as the one turned on, so the enabling is
    // simply recomputed on each call.
    connect(optArchiveSource_, &QRadioButton::toggled, this, &SourceFilesPage::OldFileOptionChosen);
    connect(optRemoveSource_, &QRadioButton::toggled, this, &SourceFilesPage::OldFileOptionChosen);
    connect(optKeepSource_, &QRadioButton::toggled, this, &SourceFilesPage::OldFileOptionChosen);

    auto* filesFrame = new QGroupBox(tr("Data Files"), this);
    cmbFileExtension_ = new QComboBox(filesFrame);
    cmbFileExtension_->setObjectName(QStringLiteral("cmbFileExtension"));
    cmbFileExtension_->setEditable(true);
    // NoInsert keeps a typed mask from being added to the list of choices.
    cmbFileExtension_->setInsertPolicy(QComboBox::NoInsert);
    cmbFileExtension_->addItems({QStringLiteral("*.TXT"), QStringLiteral("*.CSV")});
    cmbDataDelimiter_ = new QComboBox(filesFrame);
    cmbDataDelimiter_->setObjectName(QStringLiteral("cmbDataDelimiter"));
    cmbDataDelimiter_->addItems({tr("Comma Separated Values"), tr("Tab Separated Values")});
    // Made in the order shown, which is the Tab order.
    chkHeaderRowExists_ = NewCheck(tr("Number of Header Row Exists"), "chkHeaderRowExists", filesFrame);
    txtNumberHeaderRows_ = NewFixedBox("txtNumberHeaderRows", filesFrame, 60);
    // "1" remains when the stored header row count is not numeric.
    txtNumberHeaderRows_->setText(QStringLiteral("1"));
    chkSortArray_ = NewCheck(tr("Sort Processing Array"), "chkSortArray", filesFrame);
    auto* filesGrid = new QGridLayout(filesFrame);
    filesGrid->addWidget(new QLabel(tr("File Mask"), filesFrame), 0, 0);
    filesGrid->addWidget(cmbFileExtension_, 0, 1);
    filesGrid->addWidget(new QLabel(tr("Data Delimiter"), filesFrame), 1, 0);
    filesGrid->addWidget(cmbDataDelimiter_, 1, 1);
    filesGrid->addWidget(chkHeaderRowExists_, 2, 0);
    filesGrid->addWidget(txtNumberHeaderRows_, 2, 1, Qt::AlignLeft);
    filesGrid->addWidget(chkSortArray_, 3, 0, 1, 2);
    filesGrid->setColumnStretch(2, 1);

    auto* searchFrame = new QGroupBox(tr("Search All Files for Tags"), this);
    optSearchAllFiles_ = NewOption(tr("Enable"), "optSearchAllFiles", searchFrame);
    optDisableAllFiles_ = NewOption(tr("Disable"), "optDisableAllFiles", searchFrame);
    auto* searchRow = new QHBoxLayout(searchFrame);
    searchRow->addWidget(optSearchAllFiles_);
    searchRow->addWidget(optDisableAllFiles_);
    searchRow->addStretch(1);
    // Disable is checked by default, so one of the two options is always set.
    optDisableAllFiles_->setChecked(true);

    btnTestConnection_ = NewButton(tr("Test Connection"), "btnTestConnection", this);
    connect(btnTestConnection_, &QPushButton::clicked, this, &SourceFilesPage::TestConnection);
    connect(btnFileBrowse_, &QPushButton::clicked, this, [this] { BrowseFolder(txtSourceFolder_); });
    connect(btnArchiveBrowse_, &QPushButton::clicked, this, [this] { BrowseFolder(txtArchiveFolder_); });

    auto* lower = new QHBoxLayout;
    lower->addWidget(filesFrame, 1);
    lower->addWidget(searchFrame, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(folderFrame);
    layout->addWidget(oldFrame);
    layout->addLayout(lower);
    auto* testRow = new QHBoxLayout;
    testRow->addStretch(1);
    testRow->addWidget(btnTestConnection_);
    layout->addLayout(testRow);
    layout->addStretch(1);
}

void SourceFilesPage::Fill(const ZEPConfiguration& c) {
    auto numeric = [](const std::string& s) { return TextForms::IsNumeric(s); };

    txtSourceFolder_->setText(WithSeparator(Q(c.item(kSourcePath))));
    txtArchiveFolder_->setText(WithSeparator(Q(c.item(kArchivePath))));
    // The mask is trimmed before it is shown; a mask not in the list is shown as typed text.
    cmbFileExtension_->setCurrentText(Q(std::string(TextForms::Trim(c.item(kMask)))));

    chkHeaderRowExists_->setChecked(SettingsReader(c).Flag(kHeaderExists));
    const std::string rows = c.item(kHeaderRows);
    // A non-numeric count leaves the box's current text, "1" on first fill.
    if (numeric(rows)) txtNumberHeaderRows_->setText(Q(rows));

    // Only a trimmed "," selects comma; any other value, including a tab or an empty text, selects
    // tab.
    cmbDataDelimiter_->setCurrentIndex(TextForms::Trim(c.item(kDelimiter)) == "," ? 0 : 1);

    const std::string removeDays = c.item(kRemoveDays), archiveDays = c.item(kArchiveDays);
    // A stored day count that is not numeric is shown as 30.
    txtDaysToRemoveFiles_->setText(numeric(removeDays) ? Q(removeDays) : QStringLiteral("30"));
    txtDaysToArchiveFiles_->setText(numeric(archiveDays) ? Q(archiveDays) : QStringLiteral("30"));
    // Both on (the defaults) shows archiving: it keeps the files.
    const bool archive = SettingsReader(c).Flag(kArchive), remove = SettingsReader(c).Flag(kRemove);
    (archive ? optArchiveSource_ : remove ? optRemoveSource_ : optKeepSource_)->setChecked(true);

    chkSortArray_->setChecked(SettingsReader(c).Flag(kSorted));
    (SettingsReader(c).Flag(kSearchAll) ? optSearchAllFiles_ : optDisableAllFiles_)->setChecked(true);
}

void SourceFilesPage::Filled() { OldFileOptionChosen(); }

void SourceFilesPage::OldFileOptionChosen() {
    const bool archive = optArchiveSource_->isChecked();
    const bool remove = optRemoveSource_->isChecked();
    // With keep chosen, both day boxes and the archive folder controls are disabled.
    txtDaysToArchiveFiles_->setEnabled(archive);
    txtArchiveFolder_->setEnabled(archive);
    btnArchiveBrowse_->setEnabled(archive);
    txtDaysToRemoveFiles_->setEnabled(remove);
}

bool SourceFilesPage::eventFilter(QObject* watched, QEvent* event) {
    // Only focus leaving an enabled day box triggers the check. The event is always passed on to
    // the base class, so the box still loses focus normally.
    if (event->type() == QEvent::FocusOut && (watched == txtDaysToArchiveFiles_ || watched == txtDaysToRemoveFiles_)) {
        const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
        // Another window coming up (a message box, the operator's switch to
        // another program) is no leaving of the box.
        auto* box = static_cast<QLineEdit*>(watched);
        if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason && box->isEnabled()) {
            CheckDaysBox(box);
        }
    }
    return SettingsPage::eventFilter(watched, event);
}

bool SourceFilesPage::CheckDaysBox(QLineEdit* box) {
    // checkingDays_ blocks re-entry: the message box and setFocus below cause focus-out events on
    // these boxes, which would otherwise start this check again.
    if (checkingDays_) return true;
    const SettingRules::Rule* rule = SettingRules::Find(box == txtDaysToRemoveFiles_ ? kRemoveDays : kArchiveDays);
    if (!rule) return true;
    const SettingRules::DialogValue v = SettingRules::ApplyTyped(*rule, S(box->text()));
    // A value the rule accepts without a message is left as typed.
    if (v.messages.empty()) return true;
    checkingDays_ = true;
    // The corrected value first: whatever the message box does to the focus
    // finds a value that passes.
    box->setText(Q(v.value));
    for (const auto& m : v.messages) Show(m.text, MsgBox::Exclamation, m.title);
    box->setFocus();
    // false tells the caller that the text was corrected and messages were shown.
    checkingDays_ = false;
    return false;
}

bool SourceFilesPage::Check() {
    // The folder gets its separator before the check, so the rule sees the same text that Apply
    // stores.
    txtSourceFolder_->setText(WithSeparator(txtSourceFolder_->text()));
    if (!CheckBox(txtSourceFolder_, kSourcePath, tr("Import Folder Location"))) return false;
    const ZEPConfiguration& c = Process().gConfiguration;
    std::string archive = TrueFalse(optArchiveSource_->isChecked());
    std::string archiveFolder = S(txtArchiveFolder_->text());
    // The two archive settings come from the controls, not yet stored, and every other key from
    // the configuration; only combinations involving these two keys are checked.
    const auto broken = SettingRules::BrokenCombinations(
        [&](std::string_view key) -> std::string {
            if (key == Path(kArchive)) return archive;
            if (key == Path(kArchivePath)) return archiveFolder;
            return c.item(std::string(key));
        },
        {Path(kArchive), Path(kArchivePath)});
    // Only the first broken combination is reported, with the focus on the archive folder box.
    if (!broken.empty()) return Refuse(std::string(broken.front()->dialogMessage), txtArchiveFolder_);
    // The header row count is only checked while the checkbox is on; otherwise any text passes.
    return !chkHeaderRowExists_->isChecked() ||
           CheckBox(txtNumberHeaderRows_, kHeaderRows, tr("Number of Header Row Exists"));
}

bool SourceFilesPage::Apply() {
    ZEPConfiguration& c = Process().gConfiguration;
    txtSourceFolder_->setText(WithSeparator(txtSourceFolder_->text()));
    StoreBox(txtSourceFolder_, kSourcePath);
    // The archive folder is stored as typed, without WithSeparator or a rule; Check has already
    // tested it together with the archive flag.
    c.setItem(kArchivePath, S(txtArchiveFolder_->text()));

    c.setItem(kMask, S(cmbFileExtension_->currentText()));
    // Index 0 stores a comma and any other index a tab, matching what Fill selects.
    c.setItem(kDelimiter, cmbDataDelimiter_->currentIndex() == 0 ? "," : "\t");
    c.setItem(kSearchAll, TrueFalse(optSearchAllFiles_->isChecked()));

    c.setItem(kHeaderExists, TrueFalse(chkHeaderRowExists_->isChecked()));
    // With the checkbox off, the stored count is left unchanged.
    if (chkHeaderRowExists_->isChecked()) StoreBox(txtNumberHeaderRows_, kHeaderRows);

    // The day count of the chosen option gets the rule of leaving its box
    // (if it was not left yet) and is shown as stored; the other keeps what
    // is stored when it is no number.
    c.setItem(kRemove, TrueFalse(optRemoveSource_->isChecked()));
    c.setItem(kArchive, TrueFalse(optArchiveSource_->isChecked()));
    for (auto [days, key] :
         {std::pair{txtDaysToRemoveFiles_, kRemoveDays}, std::pair{txtDaysToArchiveFiles_, kArchiveDays}}) {
        // The enabled day box is the one of the chosen option. Its text is corrected and its
        // messages are shown as when it loses focus, then it is stored and rewritten with the
        // stored value.
        if (days->isEnabled()) {
            CheckDaysBox(days);
            StoreBox(days, key);
        } else if (TextForms::IsNumeric(S(days->text()))) {
            c.setItem(key, S(days->text()));
        }
    }
    c.setItem(kSorted, TrueFalse(chkSortArray_->isChecked()));
    // Apply never stops the dialog's apply.
    return true;
}

void SourceFilesPage::TestConnection() {
    // testRunning_ and the disabled button allow only one probe at a time until its answer
    // arrives.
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
            ProcessWide& pw = Process();
            // Each lookup error is logged even when the folder turned out to exist.
            if (!p.existError.empty()) pw.gLog.WriteLog("ERROR: PathExist() " + p.existError, 5);
            if (!p.exists) {
                Show("Unable to make connection to source folder specified", MsgBox::Exclamation, "Test Connection");
                return;
            }
            if (p.writeError) pw.gLog.WriteLog("ERROR: IsPathWritable() " + *p.writeError, 0);
            // The write failure is reported only when a write test was made; otherwise an existing
            // folder reports success.
            if (p.writeChecked && p.writeError) {
                emit status(
                    tr("Unable to write to source folder, must have write permission in order to Remove Source "
                       "File After Archive"));
            } else {
                emit status(tr("Test Connection Successful"));
            }
        });
}

void SourceFilesPage::BrowseFolder(QLineEdit* box) {
    const QString old = box->text();
    // The chooser starts at the box's current folder in native form; a missing chooser behaves
    // like a cancel.
    const QString chosen =
        chooser_ ? chooser_(window(), tr(BrowseTitle), Q(FileSystem::NativePath(S(old.trimmed())))) : QString();
    if (chosen.isEmpty()) return;
    const QString folder = WithSeparator(chosen);
    // Choosing the folder already shown, with or without a trailing separator, changes nothing and
    // emits nothing.
    if (folder == WithSeparator(old)) return;
    // The order is fixed: the status is cleared, folderChanged goes out, then the status shows the
    // previous text. Only then is the box updated.
    emit status(QString());
    emit folderChanged();
    emit status(tr("Previous Import Folder: ") + old);
    box->setText(folder);
}

DataFilesChosen SourceFilesPage::DataFiles() const {
    DataFilesChosen files;
    files.folder = S(WithSeparator(txtSourceFolder_->text()));
    files.mask = S(cmbFileExtension_->currentText());
    // Index 1 is tab and anything else comma, the same mapping Apply uses.
    files.delimiter = cmbDataDelimiter_->currentIndex() == 1 ? "\t" : ",";
    if (chkHeaderRowExists_->isChecked()) {
        const auto rows = SettingsText::WholeNumber(S(txtNumberHeaderRows_->text()), 0);
        // When the count is not a whole number, 1 header row is assumed, e.g. for "x". With the
        // checkbox off, headerRows keeps its default.
        files.headerRows = rows ? static_cast<std::size_t>(*rows) : 1;
    }
    return files;
}

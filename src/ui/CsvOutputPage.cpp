/*
 * Settings page for writing values to a CSV file: a flag, a folder, a file name, an
 * overwrite-or-append choice and a SCADA-statistic flag. Fill loads all five items into the
 * widgets, Apply stores them into the process configuration, and Pending exposes only the output
 * flag before Apply. The browse button picks a folder only, so the file name is always typed.
 */
#include "ui/CsvOutputPage.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingsReader.h"
#include "ui/PageWidgets.h"
#include "ui/QtText.h"

namespace {
constexpr Key kCsvOutput = Key::CsvOutput;
constexpr Key kCsvOutPath = Key::CsvOutPath;
constexpr Key kCsvOutFilename = Key::CsvOutFilename;
constexpr Key kCsvOutOverwrite = Key::CsvOutOverwrite;
constexpr Key kCsvOutScadaStat = Key::CsvOutScadaStat;
}  // namespace

CsvOutputPage::CsvOutputPage(ProcessWide& pw, QWidget* parent)
    : SettingsPage(pw, "CsvOutputPage", parent),
      chkOutputCSV_(NewCheck(tr("Output data to CSV file instead of to Velm"), "chkOutputCSV", this)),
      txtOutputCSVPath_(NewBox("txtOutputCSVPath", this)),
      btnOutCSVBrowse_(NewButton(QStringLiteral("..."), "btnOutCSVBrowse", this)),
      txtOutputCSVFilename_(NewBox("txtOutputCSVFilename", this)) {
    btnOutCSVBrowse_->setMaximumWidth(40);
    auto* exists = new QGroupBox(tr("If File Exists"), this);
    // Both options have the exists group box as parent, so Qt keeps exactly one of them checked at
    // a time.
    optOverwrite_ = NewOption(tr("Overwrite"), "optOutputFileExist0", exists);
    optAppend_ = NewOption(tr("Append"), "optOutputFileExist1", exists);
    auto* existsRow = new QHBoxLayout(exists);
    existsRow->addWidget(optOverwrite_);
    existsRow->addWidget(optAppend_);
    existsRow->addStretch(1);
    auto* tags = new QGroupBox(tr("SCADA Tags"), this);
    chkOutScadaStat_ = NewCheck(tr("Append Statistic to Tag"), "chkOutScadaStat", tags);
    (new QVBoxLayout(tags))->addWidget(chkOutScadaStat_);
    auto* frames = new QHBoxLayout;
    frames->addWidget(exists);
    frames->addWidget(tags);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chkOutputCSV_);
    layout->addLayout(PathAndFileRows(this, txtOutputCSVPath_, btnOutCSVBrowse_, txtOutputCSVFilename_));
    layout->addLayout(frames);
    layout->addStretch(1);
    connect(btnOutCSVBrowse_, &QPushButton::clicked, this, &CsvOutputPage::BrowseOutputFolder);
}

void CsvOutputPage::Fill(const ZEPConfiguration& c) {
    chkOutputCSV_->setChecked(SettingsReader(c).Flag(kCsvOutput));
    txtOutputCSVPath_->setText(Q(c.item(kCsvOutPath)));
    txtOutputCSVFilename_->setText(Q(c.item(kCsvOutFilename)));
    (SettingsReader(c).Flag(kCsvOutOverwrite) ? optOverwrite_ : optAppend_)->setChecked(true);
    chkOutScadaStat_->setChecked(SettingsReader(c).Flag(kCsvOutScadaStat));
}

std::optional<std::string> CsvOutputPage::Pending(std::string_view key) const {
    // Only the output flag is answered from the widgets; other keys return nullopt.
    if (key == Path(kCsvOutput)) return YesNo(chkOutputCSV_->isChecked());
    return std::nullopt;
}

bool CsvOutputPage::Apply() {
    ZEPConfiguration& config = Process().gConfiguration;
    config.setItem(kCsvOutput, YesNo(chkOutputCSV_->isChecked()));
    config.setItem(kCsvOutPath, S(txtOutputCSVPath_->text()));
    config.setItem(kCsvOutFilename, S(txtOutputCSVFilename_->text()));
    // Append has no item of its own: it is stored as the overwrite flag set to no.
    config.setItem(kCsvOutOverwrite, YesNo(optOverwrite_->isChecked()));
    config.setItem(kCsvOutScadaStat, YesNo(chkOutScadaStat_->isChecked()));
    return true;
}

void CsvOutputPage::BrowseOutputFolder() {
    QFileDialog dialog(window(), tr("Browse for the destination folder for the exported file"),
                       txtOutputCSVPath_->text().trimmed());
    dialog.setObjectName(QStringLiteral("BrowseForFolder"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    QString folder = dialog.selectedFiles().front();
    // Cuts the text at the first NUL character, then trims spaces; with no NUL, indexOf gives -1
    // and left(-1) keeps the whole string.
    folder = folder.left(folder.indexOf(QChar(0))).trimmed();
    // A blank result leaves the path as it was.
    if (folder.isEmpty()) return;
    // The file name is appended to the folder as it stands.
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    // For example, C:/exports is stored as C:/exports/, and C:/exports/ is left unchanged.
    txtOutputCSVPath_->setText(folder);
}

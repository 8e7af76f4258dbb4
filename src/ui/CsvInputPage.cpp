/*
 * Settings page for reading variables from a CSV list: a flag, a folder and a file name. Fill
 * copies the three configuration items into the widgets, Apply writes them back to the process
 * configuration, and Pending lets callers read the checkbox's value before Apply. The browse
 * button picks one existing CSV file and splits its path into the folder and the name.
 */
#include "ui/CsvInputPage.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingsReader.h"
#include "ui/PageWidgets.h"
#include "ui/QtText.h"

namespace {
constexpr Key kCsvInput = Key::CsvInput;
constexpr Key kCsvInPath = Key::CsvInPath;
constexpr Key kCsvInFilename = Key::CsvInFilename;
}  // namespace

CsvInputPage::CsvInputPage(ProcessWide& pw, QWidget* parent)
    : SettingsPage(pw, "CsvInputPage", parent),
      chkInputCSV_(NewCheck(tr("Input Variables from CSV (Bypass Velm)"), "chkInputCSV", this)),
      txtInputCSVPath_(NewBox("txtInputCSVPath", this)),
      btnInCSVBrowse_(NewButton(QStringLiteral("..."), "btnInCSVBrowse", this)),
      txtInputCSVFilename_(NewBox("txtInputCSVFilename", this)) {
    btnInCSVBrowse_->setMaximumWidth(40);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chkInputCSV_);
    layout->addLayout(PathAndFileRows(this, txtInputCSVPath_, btnInCSVBrowse_, txtInputCSVFilename_));
    layout->addStretch(1);
    connect(btnInCSVBrowse_, &QPushButton::clicked, this, &CsvInputPage::BrowseInputFile);
}

void CsvInputPage::Fill(const ZEPConfiguration& c) {
    chkInputCSV_->setChecked(SettingsReader(c).Flag(kCsvInput));
    txtInputCSVPath_->setText(Q(c.item(kCsvInPath)));
    txtInputCSVFilename_->setText(Q(c.item(kCsvInFilename)));
}

std::optional<std::string> CsvInputPage::Pending(std::string_view key) const {
    // Only the CSV input flag is answered from the widgets; any other key returns nullopt.
    if (key == Path(kCsvInput)) return YesNo(chkInputCSV_->isChecked());
    return std::nullopt;
}

bool CsvInputPage::Apply() {
    ZEPConfiguration& config = Process().gConfiguration;
    config.setItem(kCsvInput, YesNo(chkInputCSV_->isChecked()));
    config.setItem(kCsvInPath, S(txtInputCSVPath_->text()));
    config.setItem(kCsvInFilename, S(txtInputCSVFilename_->text()));
    // Always succeeds; the text boxes are stored as typed, with no checks.
    return true;
}

void CsvInputPage::BrowseInputFile() {
    // The dialog opens in the typed folder, trimmed, and its filter shows only *.csv files.
    QFileDialog dialog(window(), tr("Select Folder"), txtInputCSVPath_->text().trimmed(), tr("CSV (*.csv)"));
    dialog.setObjectName(QStringLiteral("SelectInputFile"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString file = dialog.selectedFiles().front();
    // Qt returns selected paths with '/' separators; a path with none is ignored and nothing
    // changes.
    const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return;
    // The folder keeps its trailing slash: for C:/data/list.csv the path becomes C:/data/ and the
    // name list.csv.
    txtInputCSVPath_->setText(file.left(slash + 1));
    // The file chosen is the list: a name kept from before would name another file in this folder.
    txtInputCSVFilename_->setText(file.mid(slash + 1));
}

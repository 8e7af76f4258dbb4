/*
 * Builds the whole About window in the constructor, with no later loading. A four-row, two-column
 * read-only table pairs captions with values taken from the program identity constants. Below it
 * come the wrapped legal notice, two clickable links made from the maker's site address, and a
 * Close button that rejects the dialog.
 */
#include "ui/CommonHelpAbout.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "foundation/ProgramIdentity.h"
#include "orchestration/ProgramEntryPoint.h"
#include "ui/IconManager.h"

namespace {
QLabel* LinkLabel(const QString& address, QWidget* parent) {
    // The address is HTML-escaped before it goes into both the href and the visible text, so a
    // character such as & or < cannot break the rich-text markup.
    auto* label = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(address.toHtmlEscaped()), parent);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    label->setOpenExternalLinks(true);  // the desktop's default handler
    return label;
}
}  // namespace

CommonHelpAbout::CommonHelpAbout(QWidget* parent) : QDialog(parent), grid_(new QTableWidget(4, 2, this)) {
    using namespace ProgramIdentity;
    setWindowTitle(tr("About %1").arg(QString::fromLatin1(Designation)));
    IconManager::InitForm(this, QStringLiteral("KVELM"));
    // For example, Major 3, Minor 1 and Revision 7 give "3.1.7".
    const QString version = QStringLiteral("%1.%2.%3").arg(Major).arg(Minor).arg(Revision);
    // The table was made with four rows, so this list has to keep exactly four entries to match
    // it.
    const QList<QPair<QString, QString>> rows = {
        {tr("Description"), QString::fromLatin1(Description)},
        {tr("Version"), version},
        {tr("Build Numbers"), QString::fromStdString(BuildNumbersText())},
        {tr("Product Number"), QString::fromLatin1(ProductNumber)},
    };
    for (int r = 0; r < rows.size(); ++r) {
        grid_->setItem(r, 0, new QTableWidgetItem(rows[r].first));
        grid_->setItem(r, 1, new QTableWidgetItem(rows[r].second));
    }
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setWordWrap(false);
    // The height is the sum of the row heights plus the frame above and below, so every row shows
    // with no scroll bar and no empty space; the resize modes set above keep the value column
    // filling the width.
    grid_->setFixedHeight(grid_->verticalHeader()->length() + 2 * grid_->frameWidth());

    auto* notice = new QLabel(QString::fromLatin1(LegalNotice), this);
    notice->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(tr("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addWidget(notice);
    layout->addWidget(LinkLabel(QString::fromLatin1(MakerSite), this));
    layout->addWidget(LinkLabel(QString::fromLatin1(MakerSite) + QStringLiteral("/support"), this));
    layout->addWidget(buttons);
    // The width is fixed at 640, while the height comes from what the layout asks for.
    resize(640, sizeHint().height());
}

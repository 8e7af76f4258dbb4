#include "ui/HelpViewer.h"

#include <QDesktopServices>
#include <QFile>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

#include "ui/IconManager.h"

namespace {
QPointer<HelpViewer> theViewer;
}

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window), browser_(new QTextBrowser(this)) {
    setWindowTitle(tr("Help"));
    IconManager::InitForm(this, QStringLiteral("HELP"));
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction* back = bar->addAction(tr("Back"), browser_, &QTextBrowser::backward);
    back->setObjectName(QStringLiteral("back"));
    QAction* forward = bar->addAction(tr("Forward"), browser_, &QTextBrowser::forward);
    forward->setObjectName(QStringLiteral("forward"));
    QAction* home = bar->addAction(tr("Contents"), this, [this] { ShowTopic(QStringLiteral("12036")); });
    home->setObjectName(QStringLiteral("home"));
    IconManager::initToolbar(bar);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    back->setEnabled(false);
    forward->setEnabled(false);
    // Pages of the program stay here; addresses outside go to the desktop's browser.
    browser_->setOpenLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.scheme() == QLatin1String("qrc") || url.isRelative()) {
            browser_->setSource(url.isRelative() ? browser_->source().resolved(url) : url);
        } else {
            QDesktopServices::openUrl(url);
        }
    });
    connect(browser_, &QTextBrowser::sourceChanged, this,
            [this] { setWindowTitle(browser_->documentTitle().isEmpty() ? tr("Help") : browser_->documentTitle()); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(browser_);
    resize(760, 600);
}

QString HelpViewer::PageResource(const QString& topic) { return QStringLiteral(":/help/") + topic + ".html"; }

bool HelpViewer::HasTopic(const QString& topic) { return QFile::exists(PageResource(topic)); }

bool HelpViewer::ShowTopic(const QString& topic) {
    if (!HasTopic(topic)) return false;
    browser_->setSource(QUrl(QStringLiteral("qrc") + PageResource(topic)));
    return true;
}

QUrl HelpViewer::CurrentPage() const { return browser_->source(); }

bool ShowHelpTopic(QWidget* owner, const QString& topic) {
    if (!HelpViewer::HasTopic(topic)) return false;
    if (!theViewer) {
        theViewer = new HelpViewer(owner ? owner->window() : nullptr);
        theViewer->setAttribute(Qt::WA_DeleteOnClose);
    }
    theViewer->ShowTopic(topic);
    theViewer->show();
    theViewer->raise();
    theViewer->activateWindow();
    return true;
}

HelpViewer* CurrentHelpViewer() { return theViewer.data(); }

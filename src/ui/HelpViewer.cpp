/*
 * Shows the program's compiled-in help pages in one window. ShowHelpTopic keeps a single viewer
 * through a QPointer, creating it on demand and replacing it once closed, then loads the topic,
 * keeps the window on screen and raises it. Inside the viewer, Back and Forward follow the
 * browser's history, qrc and relative links stay in the browser while others go to the desktop,
 * and the title follows the page.
 */
#include "ui/HelpViewer.h"

#include <algorithm>

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QScreen>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

#include "ui/IconManager.h"

namespace {
// QPointer clears itself when the viewer is deleted, which WA_DeleteOnClose brings about after a
// close.
QPointer<HelpViewer> theViewer;

// Moves and if need be shrinks a window so that all of it, frame included,
// is on its screen.
void KeepOnScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (!screen) return;
    const QRect room = screen->availableGeometry();
    const QSize frame = window->frameGeometry().size() - window->size();
    // Shrinking first makes the outer size fit the available area, so each clamp below gets an
    // upper bound not below its lower one.
    window->resize(window->size().boundedTo(room.size() - frame));
    QRect outer = window->frameGeometry();
    // Example: an available area 1920 wide starting at 0 and a frame 800 wide at left 1500 give
    // 1919 - 800 + 1 = 1120, so the window moves left to 1120 and ends at 1919.
    outer.moveLeft(std::clamp(outer.left(), room.left(), room.right() - outer.width() + 1));
    outer.moveTop(std::clamp(outer.top(), room.top(), room.bottom() - outer.height() + 1));
    window->move(outer.topLeft());
}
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
    // initToolbar gives each action the image named by its object name, which is why back, forward
    // and home are named; the close action is not on the bar and gets none.
    IconManager::initToolbar(bar);
    // Escape and Ctrl+W close the viewer, as they close the program's other windows.
    auto* close = new QAction(tr("Close"), this);
    close->setObjectName(QStringLiteral("close"));
    close->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
    close->setShortcutContext(Qt::WindowShortcut);
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    // Both start disabled; the browser's signals enable them once there is history.
    back->setEnabled(false);
    forward->setEnabled(false);
    // Pages of the program stay here; addresses outside go to the desktop's browser.
    browser_->setOpenLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.scheme() == QLatin1String("qrc") || url.isRelative()) {
            // A relative link such as 12040.html read on qrc:/help/12036.html resolves to
            // qrc:/help/12040.html.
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
    // For topic 12036 the resource path :/help/12036.html becomes the URL qrc:/help/12036.html.
    browser_->setSource(QUrl(QStringLiteral("qrc") + PageResource(topic)));
    return true;
}

QUrl HelpViewer::CurrentPage() const { return browser_->source(); }

bool ShowHelpTopic(QWidget* owner, const QString& topic) {
    if (!HelpViewer::HasTopic(topic)) return false;
    // A viewer closed is deleted once the event loop gets there: a new one
    // takes its place rather than vanishing under the caller.
    if (theViewer && !theViewer->isVisible()) theViewer = nullptr;
    if (!theViewer) {
        theViewer = new HelpViewer(owner ? owner->window() : nullptr);
        theViewer->setAttribute(Qt::WA_DeleteOnClose);
    }
    theViewer->ShowTopic(topic);
    theViewer->show();
    KeepOnScreen(theViewer);
    theViewer->raise();
    theViewer->activateWindow();
    return true;
}

HelpViewer* CurrentHelpViewer() { return theViewer.data(); }

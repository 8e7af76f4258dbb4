/*
 * Helpers that make a dialog's toolbar its only button row: naming it, adding buttons reachable by
 * Tab with their keys, finding them by key, and wiring the standard Apply, Save, Help and Close
 * set. A ToolBarKeys filter, kept as a single child of each toolbar, follows the toolbar's window.
 * When that window is shown, the filter moves focus to the first focusable widget outside the
 * toolbar. An Enter that reaches the window clicks the focused toolbar button or triggers the
 * default action. The filter attaches to the window on the bar's Show event, so
 * PrepareDialogToolBar must run before the bar is shown.
 */
#include "ui/DialogToolBar.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

namespace {
// The keyboard side of a toolbar in its window: Enter for the default
// button, and the first focus in the window's boxes rather than on a button.
class ToolBarKeys : public QObject {
public:
    // Parented to the bar, so it is deleted with it; at first it watches only the bar, because the
    // bar's window is known once the bar is shown.
    explicit ToolBarKeys(QToolBar* bar) : QObject(bar), bar_(bar) { bar->installEventFilter(this); }

    static ToolBarKeys* Of(QToolBar* bar) {
        // An existing filter child is reused, so repeated calls never stack filters on one bar.
        for (QObject* child : bar->children()) {
            if (auto* keys = dynamic_cast<ToolBarKeys*>(child)) return keys;
        }
        return new ToolBarKeys(bar);
    }

    void SetDefault(QAction* action) { default_ = action; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Each Show of the bar checks its window again, which follows a bar that has moved to
        // another window.
        if (watched == bar_ && event->type() == QEvent::Show) Watch(bar_->window());
        // The bar's own events stop here unhandled; only Show and key presses on the watched
        // window are acted on.
        if (watched != window_) return false;
        if (event->type() == QEvent::Show) FirstFocus();
        if (event->type() == QEvent::KeyPress) return Enter(static_cast<QKeyEvent*>(event));
        return false;
    }

private:
    void Watch(QWidget* window) {
        // Nothing changes for the window already watched, or when the bar is its own window
        // because it has no parent.
        if (window == window_ || window == bar_) return;
        // Only one window is watched at a time; the filter is removed from the old one.
        if (window_) window_->removeEventFilter(this);
        window_ = window;
        window_->installEventFilter(this);
    }

    bool InBar(const QWidget* w) const { return w && (w == bar_ || bar_->isAncestorOf(w)); }

    // The window's first box in the Tab order past the toolbar.
    void FirstFocus() {
        const QWidget* current = window_->focusWidget();
        // Focus that is already on a widget outside the toolbar is left where it is.
        if (current && !InBar(current)) return;
        QWidget* w = window_->nextInFocusChain();
        // Walks the focus chain once around from the window and takes the first widget outside the
        // bar that accepts Tab focus, is enabled and is visible in the window.
        while (w && w != window_) {
            if (!InBar(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(window_)) {
                w->setFocus(Qt::TabFocusReason);
                return;
            }
            w = w->nextInFocusChain();
        }
    }

    // Enter that reached the window (no box used it): the focused button of
    // the toolbar, else the default button.
    bool Enter(QKeyEvent* key) {
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        // Keypad Enter counts; Enter with Shift, Ctrl or Alt is passed on.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        // A focused toolbar button takes priority over the default, so Enter on Help runs Help.
        if (auto* button = qobject_cast<QToolButton*>(QApplication::focusWidget()); button && InBar(button)) {
            button->click();
            return true;
        }
        // A missing, disabled or hidden default leaves Enter unhandled.
        if (!default_ || !default_->isEnabled() || !default_->isVisible()) return false;
        default_->trigger();
        return true;
    }

    QToolBar* bar_;
    QPointer<QWidget> window_;
    QPointer<QAction> default_;
};
}  // namespace

void PrepareDialogToolBar(QToolBar* bar) {
    bar->setObjectName(QStringLiteral("myToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBarKeys::Of(bar);
}

QAction* AddToolButton(QToolBar* bar, const char* key, const QString& caption, const QString& tip,
                       std::function<void()> run) {
    QAction* a = bar->addAction(caption);
    a->setObjectName(QString::fromLatin1(key));
    // An empty tip falls back to the caption.
    a->setToolTip(tip.isEmpty() ? caption : tip);
    // The bar is the connection's context, so the slot is removed together with the bar.
    QObject::connect(a, &QAction::triggered, bar, [run = std::move(run)] { run(); });
    // A toolbar keeps its buttons out of the Tab order; these dialogs have no
    // other buttons, so theirs are in it.
    if (QWidget* button = bar->widgetForAction(a)) button->setFocusPolicy(Qt::TabFocus);
    return a;
}

QAction* FindToolAction(const QToolBar* bar, const QString& key) {
    for (QAction* a : bar->actions()) {
        // Keys match case-insensitively; the first action with that name wins, and no match gives
        // nullptr.
        if (a->objectName().compare(key, Qt::CaseInsensitive) == 0) return a;
    }
    return nullptr;
}

void SetToolKeys(QAction* action, const QString& marked, const QList<QKeySequence>& keys) {
    // The button shows the icon text: with its '&' the button takes Alt and
    // the marked letter, and underlines it.
    action->setIconText(marked);
    if (!keys.isEmpty()) {
        action->setShortcuts(keys);
        // With WindowShortcut the keys work from any widget in the dialog.
        action->setShortcutContext(Qt::WindowShortcut);
    }
}

void SetDefaultToolAction(QToolBar* bar, QAction* action) { ToolBarKeys::Of(bar)->SetDefault(action); }

void AddSettingsButtons(QToolBar* bar, const char* closeKey, const std::function<void(const QString& key)>& click,
                        bool withSave) {
    auto button = [&](const char* key, const QString& caption, const QString& tip) {
        // Each button passes its own key to click as a QString.
        return AddToolButton(bar, key, caption, tip, [click, key] { click(QString::fromLatin1(key)); });
    };
    QAction* apply = button("check", QObject::tr("Apply Settings"),
                            QObject::tr("Applies settings (but does not save into configuration XML)"));
    SetToolKeys(apply, QObject::tr("&Apply Settings"));
    // Apply is the default, so an Enter that no box uses applies the settings.
    SetDefaultToolAction(bar, apply);
    if (withSave) {
        QAction* save = button("save", QObject::tr("Save Settings"),
                               QObject::tr("Applies Settings and Saves them into Configuration XML"));
        SetToolKeys(save, QObject::tr("&Save Settings"), {QKeySequence::Save});
    }
    SetToolKeys(button("help", QObject::tr("Help"), QObject::tr("Displays Help Article")), QObject::tr("&Help"),
                {QKeySequence(Qt::Key_F1)});
    // Escape is Close's shortcut; the close key comes from the caller, so its click carries that
    // key.
    SetToolKeys(button(closeKey, QObject::tr("Close"), QObject::tr("Closes this form")), QObject::tr("&Close"),
                {QKeySequence(Qt::Key_Escape)});
}

void AddSettingsButtons(QToolBar* bar, const char* closeKey, SettingsCommands commands) {
    // The Save button is added only when a save command is set.
    const bool withSave = static_cast<bool>(commands.save);
    AddSettingsButtons(
        bar, closeKey,
        [commands = std::move(commands)](const QString& key) {
            if (key == QLatin1String("check")) {
                commands.apply();
            } else if (key == QLatin1String("save")) {
                commands.save();
            } else if (key == QLatin1String("help")) {
                commands.help();
            } else {
                // Any other key, including the caller's close key, runs close.
                commands.close();
            }
        },
        withSave);
}

#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QAction>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/ZEPmsgBoxHandler.h"

// The window's control of that object name and type, as the tests reach the
// controls; a missing one ends the test with an error naming it.
template <class W>
W* Find(const QObject& window, const char* name) {
    W* w = window.findChild<W*>(QString::fromLatin1(name));
    if (!w) throw std::logic_error(std::string("no control named ") + name);
    return w;
}

// Records the boxes the program asks for and answers them with their
// default button, from any thread.
class RecordingPresenter : public IMessageBoxPresenter {
public:
    struct Box {
        std::string prompt;
        int style;
        std::string title;
    };
    int Show(const std::string& prompt, int style, const std::optional<std::string>& title,
             const std::optional<std::string>&, const std::optional<long>&) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        boxes_.push_back({prompt, style, title.value_or("")});
        return answer ? answer : MsgBox::DefaultAnswer(style);
    }
    std::vector<Box> Boxes() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return boxes_;
    }
    bool Shown(const std::string& prompt) const {
        for (const Box& b : Boxes())
            if (b.prompt == prompt) return true;
        return false;
    }
    int answer = 0;  // 0: the default button

private:
    mutable std::mutex mutex_;
    std::vector<Box> boxes_;
};

// Runs the event loop until `done` holds or the time is up; true when it held.
inline bool WaitUntil(const std::function<bool()>& done, int milliseconds = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Waits until `window` is active and holds the keyboard focus, as keys
// typed by a person go there only then: the focus arrives a moment after
// the window becomes active, and later still on a busy machine.
inline bool WaitForFocusIn(QWidget* window, int milliseconds = 30000) {
    return QTest::qWaitForWindowActive(window, milliseconds) &&
           QTest::qWaitFor([window] { return window->isAncestorOf(QApplication::focusWidget()); }, milliseconds);
}

// Acts on the next modal window to appear (a dialog or a message box), from
// the event loop, as a person at the screen would.
inline void WhenModalAppears(std::function<void(QWidget*)> act, int milliseconds = 60000) {
    auto* timer = new QTimer;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act), started, milliseconds] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && started->elapsed() < milliseconds) return;
        timer->stop();
        timer->deleteLater();
        if (!modal) return;
        act(modal);
        // A check that ended the step early leaves the window open: close
        // it, so that the test fails instead of waiting for ever.
        if (::testing::Test::HasFatalFailure() && modal->isVisible()) {
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        }
    });
    timer->start(20);
}

// Chooses an entry of a combo box by its text, as picking it from the list
// does (the box emits `activated` also for the entry already shown).
inline bool ChooseEntry(QComboBox* box, const QString& text) {
    const int index = box->findText(text);
    if (index < 0) return false;
    box->setCurrentIndex(index);
    emit box->activated(index);
    return true;
}

// Replaces the text of a box as the operator does: selecting it all and
// typing over it.
inline void TypeOver(QLineEdit* box, const QString& text) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

// The focused control as the keyboard tests name it: a toolbar button by its
// command's key, anything else by its object name.
inline QString FocusedControl() {
    QWidget* w = QApplication::focusWidget();
    if (!w) return QString();
    if (auto* button = qobject_cast<QToolButton*>(w); button && button->defaultAction())
        return button->defaultAction()->objectName();
    return w->objectName();
}

// Shows a window as the active one, as a dialog's exec does.
inline bool ShowActive(QWidget* window) {
    window->show();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

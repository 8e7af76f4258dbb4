#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "orchestration/ProgramEntryPoint.h"
#include "support/ProcessFixture.h"
#include "ui/GuiTestSupport.h"

// Does what a person at the screen does with the modal windows that a step
// opens: each step acts on the modal window shown at the time, one step per
// window event. A window still open when the steps are used up is closed
// (and noted), so that a test fails instead of waiting forever. The timer
// ends with the object: it cannot act on a later test's window.
class ModalActor {
public:
    using Step = std::function<void(QWidget*)>;

    explicit ModalActor(std::vector<Step> steps) : steps_(steps.begin(), steps.end()) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(10);
    }
    ModalActor(const ModalActor&) = delete;
    ModalActor& operator=(const ModalActor&) = delete;

    // The object names of the windows acted on, in order.
    const std::vector<std::string>& Seen() const { return seen_; }
    bool Done() const { return steps_.empty(); }
    // Windows that were still open when no step was left for them.
    int Unexpected() const { return unexpected_; }

private:
    void Tick() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        seen_.push_back(modal->objectName().toStdString());
        if (steps_.empty()) {
            ++unexpected_;
            modal->close();
            return;
        }
        Step step = std::move(steps_.front());
        steps_.pop_front();
        step(modal);
    }

    std::deque<Step> steps_;
    std::vector<std::string> seen_;
    int unexpected_ = 0;
    QTimer timer_;
};

// Steps for the password dialogs.
inline ModalActor::Step PressCancel() {
    return [](QWidget* w) { w->findChild<QPushButton*>("btnCancel")->click(); };
}
// Types into the named boxes (in order) and presses OK.
inline ModalActor::Step TypeAndOk(std::vector<std::pair<const char*, std::string>> typed) {
    return [typed](QWidget* w) {
        for (const auto& [name, text] : typed) {
            auto* box = w->findChild<QLineEdit*>(name);
            ASSERT_NE(box, nullptr) << name;
            box->clear();
            QTest::keyClicks(box, QString::fromStdString(text));
        }
        w->findChild<QPushButton*>("btnOK")->click();
    };
}

// An interactive process (as ProcessFixture sets it up) whose configuration
// file has been read; message boxes are recorded and answered with their
// default button.
struct SettingsDialogFixture : ProcessFixture, ::testing::Test {
    SettingsDialogFixture() {
        pw.gMsgBoxHandler.Presenter(&boxes);
        EXPECT_TRUE(pw.gConfiguration.ReadConfig());
        ApplyCsvSettings(pw);
    }

    std::vector<std::string> Prompts() const {
        std::vector<std::string> p;
        for (const auto& b : boxes.Boxes()) p.push_back(b.prompt);
        return p;
    }
    std::string ConfigFile() const { return ReadText(pw.gConfiguration.path()); }

    RecordingPresenter boxes;
};

// The settings dialogs used from the keyboard alone: Tab reaches the toolbar,
// a box changed by typing is applied by Alt+A and by Enter, F1 opens the
// dialog's help page and Escape closes the dialog.
#include <QAction>
#include <QDialog>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <memory>
#include <set>

#include "foundation/SettingKeys.h"
#include "ui/CommonConfigAdvanced.h"
#include "ui/CommonConfigCollector.h"
#include "ui/CommonConfigKorvanVelm.h"
#include "ui/CommonConfigNTSvc.h"
#include "ui/CommonTypeConfigCache.h"
#include "ui/CustomConfig.h"
#include "ui/HelpViewer.h"
#include "ui/SettingsDialogSupport.h"

namespace {

using SettingsDialogKeys = SettingsDialogFixture;

TEST_F(SettingsDialogKeys, EveryDialogIsUsedWithoutAMouse) {
    using Make = std::function<std::unique_ptr<QDialog>(ProcessWide&)>;
    const struct {
        const char* dialog;
        Make make;
        const char* topic;
        const char* box;  // a box applied by keys; null: the dialog's apply needs a database
        Key key;
        const char* first;   // typed, then applied by Alt+A
        const char* second;  // typed, then applied by Enter
        bool withSave = true;
        bool applyCloses = false;  // the source cache dialog closes once applied
    } rows[] = {
        {"advanced", [](ProcessWide& p) { return std::make_unique<CommonConfigAdvanced>(p); }, "12045",
         "o_log_keepdays", Key::KeepLogsFor, "11", "12"},
        {"automated import", [](ProcessWide& p) { return std::make_unique<CommonConfigNTSvc>(p); }, "12044",
         "dayTimeHour", Key::ScheduleDailyHour, "6", "7"},
        {"source", [](ProcessWide& p) { return std::make_unique<CustomConfig>(p); }, "12379", "txtNumberHeaderRows",
         Key::NumberHeaderRows, "2", "3"},
        {"source cache", [](ProcessWide& p) { return std::make_unique<CommonTypeConfigCache>(p); }, "12132",
         "setDays", Key::CacheLimitByDaysSetpoint, "20", "21", false, true},
        {"connection", [](ProcessWide& p) { return std::make_unique<CommonConfigKorvanVelm>(p); }, "12037", nullptr,
         Key::KeepLogsFor, "", ""},
        {"collector", [](ProcessWide& p) { return std::make_unique<CommonConfigCollector>(p); }, "12042", nullptr,
         Key::KeepLogsFor, "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dialog);
        std::unique_ptr<QDialog> d = row.make(pw);
        ASSERT_TRUE(ShowActive(d.get()));
        // The collector dialog's commands wait for its list of collectors.
        if (auto* collector = dynamic_cast<CommonConfigCollector*>(d.get())) {
            ASSERT_TRUE(WaitUntil([&] { return !collector->Loading(); }));
        }
        // The first focus is in a box, not on the toolbar; Tab reaches every command.
        EXPECT_FALSE(FocusedControl().isEmpty());
        std::set<QString> reached;
        for (int i = 0; i < 300; ++i) {
            reached.insert(FocusedControl().toLower());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QStringList commands;
        for (QAction* a : Find<QToolBar>(*d, "myToolBar")->actions()) {
            commands << a->objectName().toLower();
            // A command that cannot run now (the collector dialog's without a list) takes no focus.
            if (a->isEnabled()) {
                EXPECT_TRUE(reached.count(a->objectName().toLower())) << a->objectName().toStdString();
            }
        }
        EXPECT_EQ(commands, row.withSave ? QStringList({"check", "save", "help", "close"})
                                         : QStringList({"check", "help", "close"}));

        if (row.box) {
            auto* box = Find<QLineEdit>(*d, row.box);
            if (!box->isEnabled()) {
                // The header rows are typed only when the header row is on: Space on its check.
                auto* on = d->findChild<QAbstractButton*>(QStringLiteral("chkHeaderRowExists"));
                ASSERT_NE(on, nullptr);
                on->setFocus(Qt::TabFocusReason);
                if (!on->isChecked()) QTest::keyClick(on, Qt::Key_Space);
            }
            ASSERT_TRUE(box->isEnabled());
            TypeOver(box, QString::fromLatin1(row.first));
            QTest::keyClick(box, Qt::Key_A, Qt::AltModifier);
            EXPECT_TRUE(WaitUntil([&] { return pw.gConfiguration.item(row.key) == row.first; }, 5000))
                << pw.gConfiguration.item(row.key);
            QApplication::processEvents();
            EXPECT_EQ(d->isVisible(), !row.applyCloses);
            if (row.applyCloses) {
                d = row.make(pw);
                ASSERT_TRUE(ShowActive(d.get()));
                box = Find<QLineEdit>(*d, row.box);
            }
            TypeOver(box, QString::fromLatin1(row.second));
            QTest::keyClick(box, Qt::Key_Return);
            EXPECT_EQ(pw.gConfiguration.item(row.key), row.second);
            EXPECT_EQ(d->isVisible(), !row.applyCloses);
            if (row.applyCloses) d = row.make(pw);
        }

        ASSERT_TRUE(ShowActive(d.get()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        ASSERT_NE(CurrentHelpViewer(), nullptr);
        EXPECT_EQ(CurrentHelpViewer()->CurrentPage().toString(),
                  QStringLiteral("qrc:/help/%1.html").arg(QString::fromLatin1(row.topic)));
        CurrentHelpViewer()->close();

        ASSERT_TRUE(ShowActive(d.get()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(WaitUntil([&] { return !d->isVisible(); }, 5000));
        if (auto* collector = dynamic_cast<CommonConfigCollector*>(d.get())) {
            EXPECT_TRUE(WaitUntil([&] { return !collector->Loading(); }));
        }
    }
    for (const auto& b : boxes.Boxes()) EXPECT_NE(b.prompt, "Unable to display help");
}

// The controls that Tab stops at, in its order, as far as they can be seen.
std::vector<QWidget*> TabStops(QWidget* window) {
    std::vector<QWidget*> stops;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(window) && !w->focusProxy())
            stops.push_back(w);
    }
    return stops;
}

// Two controls of one frame read in Tab order: the second below the first,
// or on its line and to the right.
bool ReadInOrder(const QWidget* a, const QWidget* b) {
    const QRect ra = a->geometry(), rb = b->geometry();
    if (rb.top() >= ra.center().y()) return true;
    return rb.top() < ra.bottom() && ra.top() < rb.bottom() && rb.left() > ra.left();
}

// Tab goes through each frame of each page in reading order.
TEST_F(SettingsDialogKeys, TabFollowsTheReadingOrderOfEveryPage) {
    using Make = std::function<std::unique_ptr<QDialog>(ProcessWide&)>;
    const std::vector<std::pair<const char*, Make>> dialogs = {
        {"advanced", [](ProcessWide& p) { return std::make_unique<CommonConfigAdvanced>(p); }},
        {"automated import", [](ProcessWide& p) { return std::make_unique<CommonConfigNTSvc>(p); }},
        {"source", [](ProcessWide& p) { return std::make_unique<CustomConfig>(p); }},
        {"source cache", [](ProcessWide& p) { return std::make_unique<CommonTypeConfigCache>(p); }},
        {"connection", [](ProcessWide& p) { return std::make_unique<CommonConfigKorvanVelm>(p); }},
        {"collector", [](ProcessWide& p) { return std::make_unique<CommonConfigCollector>(p); }},
    };
    for (const auto& [name, make] : dialogs) {
        std::unique_ptr<QDialog> d = make(pw);
        d->show();
        auto check = [&](const QString& page) {
            const std::vector<QWidget*> stops = TabStops(d.get());
            for (size_t i = 1; i < stops.size(); ++i) {
                const QWidget* a = stops[i - 1];
                const QWidget* b = stops[i];
                if (a->parentWidget() != b->parentWidget()) continue;
                EXPECT_TRUE(ReadInOrder(a, b)) << name << " " << page.toStdString() << ": "
                                               << a->objectName().toStdString() << " before "
                                               << b->objectName().toStdString();
            }
        };
        check(QString());
        for (QTabWidget* tabs : d->findChildren<QTabWidget*>()) {
            // Bring up the pages that hold this set of tabs.
            for (QWidget* w = tabs; w && w != d.get(); w = w->parentWidget()) {
                if (auto* outer = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget()
                                                                                : nullptr))
                    outer->setCurrentWidget(w);
            }
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                QApplication::processEvents();
                check(tabs->tabText(i));
            }
        }
        d->close();
        if (auto* collector = dynamic_cast<CommonConfigCollector*>(d.get())) {
            EXPECT_TRUE(WaitUntil([&] { return !collector->Loading(); }));
        }
    }
}

}  // namespace

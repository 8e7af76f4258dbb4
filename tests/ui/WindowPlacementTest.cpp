#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "ui/CommonHelpAbout.h"
#include "ui/HelpViewer.h"
#include "ui/QtMessageBoxPresenter.h"
#include "ui/WindowPlacement.h"

// Windows open where the operator left them, also after the program was
// started anew; boxes keep Qt's placement beside their owner.
namespace {

struct Placement : ::testing::Test {
    Placement() { Start(); }
    ~Placement() override { qApp->removeEventFilter(keeper.get()); }
    // The program starting (again) on the same file.
    void Start() {
        if (keeper) qApp->removeEventFilter(keeper.get());
        keeper = std::make_unique<WindowPlacement>(File());
        qApp->installEventFilter(keeper.get());
    }
    QString File() const { return folder.filePath(QStringLiteral("windows.ini")); }
    QStringList StoredKeys() const { return QSettings(File(), QSettings::IniFormat).allKeys(); }

    QTemporaryDir folder;
    std::unique_ptr<WindowPlacement> keeper;
};

TEST_F(Placement, AWindowOpensWhereItWasLeftAlsoAfterARestart) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
    } cases[] = {
        {"dialog", [] { return std::make_unique<CommonHelpAbout>(); }},
        {"help viewer", [] { return std::make_unique<HelpViewer>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect left(QPoint(40, 30), QSize(520, 410));
        {
            auto w = c.make();
            w->show();
            w->setGeometry(left);
            w->hide();
        }
        for (bool restarted : {false, true}) {
            SCOPED_TRACE(restarted ? "after a restart" : "same run");
            if (restarted) Start();
            auto w = c.make();
            w->show();
            EXPECT_EQ(w->geometry(), left);
            // Shown again after a hide, it stays where it is now.
            w->move(70, 50);
            w->hide();
            w->show();
            EXPECT_EQ(w->pos(), QPoint(70, 50));
            w->setGeometry(left);
            w->hide();
        }
    }
    EXPECT_TRUE(StoredKeys().contains(QStringLiteral("geometry/CommonHelpAbout")));
    EXPECT_TRUE(StoredKeys().contains(QStringLiteral("geometry/HelpViewer")));
}

TEST_F(Placement, BoxesAndWindowsNeverShownAreNotRemembered) {
    {
        QMessageBox box(QMessageBox::Information, QStringLiteral("t"), QStringLiteral("text"));
        box.show();
        box.hide();
        CommonHelpAbout neverShown;
        neverShown.hide();
    }
    EXPECT_TRUE(StoredKeys().isEmpty()) << StoredKeys().join(QLatin1Char(' ')).toStdString();
}

// A box is at least as wide as its title, so that the window manager does
// not cut the title of a box with a short prompt.
TEST(MessageBoxTitle, ABoxIsWideEnoughForItsTitle) {
    for (const char* title : {"x", "Korvan_Velm_X27350_Interface", "Failed to read the collectors from Korvan Velm"}) {
        SCOPED_TRACE(title);
        QMessageBox box(QMessageBox::Warning, QString::fromLatin1(title), QStringLiteral("D"));
        QtMessageBoxPresenter::WidenForTitle(box);
        box.show();
        EXPECT_GT(box.width(), QFontMetrics(box.font()).horizontalAdvance(box.windowTitle()));
    }
}

}  // namespace

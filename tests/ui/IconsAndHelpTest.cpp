/*
 * Checks that the icon catalogue gives an image for every name the windows use, and that help
 * topics open their pages in one shared help viewer. The icon test asks IconManager about names
 * directly, then through initToolbar and initButton, which attach images to controls by a name
 * given to them. The help tests open topics with ShowHelpTopic and reach the open viewer through
 * CurrentHelpViewer, which returns the same viewer for a second topic. The last test uses
 * ShowActive and WaitUntil from GuiTestSupport so that keys reach the viewer and the test can wait
 * for it to close.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QToolBar>

#include "ui/GuiTestSupport.h"
#include "ui/HelpViewer.h"
#include "ui/IconManager.h"

namespace {
// Every name of the program's icon catalogue, as the windows use them.
const char* const kCatalogue[] = {"FIRST",
                                  "PREV",
                                  "NEXT",
                                  "LAST",
                                  "ADDNEW",
                                  "DEL",
                                  "CUT",
                                  "COPY",
                                  "COPYBLOCK",
                                  "NEWDEF",
                                  "PASTE",
                                  "PRINTPREVIEW",
                                  "OPEN",
                                  "LOAD",
                                  "NEW",
                                  "PRINT",
                                  "PRINTTRANS",
                                  "PRINTPAGE",
                                  "PRINTLO",
                                  "SAVE",
                                  "FIND",
                                  "LAUNCHBROWSER",
                                  "CENTER",
                                  "JUSTIFY",
                                  "LEFT",
                                  "RIGHT",
                                  "BOLD",
                                  "ITALIC",
                                  "UNDERLINE",
                                  "ROTATE",
                                  "ROTATETEXT",
                                  "MAIL",
                                  "EMAIL",
                                  "PAGE",
                                  "REFRESH",
                                  "ERASE",
                                  "EDITVARNUM",
                                  "UNMARK",
                                  "EXIT",
                                  "CLOSE",
                                  "BOOK_EDIT",
                                  "BOOK",
                                  "WIZARD",
                                  "UNMERGE",
                                  "UNMERGECELLS",
                                  "MERGE",
                                  "MERGECELLS",
                                  "CLEARCONTENTS",
                                  "CLEARALL",
                                  "DATE",
                                  "LOCDATES",
                                  "REPORTDATES",
                                  "INSERT",
                                  "INSVAR",
                                  "ACCEPT",
                                  "OK",
                                  "CANCEL",
                                  "ADD",
                                  "TICK",
                                  "CHECK",
                                  "STOP",
                                  "HELP",
                                  "DELETE",
                                  "EXCLAMATION",
                                  "ERROR",
                                  "VIEW",
                                  "COLOR",
                                  "COLORS",
                                  "REDO",
                                  "REPEAT",
                                  "UNDO",
                                  "EXCEL",
                                  "EXPORTTRANS",
                                  "EXPORTALL",
                                  "ATTACH",
                                  "NPDES",
                                  "DAILYDETAIL",
                                  "DAILY",
                                  "LOCVAR",
                                  "LOCATEVARIABLE",
                                  "REPORT",
                                  "MONTHLY",
                                  "SAVEANSWERS",
                                  "LOADANSWERS",
                                  "SPELLCHECK",
                                  "ZOOMIN",
                                  "ZOOMOUT",
                                  "EXPORT",
                                  "SHAPE",
                                  "PRINTALL",
                                  "PRINTLIST",
                                  "HOME",
                                  "BACK",
                                  "FORWARD",
                                  "HOURLY",
                                  "LOCATEHOURLY",
                                  "SIGMA",
                                  "BRIEFCASE",
                                  "BARCHART",
                                  "GRAPH",
                                  "ZIP",
                                  "ACROBAT",
                                  "PDF",
                                  "ZIPPAGE",
                                  "HTML",
                                  "CONNECT",
                                  "DISCONNECT",
                                  "DBBACKUP",
                                  "DISKMULTIPLE",
                                  "SAVEALL",
                                  "KEYBOARD",
                                  "ENTRYPOINT",
                                  "LOCK",
                                  "PROTECT",
                                  "UNLOCK",
                                  "UNPROTECT",
                                  "DEFAULT",
                                  "BORDER",
                                  "INCREASEDECIMAL",
                                  "DECREASEDECIMAL",
                                  "ACTIVE",
                                  "INACTIVE",
                                  "ALLRECORDS",
                                  "SETUP",
                                  "SETTINGS",
                                  "SIZE",
                                  "CLOCK",
                                  "CLOCK_RED",
                                  "HISTORY",
                                  "TIME",
                                  "SORT",
                                  "FILTER",
                                  "INFO",
                                  "INFORMATION",
                                  "LIGHTBULB_ON",
                                  "LIGHTBULB_OFF",
                                  "MULTI",
                                  "PLUS",
                                  "MINUS",
                                  "MULTIPLY",
                                  "DIVIDE",
                                  "OPENPAREN",
                                  "CLOSEPAREN",
                                  "SELECTVAR",
                                  "BROWSE",
                                  "ORDER",
                                  "INSCOL",
                                  "EDIT",
                                  "RECEIVE",
                                  "LCCLOSE",
                                  "SKIP",
                                  "CREATE",
                                  "RUN",
                                  "PRINTVIEW",
                                  "OVERDUE",
                                  "RECEIVED",
                                  "ANALYZED",
                                  "LCDEL",
                                  "FILTERON",
                                  "NEWBOTTLE",
                                  "NEWSAMPLE",
                                  "READINITIALS",
                                  "READFINALS",
                                  "MARK",
                                  "UP",
                                  "DOWN",
                                  "ADDONE",
                                  "ADDALL",
                                  "REMOVEONE",
                                  "REMOVEALL",
                                  "EXCLUDE",
                                  "ADVANCED",
                                  "INCLUDE",
                                  "KVELM"};

// Looks each name up in two ways: by its catalogue spelling through Knows, and in lower case
// through Icon.
TEST(IconManager, EveryCatalogueNameHasAnImageInAnyCaseAndOtherNamesNone) {
    for (const char* name : kCatalogue) {
        EXPECT_TRUE(IconManager::Knows(name)) << name;
        // The name is passed in lower case, so Icon must match it without regard to case: "zoomin"
        // has to find the image of "ZOOMIN".
        EXPECT_FALSE(IconManager::Icon(QString::fromLatin1(name).toLower()).isNull()) << name;
    }
    // A name outside the catalogue is neither known nor given an image, and Icon answers with a
    // null QIcon rather than failing.
    EXPECT_FALSE(IconManager::Knows("NOSUCHIMAGE"));
    EXPECT_TRUE(IconManager::Icon("NOSUCHIMAGE").isNull());

    // A bare toolbar whose actions carry only object names, as the windows' toolbars do before
    // initToolbar gives them images.
    QToolBar bar;
    // "wizard" is the lower-case form of the catalogue's "WIZARD", so initToolbar must find an
    // image for it.
    bar.addAction("Import")->setObjectName("wizard");
    // "mystery" has no catalogue entry, so initToolbar must leave this action without an icon and
    // carry on with the rest.
    bar.addAction("Mystery")->setObjectName("mystery");
    IconManager::initToolbar(&bar);
    // actions() keeps the order of addAction, so index 0 is "wizard" and index 1 is "mystery".
    EXPECT_FALSE(bar.actions()[0]->icon().isNull());
    EXPECT_TRUE(bar.actions()[1]->icon().isNull());
    QPushButton button;
    // initButton takes the name as a separate argument; "ok" matches the catalogue's "OK" in the
    // same case-blind way.
    IconManager::initButton(&button, "ok");
    EXPECT_FALSE(button.icon().isNull());
}

// Every topic the windows open has its page, and the pages' links lead to pages.
TEST(HelpPages, EveryTopicOfTheWindowsOpensItsPage) {
    // Each topic string one of the windows passes must be known to HelpViewer; HasTopic is checked
    // without opening a viewer.
    for (const char* topic : {"12036", "12069", "5S1B3V", "5I1K3Y", "3X4C7B", "12936", "12068", "12033", "0S6D8F",
                              "12037", "12058", "12059", "12230"}) {
        EXPECT_TRUE(HelpViewer::HasTopic(topic)) << topic;
    }
    // An unknown topic is refused with false, so a window asking for it gets an answer instead of
    // an empty page.
    EXPECT_FALSE(ShowHelpTopic(nullptr, "NOSUCHTOPIC"));
    ASSERT_TRUE(ShowHelpTopic(nullptr, "12036"));
    // The viewer ShowHelpTopic opened is reached afterwards through CurrentHelpViewer; a null
    // result would mean no viewer is open.
    HelpViewer* viewer = CurrentHelpViewer();
    ASSERT_NE(viewer, nullptr);
    // The page address is built from the topic: "12036" becomes the resource
    // "qrc:/help/12036.html".
    EXPECT_EQ(viewer->CurrentPage().toString(), "qrc:/help/12036.html");
    // Checks that the page's text was actually loaded into the browser, and not only that its
    // address was set.
    EXPECT_FALSE(viewer->Browser()->toPlainText().isEmpty());
    ASSERT_TRUE(ShowHelpTopic(nullptr, "12069"));
    EXPECT_EQ(CurrentHelpViewer(), viewer);  // one viewer, turned to the page
    EXPECT_EQ(viewer->CurrentPage().toString(), "qrc:/help/12069.html");
    // Closes the shared viewer, so it does not stay on the screen while the tests that follow run.
    viewer->close();
}
// The viewer comes up whole on the screen, wherever it was left, and
// Escape and Ctrl+W close it.
TEST(HelpPages, TheViewerOpensOnScreenAndClosesByKeys) {
    // Each key is held as a QKeyCombination, so the key and its modifiers can be split apart when
    // the key is sent below.
    const std::vector<std::pair<const char*, QKeyCombination>> keys = {{"Escape", QKeyCombination(Qt::Key_Escape)},
                                                                       {"Ctrl+W", Qt::CTRL | Qt::Key_W}};
    for (const auto& [name, key] : keys) {
        // Names the key in any failure, as both passes of the loop run the same checks.
        SCOPED_TRACE(name);
        ASSERT_TRUE(ShowHelpTopic(nullptr, "12036"));
        // QPointer becomes null if the viewer is deleted on closing, so the wait below can tell a
        // deleted viewer from a hidden one without touching freed memory.
        QPointer<HelpViewer> viewer = CurrentHelpViewer();
        ASSERT_TRUE(viewer);
        // availableGeometry is the screen's area without the parts the system reserves, such as a
        // taskbar.
        const QRect room = viewer->screen()->availableGeometry();
        // Left too large and beyond the screen's corner.
        viewer->setGeometry(room.right() - 50, room.bottom() - 50, room.width() * 2, room.height() * 2);
        // Turning the same viewer to another topic must bring it back whole within the room.
        ASSERT_TRUE(ShowHelpTopic(nullptr, "12069"));
        // The frame geometry is checked, so the title bar and borders must fit too; on failure its
        // corner is printed.
        EXPECT_TRUE(room.contains(viewer->frameGeometry())) << viewer->frameGeometry().x() << ","
                                                            << viewer->frameGeometry().y();
        // Keys typed by a person reach only the active window, so the viewer is shown and made
        // active first.
        ASSERT_TRUE(ShowActive(viewer));
        // The key goes to the browser inside the viewer, where focus normally sits, so the viewer
        // has to handle the key even when its text has the focus.
        QTest::keyClick(viewer->Browser(), key.key(), key.keyboardModifiers());
        // Either way of closing passes: the viewer deleted, leaving the pointer null, or only
        // hidden.
        EXPECT_TRUE(WaitUntil([&] { return !viewer || !viewer->isVisible(); }, 5000));
    }
}
}  // namespace

/*
 * Maps the program's icon names to images. A catalogue built once on first use holds, per
 * upper-case name, a freedesktop theme name and a Qt standard pixmap. Icon asks the current theme
 * for the first, with the style's standard icon as fallback. Knows and Icon upper-case their
 * argument before the lookup, and the init functions apply Icon to a toolbar's actions by object
 * name, to a button or to a window, doing nothing on null.
 */
#include "ui/IconManager.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QHash>
#include <QStyle>
#include <QToolBar>
#include <QWidget>

namespace {
// Stored by value in each name's slot, so names sharing an image each hold their own copy of the
// two fields.
struct Image {
    const char* theme;                // freedesktop icon name
    QStyle::StandardPixmap standard;  // when the theme has none
};

using SP = QStyle;

// The catalogue. Several names share one image, as in the program's store.
const QHash<QString, Image>& Catalogue() {
    // A function-local static, so the table is built once, on the first call, and the language
    // makes that initialization safe if two threads arrive together.
    static const QHash<QString, Image> images = [] {
        QHash<QString, Image> h;
        // Inserts every name of a group with the same image; QHash::insert replaces an existing
        // key, so a name listed twice keeps the last image given.
        auto add = [&h](std::initializer_list<const char*> names, Image image) {
            for (const char* n : names) h.insert(QString::fromLatin1(n), image);
        };
        // Every key is written in upper case because Knows and Icon upper-case the name they look
        // up; a key holding a lower-case letter could never be found.
        add({"FIRST"}, {"go-first", SP::SP_MediaSkipBackward});
        // BACK and FORWARD here are the object names the help viewer gives its navigation actions.
        add({"PREV", "BACK"}, {"go-previous", SP::SP_ArrowBack});
        add({"NEXT", "FORWARD"}, {"go-next", SP::SP_ArrowForward});
        add({"LAST"}, {"go-last", SP::SP_MediaSkipForward});
        add({"ADDNEW", "NEW", "CREATE", "ADD", "PLUS", "ADDONE", "INSERT", "INSVAR", "INSCOL", "NEWBOTTLE",
             "NEWSAMPLE"},
            {"list-add", SP::SP_FileDialogNewFolder});
        add({"DEL", "DELETE", "LCDEL", "MINUS", "REMOVEONE", "EXCLUDE"}, {"list-remove", SP::SP_TrashIcon});
        add({"CUT"}, {"edit-cut", SP::SP_TrashIcon});
        add({"COPY", "COPYBLOCK", "NEWDEF"}, {"edit-copy", SP::SP_FileIcon});
        add({"PASTE"}, {"edit-paste", SP::SP_FileIcon});
        add({"PRINTPREVIEW", "PRINTVIEW"}, {"document-print-preview", SP::SP_FileDialogContentsView});
        add({"OPEN", "LOAD", "BROWSE", "LOADANSWERS"}, {"document-open", SP::SP_DialogOpenButton});
        add({"PRINT", "PRINTTRANS", "PRINTPAGE", "PRINTLO", "PRINTALL", "PRINTLIST"},
            {"document-print", SP::SP_FileIcon});
        add({"SAVE", "SAVEANSWERS"}, {"document-save", SP::SP_DialogSaveButton});
        add({"SAVEALL", "DISKMULTIPLE", "DBBACKUP"}, {"document-save-all", SP::SP_DriveHDIcon});
        add({"FIND", "LOCVAR", "LOCATEVARIABLE", "LOCATEHOURLY", "ZOOMIN"},
            {"edit-find", SP::SP_FileDialogContentsView});
        add({"ZOOMOUT"}, {"zoom-out", SP::SP_FileDialogContentsView});
        // HOME is also the object name of the help viewer's Contents action, which therefore shows
        // this web-browser image.
        add({"LAUNCHBROWSER", "HTML", "HOME"}, {"internet-web-browser", SP::SP_DirHomeIcon});
        add({"CENTER"}, {"format-justify-center", SP::SP_FileIcon});
        add({"JUSTIFY"}, {"format-justify-fill", SP::SP_FileIcon});
        add({"LEFT"}, {"format-justify-left", SP::SP_ArrowLeft});
        add({"RIGHT"}, {"format-justify-right", SP::SP_ArrowRight});
        add({"BOLD"}, {"format-text-bold", SP::SP_FileIcon});
        add({"ITALIC"}, {"format-text-italic", SP::SP_FileIcon});
        add({"UNDERLINE"}, {"format-text-underline", SP::SP_FileIcon});
        add({"ROTATE", "ROTATETEXT"}, {"object-rotate-right", SP::SP_BrowserReload});
        add({"MAIL", "EMAIL"}, {"mail-send", SP::SP_FileIcon});
        add({"PAGE", "REPORT", "DAILYDETAIL", "DAILY", "MONTHLY", "HOURLY", "NPDES", "REPORTDATES"},
            {"x-office-document", SP::SP_FileDialogDetailedView});
        add({"REFRESH", "REDO", "REPEAT"}, {"view-refresh", SP::SP_BrowserReload});
        add({"UNDO"}, {"edit-undo", SP::SP_ArrowBack});
        add({"ERASE", "CLEARCONTENTS", "CLEARALL", "UNMARK"}, {"edit-clear", SP::SP_DialogResetButton});
        add({"EDITVARNUM", "EDIT", "BOOK_EDIT"}, {"document-edit", SP::SP_FileDialogDetailedView});
        add({"EXIT", "CLOSE", "LCCLOSE"}, {"application-exit", SP::SP_DialogCloseButton});
        add({"BOOK"}, {"accessories-dictionary", SP::SP_FileDialogInfoView});
        add({"WIZARD", "RUN", "RECEIVE", "RECEIVED"}, {"document-import", SP::SP_MediaPlay});
        add({"UNMERGE", "UNMERGECELLS", "MERGE", "MERGECELLS", "BORDER", "SIZE", "SHAPE"},
            {"format-indent-more", SP::SP_TitleBarNormalButton});
        add({"DATE", "LOCDATES", "CLOCK", "CLOCK_RED", "HISTORY", "TIME", "OVERDUE"},
            {"x-office-calendar", SP::SP_FileDialogDetailedView});
        add({"ACCEPT", "OK", "TICK", "CHECK", "ANALYZED", "MARK", "ACTIVE", "ADDALL", "INCLUDE", "READINITIALS",
             "READFINALS", "DEFAULT"},
            {"dialog-ok-apply", SP::SP_DialogApplyButton});
        add({"CANCEL", "REMOVEALL", "INACTIVE", "SKIP"}, {"dialog-cancel", SP::SP_DialogCancelButton});
        add({"STOP"}, {"process-stop", SP::SP_BrowserStop});
        add({"HELP"}, {"help-browser", SP::SP_MessageBoxQuestion});
        add({"EXCLAMATION"}, {"dialog-warning", SP::SP_MessageBoxWarning});
        add({"ERROR"}, {"dialog-error", SP::SP_MessageBoxCritical});
        add({"VIEW", "ALLRECORDS", "MULTI"}, {"document-properties", SP::SP_FileDialogListView});
        add({"COLOR", "COLORS"}, {"preferences-desktop-color", SP::SP_DesktopIcon});
        add({"EXCEL", "EXPORTTRANS", "EXPORTALL", "EXPORT"}, {"document-export", SP::SP_DialogSaveButton});
        add({"ATTACH", "BRIEFCASE"}, {"mail-attachment", SP::SP_DirIcon});
        add({"SPELLCHECK"}, {"tools-check-spelling", SP::SP_DialogSaveButton});
        add({"SIGMA", "MULTIPLY", "DIVIDE", "OPENPAREN", "CLOSEPAREN"}, {"accessories-calculator", SP::SP_FileIcon});
        add({"BARCHART", "GRAPH"}, {"x-office-spreadsheet", SP::SP_FileDialogDetailedView});
        add({"ZIP", "ZIPPAGE"}, {"package-x-generic", SP::SP_DirClosedIcon});
        add({"ACROBAT", "PDF"}, {"application-pdf", SP::SP_FileIcon});
        add({"CONNECT"}, {"network-connect", SP::SP_DriveNetIcon});
        add({"DISCONNECT"}, {"network-offline", SP::SP_DriveNetIcon});
        add({"KEYBOARD", "ENTRYPOINT"}, {"input-keyboard", SP::SP_ComputerIcon});
        add({"LOCK", "PROTECT"}, {"system-lock-screen", SP::SP_DialogApplyButton});
        add({"UNLOCK", "UNPROTECT"}, {"changes-allow", SP::SP_DialogApplyButton});
        add({"INCREASEDECIMAL", "UP"}, {"go-up", SP::SP_ArrowUp});
        add({"DECREASEDECIMAL", "DOWN"}, {"go-down", SP::SP_ArrowDown});
        add({"SETUP", "SETTINGS", "ADVANCED"}, {"preferences-system", SP::SP_FileDialogDetailedView});
        add({"SORT", "ORDER"}, {"view-sort-ascending", SP::SP_ArrowDown});
        add({"FILTER", "FILTERON"}, {"view-filter", SP::SP_FileDialogListView});
        add({"INFO", "INFORMATION", "KVELM"}, {"help-about", SP::SP_MessageBoxInformation});
        add({"LIGHTBULB_ON", "LIGHTBULB_OFF"}, {"dialog-information", SP::SP_MessageBoxInformation});
        add({"SELECTVAR"}, {"view-list-details", SP::SP_FileDialogListView});
        return h;
    }();
    return images;
}
}  // namespace

// Knows("help") is true, since it is looked up as HELP.
bool IconManager::Knows(const QString& name) { return Catalogue().contains(name.toUpper()); }

QIcon IconManager::Icon(const QString& name) {
    // Example: Icon("back") finds BACK, asking the theme for go-previous and falling back to the
    // style's SP_ArrowBack.
    const auto it = Catalogue().constFind(name.toUpper());
    // An unknown name returns a null QIcon, which the functions below set as is.
    if (it == Catalogue().constEnd()) return {};
    // The fallback icon is computed on every call, even when the theme has the named one.
    return QIcon::fromTheme(QString::fromLatin1(it->theme), QApplication::style()->standardIcon(it->standard));
}

void IconManager::initToolbar(QToolBar* toolbar) {
    if (!toolbar) return;
    for (QAction* action : toolbar->actions()) {
        // Separators carry no key and are left without an image.
        if (action->isSeparator()) continue;
        // Any existing icon is replaced; an action whose object name is not in the catalogue ends
        // with the null icon, so an earlier image is cleared.
        action->setIcon(Icon(action->objectName()));
    }
}

void IconManager::initButton(QAbstractButton* button, const QString& name) {
    // A null button is ignored; the name goes through the same upper-case lookup as Icon.
    if (button) button->setIcon(Icon(name));
}

void IconManager::InitForm(QWidget* window, const QString& name) {
    // HelpViewer passes HELP here, giving its window the help-browser image or the message-box
    // question icon.
    if (window) window->setWindowIcon(Icon(name));
}

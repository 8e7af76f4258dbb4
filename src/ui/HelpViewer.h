#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

class QTextBrowser;

// The program's own help pages, compiled into it (":/help/<topic>.html"),
// in one viewer window with links between the pages.
class HelpViewer : public QWidget {
    Q_OBJECT
public:
    explicit HelpViewer(QWidget* parent = nullptr);

    // Opens the page of a topic ("12036"); false when there is none.
    bool ShowTopic(const QString& topic);
    QUrl CurrentPage() const;
    QTextBrowser* Browser() const { return browser_; }

    static QString PageResource(const QString& topic);
    static bool HasTopic(const QString& topic);

private:
    QTextBrowser* browser_;
};

// Opens a help topic in the program's one help viewer, raised above `owner`.
// False when the topic has no page (the viewer stays as it was).
bool ShowHelpTopic(QWidget* owner, const QString& topic);
// The viewer, when one has been opened.
HelpViewer* CurrentHelpViewer();

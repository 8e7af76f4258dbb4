#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "foundation/ZEPmsgBoxHandler.h"

// Shows the program's message boxes as Qt message boxes owned by the main
// window, on the window's thread whichever thread asks. The style value
// gives the buttons, the icon and the default button; a box with a Help
// button opens the help topic and stays.
class QtMessageBoxPresenter : public IMessageBoxPresenter {
public:
    // `owner` may be null (boxes then have no owner); `context` is the object
    // whose thread shows the boxes.
    QtMessageBoxPresenter(QObject* context, std::function<QWidget*()> owner,
                          std::function<void(long topic)> showHelp = {});

    int Show(const std::string& prompt, int style, const std::optional<std::string>& title,
             const std::optional<std::string>& helpFile, const std::optional<long>& context) override;

    // The title of a box that names none.
    static QString DefaultTitle();
    // A prompt as the box shows it: its line breaks (CR LF, or a CR alone,
    // as in "text" CR CR "more") as new lines.
    static QString PromptText(const std::string& prompt);
    // Makes `box` (its title set) wide enough to show its whole title.
    static void WidenForTitle(QMessageBox& box);

private:
    int ShowHere(const std::string& prompt, int style, const std::optional<std::string>& title,
                 const std::optional<long>& context);

    QPointer<QObject> context_;
    std::function<QWidget*()> owner_;
    std::function<void(long)> showHelp_;
};

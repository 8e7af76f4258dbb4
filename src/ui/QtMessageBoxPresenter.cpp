/*
 * Shows the program's message boxes as QMessageBoxes. Show is the entry point: with the context
 * object gone it returns MsgBox::DefaultAnswer without a box. Otherwise it runs ShowHere on the
 * context's thread and returns that answer. ShowHere reads the style value's icon bits, button-set
 * bits, default-button flags and help flag, builds the box, and repeats exec until a button other
 * than Help is pressed. It then maps that button back to a MsgBox answer.
 */
#include "ui/QtMessageBoxPresenter.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <vector>

#include "foundation/ProgramIdentity.h"
#include "ui/GuiThread.h"

QtMessageBoxPresenter::QtMessageBoxPresenter(QObject* context, std::function<QWidget*()> owner,
                                             std::function<void(long)> showHelp)
    : context_(context), owner_(std::move(owner)), showHelp_(std::move(showHelp)) {}

QString QtMessageBoxPresenter::DefaultTitle() { return QString::fromLatin1(ProgramIdentity::ProjectTitle); }

int QtMessageBoxPresenter::Show(const std::string& prompt, int style, const std::optional<std::string>& title,
                                const std::optional<std::string>& /*helpFile*/, const std::optional<long>& context) {
    // context_ is a QPointer, so it turns null once its object is destroyed.
    if (!context_) return MsgBox::DefaultAnswer(style);
    // The lambda captures by reference; this works because the answer is returned from this same
    // call.
    return RunOnGuiThread(context_.data(), [&] { return ShowHere(prompt, style, title, context); });
}

QString QtMessageBoxPresenter::PromptText(const std::string& prompt) {
    // CR LF is replaced first so that it yields one new line, not two. For example, "a\r\nb\rc"
    // becomes "a\nb\nc".
    return QString::fromStdString(prompt)
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

void QtMessageBoxPresenter::WidenForTitle(QMessageBox& box) {
    // A box is as wide as its text and buttons; a short prompt under a long
    // title would have the title cut. The title bar's font is the desktop's,
    // so the room for its buttons is a generous guess.
    constexpr int kTitleBarButtons = 140;
    // A title 300 pixels wide, for example, asks for a width of 440.
    const int wanted = QFontMetrics(box.font()).horizontalAdvance(box.windowTitle()) + kTitleBarButtons;
    // The spacer goes in a new bottom row spanning every column. If the box's layout is not a
    // grid, the box is left as it is.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
}

int QtMessageBoxPresenter::ShowHere(const std::string& prompt, int style, const std::optional<std::string>& title,
                                    const std::optional<long>& context) {
    // owner_ is called now, so the box gets whichever window is current; with no owner function
    // the box has none.
    QMessageBox box(owner_ ? owner_() : nullptr);
    box.setWindowTitle(title ? QString::fromStdString(*title) : DefaultTitle());
    box.setText(PromptText(prompt));
    // Bits 0x70 select the icon; any other value leaves the box without one.
    switch (style & 0x70) {
        case MsgBox::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
        case MsgBox::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case MsgBox::Exclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case MsgBox::Information:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
    }
    struct Choice {
        QMessageBox::StandardButton button;
        int answer;
    };
    std::vector<Choice> choices;
    // The low three bits select the button set; an unknown value gives a lone OK.
    switch (style & 0x7) {
        case MsgBox::OkCancel:
            choices = {{QMessageBox::Ok, MsgBox::IdOk}, {QMessageBox::Cancel, MsgBox::IdCancel}};
            break;
        case MsgBox::AbortRetryIgnore:
            choices = {{QMessageBox::Abort, MsgBox::IdAbort},
                       {QMessageBox::Retry, MsgBox::IdRetry},
                       {QMessageBox::Ignore, MsgBox::IdIgnore}};
            break;
        case MsgBox::YesNoCancel:
            choices = {{QMessageBox::Yes, MsgBox::IdYes},
                       {QMessageBox::No, MsgBox::IdNo},
                       {QMessageBox::Cancel, MsgBox::IdCancel}};
            break;
        case MsgBox::YesNo:
            choices = {{QMessageBox::Yes, MsgBox::IdYes}, {QMessageBox::No, MsgBox::IdNo}};
            break;
        case MsgBox::RetryCancel:
            choices = {{QMessageBox::Retry, MsgBox::IdRetry}, {QMessageBox::Cancel, MsgBox::IdCancel}};
            break;
        default:
            choices = {{QMessageBox::Ok, MsgBox::IdOk}};
            break;
    }
    QMessageBox::StandardButtons buttons;
    for (const Choice& c : choices) buttons |= c.button;
    // Help appears only when the style asks for it, a help topic is given and a help callback
    // exists; otherwise the help flag is ignored.
    const bool withHelp = (style & MsgBox::HelpButton) != 0 && context && showHelp_;
    if (withHelp) buttons |= QMessageBox::Help;
    box.setStandardButtons(buttons);
    // DefaultButton3 is tested first. A default beyond the set, such as button 3 on YesNo, falls
    // back to the first button.
    size_t defaultIndex = (style & MsgBox::DefaultButton3) ? 2 : (style & MsgBox::DefaultButton2) ? 1 : 0;
    if (defaultIndex >= choices.size()) defaultIndex = 0;
    box.setDefaultButton(choices[defaultIndex].button);
    // Escape gives Cancel where there is one, else the only button.
    for (const Choice& c : choices) {
        if (c.answer == MsgBox::IdCancel || choices.size() == 1) box.setEscapeButton(c.button);
    }
    WidenForTitle(box);
    // A click on Help shows the topic and runs the box again, so the caller only ever gets a real
    // answer.
    for (;;) {
        box.exec();
        const QAbstractButton* clicked = box.clickedButton();
        if (withHelp && clicked == box.button(QMessageBox::Help)) {
            showHelp_(*context);
            continue;
        }
        for (const Choice& c : choices) {
            if (clicked == box.button(c.button)) return c.answer;
        }
        // If no chosen button matches the click, the answer is Cancel, or the only button's answer
        // when there is just one.
        return choices.size() == 1 ? choices.front().answer : MsgBox::IdCancel;
    }
}

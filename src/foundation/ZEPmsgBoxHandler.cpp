#include "foundation/ZEPmsgBoxHandler.h"

#include "foundation/LineDeferral.h"
#include "foundation/ZEPLoggerTXT.h"

namespace MsgBox {

int DefaultAnswer(int style) {
    const int set = style & 0x0F;
    const int defButton = style & 0x300;
    const int which = defButton == DefaultButton2 ? 1 : (defButton == DefaultButton3 ? 2 : 0);
    static const int kTable[6][3] = {
        {IdOk, IdOk, IdOk},      {IdOk, IdCancel, IdOk}, {IdAbort, IdRetry, IdIgnore},
        {IdYes, IdNo, IdCancel}, {IdYes, IdNo, IdYes},   {IdRetry, IdCancel, IdRetry},
    };
    if (set > 5) return IdOk;
    return kTable[set][which];
}

std::string AnswerName(int answer) {
    static const char* const kNames[] = {"OK", "CANCEL", "ABORT", "RETRY", "IGNORE", "YES", "NO"};
    return (answer >= 1 && answer <= 7) ? kNames[answer - 1] : "";
}

}  // namespace MsgBox

int ZEPmsgBoxHandler::ZepMsgBox(const std::string& prompt, int buttons, const std::optional<std::string>& title,
                                const std::optional<std::string>& helpFile, const std::optional<long>& context) {
    try {
        // The lines before the box are out before it shows.
        SettleThreadLines();
        if (silent_) return Silent(prompt, buttons, title, helpFile, context);
        if (presenter_) {
            const int answer = presenter_->Show(prompt, buttons, title, helpFile, context);
            LogShown(prompt, title, answer);
            return answer;
        }
        // No front end to show it: behave as a silent box.
        return Silent(prompt, buttons, title, helpFile, context);
    } catch (...) {
        return 0;
    }
}

// A shown box leaves one line in the session log, so that a batch run's
// reason for failing is still there when nobody read its standard error.
// A prompt that was just logged as it stands is not repeated.
void ZEPmsgBoxHandler::LogShown(const std::string& prompt, const std::optional<std::string>& title, int answer) {
    if (!log_ || log_->RecentlyWritten(prompt)) return;
    std::string flat;
    for (const char c : prompt) {
        if (c == '\r') continue;
        flat += c == '\n' ? ' ' : c;
    }
    std::string line = "Message box";
    if (title) line += " '" + *title + "'";
    line += ": " + flat;
    const std::string name = MsgBox::AnswerName(answer);
    if (!name.empty()) line += " (answer " + name + ")";
    log_->WriteLog(line, 0);
}

int ZEPmsgBoxHandler::Silent(const std::string& prompt, int buttons, const std::optional<std::string>& title,
                             const std::optional<std::string>& helpFile, const std::optional<long>& context) {
    auto write = [&](const std::string& line) {
        if (log_) log_->WriteLog(line, 0);
    };
    write("=============================== SILENT ZEPMSGBOX ===============================");
    write("PROMPT= " + prompt);
    write("BUTTONS= " + std::to_string(buttons));
    if (title) write("TITLE= " + *title);
    if (helpFile) write("HELPFILE= " + *helpFile);
    if (context) write("CONTEXT= " + std::to_string(*context));
    const int answer = presetAnswer_ ? *presetAnswer_ : MsgBox::DefaultAnswer(buttons);
    write("ANSWER= " + MsgBox::AnswerName(answer));
    write("=============================================================================");
    presetAnswer_.reset();
    return answer;
}

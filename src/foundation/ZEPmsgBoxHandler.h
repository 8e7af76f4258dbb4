#pragma once

#include <optional>
#include <string>

class ZEPLoggerTXT;

// Message-box style values and answers.
namespace MsgBox {
constexpr int OkOnly = 0;
constexpr int OkCancel = 1;
constexpr int AbortRetryIgnore = 2;
constexpr int YesNoCancel = 3;
constexpr int YesNo = 4;
constexpr int RetryCancel = 5;
constexpr int Critical = 16;
constexpr int Question = 32;
constexpr int Exclamation = 48;
constexpr int Information = 64;
constexpr int DefaultButton2 = 256;
constexpr int DefaultButton3 = 512;
constexpr int HelpButton = 16384;

constexpr int IdOk = 1, IdCancel = 2, IdAbort = 3, IdRetry = 4, IdIgnore = 5, IdYes = 6, IdNo = 7;

// The answer that the box's default button gives.
int DefaultAnswer(int style);
// "OK", "CANCEL", ... for 1 to 7; "" otherwise.
std::string AnswerName(int answer);
}  // namespace MsgBox

// What a front end shows: a modal box returning the button pressed.
class IMessageBoxPresenter {
public:
    virtual ~IMessageBoxPresenter() = default;
    virtual int Show(const std::string& prompt, int style, const std::optional<std::string>& title,
                     const std::optional<std::string>& helpFile, const std::optional<long>& context) = 0;
};

// Every message box goes through here. Interactively it asks the front end's
// presenter and leaves one line in the session log; in silent operation (service mode) it writes the box into the
// session log and answers with the default button, so that the caller carries
// on as if somebody had pressed it.
class ZEPmsgBoxHandler {
public:
    int ZepMsgBox(const std::string& prompt, int buttons, const std::optional<std::string>& title = std::nullopt,
                  const std::optional<std::string>& helpFile = std::nullopt,
                  const std::optional<long>& context = std::nullopt);

    void LogHandler(ZEPLoggerTXT* log) { log_ = log; }
    // Presets the answer of the next silent box (1 to 7; anything else clears it).
    void Answer(int answer) {
        presetAnswer_ = (answer >= 1 && answer <= 7) ? std::optional<int>(answer) : std::nullopt;
    }
    void SilentOperation(bool silent) { silent_ = silent; }
    bool SilentOperation() const { return silent_; }
    void Presenter(IMessageBoxPresenter* presenter) { presenter_ = presenter; }

private:
    void LogShown(const std::string& prompt, const std::optional<std::string>& title, int answer);
    int Silent(const std::string& prompt, int buttons, const std::optional<std::string>& title,
               const std::optional<std::string>& helpFile, const std::optional<long>& context);

    ZEPLoggerTXT* log_ = nullptr;
    IMessageBoxPresenter* presenter_ = nullptr;
    bool silent_ = false;
    std::optional<int> presetAnswer_;
};

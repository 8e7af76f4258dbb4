/*
 * Implements the import questions by opening each dialog modally on the owner window's thread
 * through RunOnGuiThread, which blocks the asking worker until the dialog closes. owner_ is a
 * QPointer, so once the window is destroyed each question returns its cancelled value without
 * showing anything.
 */
#include "ui/GuiImportDialogs.h"

#include "foundation/ProcessWide.h"
#include "ui/CommonPickVariable.h"
#include "ui/CommonUIDatePicker.h"
#include "ui/CommonUIDatePickerUTC.h"
#include "ui/CommonUISuperUserLoginDialog.h"
#include "ui/GuiThread.h"

GuiImportDialogs::GuiImportDialogs(ProcessWide& pw, QWidget* owner) : pw_(pw), owner_(owner) {}

std::optional<std::pair<DateTime, DateTime>> GuiImportDialogs::AskDateRange() {
    // Checked on the asking thread before the hop; a window already deleted gives the same answer
    // as a cancelled dialog.
    if (!owner_) return std::nullopt;
    return RunOnGuiThread(owner_.data(), [this]() -> std::optional<std::pair<DateTime, DateTime>> {
        CommonUIDatePicker dialog(pw_.clock, pw_.timeZone, owner_);
        dialog.exec();
        if (dialog.WasCancelled()) return std::nullopt;
        return std::make_pair(dialog.Start(), dialog.End());
    });
}

std::optional<std::pair<DateTime, DateTime>> GuiImportDialogs::AskDateRangeUtc(const UtcRangeQuestion& question) {
    if (!owner_) return std::nullopt;
    // Capturing question by reference holds because RunOnGuiThread returns only after this lambda
    // has run.
    return RunOnGuiThread(owner_.data(), [this, &question]() -> std::optional<std::pair<DateTime, DateTime>> {
        CommonUIDatePickerUTC dialog(pw_.clock, pw_.timeZone, owner_);
        dialog.Init(question);
        dialog.exec();
        if (dialog.WasCancelled()) return std::nullopt;
        return std::make_pair(dialog.InteractiveStart(), dialog.InteractiveEnd());
    });
}

bool GuiImportDialogs::PickVariables(VariablePickerList& list) {
    if (!owner_) return false;
    // The dialog works on list itself; the return value says only whether it was closed without
    // cancelling.
    return RunOnGuiThread(owner_.data(), [this, &list] {
        CommonPickVariable dialog(list, owner_);
        dialog.exec();
        return !dialog.WasCancelled();
    });
}

std::optional<std::string> GuiImportDialogs::AskSuperUserLogin(DbConnection& root) {
    if (!owner_) return std::nullopt;
    return RunOnGuiThread(owner_.data(), [this, &root]() -> std::optional<std::string> {
        CommonUISuperUserLoginDialog dialog(pw_, root, owner_);
        dialog.exec();
        if (dialog.CancelPressed()) return std::nullopt;
        return dialog.UserName();
    });
}

std::function<std::optional<std::string>(DbConnection&)> GuiImportDialogs::SuperUserLoginAsker() {
    // The returned function holds this, so it may be called only while this object lives.
    return [this](DbConnection& root) { return AskSuperUserLogin(root); };
}

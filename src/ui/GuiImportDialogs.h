#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "orchestration/ImportDialogs.h"

struct ProcessWide;
class DbConnection;

// The questions of an interactive import, asked through the main window's
// dialogs. An import asks from its worker thread: each question runs its
// dialog modally on the window's thread, owned by the window, and the
// import waits for the answer. Once the window is gone every question
// counts as cancelled.
class GuiImportDialogs : public IImportDialogs {
public:
    GuiImportDialogs(ProcessWide& pw, QWidget* owner);

    std::optional<std::pair<DateTime, DateTime>> AskDateRange() override;
    std::optional<std::pair<DateTime, DateTime>> AskDateRangeUtc(const UtcRangeQuestion& question) override;
    bool PickVariables(VariablePickerList& list) override;
    // The super-user login on the open root connection: the user name when
    // accepted, nothing when cancelled. For ImportRequest::superUserLogin.
    std::optional<std::string> AskSuperUserLogin(DbConnection& root);
    std::function<std::optional<std::string>(DbConnection&)> SuperUserLoginAsker();

private:
    ProcessWide& pw_;
    QPointer<QWidget> owner_;
};

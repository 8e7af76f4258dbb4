#pragma once

#include <QString>
#include <functional>

class QDialog;
class QHBoxLayout;

// The button row of the password and login windows: "Help" at the left, "OK"
// and "Cancel" at the right (btnHelpMe, btnOK, btnCancel). Enter in a box
// means OK, which runs `ok`; Cancel rejects the dialog; Help shows the help
// topic. The row is for the caller's layout.
QHBoxLayout* NewPasswordButtonRow(QDialog* dialog, const QString& helpTopic, std::function<void()> ok);

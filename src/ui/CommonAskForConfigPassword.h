#pragma once

#include <QDialog>
#include <QPointer>
#include <string>

#include "foundation/ProcessWide.h"

class QLabel;
class QLineEdit;

// Asks for the current configuration password, before a protected save or
// before protection is switched off. OK accepts only the stored password
// (exact comparison) and otherwise says so and stays open; Cancel, Escape
// and the frame's close button end it with CancelPressed true. The dialog
// never writes the configuration: the caller creates one per question,
// runs it modally and reads CancelPressed.
class CommonAskForConfigPassword : public QDialog {
    Q_OBJECT
public:
    explicit CommonAskForConfigPassword(ProcessWide& pw, QWidget* parent = nullptr);

    // False until Cancel (or Escape, or the frame's close button) ends the dialog.
    bool CancelPressed() const { return cancelPressed_; }
    // The password as typed.
    std::string TypedPassword() const;

    // What OK does.
    void OkPressed();

public slots:
    void reject() override;

private:
    ProcessWide& pw_;
    QLabel* label1_;
    QLineEdit* pOld_;
    bool cancelPressed_ = false;
};

// A password box of the two password dialogs: each typed character shows as
// "|", and no more characters are taken than a configuration password may
// have.
QLineEdit* NewConfigPasswordField(const char* name, QWidget* parent);

// The program's answer to "the configuration is protected: password?" before
// a save: CommonAskForConfigPassword shown modally on the window's thread,
// from whichever thread saves. Over the dialog that is modal at the time,
// else over the window. Once the window is gone nobody answers, and the save
// does not happen.
class ConfigPasswordDialogAsker : public IConfigPasswordAsker {
public:
    ConfigPasswordDialogAsker(ProcessWide& pw, QWidget* window) : pw_(pw), window_(window) {}
    bool AskForConfigPassword(const std::string& stored) override;

private:
    ProcessWide& pw_;
    QPointer<QWidget> window_;
};

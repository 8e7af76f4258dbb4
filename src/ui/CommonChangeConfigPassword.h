#pragma once

#include <QDialog>

struct ProcessWide;
class QLabel;
class QLineEdit;

// Asks for the current configuration password and a new one typed twice,
// when protection is switched on. OK checks the current password, then that
// both new entries match, then the new password's length, and stays open
// with a message at the first failure; Cancel, Escape and the frame's close
// button end it with CancelPressed true. The caller stores the text of
// pNew1 when CancelPressed is false; the dialog never writes the
// configuration.
class CommonChangeConfigPassword : public QDialog {
    Q_OBJECT
public:
    explicit CommonChangeConfigPassword(ProcessWide& pw, QWidget* parent = nullptr);

    bool CancelPressed() const { return cancelPressed_; }
    // The accepted new password (the text of pNew1).
    std::string NewPassword() const;

    void OkPressed();

public slots:
    void reject() override;

private:
    ProcessWide& pw_;
    QLabel* label1_;
    QLineEdit* pOld_;
    QLineEdit* pNew1_;
    QLineEdit* pnew2_;
    bool cancelPressed_ = false;
};

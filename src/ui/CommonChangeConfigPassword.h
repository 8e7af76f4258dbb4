#pragma once

#include <QDialog>

struct ProcessWide;
class QLabel;
class QLineEdit;
class QPushButton;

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

    QLabel* Label1() const { return label1_; }
    QLineEdit* pOld() const { return pOld_; }
    QLineEdit* pNew1() const { return pNew1_; }
    QLineEdit* pnew2() const { return pnew2_; }
    QPushButton* btnOK() const { return btnOK_; }
    QPushButton* btnCancel() const { return btnCancel_; }
    QPushButton* btnHelpMe() const { return btnHelpMe_; }

    void OkPressed();

public slots:
    void reject() override;

private:
    ProcessWide& pw_;
    QLabel* label1_;
    QLineEdit* pOld_;
    QLineEdit* pNew1_;
    QLineEdit* pnew2_;
    QPushButton* btnOK_;
    QPushButton* btnCancel_;
    QPushButton* btnHelpMe_;
    bool cancelPressed_ = false;
};

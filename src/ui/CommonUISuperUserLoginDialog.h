#pragma once

#include <QDialog>
#include <string>

struct ProcessWide;
class DbConnection;
class QLineEdit;

// The credentials of a Velm super user, asked before an interactive import
// when the configuration protects imports. OK checks them on the open root
// connection (CommonUISuperUserLogin::Check); a refusal is shown as a
// warning and the window stays open. The caller reads CancelPressed and,
// when false, UserName.
class CommonUISuperUserLoginDialog : public QDialog {
    Q_OBJECT
public:
    CommonUISuperUserLoginDialog(ProcessWide& pw, DbConnection& con, QWidget* parent = nullptr);

    // True until OK succeeds.
    bool CancelPressed() const { return cancelPressed_; }
    // The user name as typed, once accepted.
    std::string UserName() const;

    // What OK does.
    void OkPressed();

private:
    ProcessWide& pw_;
    DbConnection& con_;
    QLineEdit* username_;
    QLineEdit* password_;
    bool cancelPressed_ = true;
};

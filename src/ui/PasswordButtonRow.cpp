/*
 * Builds the Help / OK / Cancel row of a dialog. OK runs the caller's function, Cancel rejects the
 * dialog and Help opens the help topic. The layout has no parent, so the caller must place it.
 */
#include "ui/PasswordButtonRow.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

#include "ui/HelpViewer.h"

QHBoxLayout* NewPasswordButtonRow(QDialog* dialog, const QString& helpTopic, std::function<void()> ok) {
    auto* btnOK = new QPushButton(QObject::tr("OK"), dialog);
    auto* btnCancel = new QPushButton(QObject::tr("Cancel"), dialog);
    auto* btnHelpMe = new QPushButton(QObject::tr("Help"), dialog);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnHelpMe->setObjectName(QStringLiteral("btnHelpMe"));
    // Only OK may be the default button.
    btnOK->setDefault(true);
    btnCancel->setAutoDefault(false);
    btnHelpMe->setAutoDefault(false);
    // OK does not accept the dialog itself; the moved-in `ok` decides whether the dialog closes.
    // All three connections use the dialog as context, so they end when the dialog is destroyed.
    QObject::connect(btnOK, &QPushButton::clicked, dialog, [ok = std::move(ok)] { ok(); });
    QObject::connect(btnCancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(btnHelpMe, &QPushButton::clicked, dialog,
                     [dialog, helpTopic] { ShowHelpTopic(dialog, helpTopic); });
    auto* row = new QHBoxLayout;
    // Help sits at the left and the stretch pushes OK and Cancel to the right.
    row->addWidget(btnHelpMe);
    row->addStretch(1);
    row->addWidget(btnOK);
    row->addWidget(btnCancel);
    return row;
}

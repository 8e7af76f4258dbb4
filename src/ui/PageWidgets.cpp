/*
 * Small factories for the settings pages' controls and frames. Each factory sets the control's
 * object name from a Latin-1 string, so pages and tests can look the control up by name. Each also
 * gives the control a Qt parent. The frame helpers take controls that already exist and place them
 * in a row or grid.
 */
#include "ui/PageWidgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>

QLineEdit* NewBox(const char* name, QWidget* parent, int maxWidth) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    // A maxWidth of 0, the default, or any negative value leaves the width unlimited.
    if (maxWidth > 0) box->setMaximumWidth(maxWidth);
    return box;
}

QLineEdit* NewFixedBox(const char* name, QWidget* parent, int width) {
    QLineEdit* box = NewBox(name, parent);
    // setFixedWidth sets both the minimum and the maximum, so NewBox is called without a width.
    box->setFixedWidth(width);
    return box;
}

QLabel* NewLabel(const QString& text, QWidget* parent, const char* name) {
    auto* label = new QLabel(text, parent);
    // The name is optional: with null the label stays unnamed, as the labels LineFrame makes are.
    if (name) label->setObjectName(QString::fromLatin1(name));
    return label;
}

QCheckBox* NewCheck(const QString& caption, const char* name, QWidget* parent) {
    auto* check = new QCheckBox(caption, parent);
    check->setObjectName(QString::fromLatin1(name));
    return check;
}

QRadioButton* NewOption(const QString& caption, const char* name, QWidget* parent) {
    auto* option = new QRadioButton(caption, parent);
    option->setObjectName(QString::fromLatin1(name));
    return option;
}

QPushButton* NewButton(const QString& caption, const char* name, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Enter in a box must not press whichever button comes first.
    button->setAutoDefault(false);
    return button;
}

QPushButton* NewEllipsisButton(const char* name, QWidget* parent) {
    // A fixed 36 pixels keeps the "..." button from stretching with its row.
    QPushButton* button = NewButton(QStringLiteral("..."), name, parent);
    button->setFixedWidth(36);
    return button;
}

QGroupBox* LineFrame(const QString& caption, const QString& before, QWidget* box, const QString& after,
                     QWidget* parent) {
    auto* frame = new QGroupBox(caption, parent);
    auto* row = new QHBoxLayout(frame);
    // An empty `before` or `after` adds no label. The Monitoring page's retention frame, for
    // example, passes {} and so has only "days" after its box.
    if (!before.isEmpty()) row->addWidget(NewLabel(before, frame));
    row->addWidget(box);
    if (!after.isEmpty()) row->addWidget(NewLabel(after, frame));
    row->addStretch(1);
    return frame;
}

QGroupBox* OptionFrame(const QString& caption, QRadioButton* on, QRadioButton* off, QWidget* parent) {
    auto* frame = new QGroupBox(caption, parent);
    auto* row = new QHBoxLayout(frame);
    // The options are moved into the frame, since NewOption may have made them without a parent.
    on->setParent(frame);
    off->setParent(frame);
    row->addWidget(on);
    row->addWidget(off);
    row->addStretch(1);
    return frame;
}

QGridLayout* PathAndFileRows(QWidget* parent, QLineEdit* path, QPushButton* browse, QLineEdit* file) {
    // The grid has no parent widget, so the caller must add it to a layout. The labels are
    // parented to `parent`; the three given controls keep whatever parents the caller gave them.
    auto* grid = new QGridLayout;
    grid->addWidget(NewLabel(QObject::tr("Path"), parent), 0, 0);
    grid->addWidget(path, 0, 1);
    grid->addWidget(browse, 0, 2);
    grid->addWidget(NewLabel(QObject::tr("Filename"), parent), 1, 0);
    grid->addWidget(file, 1, 1);
    return grid;
}

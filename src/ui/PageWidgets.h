#pragma once

#include <QString>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

// The controls of the settings pages, each named for the tests and the
// settings it edits.

// A text box, at most `maxWidth` wide when one is given.
QLineEdit* NewBox(const char* name, QWidget* parent, int maxWidth = 0);
// A text box of a fixed width, for a short number.
QLineEdit* NewFixedBox(const char* name, QWidget* parent, int width);
QLabel* NewLabel(const QString& text, QWidget* parent, const char* name = nullptr);
QCheckBox* NewCheck(const QString& caption, const char* name, QWidget* parent);
QRadioButton* NewOption(const QString& caption, const char* name, QWidget* parent = nullptr);
// A button that Enter in a box never presses.
QPushButton* NewButton(const QString& caption, const char* name, QWidget* parent);
// A narrow "..." button that asks for a folder or a column.
QPushButton* NewEllipsisButton(const char* name, QWidget* parent);

// A frame holding one line: words, a box, more words.
QGroupBox* LineFrame(const QString& caption, const QString& before, QWidget* box, const QString& after,
                     QWidget* parent);
// A frame with an Enabled / Disabled pair.
QGroupBox* OptionFrame(const QString& caption, QRadioButton* on, QRadioButton* off, QWidget* parent);
// "Path" with its box and browse button, "Filename" with its box.
QGridLayout* PathAndFileRows(QWidget* parent, QLineEdit* path, QPushButton* browse, QLineEdit* file);

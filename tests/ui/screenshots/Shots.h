#pragma once

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <iostream>

struct ProcessWide;
class CommonUI;

// Saves a window as NAME.png, after letting it lay itself out and paint.
class Shots {
public:
    explicit Shots(QDir out) : out_(std::move(out)) {}
    void Take(QWidget* w, const QString& name) {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        const QString file = out_.filePath(name + ".png");
        if (!w->grab().save(file)) std::cerr << "cannot write " << file.toStdString() << "\n";
    }

private:
    QDir out_;
};

// The dialogs of the interactive imports, filled from the sample.
void TakeDialogShots(ProcessWide& pw, CommonUI& window, Shots& shots);

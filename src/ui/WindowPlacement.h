#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QSettings;
class QWidget;

// Remembers where the operator left each of the program's windows and how
// large: installed on the application, it gives a window the size and
// position it had when a window of its kind was last hidden, the first time
// it is shown. Windows are told apart by their class; message boxes, file
// choosers and the connection progress box keep Qt's own placement beside
// their owner. A placement that no longer fits the screens is brought onto
// one by Qt.
class WindowPlacement : public QObject {
    Q_OBJECT
public:
    // Keeps the placements in the INI file `settingsFile`.
    explicit WindowPlacement(const QString& settingsFile, QObject* parent = nullptr);
    ~WindowPlacement() override;

    // The per-user file of the interactive program.
    static QString DefaultSettingsFile();
    // Whether `window`'s placement is remembered, and under which key.
    static bool Remembers(const QWidget* window);
    static QString Key(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Restore(QWidget* window);
    void Remember(const QWidget* window);

    std::unique_ptr<QSettings> settings_;
};

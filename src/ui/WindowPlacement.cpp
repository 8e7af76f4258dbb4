#include "ui/WindowPlacement.h"

#include <QDir>
#include <QEvent>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

#include "ui/CommonUIConnectProgress.h"

namespace {
// Qt's own windows (a colour chooser, an input box) are placed by Qt.
bool IsQtOwn(const QWidget* window) {
    return QString::fromLatin1(window->metaObject()->className()).startsWith(QLatin1Char('Q'));
}

// Set on a window once its placement was applied, so that showing it again
// after a hide keeps where it is now.
constexpr const char* kPlaced = "x27350Placed";
}  // namespace

WindowPlacement::WindowPlacement(const QString& settingsFile, QObject* parent)
    : QObject(parent), settings_(std::make_unique<QSettings>(settingsFile, QSettings::IniFormat)) {}

WindowPlacement::~WindowPlacement() = default;

QString WindowPlacement::DefaultSettingsFile() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("x27350/windows.ini"));
}

bool WindowPlacement::Remembers(const QWidget* window) {
    if (!window || !window->isWindow()) return false;
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Window && type != Qt::Dialog) return false;
    return !IsQtOwn(window) && !qobject_cast<const CommonUIConnectProgress*>(window);
}

QString WindowPlacement::Key(const QWidget* window) {
    return QStringLiteral("geometry/") + QString::fromLatin1(window->metaObject()->className());
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Show && event->type() != QEvent::Hide) return false;
    if (!watched->isWidgetType()) return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!Remembers(window)) return false;
    if (event->type() == QEvent::Show) {
        Restore(window);
    } else {
        Remember(window);
    }
    return false;
}

void WindowPlacement::Restore(QWidget* window) {
    if (window->property(kPlaced).toBool()) return;
    window->setProperty(kPlaced, true);
    const QByteArray geometry = settings_->value(Key(window)).toByteArray();
    if (!geometry.isEmpty()) window->restoreGeometry(geometry);
}

void WindowPlacement::Remember(const QWidget* window) {
    // Only a window that was placed: a hide before the first show says nothing.
    if (!window->property(kPlaced).toBool()) return;
    settings_->setValue(Key(window), window->saveGeometry());
    settings_->sync();
}

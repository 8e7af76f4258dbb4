#pragma once

#include <QDialog>
#include <cstdint>

#include "foundation/SettingKeys.h"

struct ProcessWide;
class CommonUIConnectProgress;
class QAction;
class QComboBox;
class QLineEdit;
class QToolBar;

// The settings of the connection to the Velm database: database type,
// provider, data source, customizations and the two time-outs
// ("KORVANVELM\KORVANVELM_CONNECTION_..."). "Test Connection" opens a root
// connection with the values as typed (saved or not) while the progress
// window, owned by this dialog, is shown with its Cancel button; the
// connection is opened on a worker thread and closed again. Cancel, or
// closing this dialog, abandons the test. Every box is checked before any
// test: a time-out that is no number is refused, naming its box. Applying
// tests and stores nothing when the test fails; the time-outs are rounded
// and clamped by the settings rules and shown as stored.
// Loads in the constructor; the caller runs it modally with exec().
class CommonConfigKorvanVelm : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* HelpTopic = "12037";
    // The entries of dbType, in this order.
    static constexpr int Oracle = 0;
    static constexpr int SqlServer = 1;

    explicit CommonConfigKorvanVelm(ProcessWide& pw, QWidget* parent = nullptr);

    // Fills the controls from the configuration; false, after "Failed to
    // refresh UI from CONFIG", when a key cannot be read.
    bool Load();

    // What the toolbar buttons do. TestConnection ("connect") and
    // ApplySettings (the apply step of "check" and "save") return whether
    // they succeeded; their messages are shown either way, except "Unable to
    // apply settings", which the buttons add unless a box was refused or the
    // test abandoned.
    bool TestConnection();
    bool ApplySettings();
    void CheckPressed();
    void SavePressed();
    void HelpPressed();

    // The provider that choosing a database type puts in place.
    static QString ProviderFor(int dbTypeIndex);

    QComboBox* dbType() const { return dbType_; }
    QLineEdit* provider() const { return provider_; }
    QLineEdit* datasource() const { return datasource_; }
    QLineEdit* customization() const { return customization_; }
    QLineEdit* connection_timeout() const { return connection_timeout_; }
    QLineEdit* command_timeout() const { return command_timeout_; }
    // The main toolbar (check, save, help, close) and the one of "connect".
    QToolBar* myToolBar() const { return myToolBar_; }
    QToolBar* cnnToolBar() const { return cnnToolBar_; }
    // A button of either toolbar by its key, ignoring case; null when none.
    QAction* Action(const QString& key) const;
    CommonUIConnectProgress* Progress() const { return progress_; }
    // True while a connection test runs (apply, save and test are disabled then).
    bool Testing() const { return testing_; }
    // The last test or apply stopped at a refused box, or was abandoned.
    bool BoxRefused() const { return boxRefused_; }
    bool Cancelled() const { return cancelled_; }

public slots:
    // Abandons a connection test under way.
    void reject() override;

private:
    std::int32_t TimeoutForTest(const QLineEdit* box, Key key, std::int32_t fallback) const;
    // True after the refusal of a time-out box (its one message naming it).
    bool TimeoutRefused();
    void SetTesting(bool on);
    void ApplyFailed();

    ProcessWide& pw_;
    QToolBar* myToolBar_;
    QToolBar* cnnToolBar_;
    QComboBox* dbType_;
    QLineEdit* provider_;
    QLineEdit* datasource_;
    QLineEdit* customization_;
    QLineEdit* connection_timeout_;
    QLineEdit* command_timeout_;
    CommonUIConnectProgress* progress_;
    bool testing_ = false;
    bool boxRefused_ = false;
    bool cancelled_ = false;
};

#pragma once

#include <QDialog>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/DateTime.h"
#include "targetdb/VelmConnections.h"

struct ProcessWide;
class CommonUIConnectProgress;
class QAction;
class QLabel;
class QTableWidget;
class QToolBar;

// The "Last Run Dates" dialog: one row per facility of the collector (those
// holding variables linked to it) with its stored run record, in which an
// operator changes where the service's next run of a facility starts. The
// records are read when the dialog opens and stored by Save Changes, each on
// a worker thread (the connection opened with the progress window) while the
// grid and Save Changes wait. With CSV input on there are no such records:
// it shows instead the date the runs start from, and where to change it.
class CommonLastRunViewer : public QDialog {
    Q_OBJECT
public:
    enum Column {
        ColFacility,
        ColFacilityId,
        ColLastRun,
        ColAuditUser,
        ColWorkstation,
        ColNetuser,
        ColIp,
        ColLocalPath,
        ColumnCount
    };
    static constexpr const char* kHelpTopic = "3X4C7B";

    // Starts reading the records at once. `factory` makes the connections
    // (the ODBC ones unless a caller such as a test hands in others).
    explicit CommonLastRunViewer(ProcessWide& pw, QWidget* parent = nullptr, DbConnectionFactory factory = {});
    // Waits for a read or a save still under way: its worker uses the
    // process-wide objects and the progress window.
    ~CommonLastRunViewer() override;

    // Reads the collector's facilities and their run records again.
    void Load();
    // Stores the Last Run Date cells that were changed since the read. A
    // cell that is not a date is not stored and makes the save fail; the
    // other cells are stored all the same.
    void SaveChanges();
    // What the toolbar button of `key` does ("save", "help", "close"; any letter case).
    void ToolbarAction(const QString& key);

    // True while a read or a save waits for the database.
    bool Busy() const { return busy_; }

    QToolBar* myToolBar() const { return myToolBar_; }
    QAction* Action(const QString& key) const;
    QTableWidget* grdLastRun() const { return grdLastRun_; }
    // Why the grid is empty, or what takes its place (hidden otherwise).
    QLabel* Note() const { return note_; }
    CommonUIConnectProgress* ConnectProgress() const { return progress_; }

signals:
    // A read has answered: the rows are shown, or its box was.
    void loaded();
    // A save has answered and its box was shown.
    void saved();

private:
    void BuildToolBar();
    void SetBusy(bool busy);
    void ShowNote(const std::string& text);
    // Runs `work` on a worker thread, then `done` here; the dialog is busy meanwhile.
    template <class R>
    void RunWork(std::function<R()> work, std::function<void(R)> done);

    ProcessWide& pw_;
    DbConnectionFactory factory_;
    QToolBar* myToolBar_;
    QTableWidget* grdLastRun_;
    QLabel* note_;
    CommonUIConnectProgress* progress_;
    bool busy_ = false;
    // The collector whose records are shown.
    std::int32_t interfaceId_ = 0;
    // Per row the last run as read (or last stored), to tell the edited cells.
    std::vector<std::optional<DateTime>> shown_;
    // Set by the worker when it is done with the process-wide objects.
    std::shared_ptr<std::atomic<bool>> workerDone_;
};

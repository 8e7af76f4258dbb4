#pragma once

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <string>
#include <vector>

struct ProcessWide;
class DbConnection;
class QAction;
class QComboBox;
class QThread;
class QToolBar;

// Which collector of the Velm root area (a row of y5_server) this program
// is: the choice is the interface id in "KORVANVELM\Y5_SERVER_INTERFACE_ID".
// The list holds the collectors of this program's product, read on a worker
// thread when the dialog opens; its buttons, but for Help, wait for the
// answer. When the list cannot be read the dialog cannot apply (applying
// would replace the stored collector by none). Loads in the constructor; the
// caller runs it modally with exec().
class CommonConfigCollector : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* HelpTopic = "12042";
    // Entry 0 of the list: no collector (interface id 0).
    static constexpr const char* NotYetAssigned = "{{{    Not yet assigned    }}}";

    // One row of the list.
    struct Collector {
        std::int64_t interfaceId = 0;
        std::string name;
        std::string luVersion;
    };
    // The collectors of this program's product on an open root connection,
    // by name without regard to case; the product number is bound, never
    // written into the SQL text. Raises the connection's error.
    static std::vector<Collector> ReadCollectors(DbConnection& root);

    explicit CommonConfigCollector(ProcessWide& pw, QWidget* parent = nullptr);
    // Does not wait for a list still being read: see WaitForBackgroundWork.
    ~CommonConfigCollector() override;

    // Puts entry 0 in place and starts reading the list.
    void Load();
    // True until the list has been read or has failed.
    bool Loading() const { return loading_; }
    // True when the list was read (it may hold only entry 0).
    bool ListRead() const { return listRead_; }

    // What the toolbar buttons do. ApplySelection is the first step of
    // "check" and "save": it stores the selected entry's id and checks the
    // collector's version.
    void ApplySelection();
    void CheckPressed();
    void SavePressed();
    void HelpPressed();

    QComboBox* dbCollector() const { return dbCollector_; }
    QToolBar* myToolBar() const { return myToolBar_; }
    // A toolbar button by its key, ignoring case; null when none.
    QAction* Action(const QString& key) const;
    // The lu_version of each entry after entry 0 (entry k has element k-1).
    const std::vector<std::string>& Versions() const { return versions_; }

signals:
    // The list has been read, or reading it has failed (after its message).
    void listLoaded();

public slots:
    // Also while the list is being read: the reading is then abandoned.
    void reject() override;

private:
    struct ListAnswer;
    // On the worker thread: the manager, the root connection and the rows.
    static ListAnswer ReadList(ProcessWide& pw);
    void ListArrived(const ListAnswer& answer);
    void SelectStored();
    void UpdateButtons();

    ProcessWide& pw_;
    QToolBar* myToolBar_;
    QComboBox* dbCollector_;
    std::vector<std::string> versions_;
    bool loading_ = false;
    bool listRead_ = false;
};

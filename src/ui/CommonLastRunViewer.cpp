/*
 * Reads and stores the last run records of the configured collector's facilities for the Last Run
 * Dates dialog. Load and SaveChanges each hand their database work to RunWork. RunWork marks the
 * dialog busy and runs a free function (ReadRecords or StoreEdits) on a worker thread, which opens
 * the root connection through OpenRoot. The result struct then comes back to the dialog's thread,
 * where it fills or updates the grid. shown_ keeps, per row, the date as read or as last stored,
 * so a save sends only the cells whose parsed date differs from it. A save first takes the program
 * folder's run lock and the worker releases it when storing ends, while workerDone_ lets the
 * destructor wait for a worker that is still running.
 */
#include "ui/CommonLastRunViewer.h"

#include <QAction>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <string>

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "foundation/ProcessWide.h"
#include "foundation/RunLock.h"
#include "foundation/SettingKeys.h"
#include "platform/Clock.h"
#include "platform/DbConnection.h"
#include "targetdb/CommonLastRunReadWrite.h"
#include "targetdb/ConnectionManager.h"
#include "targetdb/ConnectionSetup.h"
#include "targetdb/LastRunListing.h"
#include "ui/BackgroundTask.h"
#include "ui/CommonUIConnectProgress.h"
#include "ui/DialogToolBar.h"
#include "ui/HelpViewer.h"
#include "ui/IconManager.h"
#include "ui/QtText.h"

namespace {

constexpr const char* kUnableToRead = "Unable to read last run dates from Korvan Velm";
constexpr const char* kUnableToSave = "Unable to save last run dates";

// The root area opened as every interactive connection is, with the
// progress window shown meanwhile. Null with the reason ("number -
// description") when it cannot be opened.
std::unique_ptr<DbConnection> OpenRoot(ProcessWide& pw, const DbConnectionFactory& factory, IConnectProgress* progress,
                                       std::string& error) {
    // Three steps in order: initialise the connection manager, let it configure the root
    // connection, then open that connection with the progress window. Each failure leaves its
    // reason in `error` and returns null.
    ConnectionManager manager(pw);
    if (!InitConnectionManager(pw, manager)) {
        error = "Unable to init Korvan Velm Connection Manager";
        return nullptr;
    }
    auto root = DefaultConnectionFactory(factory)();
    try {
        // Configuration failures arrive as a thrown ZepError, and its text becomes the reason.
        manager.ConfigCnn4ZEPROOT(*root);
    } catch (const ZepError& e) {
        error = e.text();
        return nullptr;
    }
    if (!OpenConnection(pw, *root, error, false, progress)) return nullptr;
    return root;
}

// ok with no rows and interfaceId 0 means no collector is configured. ok false carries the reason
// in `error`.
struct ReadResult {
    bool ok = false;
    std::int32_t interfaceId = 0;
    std::string error;
    std::vector<LastRunListingRow> rows;
};

// Every exception is turned into error text here, so none escapes the worker thread. A standard
// exception is wrapped as an Unspecified ZepError so that it reads like the others.
ReadResult ReadRecords(ProcessWide& pw, const DbConnectionFactory& factory, IConnectProgress* progress) {
    ReadResult result;
    try {
        const std::int32_t id = ConfiguredInterfaceId(pw.gConfiguration);
        result.interfaceId = id;
        // Without a collector there is nothing to list (the main window says so when it opens).
        if (id == 0) {
            result.ok = true;
            return result;
        }
        auto root = OpenRoot(pw, factory, progress, result.error);
        if (!root) return result;
        result.ok = ReadLastRunListing(pw, id, *root, result.rows, result.error, factory);
        root->Close();
    } catch (const ZepError& e) {
        result.ok = false;
        result.error = e.text();
    } catch (const std::exception& e) {
        result.ok = false;
        result.error = ZepError(ZepErrors::Unspecified, e.what()).text();
    }
    return result;
}

// One changed Last Run Date cell. `row` is its grid row, `facility` is the Facility ID text, and
// `was` is the date shown before the change (nullopt when there was none), which is used only for
// the log line.
struct Edit {
    int row = 0;
    std::string facility;
    DateTime lastRun;
    std::optional<DateTime> was;
};

// connected stays false when the root could not be opened, so nothing was stored. storedRows
// lists, in edit order, the rows whose SetLastRunDate returned true.
struct SaveResult {
    bool connected = false;
    std::vector<int> storedRows;
};

SaveResult StoreEdits(ProcessWide& pw, const DbConnectionFactory& factory, IConnectProgress* progress,
                      std::int32_t interfaceId, const std::vector<Edit>& edits) {
    SaveResult result;
    try {
        std::string error;
        auto root = OpenRoot(pw, factory, progress, error);
        if (!root) return result;
        result.connected = true;
        CommonLastRunReadWrite record;
        record.InterfaceID = interfaceId;
        for (const Edit& e : edits) {
            // A facility that fails is skipped so the remaining edits are still stored. The dialog
            // later counts it as unstored by comparing sizes.
            if (!record.SetLastRunDate(e.facility, e.lastRun, *root)) continue;
            result.storedRows.push_back(e.row);
            // The record keeps the audit columns of its last service run: the session log says who moved it.
            pw.gLog.WriteLog("Last Run Date for facility " + e.facility + " set to " + LastRunDateText(e.lastRun) +
                                 " (was " + (e.was ? LastRunDateText(*e.was) : std::string("none")) +
                                 ") in the Last Run Dates window",
                             0);
        }
        root->Close();
    } catch (...) {
        // what was stored is in storedRows; the rest counts as not stored
    }
    return result;
}

// Clearing the editable flag leaves Last Run Date as the only cell the operator can type into,
// since it is created as a plain item.
QTableWidgetItem* ReadOnlyItem(const std::string& text) {
    auto* item = new QTableWidgetItem(Q(text));
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

}  // namespace

// progress_ is made in the initializer list before Load runs at the end of the body, because the
// read's worker uses it.
CommonLastRunViewer::CommonLastRunViewer(ProcessWide& pw, QWidget* parent, DbConnectionFactory factory)
    : QDialog(parent),
      pw_(pw),
      factory_(std::move(factory)),
      myToolBar_(new QToolBar(this)),
      grdLastRun_(new QTableWidget(this)),
      note_(new QLabel(this)),
      progress_(new CommonUIConnectProgress(pw, this)) {
    setObjectName(QStringLiteral("CommonLastRunViewer"));
    setWindowTitle(tr("Last Run Dates"));
    IconManager::InitForm(this, QStringLiteral("DATE"));
    BuildToolBar();

    grdLastRun_->setObjectName(QStringLiteral("grdLastRun"));
    grdLastRun_->setColumnCount(ColumnCount);
    grdLastRun_->setHorizontalHeaderLabels({tr("Facility"), tr("Facility ID"), tr("Last Run Date"), tr("Audit User"),
                                            tr("Workstation"), tr("Netuser"), tr("IP Addresses"), tr("Local Path")});
    grdLastRun_->verticalHeader()->hide();
    grdLastRun_->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing on a selected cell start editing it straight away.
    grdLastRun_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    grdLastRun_->setWordWrap(false);
    grdLastRun_->horizontalHeader()->setStretchLastSection(true);
    grdLastRun_->setToolTip(tr("Double-click a Last Run Date to change it (YYYY-MM-DD HH:MM:SS)"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(myToolBar_);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(9, 0, 9, 9);
    note_->setObjectName(QStringLiteral("lblNote"));
    note_->setWordWrap(true);
    note_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    note_->setContentsMargins(0, 6, 0, 6);
    note_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    note_->hide();
    body->addWidget(note_);
    body->addWidget(grdLastRun_);
    layout->addLayout(body, 1);
    grdLastRun_->resizeColumnsToContents();
    resize(960, 380);

    Load();
}

// workerDone_ stays null until the first RunWork, so a dialog that never ran work returns at once.
// The loop pumps events in 20 ms slices so that calls the worker queues on this thread can run
// while it waits.
CommonLastRunViewer::~CommonLastRunViewer() {
    // The worker may be waiting for the progress window or a box on this thread.
    while (workerDone_ && !workerDone_->load()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void CommonLastRunViewer::BuildToolBar() {
    PrepareDialogToolBar(myToolBar_);
    // `key` is a string literal with static storage, so the pointer captured by each button's
    // lambda stays valid.
    auto button = [this](const char* key, const QString& caption, const QString& tip) {
        return AddToolButton(myToolBar_, key, caption, tip,
                             [this, key] { ToolbarAction(QString::fromLatin1(key)); });
    };
    SetToolKeys(button("save", tr("Save Changes"), tr("Save last run dates to database")), tr("&Save Changes"),
                {QKeySequence::Save});
    SetToolKeys(button("help", tr("Help"), tr("Displays Help Article")), tr("&Help"), {QKeySequence(Qt::Key_F1)});
    SetToolKeys(button("close", tr("Close"), tr("Closes this form")), tr("&Close"), {QKeySequence(Qt::Key_Escape)});
    IconManager::initToolbar(myToolBar_);
}

QAction* CommonLastRunViewer::Action(const QString& key) const { return FindToolAction(myToolBar_, key); }

// The key is lowered first, so "Save" and "SAVE" both save. Unknown keys do nothing.
void CommonLastRunViewer::ToolbarAction(const QString& key) {
    const QString k = key.toLower();
    if (k == QLatin1String("save")) {
        SaveChanges();
    } else if (k == QLatin1String("help")) {
        ShowHelpTopic(this, QString::fromLatin1(kHelpTopic));
    } else if (k == QLatin1String("close")) {
        close();
    }
}

void CommonLastRunViewer::SetBusy(bool busy) {
    // Load and SaveChanges check busy_ and return at once, so a second read or save cannot start
    // while one is running.
    busy_ = busy;
    Action(QStringLiteral("save"))->setEnabled(!busy);
    // No edits while the cells are being filled or stored.
    grdLastRun_->setEnabled(!busy);
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

template <class R>
void CommonLastRunViewer::RunWork(std::function<R()> work, std::function<void(R)> done) {
    SetBusy(true);
    // Each run gets a fresh flag. Only one run is ever under way because busy_ blocks the others,
    // so the destructor waits on the latest one.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    workerDone_ = finished;
    RunInBackground<R>(
        this,
        [work = std::move(work), finished] {
            R result = work();
            // The flag is set as soon as the work ends, before the result is handed back. The
            // destructor can therefore stop waiting once the process-wide objects are no longer
            // used, even if `done` has not run yet.
            finished->store(true);
            return result;
        },
        [this, done = std::move(done)](R result) {
            SetBusy(false);
            done(std::move(result));
        });
}

void CommonLastRunViewer::ShowNote(const std::string& text) {
    note_->setText(Q(text));
    // Empty text hides the note, and any other text shows it.
    note_->setVisible(!text.empty());
}

void CommonLastRunViewer::Load() {
    if (busy_) return;
    // With CSV input there is no worker and no busy state. The grid is hidden and the note takes
    // its place.
    if (pw_.gCsvInput) {
        // Nothing in the database to list or change: the date the runs use is the configuration's.
        grdLastRun_->setRowCount(0);
        shown_.clear();
        grdLastRun_->hide();
        // Expanding lets the note fill the space the hidden grid left.
        note_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        Action(QStringLiteral("save"))->setEnabled(false);
        ShowNote(CsvInputLastRunNote(pw_.gConfiguration));
        // Queued rather than emitted directly, because the constructor calls Load. A caller that
        // connects to loaded after construction still receives this emission.
        QMetaObject::invokeMethod(this, &CommonLastRunViewer::loaded, Qt::QueuedConnection);
        return;
    }
    grdLastRun_->show();
    note_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    ShowNote(std::string());
    // The worker captures plain pointers and a copy of the factory, not `this`.
    ProcessWide* pw = &pw_;
    IConnectProgress* progress = progress_;
    RunWork<ReadResult>(
        [pw, factory = factory_, progress] { return ReadRecords(*pw, factory, progress); },
        [this](const ReadResult& result) {
            // The grid and shown_ are rebuilt together, so shown_[i] always belongs to grid row i.
            grdLastRun_->setRowCount(0);
            shown_.clear();
            interfaceId_ = result.interfaceId;
            for (const LastRunListingRow& r : result.rows) {
                const int row = grdLastRun_->rowCount();
                grdLastRun_->insertRow(row);
                grdLastRun_->setItem(row, ColFacility, ReadOnlyItem(r.facilityName));
                grdLastRun_->setItem(row, ColFacilityId, ReadOnlyItem(r.facilityId));
                // An empty cell means no run is recorded, and shown_ holds nullopt for that row.
                grdLastRun_->setItem(row, ColLastRun,
                                     new QTableWidgetItem(r.lastRun ? Q(LastRunDateText(*r.lastRun)) : QString()));
                grdLastRun_->setItem(row, ColAuditUser, ReadOnlyItem(r.auditUser));
                grdLastRun_->setItem(row, ColWorkstation, ReadOnlyItem(r.workStation));
                grdLastRun_->setItem(row, ColNetuser, ReadOnlyItem(r.netUser));
                grdLastRun_->setItem(row, ColIp, ReadOnlyItem(r.ip));
                grdLastRun_->setItem(row, ColLocalPath, ReadOnlyItem(r.localPath));
                shown_.push_back(r.lastRun);
            }
            grdLastRun_->resizeColumnsToContents();
            // The note appears only after a successful read with no rows. It tells apart "no
            // collector" (id 0) from "a collector with no linked facilities".
            if (result.ok && result.rows.empty()) {
                ShowNote(result.interfaceId == 0
                             ? "No collector is designated (" + Path(Key::Y5ServerInterfaceId) +
                                   " is 0), so there are no facilities to list. Set it in Configuration > "
                                   "Collector Configuration."
                             : "No facility holds variables linked to collector " + std::to_string(result.interfaceId) +
                                   ".");
            }
            if (!result.ok) {
                pw_.gMsgBoxHandler.ZepMsgBox(std::string(kUnableToRead) + "\r\n" + result.error, MsgBox::Exclamation);
            }
            emit loaded();
        });
}

void CommonLastRunViewer::SaveChanges() {
    if (busy_) return;
    // A cell still being typed into counts with what it shows: moving the
    // current cell away and back closes its editor, keeping the text.
    const QModelIndex current = grdLastRun_->currentIndex();
    grdLastRun_->setCurrentIndex(QModelIndex());
    grdLastRun_->setCurrentIndex(current);
    // Only the cells the operator changed: writing back the others would
    // undo a last run the service has stored since the dialog opened.
    std::vector<Edit> edits;
    // Index of the first row whose text does not parse as a date, or -1. It later moves the cursor
    // to that cell.
    int firstRefused = -1;
    for (int row = 0; row < grdLastRun_->rowCount(); ++row) {
        const QTableWidgetItem* cell = grdLastRun_->item(row, ColLastRun);
        const std::string text = cell ? std::string(TextForms::Trim(cell->text().toStdString())) : std::string();
        // Blank cells are skipped, so clearing a date never stores anything.
        if (text.empty()) continue;
        const auto date = ParseLastRunDate(text);
        if (!date) {
            if (firstRefused < 0) firstRefused = row;
            continue;
        }
        // A cell retyped with the same date and time as read is not an edit. Rows beyond shown_
        // are always taken as edits.
        if (static_cast<std::size_t>(row) < shown_.size() && shown_[static_cast<std::size_t>(row)] == date) continue;
        edits.push_back(
            {row, grdLastRun_->item(row, ColFacilityId)->text().toStdString(), *date,
             static_cast<std::size_t>(row) < shown_.size() ? shown_[static_cast<std::size_t>(row)] : std::nullopt});
    }
    // Success needs every edit stored and no refused cell. Otherwise the cursor goes to the first
    // refused cell and the failure box is shown. saved is emitted in every case.
    auto finish = [this, firstRefused](bool stored) {
        if (stored && firstRefused < 0) {
            pw_.gMsgBoxHandler.ZepMsgBox("Saved successfully", MsgBox::Information);
        } else {
            if (firstRefused >= 0) grdLastRun_->setCurrentCell(firstRefused, ColLastRun);
            pw_.gMsgBoxHandler.ZepMsgBox(kUnableToSave, MsgBox::Exclamation);
        }
        emit saved();
    };
    // Nothing changed still goes through finish. For example, if every valid cell is unchanged but
    // one cell holds "abc", firstRefused is set and "Unable to save" is shown.
    if (edits.empty()) {
        finish(true);
        return;
    }
    // An import under way stores its own end over a date saved now: the
    // dates are saved between runs, holding the folder's run lock meanwhile.
    std::string heldBy, lockError;
    // The lock sits in a shared optional so the worker's copy can release it by reset. That keeps
    // the lock held for the whole of StoreEdits, however long it takes.
    auto runLock = std::make_shared<std::optional<RunLock>>(
        RunLock::Take(pw_.programFolder, "x27350 Last Run Dates", pw_.clock.Now(), false, heldBy, lockError));
    // With an empty lockError the lock is simply held by another run, named in heldBy. Otherwise
    // taking it failed outright.
    if (!*runLock) {
        // The edits stay in the grid for a save once the run has ended.
        const std::string text = lockError.empty()
                                     ? "Another run holds this program folder (" + heldBy +
                                           "); the last run dates were not saved. Try again when it has ended."
                                     : "Cannot take the run lock of the program folder: " + lockError;
        pw_.gLog.WriteLog(text, 0);
        pw_.gMsgBoxHandler.ZepMsgBox(text, MsgBox::Exclamation);
        emit saved();
        return;
    }
    ProcessWide* pw = &pw_;
    IConnectProgress* progress = progress_;
    RunWork<SaveResult>(
        [pw, factory = factory_, progress, id = interfaceId_, edits, runLock] {
            SaveResult result = StoreEdits(*pw, factory, progress, id, edits);
            // Released on the worker as soon as storing ends, before the result reaches the
            // dialog.
            runLock->reset();
            return result;
        },
        [this, edits, finish](SaveResult result) {
            // Only stored rows update shown_ and have their cell rewritten in canonical date text.
            // Unstored edits keep the typed text and still differ from shown_, so the next save
            // tries them again.
            for (const Edit& e : edits) {
                if (std::find(result.storedRows.begin(), result.storedRows.end(), e.row) == result.storedRows.end())
                    continue;
                shown_[static_cast<std::size_t>(e.row)] = e.lastRun;
                grdLastRun_->item(e.row, ColLastRun)->setText(Q(LastRunDateText(e.lastRun)));
            }
            // For example, with 3 edits of which 2 were stored the result is false and "Unable to
            // save" is shown. Not connected always gives false.
            finish(result.connected && result.storedRows.size() == edits.size());
        });
}

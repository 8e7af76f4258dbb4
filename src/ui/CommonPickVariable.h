#pragma once

#include <QDialog>

class QAction;
class QComboBox;
class QItemSelection;
class QLineEdit;
class QStatusBar;
class QTableWidget;
class QTimer;
class QToolBar;
class QToolButton;
class VariablePickerList;

// The variable picker of "Import For Vars": the rows of a preloaded
// VariablePickerList, filtered by facility and search text, sorted by header
// clicks, selected by the operator. It only shows the list and forwards the
// operator's actions to it (the list reads the database while it is loaded,
// on the import's thread; the window never does). After the modal run the
// caller reads WasCancelled and, when false, the list's resultVarGatherer.
class CommonPickVariable : public QDialog {
    Q_OBJECT
public:
    static constexpr int SearchDelayMs = 600;
    // The search box's colours: the grey placeholder and typed text.
    static constexpr unsigned PlaceholderColour = 0xC0C0C0;
    static constexpr unsigned TextColour = 0x000000;

    explicit CommonPickVariable(VariablePickerList& list, QWidget* parent = nullptr);

    // True unless "Import" ended the dialog (Cancel, Escape and the frame cancel).
    bool WasCancelled() const { return wasCancelled_; }
    VariablePickerList& List() const { return list_; }

    // The operator's commands, as the window's controls run them.
    void ApplyFilter();
    void SelectAll();
    void SelectNone();
    void ClearSearch();
    void HeaderClick(int column);

    QTableWidget* lpVars() const { return lpVars_; }
    QComboBox* cboFacility() const { return cboFacility_; }
    QLineEdit* txtSearch() const { return txtSearch_; }
    QToolButton* btnClearSearch() const { return btnClearSearch_; }
    QTimer* Timer1() const { return timer1_; }
    QToolBar* myToolBar() const { return myToolBar_; }
    QStatusBar* StatusBar1() const { return statusBar1_; }
    QAction* Action(const QString& key) const;
    // True while the search box shows its grey placeholder.
    bool SearchShowsPlaceholder() const;

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildToolBar();
    // Puts the list's rows, hidden flags and selection into the table.
    void ShowRows();
    void ShowHiddenAndSelection();
    void TableSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void SetSearchPlaceholder();
    void SetSearchColour(unsigned rgb);
    void UpdateStatus();
    void ImportPressed();

    VariablePickerList& list_;
    QToolBar* myToolBar_;
    QComboBox* cboFacility_;
    QLineEdit* txtSearch_;
    QToolButton* btnClearSearch_;
    QTableWidget* lpVars_;
    QStatusBar* statusBar1_;
    QTimer* timer1_;
    bool wasCancelled_ = true;
    // Set while the table's selection is being made to match the list.
    bool syncing_ = false;
};

#pragma once

#include <cstdint>
#include <string>

#include "import/RelativeDateRange.h"
#include "orchestration/ImportDialogs.h"
#include "ui/CommonUIDatePicker.h"

class QLabel;

// The date range of an interactive import of an indirect-type collector: the
// same pickers, read in a chosen zone (UTC, the collector's or this
// machine's), with each picker's value as UTC below it. After the modal run
// the caller reads WasCancelled, InteractiveStart and InteractiveEnd (UTC).
class CommonUIDatePickerUTC : public CommonUIDatePicker {
    Q_OBJECT
public:
    // The entries of cboTimeZone, in the order of RangeZone.
    static constexpr int UtcEntry = 0;
    static constexpr int CollectorEntry = 1;
    static constexpr int InterfaceEntry = 2;

    CommonUIDatePickerUTC(const IClock& clock, const ITimeZone& zone, QWidget* parent = nullptr);

    // Stores the collector's zone and this machine's offsets and names, fills
    // the zone box (the collector's zone selected) and sets the pickers from
    // the first shortcut again. Called before the dialog is shown.
    void Init(const UtcRangeQuestion& question);
    void Init(std::int32_t collectTzId, double collectTzOff, double interfaceTzOff,
              const std::string& collectorZoneName, const std::string& interfaceZoneName);

    std::int32_t CollectTZID() const { return question_.collectTzId; }
    double CollectTZOff() const { return question_.collectTzOff; }
    double InterfaceTZOff() const { return question_.interfaceTzOff; }
    // The chosen range in UTC, as "Import" took it from the labels.
    DateTime InteractiveStart() const { return interactiveStart_; }
    DateTime InteractiveEnd() const { return interactiveEnd_; }

    RangeZone SelectedZone() const;
    // A picker value as UTC by the selected zone.
    DateTime ToUtc(DateTime pickerValue) const;
    // Shows both pickers' values as UTC in UTC_Start and UTC_End.
    void RefreshLabels();

    QComboBox* cboTimeZone() const { return cboTimeZone_; }
    QLabel* UTC_Start() const { return utcStart_; }
    QLabel* UTC_End() const { return utcEnd_; }

protected:
    // "Now" in the selected zone, so that a shortcut means what it says there.
    DateTime RelativeNow() const override;
    void ImportPressed() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UtcRangeQuestion question_;
    QComboBox* cboTimeZone_;
    QLabel* utcStart_ = nullptr;
    QLabel* utcEnd_ = nullptr;
    DateTime interactiveStart_;
    DateTime interactiveEnd_;
};

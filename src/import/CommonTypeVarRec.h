#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/LooseValue.h"

// One Velm variable as the import sees it: identity, type code, source tag
// and statistic, filters, scaling, rounding and the window inside each slot.
// Filled once by the record cache through the setters below (which never
// fail: a bad value falls back to a default) and then shared read-only, as
// CommonTypeVarRecPtr, by the cache and the import run.
//
// StartTime and StopTime depend on the type code and the interface type, so
// VarType and InterfaceType must be set before them.
class CommonTypeVarRec {
public:
    // To double; a value that does not convert stores 0.
    void FilterValue(const LooseValue& v);
    // To text (null as empty) without leading and trailing spaces.
    void FilterOperand(const LooseValue& v);
    void FilterTag(const LooseValue& v);
    // Window start, minutes after the slot stamp: the minutes of the time of
    // day (or date) given, 0 when that is more than one slot or when the
    // value is not a date. A number is read as a day count from 1899-12-30;
    // a text must read as a date or a time of day ("06:30").
    void StartTime(const LooseValue& v);
    // Window end, minutes after the slot stamp: the minutes of the date given
    // (plus 1 for a daily code), at most one slot, plus 1440 for a daily code
    // with interface type 1. One slot, with nothing added, when the value is
    // not a date.
    void StopTime(const LooseValue& v);
    // 0 when the text upper-cased is "SAME", 1 for anything else.
    void InterfaceType(const LooseValue& v);
    // Stored unchanged.
    void DeadBand(const LooseValue& v) { deadBand_ = v; }
    void LowRangeFilter(const LooseValue& v) { lowRange_ = v; }
    void HighRangeFilter(const LooseValue& v) { highRange_ = v; }
    // To double; 0 or a value that does not convert stores 1.
    void ScadaFactor(const LooseValue& v);
    // To text, upper-cased, not trimmed.
    void ScadaStat(const LooseValue& v);
    // To text (null as empty) without leading and trailing spaces.
    void ScadaTag(const LooseValue& v);
    void DataApproval(std::int32_t v) { dataApproval_ = v; }
    // To text, null as empty.
    void Desc(const LooseValue& v);
    // To a 16-bit whole number (halves to even); 5 when it does not convert.
    void DecPlaces(const LooseValue& v);
    void Name(const LooseValue& v);
    void Units(const LooseValue& v);
    void VarType(std::string code) { varType_ = std::move(code); }
    void facilID(std::string facility) { facilID_ = std::move(facility); }
    void id(std::int32_t v) { id_ = v; }
    void Number(std::int32_t v) { number_ = v; }

    const std::string& gFacilID() const { return facilID_; }
    std::int32_t gID() const { return id_; }
    std::int32_t gNumber() const { return number_; }
    const std::string& gName() const { return name_; }
    const std::string& gUnits() const { return units_; }
    const std::string& gVarType() const { return varType_; }
    std::int16_t gDecPlaces() const { return decPlaces_; }
    const std::string& gDesc() const { return desc_; }
    std::int32_t gDataApproval() const { return dataApproval_; }
    const std::string& gScadaTag() const { return scadaTag_; }
    const std::string& gScadaStat() const { return scadaStat_; }
    double gScadaFactor() const { return scadaFactor_; }
    const LooseValue& gHighRangeFilter() const { return highRange_; }
    const LooseValue& gLowRangeFilter() const { return lowRange_; }
    const LooseValue& gDeadBand() const { return deadBand_; }
    std::int32_t gInterfaceType() const { return interfaceType_; }
    std::int32_t gStartTimeMinutes() const { return startMinutes_; }
    std::int32_t gStopTimeMinutes() const { return stopMinutes_; }
    const std::string& gFilterTag() const { return filterTag_; }
    const std::string& gFilterOperand() const { return filterOperand_; }
    double gFilterValue() const { return filterValue_; }

private:
    std::string facilID_;
    std::int32_t id_ = 0;
    std::int32_t number_ = 0;
    std::string name_;
    std::string units_;
    std::string varType_;
    std::int16_t decPlaces_ = 0;
    std::string desc_;
    std::int32_t dataApproval_ = 0;
    std::string scadaTag_;
    std::string scadaStat_;
    double scadaFactor_ = 0;
    LooseValue highRange_;
    LooseValue lowRange_;
    LooseValue deadBand_;
    std::int32_t interfaceType_ = 0;
    std::int32_t startMinutes_ = 0;
    std::int32_t stopMinutes_ = 0;
    std::string filterTag_;
    std::string filterOperand_;
    double filterValue_ = 0;
};

using CommonTypeVarRecPtr = std::shared_ptr<const CommonTypeVarRec>;

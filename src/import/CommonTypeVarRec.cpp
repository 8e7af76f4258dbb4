#include "import/CommonTypeVarRec.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/DateTime.h"
#include "base/TextForms.h"
#include "import/VarTypeFunctions.h"

namespace {

std::optional<double> FiniteNumber(const LooseValue& v) {
    const std::optional<double> d = v.toDouble();
    if (!d || !std::isfinite(*d)) return std::nullopt;
    return d;
}

std::string TrimSpaces(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const size_t last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

// The date a window setting names: a day count (the program's date form) or
// a text that reads as a date or a time of day. Anything else is no date.
std::optional<DateTime> WindowDate(const LooseValue& v) {
    if (v.isNumber()) {
        // The calendar range the program's dates can hold (years 100 to 9999).
        const double days = v.isDouble() ? v.asDouble() : v.asInteger();
        if (!std::isfinite(days) || days < -657434.0 || days >= 2958466.0) return std::nullopt;
        return DateTime::fromDays(days);
    }
    if (v.isText()) return TextForms::ParseDate(v.text());
    return std::nullopt;
}

// Whole minutes from 1899-12-30 00:00 to t, as a magnitude.
std::int64_t AbsMinutes(DateTime t) {
    std::int64_t s = t.seconds();
    std::int64_t m = s / 60;
    if (s % 60 != 0 && s < 0) --m;
    return m < 0 ? -m : m;
}

}  // namespace

void CommonTypeVarRec::FilterValue(const LooseValue& v) { filterValue_ = FiniteNumber(v).value_or(0.0); }

void CommonTypeVarRec::FilterOperand(const LooseValue& v) { filterOperand_ = TrimSpaces(v.toText()); }

void CommonTypeVarRec::FilterTag(const LooseValue& v) { filterTag_ = TrimSpaces(v.toText()); }

void CommonTypeVarRec::StartTime(const LooseValue& v) {
    const std::int64_t slot = VarTypeFunctions::MinutesPerSlot(varType_);
    const std::optional<DateTime> t = WindowDate(v);
    if (!t) {
        startMinutes_ = 0;
        return;
    }
    const std::int64_t m = AbsMinutes(*t);
    startMinutes_ = m <= slot ? static_cast<std::int32_t>(m) : 0;
}

void CommonTypeVarRec::StopTime(const LooseValue& v) {
    const std::int64_t slot = VarTypeFunctions::MinutesPerSlot(varType_);
    const std::optional<DateTime> t = WindowDate(v);
    if (!t) {
        stopMinutes_ = static_cast<std::int32_t>(slot);
        return;
    }
    const bool daily = VarTypeFunctions::IsDaily(varType_);
    // A daily window names its last minute (23:59), so it ends one minute on.
    const std::int64_t m = AbsMinutes(*t) + (daily ? 1 : 0);
    std::int64_t stop = std::min(m, slot);
    // Interface type 1 reads a daily window that ends on the following day.
    if (daily && interfaceType_ == 1) stop += 1440;
    stopMinutes_ = static_cast<std::int32_t>(stop);
}

void CommonTypeVarRec::InterfaceType(const LooseValue& v) {
    interfaceType_ = TextForms::Upper(v.toText()) == "SAME" ? 0 : 1;
}

void CommonTypeVarRec::ScadaFactor(const LooseValue& v) {
    const std::optional<double> d = FiniteNumber(v);
    scadaFactor_ = (!d || *d == 0.0) ? 1.0 : *d;
}

void CommonTypeVarRec::ScadaStat(const LooseValue& v) { scadaStat_ = TextForms::Upper(v.toText()); }

void CommonTypeVarRec::ScadaTag(const LooseValue& v) { scadaTag_ = TrimSpaces(v.toText()); }

void CommonTypeVarRec::Desc(const LooseValue& v) { desc_ = v.toText(); }

void CommonTypeVarRec::DecPlaces(const LooseValue& v) {
    const std::optional<double> d = FiniteNumber(v);
    if (!d) {
        decPlaces_ = 5;
        return;
    }
    const double r = TextForms::RoundHalfEven(*d);
    decPlaces_ = (r < -32768.0 || r > 32767.0) ? std::int16_t{5} : static_cast<std::int16_t>(r);
}

void CommonTypeVarRec::Name(const LooseValue& v) { name_ = v.toText(); }

void CommonTypeVarRec::Units(const LooseValue& v) { units_ = v.toText(); }

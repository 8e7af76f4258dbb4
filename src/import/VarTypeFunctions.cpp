#include "import/VarTypeFunctions.h"

#include <cmath>

#include "base/ZepError.h"

namespace VarTypeFunctions {

namespace {
bool InClass(std::string_view letters, std::string_view code) {
    return !code.empty() && letters.find(code) != std::string_view::npos;
}

enum class Frequency { Day, FourHours, Hour, Min30, Min15, Min5, Minute, Second };

// Frequency for the stamp arithmetic, tested in the order the stamp needs.
// The classes are disjoint for single letters, but a longer code may fall in
// several; each function keeps its own test order so that such a code is
// classified the same way wherever it was before.
Frequency StampFrequency(std::string_view code) {
    if (Is4Hourly(code)) return Frequency::FourHours;
    if (IsDaily(code)) return Frequency::Day;
    if (IsHourly(code)) return Frequency::Hour;
    if (Is30Minute(code)) return Frequency::Min30;
    if (Is15Minute(code)) return Frequency::Min15;
    if (Is5Minute(code)) return Frequency::Min5;
    if (IsMinute(code)) return Frequency::Minute;
    if (IsSecond(code)) return Frequency::Second;
    return Frequency::Day;
}
}  // namespace

bool IsDaily(std::string_view code) { return InClass("PCT", code); }
bool Is4Hourly(std::string_view code) { return InClass("4GE", code); }
bool IsHourly(std::string_view code) { return InClass("HNB", code); }
bool Is30Minute(std::string_view code) { return InClass("3WQ", code); }
bool Is15Minute(std::string_view code) { return InClass("FVX", code); }
bool Is5Minute(std::string_view code) { return InClass("5YR", code); }
bool IsMinute(std::string_view code) { return InClass("1SA", code); }
bool IsSecond(std::string_view code) { return InClass("908", code); }

bool IsParameter(std::string_view code) { return InClass("P4H3F519", code); }
bool IsCalculated(std::string_view code) { return InClass("CGNWVYS0", code); }
bool IsTextParameter(std::string_view code) { return InClass("TEBQXRA8", code); }

std::string FrequencyName(std::string_view code) {
    if (IsDaily(code)) return "Day";
    if (Is4Hourly(code)) return "4 Hours";
    if (IsHourly(code)) return "Hour";
    if (Is30Minute(code)) return "30 Minutes";
    if (Is15Minute(code)) return "15 Minutes";
    if (Is5Minute(code)) return "5 Minutes";
    if (IsMinute(code)) return "Minute";
    if (IsSecond(code)) return "Second";
    return "Day";
}

std::string VarKindName(std::string_view code) {
    if (IsParameter(code)) return "Parameter";
    if (IsTextParameter(code)) return "Text Parameter";
    if (IsCalculated(code)) return "Calculated";
    return "Parameter";
}

std::string DataTableName(std::string_view code) {
    if (IsHourly(code)) return "DATADDH";
    if (Is15Minute(code)) return "DATADDF";
    if (IsMinute(code)) return "DATADD1";
    if (Is5Minute(code)) return "DATADD5";
    if (Is30Minute(code)) return "DATADD3";
    if (Is4Hourly(code)) return "DATADD4";
    if (IsDaily(code)) return "DATATBL";
    if (IsSecond(code)) return "DATADDX";
    return "DATATBL";
}

std::int32_t SlotsPerDay(std::string_view code) {
    if (IsHourly(code)) return 24;
    if (Is15Minute(code)) return 96;
    if (IsMinute(code)) return 1440;
    if (Is5Minute(code)) return 288;
    if (Is30Minute(code)) return 48;
    if (Is4Hourly(code)) return 6;
    if (IsDaily(code)) return 1;
    if (IsSecond(code)) return 86400;
    return 1;
}

std::int32_t MinutesPerSlot(std::string_view code) {
    return static_cast<std::int32_t>(std::nearbyint(1440.0 / SlotsPerDay(code)));
}

DateTime SlotDateStamp(DateTime d, std::string_view code) {
    const DateTime day = d.date();
    switch (StampFrequency(code)) {
        case Frequency::FourHours: return day.addMinutes((d.hour() / 4) * 240);
        case Frequency::Day: return day;
        case Frequency::Hour: return day.addMinutes(d.hour() * 60);
        case Frequency::Min30: return day.addMinutes(d.hour() * 60 + (d.minute() / 30) * 30);
        case Frequency::Min15: return day.addMinutes(d.hour() * 60 + (d.minute() / 15) * 15);
        case Frequency::Min5: return day.addMinutes(d.hour() * 60 + (d.minute() / 5) * 5);
        case Frequency::Minute: return day.addMinutes(d.hour() * 60 + d.minute());
        case Frequency::Second: return d;  // whole seconds already
    }
    return day;
}

DateTime SlotDateStampIndirect(DateTime d, std::string_view code, double offsetMinutes) {
    if (StampFrequency(code) != Frequency::Day) return SlotDateStamp(d, code);
    // An offset beyond a year is no time-zone offset; refuse it rather than
    // lay slots at a meaningless place.
    if (!std::isfinite(offsetMinutes) || std::fabs(offsetMinutes) > 527040.0)
        throw ZepError(ZepErrors::InvalidArgument,
                       "Time zone offset of " + std::to_string(offsetMinutes) + " minutes is out of range");
    const auto offset = static_cast<std::int64_t>(std::nearbyint(offsetMinutes));
    return d.date().addMinutes(-offset);
}

}  // namespace VarTypeFunctions

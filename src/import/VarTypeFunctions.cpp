#include "import/VarTypeFunctions.h"

#include <cmath>

#include "base/ZepError.h"

namespace VarTypeFunctions {

namespace {
bool InClass(std::string_view letters, std::string_view code) {
    return !code.empty() && letters.find(code) != std::string_view::npos;
}

// One row per frequency: the code letters of the class, and what the class
// decides. No letter is in two rows, so a code (even a longer one, found as a
// substring) is in at most one; a code in none is treated as daily.
struct FrequencyRow {
    std::string_view letters;
    const char* name;
    const char* table;
    std::int32_t slotsPerDay;
};

enum FrequencyIndex { Day, FourHours, Hour, Min30, Min15, Min5, Minute, Second };

constexpr FrequencyRow kFrequencies[] = {
    {"PCT", "Day", "DATATBL", 1},         {"4GE", "4 Hours", "DATADD4", 6},     {"HNB", "Hour", "DATADDH", 24},
    {"3WQ", "30 Minutes", "DATADD3", 48}, {"FVX", "15 Minutes", "DATADDF", 96}, {"5YR", "5 Minutes", "DATADD5", 288},
    {"1SA", "Minute", "DATADD1", 1440},   {"908", "Second", "DATADDX", 86400},
};

// Kinds, likewise disjoint; a code in none is a parameter.
struct KindRow {
    std::string_view letters;
    const char* name;
};

enum KindIndex { Parameter, Calculated, TextParameter };

constexpr KindRow kKinds[] = {
    {"P4H3F519", "Parameter"},
    {"CGNWVYS0", "Calculated"},
    {"TEBQXRA8", "Text Parameter"},
};

const FrequencyRow& FrequencyOf(std::string_view code) {
    for (const FrequencyRow& row : kFrequencies) {
        if (InClass(row.letters, code)) return row;
    }
    return kFrequencies[Day];
}

const KindRow& KindOf(std::string_view code) {
    for (const KindRow& row : kKinds) {
        if (InClass(row.letters, code)) return row;
    }
    return kKinds[Parameter];
}
}  // namespace

bool IsDaily(std::string_view code) { return InClass(kFrequencies[Day].letters, code); }
bool Is4Hourly(std::string_view code) { return InClass(kFrequencies[FourHours].letters, code); }
bool IsHourly(std::string_view code) { return InClass(kFrequencies[Hour].letters, code); }
bool Is30Minute(std::string_view code) { return InClass(kFrequencies[Min30].letters, code); }
bool Is15Minute(std::string_view code) { return InClass(kFrequencies[Min15].letters, code); }
bool Is5Minute(std::string_view code) { return InClass(kFrequencies[Min5].letters, code); }
bool IsMinute(std::string_view code) { return InClass(kFrequencies[Minute].letters, code); }
bool IsSecond(std::string_view code) { return InClass(kFrequencies[Second].letters, code); }

bool IsParameter(std::string_view code) { return InClass(kKinds[Parameter].letters, code); }
bool IsCalculated(std::string_view code) { return InClass(kKinds[Calculated].letters, code); }
bool IsTextParameter(std::string_view code) { return InClass(kKinds[TextParameter].letters, code); }

std::string FrequencyName(std::string_view code) { return FrequencyOf(code).name; }
std::string VarKindName(std::string_view code) { return KindOf(code).name; }
std::string DataTableName(std::string_view code) { return FrequencyOf(code).table; }
std::int32_t SlotsPerDay(std::string_view code) { return FrequencyOf(code).slotsPerDay; }

std::int32_t MinutesPerSlot(std::string_view code) {
    return static_cast<std::int32_t>(std::nearbyint(1440.0 / SlotsPerDay(code)));
}

DateTime SlotDateStamp(DateTime d, std::string_view code) {
    const std::int32_t slotsPerDay = SlotsPerDay(code);
    if (slotsPerDay > 1440) return d;  // second slots: whole seconds already
    const std::int32_t slotMinutes = 1440 / slotsPerDay;
    const std::int32_t minuteOfDay = d.hour() * 60 + d.minute();
    return d.date().addMinutes((minuteOfDay / slotMinutes) * slotMinutes);
}

DateTime SlotDateStampIndirect(DateTime d, std::string_view code, double offsetMinutes) {
    if (SlotsPerDay(code) > 1) return SlotDateStamp(d, code);
    // An offset beyond a year is no time-zone offset; refuse it rather than
    // lay slots at a meaningless place.
    if (!std::isfinite(offsetMinutes) || std::fabs(offsetMinutes) > 527040.0)
        throw ZepError(ZepErrors::InvalidArgument,
                       "Time zone offset of " + std::to_string(offsetMinutes) + " minutes is out of range");
    const auto offset = static_cast<std::int64_t>(std::nearbyint(offsetMinutes));
    return d.date().addMinutes(-offset);
}

}  // namespace VarTypeFunctions

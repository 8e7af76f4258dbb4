#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/DateTime.h"

// The one-letter variable type code decides a variable's frequency, its kind
// and the data table that holds its values. Every caller that needs one of
// these asks here.
//
// Class membership is a plain, case-sensitive substring search in a fixed
// string of letters. An empty code is a member of no class: a substring
// search would find it everywhere and give it a different frequency in each
// function below.
namespace VarTypeFunctions {

// Frequency classes.
bool IsDaily(std::string_view code);     // "PCT"
bool Is4Hourly(std::string_view code);   // "4GE"
bool IsHourly(std::string_view code);    // "HNB"
bool Is30Minute(std::string_view code);  // "3WQ"
bool Is15Minute(std::string_view code);  // "FVX"
bool Is5Minute(std::string_view code);   // "5YR"
bool IsMinute(std::string_view code);    // "1SA"
bool IsSecond(std::string_view code);    // "908"

// Kind classes.
bool IsParameter(std::string_view code);      // "P4H3F519"
bool IsCalculated(std::string_view code);     // "CGNWVYS0"
bool IsTextParameter(std::string_view code);  // "TEBQXRA8"

// "Day", "4 Hours", "Hour", "30 Minutes", "15 Minutes", "5 Minutes",
// "Minute", "Second"; "Day" for a code of no frequency class.
std::string FrequencyName(std::string_view code);
// "Parameter", "Text Parameter", "Calculated"; "Parameter" for no class.
std::string VarKindName(std::string_view code);
// "DATATBL", "DATADD4", "DATADDH", "DATADD3", "DATADDF", "DATADD5",
// "DATADD1", "DATADDX".
std::string DataTableName(std::string_view code);
// 1, 6, 24, 48, 96, 288, 1440 or 86400.
std::int32_t SlotsPerDay(std::string_view code);
// 1440 / SlotsPerDay rounded to whole minutes: 0 for second codes, whose
// slots are shorter than the minute arithmetic of the slot manager.
std::int32_t MinutesPerSlot(std::string_view code);

// The stamp of the slot that contains `d`.
DateTime SlotDateStamp(DateTime d, std::string_view code);
// The stamp used in the indirect (time-zone offset) mode: for a daily code the
// day of `d` moved back by `offsetMinutes` (rounded to whole minutes), for a
// sub-daily code SlotDateStamp. A code of no frequency class is laid out as a
// daily one everywhere else, so it is moved back as well.
DateTime SlotDateStampIndirect(DateTime d, std::string_view code, double offsetMinutes);

}  // namespace VarTypeFunctions

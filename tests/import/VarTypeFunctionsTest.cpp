/*
 * Checks the variable-type code functions against a table in which each code has one frequency,
 * one kind, one data table and one slot layout, and any code outside the table falls back to a
 * daily parameter. It then checks slot stamping. SlotDateStamp truncates a time down to the start
 * of the code's slot. SlotDateStampIndirect also moves a daily slot by an offset in minutes and
 * throws ZepError for an offset that is NaN or far too large.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/ZepError.h"
#include "import/VarTypeFunctions.h"

using namespace VarTypeFunctions;

namespace {
// Builds a DateTime whose time parts default to zero, so D(2024, 3, 5) is midnight at the start of
// that day.
DateTime D(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return DateTime::fromParts(y, mo, d, h, mi, s); }

// Adds up the eight frequency predicates as 0 or 1 each, so the sum is 1 when exactly one class
// claims the code and 0 when none does; a sum of 2 would reveal overlapping classes.
int FrequencyClassCount(const std::string& c) {
    return IsDaily(c) + Is4Hourly(c) + IsHourly(c) + Is30Minute(c) + Is15Minute(c) + Is5Minute(c) + IsMinute(c) +
           IsSecond(c);
}
// Same check for the three kind predicates.
int KindClassCount(const std::string& c) { return IsParameter(c) + IsCalculated(c) + IsTextParameter(c); }
}  // namespace

// Every letter of the code table, and codes outside it.
TEST(VarTypeFunctions, EveryCodeHasOneFrequencyKindTableAndSlotCount) {
    // For every code from minute frequency up, slotsPerDay times minutesPerSlot is 1440 (6 x 240,
    // 96 x 15). Second codes report 0 minutes per slot.
    struct Case {
        const char* code;
        const char* frequency;
        const char* kind;
        const char* table;
        int slotsPerDay;
        int minutesPerSlot;
    } cases[] = {
        {"P", "Day", "Parameter", "DATATBL", 1, 1440},
        {"C", "Day", "Calculated", "DATATBL", 1, 1440},
        {"T", "Day", "Text Parameter", "DATATBL", 1, 1440},
        {"4", "4 Hours", "Parameter", "DATADD4", 6, 240},
        {"G", "4 Hours", "Calculated", "DATADD4", 6, 240},
        {"E", "4 Hours", "Text Parameter", "DATADD4", 6, 240},
        {"H", "Hour", "Parameter", "DATADDH", 24, 60},
        {"N", "Hour", "Calculated", "DATADDH", 24, 60},
        {"B", "Hour", "Text Parameter", "DATADDH", 24, 60},
        {"3", "30 Minutes", "Parameter", "DATADD3", 48, 30},
        {"W", "30 Minutes", "Calculated", "DATADD3", 48, 30},
        {"Q", "30 Minutes", "Text Parameter", "DATADD3", 48, 30},
        {"F", "15 Minutes", "Parameter", "DATADDF", 96, 15},
        {"V", "15 Minutes", "Calculated", "DATADDF", 96, 15},
        {"X", "15 Minutes", "Text Parameter", "DATADDF", 96, 15},
        {"5", "5 Minutes", "Parameter", "DATADD5", 288, 5},
        {"Y", "5 Minutes", "Calculated", "DATADD5", 288, 5},
        {"R", "5 Minutes", "Text Parameter", "DATADD5", 288, 5},
        {"1", "Minute", "Parameter", "DATADD1", 1440, 1},
        {"S", "Minute", "Calculated", "DATADD1", 1440, 1},
        {"A", "Minute", "Text Parameter", "DATADD1", 1440, 1},
        {"9", "Second", "Parameter", "DATADDX", 86400, 0},
        {"0", "Second", "Calculated", "DATADDX", 86400, 0},
        {"8", "Second", "Text Parameter", "DATADDX", 86400, 0},
    };
    // The trace prefixes every failure with the code, so a wrong row of the table is named in the
    // output.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(FrequencyName(c.code), c.frequency);
        EXPECT_EQ(VarKindName(c.code), c.kind);
        EXPECT_EQ(DataTableName(c.code), c.table);
        EXPECT_EQ(SlotsPerDay(c.code), c.slotsPerDay);
        EXPECT_EQ(MinutesPerSlot(c.code), c.minutesPerSlot);
        EXPECT_EQ(FrequencyClassCount(c.code), 1);
        EXPECT_EQ(KindClassCount(c.code), 1);
        // Ties IsTextParameter to VarKindName: it must be true exactly for the rows whose kind is
        // "Text Parameter".
        EXPECT_EQ(IsTextParameter(c.code), std::string(c.kind) == "Text Parameter");
    }
}

// Covers lower case, a letter absent from the table, the empty string and a two-letter code. Every
// one must fall back to the daily layout and to no frequency class.
TEST(VarTypeFunctions, CodesOutsideTheTableAreDailyParametersOfNoClass) {
    // Lower case is not found (the search is case-sensitive); the empty code
    // must not match every class at once.
    for (const char* code : {"p", "h", "Z", "", "PH"}) {
        // The quotes make the empty code visible in the failure trace.
        SCOPED_TRACE(std::string("'") + code + "'");
        EXPECT_EQ(FrequencyName(code), "Day");
        EXPECT_EQ(VarKindName(code), "Parameter");
        EXPECT_EQ(DataTableName(code), "DATATBL");
        EXPECT_EQ(SlotsPerDay(code), 1);
        EXPECT_EQ(FrequencyClassCount(code), 0);
        EXPECT_FALSE(IsTextParameter(code));
        // A fallback code truncates to midnight, exactly as a daily code does.
        EXPECT_EQ(SlotDateStamp(D(2024, 3, 5, 13, 47), code), D(2024, 3, 5));
    }
}

// Truncation example: at 13:47:29, the 4-hour code "E" gives 12:00 because slots start at 0, 4, 8,
// 12, 16 and 20. The 30-minute code "Q" gives 13:30, and the second code "9" keeps the time
// unchanged.
TEST(VarTypeFunctions, SlotDateStamp) {
    struct Case {
        DateTime d;
        const char* code;
        DateTime expected;
    } cases[] = {
        // One date, every frequency.
        {D(2024, 3, 5, 13, 47, 29), "P", D(2024, 3, 5)},
        {D(2024, 3, 5, 13, 47, 29), "E", D(2024, 3, 5, 12)},
        {D(2024, 3, 5, 13, 47, 29), "H", D(2024, 3, 5, 13)},
        {D(2024, 3, 5, 13, 47, 29), "Q", D(2024, 3, 5, 13, 30)},
        {D(2024, 3, 5, 13, 47, 29), "F", D(2024, 3, 5, 13, 45)},
        {D(2024, 3, 5, 13, 47, 29), "5", D(2024, 3, 5, 13, 45)},
        {D(2024, 3, 5, 13, 47, 29), "S", D(2024, 3, 5, 13, 47)},
        {D(2024, 3, 5, 13, 47, 29), "9", D(2024, 3, 5, 13, 47, 29)},
        // On a boundary the slot starts there.
        {D(2024, 3, 5, 12), "4", D(2024, 3, 5, 12)},
        {D(2024, 3, 5, 13, 30), "W", D(2024, 3, 5, 13, 30)},
        {D(2024, 3, 5), "C", D(2024, 3, 5)},
        // Last second of a slot, a day, a leap month and a year.
        {D(2024, 3, 5, 11, 59, 59), "G", D(2024, 3, 5, 8)},
        {D(2024, 3, 5, 23, 59, 59), "V", D(2024, 3, 5, 23, 45)},
        {D(2024, 2, 29, 23, 59, 59), "R", D(2024, 2, 29, 23, 55)},
        {D(2023, 12, 31, 23, 59, 59), "4", D(2023, 12, 31, 20)},
        {D(2023, 12, 31, 23, 59, 59), "T", D(2023, 12, 31)},
        {D(2023, 12, 31, 23, 59, 59), "A", D(2023, 12, 31, 23, 59)},
        {D(2024, 1, 1), "B", D(2024, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.d.seconds()));
        EXPECT_EQ(SlotDateStamp(c.d, c.code), c.expected);
    }
}

// For daily codes the offset in minutes is subtracted from the day's midnight. For example, "T"
// with offset 570 on 1 March 2024 gives midnight minus 9 h 30, which is 29 Feb 14:30. An offset of
// -300 gives 05:00 on the same day, and 600.4 rounds to 600.
TEST(VarTypeFunctions, SlotDateStampIndirect) {
    struct Case {
        DateTime d;
        const char* code;
        double offset;
        DateTime expected;
    } cases[] = {
        // Daily: the day moved back by the offset (east of UTC: the evening before).
        {D(2024, 3, 5, 13, 47), "P", 600, D(2024, 3, 4, 14)},
        {D(2024, 1, 1, 5), "C", 600, D(2023, 12, 31, 14)},
        {D(2024, 3, 1, 23, 59), "T", 570, D(2024, 2, 29, 14, 30)},
        // West of UTC it moves forward; fractions round to whole minutes.
        {D(2024, 3, 5, 13, 47), "P", -300, D(2024, 3, 5, 5)},
        {D(2024, 3, 5, 13, 47), "P", 600.4, D(2024, 3, 4, 14)},
        {D(2024, 3, 5, 13, 47), "P", 0, D(2024, 3, 5)},
        // Sub-daily codes are not shifted.
        {D(2024, 3, 5, 13, 47), "H", 600, D(2024, 3, 5, 13)},
        {D(2024, 3, 5, 13, 47), "4", 600, D(2024, 3, 5, 12)},
        {D(2024, 3, 5, 13, 47, 29), "S", 600, D(2024, 3, 5, 13, 47)},
        // A code of no class is laid out as daily, so it moves back too.
        {D(2024, 3, 5, 13, 47), "Z", 600, D(2024, 3, 4, 14)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " offset " + std::to_string(c.offset));
        EXPECT_EQ(SlotDateStampIndirect(c.d, c.code, c.offset), c.expected);
    }
}

// Both an offset that is not a number and an absurdly large one must throw rather than yield a
// stamp.
TEST(VarTypeFunctions, IndirectStampRefusesAnOffsetThatIsNoOffset) {
    EXPECT_THROW(SlotDateStampIndirect(D(2024, 3, 5), "P", std::nan("")), ZepError);
    EXPECT_THROW(SlotDateStampIndirect(D(2024, 3, 5), "P", 1e12), ZepError);
}

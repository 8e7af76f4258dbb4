#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "import/CommonTypeVarRec.h"

namespace {
LooseValue Null() { return LooseValue::null(); }

std::string Describe(const LooseValue& v) {
    if (v.isNull()) return "null";
    if (v.isEmpty()) return "empty";
    if (v.isText()) return "'" + v.text() + "'";
    return v.toText();
}
}  // namespace

TEST(CommonTypeVarRec, FreshRecordIsEmpty) {
    const CommonTypeVarRec r;
    EXPECT_EQ(r.gFacilID(), "");
    EXPECT_EQ(r.gID(), 0);
    EXPECT_EQ(r.gVarType(), "");
    EXPECT_EQ(r.gDecPlaces(), 0);
    EXPECT_EQ(r.gScadaFactor(), 0.0);
    EXPECT_TRUE(r.gHighRangeFilter().isEmpty());
    EXPECT_TRUE(r.gDeadBand().isEmpty());
    EXPECT_EQ(r.gInterfaceType(), 0);
    EXPECT_EQ(r.gStopTimeMinutes(), 0);
}

TEST(CommonTypeVarRec, NumberSettersFallBackToTheirDefaults) {
    struct Case {
        LooseValue in;
        double filterValue;
        double scaleFactor;
        int decPlaces;
    } cases[] = {
        {LooseValue(2.5), 2.5, 2.5, 2},  // halves to even
        {LooseValue(3.5), 3.5, 3.5, 4},
        {LooseValue(std::int32_t{3}), 3, 3, 3},
        {LooseValue("-0.5"), -0.5, -0.5, 0},
        {LooseValue(" 7 "), 7, 7, 7},
        {LooseValue(0.0), 0, 1, 0},  // scale factor never 0
        {Null(), 0, 1, 5},
        {LooseValue("abc"), 0, 1, 5},
        {LooseValue(""), 0, 1, 5},
        {LooseValue(40000.0), 40000, 40000, 5},  // beyond 16 bits
        {LooseValue(-32768.0), -32768, -32768, -32768},
        {LooseValue(std::nan("")), 0, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.in));
        CommonTypeVarRec r;
        r.FilterValue(c.in);
        r.ScadaFactor(c.in);
        r.DecPlaces(c.in);
        EXPECT_EQ(r.gFilterValue(), c.filterValue);
        EXPECT_EQ(r.gScadaFactor(), c.scaleFactor);
        EXPECT_EQ(r.gDecPlaces(), c.decPlaces);
    }
}

TEST(CommonTypeVarRec, TextSetters) {
    CommonTypeVarRec r;
    r.ScadaTag(LooseValue("  TAG 1  "));
    r.FilterTag(LooseValue("\tFT "));  // only spaces are trimmed
    r.FilterOperand(Null());
    r.ScadaStat(LooseValue(" average"));
    r.Name(Null());
    r.Units(LooseValue(" mg/L "));
    r.Desc(LooseValue(12.5));
    EXPECT_EQ(r.gScadaTag(), "TAG 1");
    EXPECT_EQ(r.gFilterTag(), "\tFT");
    EXPECT_EQ(r.gFilterOperand(), "");
    EXPECT_EQ(r.gScadaStat(), " AVERAGE");
    EXPECT_EQ(r.gName(), "");
    EXPECT_EQ(r.gUnits(), " mg/L ");
    EXPECT_EQ(r.gDesc(), "12.5");
}

TEST(CommonTypeVarRec, LooseValuesAreKeptUnconverted) {
    CommonTypeVarRec r;
    r.HighRangeFilter(LooseValue("100"));
    r.LowRangeFilter(Null());
    r.DeadBand(LooseValue(0.5));
    EXPECT_EQ(r.gHighRangeFilter(), LooseValue("100"));
    EXPECT_TRUE(r.gLowRangeFilter().isNull());
    EXPECT_EQ(r.gDeadBand(), LooseValue(0.5));
}

TEST(CommonTypeVarRec, InterfaceTypeIsZeroOnlyForSame) {
    struct Case {
        LooseValue in;
        int expected;
    } cases[] = {
        {LooseValue("SAME"), 0}, {LooseValue("same"), 0},  {LooseValue("Same"), 0}, {LooseValue(""), 1},  {Null(), 1},
        {LooseValue(), 1},       {LooseValue(" SAME"), 1}, {LooseValue("NEXT"), 1}, {LooseValue(0.0), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.in));
        CommonTypeVarRec r;
        r.InterfaceType(c.in);
        EXPECT_EQ(r.gInterfaceType(), c.expected);
    }
}

// The window minutes depend on the type code and the interface type, which
// the loaders set first.
TEST(CommonTypeVarRec, StartAndStopTimeMinutes) {
    struct Case {
        const char* code;
        const char* interfaceType;
        LooseValue start;
        LooseValue stop;
        int startMinutes;
        int stopMinutes;
    } cases[] = {
        // Daily: the stop names the window's last minute, so one is added.
        {"P", "SAME", LooseValue("00:00"), LooseValue("23:59"), 0, 1440},
        {"P", "SAME", LooseValue("06:00"), LooseValue("06:00"), 360, 361},
        {"P", "SAME", LooseValue("6:30 AM"), LooseValue("23:59:30"), 390, 1440},
        // Interface type 1 ends the daily window on the following day...
        {"P", "", LooseValue("06:00"), LooseValue("06:00"), 360, 1801},
        {"C", "NEXT", LooseValue("00:00"), LooseValue("23:59"), 0, 2880},
        // ...but a missing stop time is one slot with nothing added.
        {"P", "", Null(), Null(), 0, 1440},
        {"T", "", LooseValue(), LooseValue(""), 0, 1440},
        {"P", "SAME", LooseValue("soon"), LooseValue("later"), 0, 1440},
        // A day count is a date too: 0.25 is 06:00.
        {"P", "SAME", LooseValue(0.25), LooseValue(0.25), 360, 361},
        {"P", "SAME", LooseValue("1899-12-30 06:00:00"), LooseValue("1899-12-30 06:00:00"), 360, 361},
        // A full date is far more than one slot after 1899-12-30.
        {"P", "", LooseValue("2024-03-05 06:00"), LooseValue("2024-03-05 06:00"), 0, 2880},
        // Sub-daily: no minute added, no day added; beyond one slot the start
        // drops to 0 and the stop is cut to one slot.
        {"H", "", LooseValue("00:15"), LooseValue("00:45"), 15, 45},
        {"H", "SAME", LooseValue("01:00"), LooseValue("01:00"), 60, 60},
        {"H", "SAME", LooseValue("01:30"), LooseValue("01:30"), 0, 60},
        {"F", "SAME", Null(), Null(), 0, 15},
        {"4", "SAME", LooseValue("03:59"), LooseValue("04:00"), 239, 240},
        // Second codes have no whole-minute slot.
        {"9", "SAME", LooseValue("00:00"), LooseValue("00:01"), 0, 0},
        {"9", "SAME", Null(), Null(), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " '" + c.interfaceType + "' " + Describe(c.start) + " " + Describe(c.stop));
        CommonTypeVarRec r;
        r.VarType(c.code);
        r.InterfaceType(LooseValue(c.interfaceType));
        r.StartTime(c.start);
        r.StopTime(c.stop);
        EXPECT_EQ(r.gStartTimeMinutes(), c.startMinutes);
        EXPECT_EQ(r.gStopTimeMinutes(), c.stopMinutes);
    }
}

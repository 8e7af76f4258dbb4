/*
 * Tests of CommonTypeDateManager's slot layout: each test builds a variable record with Var, walks
 * a manager over a date range with Walk, and compares the stamp, start and end of every slot, and
 * the count from Init, with expected values. The fixture sets the indirect-type setting to FALSE
 * before each test. Walk makes a new manager on the shared config for each call, so a setItem
 * inside a test affects every later walk in that test. The cases cover range edges, daily windows
 * built from start and stop times, indirect offsets, how the setting text is read, error text and
 * daylight-saving changes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "foundation/ZEPConfiguration.h"
#include "import/CommonTypeDateManager.h"
#include "support/ZoneGuard.h"

namespace {
// Hour, minute and second default to zero, so D(y, mo, d) is midnight.
DateTime D(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return DateTime::fromParts(y, mo, d, h, mi, s); }

// Name "FLOW" and Number 17 are the values that appear in the error text checked in
// ErrorsReachTheCaller.
CommonTypeVarRecPtr Var(const char* code, const char* interfaceType, LooseValue start, LooseValue stop) {
    auto r = std::make_shared<CommonTypeVarRec>();
    r->VarType(code);
    r->InterfaceType(LooseValue(interfaceType));
    r->StartTime(start);
    r->StopTime(stop);
    r->Name(LooseValue("FLOW"));
    r->Number(17);
    return r;
}
// Null start and stop times leave the window to the type code alone.
CommonTypeVarRecPtr Var(const char* code, const char* interfaceType = "SAME") {
    return Var(code, interfaceType, LooseValue::null(), LooseValue::null());
}

// Stamp can differ from start: in a next-day daily window the stamp is the previous day's midnight
// while the start is 06:00.
struct Slot {
    DateTime stamp, start, end;
    bool operator==(const Slot&) const = default;
};

// Lets gtest print slots readably on failure; the "[ ... )" form shows that end is exclusive.
std::ostream& operator<<(std::ostream& os, const Slot& s) {
    return os << "[" << TextForms::IsoDateTime(s.stamp) << " | " << TextForms::IsoDateTime(s.start) << " - "
              << TextForms::IsoDateTime(s.end) << ")";
}

class SlotLayout : public ::testing::Test {
protected:
    SlotLayout() { config.DefineTree("KORVANVELM\\Y5_INDIRECT_TYPE", "FALSE"); }

    // The count is saved before walking because Init can count more slots than the walk visits, as
    // in the end-before-start case and the early-end case.
    std::vector<Slot> Walk(DateTime s, DateTime e, CommonTypeVarRecPtr v, double offset = 0) {
        CommonTypeDateManager m(config);
        EXPECT_TRUE(m.Init(s, e, std::move(v), offset));
        numberOfSlots = m.NumberOfSlots();
        std::vector<Slot> slots;
        // Eof is checked before each read, so a layout with no slot yields an empty vector.
        for (; !m.Eof(); m.MoveNext()) slots.push_back({m.KorvanVelmslotDateStamp(), m.SlotStart(), m.SlotEnd()});
        return slots;
    }

    ZEPConfiguration config;
    // Starts at -1, a value no layout produces, so a test that reads it before any Walk fails
    // visibly.
    int numberOfSlots = -1;
};
}  // namespace

// 00:00 to 03:00 gives three half-open hourly slots; the slot that would start at 03:00 is not
// produced.
TEST_F(SlotLayout, HourlySlotsFillTheRange) {
    const auto slots = Walk(D(2024, 3, 5), D(2024, 3, 5, 3), Var("H"));
    EXPECT_EQ(numberOfSlots, 3);
    EXPECT_EQ(slots, (std::vector<Slot>{{D(2024, 3, 5, 0), D(2024, 3, 5, 0), D(2024, 3, 5, 1)},
                                        {D(2024, 3, 5, 1), D(2024, 3, 5, 1), D(2024, 3, 5, 2)},
                                        {D(2024, 3, 5, 2), D(2024, 3, 5, 2), D(2024, 3, 5, 3)}}));
}

// Only whole windows are imported: the slot ending at the range end is in,
// the one starting there is out, and a range inside one slot has none.
TEST_F(SlotLayout, RangeEdges) {
    // slots and walked can differ: the end-before-start case counts 3 slots but walks none.
    struct Case {
        const char* code;
        DateTime s, e;
        int slots;   // NumberOfSlots
        int walked;  // slots before Eof
        DateTime firstStamp;
        DateTime lastEnd;
    } cases[] = {
        {"F", D(2024, 3, 5), D(2024, 3, 5, 1), 4, 4, D(2024, 3, 5), D(2024, 3, 5, 1)},
        {"F", D(2024, 3, 5), D(2024, 3, 5, 1, 14, 59), 4, 4, D(2024, 3, 5), D(2024, 3, 5, 1)},
        {"H", D(2024, 3, 5), D(2024, 3, 5, 0, 59), 0, 0, D(2024, 3, 5), DateTime()},
        {"5", D(2024, 3, 5, 10, 3), D(2024, 3, 5, 10, 4), 0, 0, D(2024, 3, 5, 10), DateTime()},
        // A start inside a slot begins with that whole slot.
        {"H", D(2024, 3, 5, 0, 30), D(2024, 3, 5, 3), 3, 3, D(2024, 3, 5), D(2024, 3, 5, 3)},
        // Across a month and a year end.
        {"4", D(2023, 12, 31, 16), D(2024, 1, 1, 8), 4, 4, D(2023, 12, 31, 16), D(2024, 1, 1, 8)},
        {"W", D(2024, 2, 29, 23), D(2024, 3, 1, 1), 4, 4, D(2024, 2, 29, 23), D(2024, 3, 1, 1)},
        {"S", D(2024, 3, 5, 23, 58), D(2024, 3, 6, 0, 1), 3, 3, D(2024, 3, 5, 23, 58), D(2024, 3, 6, 0, 1)},
        // Daily, no stop time: the window is the whole day, and a partial
        // last day never counts.
        {"P", D(2024, 3, 1), D(2024, 3, 3), 2, 2, D(2024, 3, 1), D(2024, 3, 3)},
        {"P", D(2024, 3, 1), D(2024, 3, 3, 23), 2, 2, D(2024, 3, 1), D(2024, 3, 3)},
        {"P", D(2024, 12, 31, 5), D(2025, 1, 1, 0), 1, 1, D(2024, 12, 31), D(2025, 1, 1)},
        // An end before the start lays out no window.
        {"H", D(2024, 3, 5, 3), D(2024, 3, 5), 3, 0, D(2024, 3, 5, 3), DateTime()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + TextForms::IsoDateTime(c.s) + " to " + TextForms::IsoDateTime(c.e));
        const auto slots = Walk(c.s, c.e, Var(c.code));
        EXPECT_EQ(numberOfSlots, c.slots);
        // ASSERT ends the test on a size mismatch so front and back are never read from the wrong
        // vector.
        ASSERT_EQ(static_cast<int>(slots.size()), c.walked);
        // The DateTime() expectations in the empty cases are therefore never compared.
        if (slots.empty()) continue;
        EXPECT_EQ(slots.front().stamp, c.firstStamp);
        EXPECT_EQ(slots.back().end, c.lastEnd);
        // Holds for every case: no walked slot ends after the range end.
        EXPECT_LE(slots.back().end, c.e);
    }
}

TEST_F(SlotLayout, DailySameDayWindowCountsTheFinishedPartialDay) {
    // Stop 06:00 is 361 minutes; the range ends at 10:00 of the third day,
    // so that day's window is over and it is imported too.
    const auto v = Var("P", "SAME", LooseValue("00:00"), LooseValue("06:00"));
    const auto slots = Walk(D(2024, 3, 1), D(2024, 3, 3, 10), v);
    EXPECT_EQ(numberOfSlots, 3);
    EXPECT_EQ(slots, (std::vector<Slot>{{D(2024, 3, 1), D(2024, 3, 1), D(2024, 3, 1, 6, 1)},
                                        {D(2024, 3, 2), D(2024, 3, 2), D(2024, 3, 2, 6, 1)},
                                        {D(2024, 3, 3), D(2024, 3, 3), D(2024, 3, 3, 6, 1)}}));

    // Not yet over at 06:01 (361 is not less than 361).
    EXPECT_EQ(Walk(D(2024, 3, 1), D(2024, 3, 3, 6, 1), v).size(), 2u);
    // At 06:02 the third window (ending 06:01) is over, so it is walked too.
    EXPECT_EQ(Walk(D(2024, 3, 1), D(2024, 3, 3, 6, 2), v).size(), 3u);
}

TEST_F(SlotLayout, DailyNextDayWindowStartsTheDayBefore) {
    // The expected slots below show the window opening at 06:00 on the stamp day and closing at
    // 06:01 the next day.
    const auto v = Var("P", "", LooseValue("06:00"), LooseValue("06:00"));  // 360 to 1801
    const auto slots = Walk(D(2024, 3, 1), D(2024, 3, 3, 10), v);
    EXPECT_EQ(numberOfSlots, 3);
    EXPECT_EQ(slots, (std::vector<Slot>{{D(2024, 2, 29), D(2024, 2, 29, 6), D(2024, 3, 1, 6, 1)},
                                        {D(2024, 3, 1), D(2024, 3, 1, 6), D(2024, 3, 2, 6, 1)},
                                        {D(2024, 3, 2), D(2024, 3, 2, 6), D(2024, 3, 3, 6, 1)}}));

    // Counted but not walked: the last window runs past an earlier end.
    const auto early = Walk(D(2024, 3, 1), D(2024, 3, 3, 3), v);
    // The count still includes the third window, but it ends on 3 Mar at 06:01, after the 03:00
    // end, so the walk stops at two.
    EXPECT_EQ(numberOfSlots, 3);
    EXPECT_EQ(early.size(), 2u);
}

TEST_F(SlotLayout, IndirectModeShiftsDailySlotsOnly) {
    // Applies to every later Walk in this test, because each Walk builds its manager from this
    // config.
    config.setItem("KORVANVELM\\Y5_INDIRECT_TYPE", "TRUE");

    // An offset of 600 minutes moves each daily slot back ten hours: 1 Mar 00:00 becomes 29 Feb
    // 14:00, and each slot still spans one day.
    const auto daily = Walk(D(2024, 3, 1), D(2024, 3, 3), Var("P"), 600);
    EXPECT_EQ(daily, (std::vector<Slot>{{D(2024, 2, 29, 14), D(2024, 2, 29, 14), D(2024, 3, 1, 14)},
                                        {D(2024, 3, 1, 14), D(2024, 3, 1, 14), D(2024, 3, 2, 14)}}));

    // Interface type 1 moves the shifted base back one more day.
    const auto next = Walk(D(2024, 3, 1), D(2024, 3, 3), Var("C", "", LooseValue("00:00"), LooseValue("00:00")), 600);
    ASSERT_EQ(next.size(), 3u);
    EXPECT_EQ(next.front(), (Slot{D(2024, 2, 28, 14), D(2024, 2, 28, 14), D(2024, 2, 29, 14, 1)}));

    // The same 600 offset leaves hourly slots on the hour.
    const auto hourly = Walk(D(2024, 3, 5), D(2024, 3, 5, 2), Var("H"), 600);
    EXPECT_EQ(hourly, (std::vector<Slot>{{D(2024, 3, 5, 0), D(2024, 3, 5, 0), D(2024, 3, 5, 1)},
                                         {D(2024, 3, 5, 1), D(2024, 3, 5, 1), D(2024, 3, 5, 2)}}));
}

TEST_F(SlotLayout, IndirectSettingIsReadAsBooleanText) {
    struct Case {
        const char* text;
        bool indirect;
    } cases[] = {{"TRUE", true}, {"True", true},   {" true ", true}, {"-1", true},
                 {"1", true},    {"FALSE", false}, {"false", false}, {"0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        config.setItem("KORVANVELM\\Y5_INDIRECT_TYPE", c.text);
        const auto slots = Walk(D(2024, 3, 1), D(2024, 3, 2), Var("P"), 600);
        ASSERT_FALSE(slots.empty());
        // In indirect mode the 600-minute offset gives 29 Feb 14:00; otherwise the stamp stays at
        // 1 Mar midnight.
        EXPECT_EQ(slots.front().stamp, c.indirect ? D(2024, 2, 29, 14) : D(2024, 3, 1));
    }
}

TEST_F(SlotLayout, ErrorsReachTheCaller) {
    // One manager is reused, which checks that a failed Init can be followed by another Init call.
    CommonTypeDateManager m(config);
    for (const char* code : {"9", "0", "8"}) {
        SCOPED_TRACE(code);
        try {
            m.Init(D(2024, 3, 5), D(2024, 3, 6), Var(code), 0);
            ADD_FAILURE() << "no error";
        } catch (const ZepError& e) {
            // The expected text shows that all three codes, 9, 0 and 8, are rejected as Second
            // slots.
            EXPECT_EQ(e.description(), std::string("Cannot lay out the slots of FLOW (#17): type code '") + code +
                                           "' has Second slots, and slots shorter than one minute are not supported");
        }
    }

    // "YES" is not accepted boolean text, so Init raises error number 13 before any layout.
    config.setItem("KORVANVELM\\Y5_INDIRECT_TYPE", "YES");
    try {
        m.Init(D(2024, 3, 5), D(2024, 3, 6), Var("H"), 0);
        ADD_FAILURE() << "no error";
    } catch (const ZepError& e) {
        EXPECT_EQ(e.number(), 13);
        EXPECT_EQ(e.description(), "Setting KORVANVELM\\Y5_INDIRECT_TYPE is 'YES'; it must be TRUE or FALSE");
    }

    // Restores a valid setting so the next two failures come only from the range size and the null
    // record.
    config.setItem("KORVANVELM\\Y5_INDIRECT_TYPE", "FALSE");
    EXPECT_THROW(m.Init(D(100, 1, 1), D(9999, 12, 31), Var("1"), 0), ZepError);  // too many slots to count
    EXPECT_THROW(m.Init(D(2024, 3, 5), D(2024, 3, 6), nullptr, 0), ZepError);
}

// Slot arithmetic is naive local time: a daylight-saving change in the
// machine's zone neither adds nor drops a slot.
TEST_F(SlotLayout, DaylightSavingChangesDoNotMoveSlots) {
    for (const char* zone : {"Australia/Sydney", "America/New_York"}) {
        SCOPED_TRACE(zone);
        ZoneGuard guard(zone);
        // Each start date puts that zone's daylight-saving change inside the two-day range.
        const DateTime s = std::string(zone) == "Australia/Sydney" ? D(2024, 4, 6) : D(2024, 3, 9);
        const auto slots = Walk(s, s.addDays(2), Var("H"));
        ASSERT_EQ(slots.size(), 48u);
        // 48 slots, each exactly 60 minutes after the last in naive time, show that the clock
        // change neither adds nor drops an hour.
        for (size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(slots[i].stamp, s.addMinutes(60 * static_cast<long>(i)));
    }
}

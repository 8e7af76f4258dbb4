/*
 * Checks ResolveLineDate on single CSV lines. Each line is split into field spans with its
 * layout's separator and then dated against that layout. The resulting kind is compared, along
 * with the minute for Ok results and the error number for runtime errors. The cases cover a joined
 * date-time column, separate columns and broken layout settings, which give error 9 or 13.
 */
#include <gtest/gtest.h>

#include <vector>

#include "source/CsvLineParsing.h"
#include "source/LineDating.h"
#include "source/LineLayouts.h"

namespace {
// SplitCsvFields fills the spans for the same line text that ResolveLineDate is then given, since
// it reads both.
LineDate DateOf(const std::string& line, const LineLayout& layout) {
    std::vector<FieldSpan> f;
    SplitCsvFields(line, layout.separator, f);
    return ResolveLineDate(line, f, layout);
}

}  // namespace

TEST(ResolveLineDate, DatesTimesAndFailures) {
    using K = LineDate::Kind;
    LineLayout one;
    one.dateTimeOneColumn = true;
    LineLayout two = TwoColumns();
    // With date and time both in column 1, the joined "03/15/2024 14:05" text is not accepted and
    // gives error 13.
    LineLayout defaults;  // date and time both in column 1
    LineLayout broken = TwoColumns();
    broken.timeCol = "x";
    LineLayout noBool = TwoColumns();
    // A one-column setting with no value is rejected as no boolean, with error 13.
    noBool.dateTimeOneColumn = std::nullopt;
    // The lowest 32-bit number is no column setting; one above it is a column that no line has.
    LineLayout lowest = TwoColumns();
    lowest.dateCol = "-2147483648";
    LineLayout aboveLowest = TwoColumns();
    aboveLowest.dateCol = "-2147483647";

    // A time with no date dates to 1899-12-30. A day-first dotted date gives BadDateOrTime. A
    // missing time field gives error 9, as does a column setting that no line reaches.
    struct Case {
        const char* line;
        const LineLayout* layout;
        K kind;
        int err;
        DateTime minute;
    } cases[] = {
        {"03/15/2024 14:05:59,1", &one, K::Ok, 0, DateTime::fromParts(2024, 3, 15, 14, 5)},
        {"2024-03-15 14:05,1", &one, K::Ok, 0, DateTime::fromParts(2024, 3, 15, 14, 5)},
        {"14:05:30,1", &one, K::Ok, 0, DateTime::fromParts(1899, 12, 30, 14, 5)},
        {"yesterday,1", &one, K::BadDateTime, 0, {}},
        {"03/15/2024,14:05:10,1", &two, K::Ok, 0, DateTime::fromParts(2024, 3, 15, 14, 5)},
        {"3/5/2024,2:05:10 PM,1", &two, K::Ok, 0, DateTime::fromParts(2024, 3, 5, 14, 5)},
        {"03/15/2024,late,1", &two, K::BadDateOrTime, 0, {}},
        {"15.03.2024,14:05,1", &two, K::BadDateOrTime, 0, {}},
        {"03/15/2024", &two, K::RuntimeError, 9, {}},                // no time field
        {"03/15/2024 14:05,1", &defaults, K::RuntimeError, 13, {}},  // joined text is no date
        {"03/15/2024,14:05", &broken, K::RuntimeError, 13, {}},      // column setting not a number
        {"03/15/2024,14:05", &noBool, K::RuntimeError, 13, {}},      // one-column setting not a boolean
        {"03/15/2024,14:05", &lowest, K::RuntimeError, 13, {}},
        {"03/15/2024,14:05", &aboveLowest, K::RuntimeError, 9, {}},
    };
    for (const auto& c : cases) {
        const LineDate d = DateOf(c.line, *c.layout);
        EXPECT_EQ(d.kind, c.kind) << c.line;
        if (c.kind == K::Ok) {
            EXPECT_EQ(d.minute, c.minute) << c.line;
        }
        if (c.kind == K::RuntimeError) {
            EXPECT_EQ(d.errorNumber, c.err) << c.line;
        }
    }
}

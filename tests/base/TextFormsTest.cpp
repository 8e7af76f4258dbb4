/*
 * Tests the TextForms conversions. These are date formatting into each named layout, date parsing
 * under the three day-month-year orders, number parsing, the fifteen-digit number text, decimal
 * rounding, excerpts, splitting and grouped numbers. Most number checks compare against the C
 * library. NumberText and RoundedNumberText must equal printf's "%.15g" with an upper-case E.
 * RoundDecimalHalfAway must equal a rounding done on printf's decimal digits by PrintfRounding.
 * The many test values come from NumberFamilies, a generator with a fixed seed, so any failure
 * repeats on every run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/TextForms.h"

using namespace TextForms;

namespace {
// Builds a DateTime from calendar parts, with the time parts defaulting to midnight, to keep the
// case tables short.
DateTime D(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return DateTime::fromParts(y, mo, d, h, mi, s); }
}  // namespace

TEST(DateFormats, EachNamedFormat) {
    const DateTime t = D(2024, 3, 8, 14, 5, 9);
    EXPECT_EQ(ConfigDate(t), "03-08-2024 14:05:09");
    EXPECT_EQ(DisplayDate(t), "03/08/2024 14:05:09");
    EXPECT_EQ(DisplayDateMinutes(t), "03/08/2024 14:05");
    EXPECT_EQ(LogFileStamp(D(2026, 12, 8, 21, 30, 12)), "12_08_2026__21_30_12");
    EXPECT_EQ(TimeOfDay(t), "14:05:09");
    EXPECT_EQ(IsoDateTime(t), "2024-03-08 14:05:09");
    // OracleDateTime uses a 12-hour clock, so 14:05 prints as 02:05 PM and 00:05 as 12:05 AM.
    EXPECT_EQ(OracleDateTime(t), "08-Mar-2024 02:05:09 PM");
    EXPECT_EQ(OracleDateTime(D(2024, 3, 8, 0, 5, 9)), "08-Mar-2024 12:05:09 AM");
    EXPECT_EQ(SlashYmdHm(D(2024, 3, 8, 4, 5)), "2024/3/8 4:05");
    // SystemDateTime drops leading zeros and, at midnight exactly, leaves the time out altogether.
    EXPECT_EQ(SystemDateTime(t), "3/8/2024 2:05:09 PM");
    EXPECT_EQ(SystemDateTime(D(2024, 3, 8)), "3/8/2024");
}

// The texts of value dates keep the date part of the last day: dates that
// go back and forth between days, years and the hours of a day (and before
// 1899-12-30, where the day count is negative) get their own date each time.
TEST(DateFormats, ValueDatesAcrossDays) {
    // The fixed seed keeps the 5000 random minutes the same on every run.
    std::mt19937 random(27350);
    const DateTime first = D(1899, 12, 28);
    const DateTime last = D(2100, 1, 1);
    // The fixed dates sit at both ends of 29 February 2024 and one minute either side of the
    // midnight that starts 1899-12-30.
    std::vector<DateTime> dates = {D(2024, 2, 29, 23, 59), D(2024, 3, 1, 0, 0), D(2024, 2, 29, 0, 0),
                                   D(1899, 12, 29, 23, 59), D(1899, 12, 30, 0, 1)};
    for (int i = 0; i < 5000; ++i) {
        // span is the number of whole minutes between first and last, so random() % span picks a
        // minute inside that range.
        const auto span = static_cast<unsigned long long>((last.seconds() - first.seconds()) / 60);
        const DateTime t = first.addMinutes(static_cast<long long>(random() % span));
        dates.push_back(t);
        dates.push_back(t.addMinutes(59));  // mostly the same day, sometimes the next
    }
    for (const DateTime t : dates) {
        char slash[64];
        char display[64];
        // The expected texts are built from the DateTime's own parts. The slash form is unpadded,
        // while the display form pads month, day, hour and minute to two digits and the year to
        // four.
        std::snprintf(slash, sizeof slash, "%d/%d/%d %d:%02d", t.year(), t.month(), t.day(), t.hour(), t.minute());
        std::snprintf(display, sizeof display, "%02d/%02d/%04d %02d:%02d", t.month(), t.day(), t.year(), t.hour(),
                      t.minute());
        // The append forms must add to existing text rather than replace it, so each starts from a
        // one-letter prefix that must survive.
        std::string a = "x";
        AppendSlashYmdHm(a, t);
        std::string b = "y";
        AppendDisplayDateMinutes(b, t);
        ASSERT_EQ(a, std::string("x") + slash);
        ASSERT_EQ(b, std::string("y") + display);
    }
}

// A time alone is dated 1899-12-30, and a two-digit year 24 reads as 2024. Fractional seconds are
// dropped rather than rounded, so 09.997 reads as 9 seconds.
TEST(DateParsing, AcceptedForms) {
    struct Case {
        const char* text;
        DateTime expected;
    } cases[] = {
        {"3/8/2024", D(2024, 3, 8)},
        {"03/08/2024 14:05:09", D(2024, 3, 8, 14, 5, 9)},
        {"03-08-2024 14:05:09", D(2024, 3, 8, 14, 5, 9)},
        {"3/8/2024 2:05 PM", D(2024, 3, 8, 14, 5)},
        {"3/8/2024 12:05:00 AM", D(2024, 3, 8, 0, 5)},
        {"3/8/24 14:05", D(2024, 3, 8, 14, 5)},
        {"2024-03-08", D(2024, 3, 8)},
        {"2024-03-08 14:05", D(2024, 3, 8, 14, 5)},
        {"2024-03-08T14:05:09", D(2024, 3, 8, 14, 5, 9)},
        {"2024/3/8 4:05", D(2024, 3, 8, 4, 5)},
        {"2024-03-08 14:05:09.997", D(2024, 3, 8, 14, 5, 9)},
        {" 14:05 ", D(1899, 12, 30, 14, 5)},
        {"2:05:09 PM", D(1899, 12, 30, 14, 5, 9)},
        {"2/29/2024", D(2024, 2, 29)},
    };
    for (const auto& c : cases) {
        const auto got = ParseDate(c.text);
        ASSERT_TRUE(got.has_value()) << c.text;
        EXPECT_EQ(*got, c.expected) << c.text;
    }
}

// The refused texts include out-of-range months, days, hours and minutes, a dotted date, and
// trailing text. Also refused are an hour with no minutes, a one-digit minute, a three-digit year,
// PM after hour 13 and a bare decimal.
TEST(DateParsing, RefusedForms) {
    for (const char* text : {"", "abc", "13/1/2024", "2/30/2024", "2024-13-01", "3/8/2024 25:00", "3/8/2024 10:61",
                             "8.3.2024", "3/8/2024x", "2024-03-08 14", "14:5", "3/8/202", "13:00 PM", "12.5"}) {
        EXPECT_FALSE(ParseDate(text).has_value()) << text;
    }
}

TEST(DateParsing, DateOrders) {
    using O = DateOrder;
    const std::optional<DateTime> no;
    // Expected per order MDY, DMY, YMD; nothing: refused.
    struct Case {
        // Two-digit years depend on the order. 04/03/24 under YMD is 2004-03-24, and 31/12/99
        // under DMY is 1999-12-31. 29/02/2023 is refused in every order, since 2023 has no 29
        // February.
        const char* text;
        std::optional<DateTime> mdy, dmy, ymd;
    } cases[] = {
        {"04/03/2024", D(2024, 4, 3), D(2024, 3, 4), no},
        {"04-03-2024 14:05", D(2024, 4, 3, 14, 5), D(2024, 3, 4, 14, 5), no},
        {"13/03/2024", no, D(2024, 3, 13), no},
        {"03/13/2024", D(2024, 3, 13), no, no},
        {"04/03/24", D(2024, 4, 3), D(2024, 3, 4), D(2004, 3, 24)},
        {"24/03/04 06:00", no, D(2004, 3, 24, 6, 0), D(2024, 3, 4, 6, 0)},
        {"31/12/99", no, D(1999, 12, 31), no},
        // A four-digit year first is read year first whatever the order.
        {"2024-03-04", D(2024, 3, 4), D(2024, 3, 4), D(2024, 3, 4)},
        {"2024/3/4 14:05", D(2024, 3, 4, 14, 5), D(2024, 3, 4, 14, 5), D(2024, 3, 4, 14, 5)},
        {"2024-03-04T14:05:09", D(2024, 3, 4, 14, 5, 9), D(2024, 3, 4, 14, 5, 9), D(2024, 3, 4, 14, 5, 9)},
        // A time alone has no order.
        {"14:05", D(1899, 12, 30, 14, 5), D(1899, 12, 30, 14, 5), D(1899, 12, 30, 14, 5)},
        {"29/02/2023", no, no, no},
    };
    // The call with no order must agree with MDY, which makes MDY the default.
    for (const auto& c : cases) {
        EXPECT_EQ(ParseDate(c.text, O::MDY), c.mdy) << c.text << " MDY";
        EXPECT_EQ(ParseDate(c.text, O::DMY), c.dmy) << c.text << " DMY";
        EXPECT_EQ(ParseDate(c.text, O::YMD), c.ymd) << c.text << " YMD";
        EXPECT_EQ(ParseDate(c.text), c.mdy) << c.text << " default";
    }
    // DateOrderNamed accepts only the three upper-case names exactly as written, with no trimming
    // and no lower case.
    EXPECT_EQ(DateOrderNamed("DMY"), O::DMY);
    EXPECT_EQ(DateOrderNamed("YMD"), O::YMD);
    EXPECT_EQ(DateOrderNamed("MDY"), O::MDY);
    for (const char* text : {"dmy", "", "DM", " MDY"}) EXPECT_FALSE(DateOrderNamed(text).has_value()) << text;
}

// ParseNumber allows surrounding spaces, a sign, a missing digit before or after the point and an
// exponent. It refuses thousands separators, hexadecimal, infinity, NaN, an empty exponent and a
// double sign. IsNumeric must agree with it on every case.
TEST(Numbers, ParseAndIsNumeric) {
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"12", 12},
        {" -2.5 ", -2.5},
        {"+3", 3},
        {".5", 0.5},
        {"1.", 1},
        {"1e3", 1000},
        {"1E-2", 0.01},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"1,000", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"0x10", std::nullopt},
        {"1e", std::nullopt},
        {"-", std::nullopt},
        {"--1", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseNumber(c.text), c.value) << c.text;
        EXPECT_EQ(IsNumeric(c.text), c.value.has_value()) << c.text;
    }
}

TEST(Numbers, FifteenDigitText) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},           {-0.0, "0"},         {1.5, "1.5"},
        {-2, "-2"},         {0.1 + 0.2, "0.3"},  {1.0 / 3, "0.333333333333333"},
        {0.0001, "0.0001"}, {0.00001, "1E-05"},  {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},    {2.5e20, "2.5E+20"},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

TEST(Numbers, FifteenDigitTextIsPrintfs) {
    // The text is printf's "%.15g" with an upper-case exponent, also at the
    // edges of the fixed form, for halves at the 15th digit and extremes.
    const double values[] = {999999999999999.5,
                             99999999999999.95,
                             1e-4 * (1 - 1e-16),
                             0.000099999999999999995,
                             5e-324,
                             1.7976931348623157e308,
                             2.2250738585072014e-308,
                             0.1,
                             237.26,
                             -1234.5678,
                             1.0000000000000002,
                             4503599627370496.5,
                             1.25e-7,
                             33.333333333333336};
    for (const double v : values) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", v);
        std::string expected(buf);
        // printf writes a lower-case e, so the expected text has it upper-cased before comparing.
        if (const auto e = expected.find('e'); e != std::string::npos) expected[e] = 'E';
        EXPECT_EQ(NumberText(v), expected) << buf;
    }
}

namespace {

// printf's "%.15g" with an upper-case exponent.
std::string PrintfText(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    std::string text(buf);
    if (const auto e = text.find('e'); e != std::string::npos) text[e] = 'E';
    return text;
}

// Rounding halves away from zero done on printf's 15 significant digits
// ("%.14e") as decimal text, read back with strtod.
double PrintfRounding(double value, int places) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    std::string digits;
    const char* p = buf;
    for (; *p != 'e'; ++p) {
        if (*p != '.') digits += *p;
    }
    const int exponent = std::atoi(p + 1);
    // Example: for 2.345 at 2 places the exponent is 0 and last is 2. The code keeps "234" and
    // looks at digit 3, a '5', so it rounds up to "235", read back as 235e-2 = 2.35.
    const int last = exponent + places;  // index of the last digit kept
    if (last >= 14) {                    // every digit kept: the 15-digit form itself
        // The fifteen digits times 10 to the power (exponent - 14) rebuild the fifteen-digit value
        // unchanged.
        const double r = std::strtod((digits + "e" + std::to_string(exponent - 14)).c_str(), nullptr);
        return value < 0 ? -r : r;
    }
    // When last is below zero, the kept digits start as "0". Rounding up can still happen at last
    // == -1, where the first digit decides. For example, 0.6 at 0 places has exponent -1 and last
    // -1, and its '6' turns "0" into "1".
    std::string kept = last >= 0 ? digits.substr(0, static_cast<std::size_t>(last) + 1) : "0";
    const bool up = last >= -1 && digits[static_cast<std::size_t>(last) + 1] >= '5';
    if (up) {
        // A carry turns trailing nines into zeros and adds one to the digit before them. If every
        // kept digit was 9, a leading 1 is inserted, so 9.96 at 1 place gives "100" read as 100e-1
        // = 10.
        int i = static_cast<int>(kept.size()) - 1;
        for (; i >= 0 && kept[static_cast<std::size_t>(i)] == '9'; --i) kept[static_cast<std::size_t>(i)] = '0';
        if (i < 0) {
            kept.insert(kept.begin(), '1');
        } else {
            ++kept[static_cast<std::size_t>(i)];
        }
    }
    const double r = std::strtod((kept + "e" + std::to_string(-places)).c_str(), nullptr);
    // A zero result is returned as plain 0.0, so a small negative value never rounds to minus
    // zero.
    return r == 0 ? 0.0 : (value < 0 ? -r : r);
}

// Numbers of the kinds a collector meets: short decimals, long averages,
// halves at the rounding digit, exact binary halves at the 16th digit,
// and the edges of the ranges the conversions treat alike.
std::vector<double> NumberFamilies() {
    // The fixed seed makes the generated families the same on every run.
    std::mt19937_64 rng(27350);
    std::vector<double> values = {0.5,
                                  1.5,
                                  2.5,
                                  1.005,
                                  2.345,
                                  0.045,
                                  1e-7,
                                  9.9999999999999e-8,
                                  1e15,
                                  1e15 - 0.125,
                                  999999999999999.5,
                                  99999999999999.95,
                                  0.0001,
                                  0.00001,
                                  9.5,
                                  99.5,
                                  0.95,
                                  1234567890123.125,
                                  4503599627370496.5,
                                  1e-300,
                                  1e300};
    // Random values take every third one negative and span scales from about 1e-9 up to just below
    // 1e18.
    std::uniform_int_distribution<int> exp(-9, 17);
    std::uniform_real_distribution<double> unit(1, 10);
    std::uniform_int_distribution<long long> whole(0, 99999999);
    for (int i = 0; i < 4000; ++i) {
        const double sign = (i % 3 == 0) ? -1 : 1;
        values.push_back(sign * unit(rng) * std::pow(10.0, exp(rng)));            // long digits
        values.push_back(sign * static_cast<double>(whole(rng)) / 100);           // two decimals
        values.push_back(sign * (static_cast<double>(whole(rng)) + 0.5) / 1000);  // a half at the fourth
        values.push_back(sign * static_cast<double>(whole(rng)) / 3);             // thirds
        // A binary half at the 16th significant digit: a tie for printf.
        values.push_back(sign * (static_cast<double>(whole(rng) % 1000000 + 1000000) * 1000000 + 0.5) / 8);
    }
    return values;
}

}  // namespace

TEST(Numbers, FifteenDigitTextMatchesPrintfOverManyNumbers) {
    for (const double v : NumberFamilies()) {
        ASSERT_EQ(NumberText(v), PrintfText(v)) << PrintfText(v);
        // value_or(v) keeps the original value when RoundDecimalHalfAway gives no result, so a
        // text is still compared for it.
        const double rounded = RoundDecimalHalfAway(v, 2).value_or(v);
        ASSERT_EQ(NumberText(rounded), PrintfText(rounded)) << PrintfText(rounded);
    }
}

// The text of a rounded value, made without the general conversion, is
// printf's; so is that of a value that was not rounded as said.
TEST(Numbers, RoundedNumberTextIsPrintfs) {
    for (const double v : NumberFamilies()) {
        // The places include negatives, 15 and above, and 9999. Where RoundDecimalHalfAway gives
        // no value, only the unrounded text is checked.
        for (const int places : {-2, 0, 1, 2, 4, 6, 9, 14, 15, 16, 9999}) {
            // Any value, rounded or not, must come out as printf's text whatever places is passed.
            ASSERT_EQ(RoundedNumberText(v, places), PrintfText(v)) << PrintfText(v) << " at " << places;
            const auto r = RoundDecimalHalfAway(v, places);
            if (!r) continue;
            ASSERT_EQ(RoundedNumberText(*r, places), PrintfText(*r)) << PrintfText(*r) << " at " << places;
        }
    }
}

TEST(Numbers, RoundingMatchesDecimalTextOverManyNumbers) {
    for (const double v : NumberFamilies()) {
        // Values of 1e15 and above, or below 1e-12, are left out. Every remaining value must round
        // to a value equal to the decimal-text rounding.
        if (std::fabs(v) >= 1e15 || std::fabs(v) < 1e-12) continue;
        for (const int places : {-3, -1, 0, 1, 2, 3, 4, 6, 9, 14}) {
            const auto r = RoundDecimalHalfAway(v, places);
            ASSERT_TRUE(r.has_value()) << PrintfText(v) << " to " << places;
            ASSERT_EQ(*r, PrintfRounding(v, places)) << PrintfText(v) << " to " << places;
        }
    }
}

TEST(Numbers, Roundings) {
    // RoundHalfEven sends ties to the even integer, and the clamped form then limits the result to
    // the given range.
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(2.6), 3);
    EXPECT_EQ(RoundHalfEvenClamped(100000, 0, 9), 9);
    EXPECT_EQ(RoundHalfEvenClamped(-3, 0, 9), 0);

    // RoundDecimalHalfAway rounds ties away from zero on the decimal value. So 1.005 to 2 places
    // gives 1.01, negative places round to tens or hundreds, -0.3 to 0 places gives 0, and 1e20 is
    // kept as it is.
    struct Case {
        double value;
        int digits;
        double expected;
    } cases[] = {
        {2.345, 2, 2.35}, {-2.345, 2, -2.35}, {1234.5, 0, 1235},         {-1234.5, 0, -1235}, {0.3, 0, 0},
        {-0.3, 0, 0},     {0.004, 2, 0},      {1.005, 2, 1.01},          {1234.5, -2, 1200},  {1250, -2, 1300},
        {2.5, 0, 3},      {0, 3, 0},          {123.456789, 4, 123.4568}, {1e20, 2, 1e20},
    };
    for (const auto& c : cases) {
        const auto r = RoundDecimalHalfAway(c.value, c.digits);
        ASSERT_TRUE(r.has_value()) << c.value;
        EXPECT_EQ(*r, c.expected) << c.value << " to " << c.digits;
    }
}

// Control characters other than tab become '?'. A text longer than max is cut and followed by its
// full length in bytes, and the cut never falls inside a multi-byte UTF-8 character. So "ab"
// followed by a two-byte é at max 3 keeps only "ab".
TEST(Texts, Excerpts) {
    struct Case {
        std::string text;
        std::size_t max;
        std::string shown;
    } cases[] = {
        {"12.5", 200, "12.5"},
        {std::string("a\tb\rc\x01") + "d\x7F", 200, "a\tb?c?d?"},
        {std::string(10, 'x'), 4, "xxxx... (10 characters)"},
        {std::string("ab\xC3\xA9") + "cd", 3, "ab... (6 characters)"},  // not inside the two bytes of "é"
        {"", 200, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Excerpt(c.text, c.max), c.shown) << c.text;
        std::string out = "value ";
        AppendExcerpt(out, c.text, c.max);
        EXPECT_EQ(out, "value " + c.shown) << c.text;
    }
}

// Split keeps empty fields and returns one empty field for empty text. It matches the whole
// separator, so "\r\n" never splits on a bare "\n".
TEST(Texts, Split) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Split("a,,b", ","), (V{"a", "", "b"}));
    EXPECT_EQ(Split("", ","), (V{""}));
    EXPECT_EQ(Split("x\r\ny\r\n", "\r\n"), (V{"x", "y", ""}));
    EXPECT_EQ(Split("x\ny", "\r\n"), (V{"x\ny"}));
}

TEST(Numbers, GroupedTwoDecimals) {
    EXPECT_EQ(GroupedNumber2(1000000.0 / 1024), "976.56");
    EXPECT_EQ(GroupedNumber2(1234567.891), "1,234,567.89");
    EXPECT_EQ(GroupedNumber2(0), "0.00");
}

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/DateTime.h"

// The text forms of dates and numbers used across the program, in one place.
namespace TextForms {

// ---- dates -------------------------------------------------------------
// "MM-dd-yyyy HH:mm:ss": dates stored in the configuration.
std::string ConfigDate(DateTime d);
// "mm/dd/yyyy HH:nn:ss": dates in activity messages.
std::string DisplayDate(DateTime d);
// "mm/dd/yyyy HH:nn": dates of written values in activity messages.
std::string DisplayDateMinutes(DateTime d);
void AppendDisplayDateMinutes(std::string& out, DateTime d);
// "mm_dd_yyyy__hh_nn_ss": the time stamp in session log file names.
std::string LogFileStamp(DateTime d);
// "hh:mm:ss" (24-hour): the time at the start of each log line.
std::string TimeOfDay(DateTime d);
// The short date of log headers: "mm/dd/yyyy".
std::string ShortDate(DateTime d);
// The program's default date-time text (en-US): "m/d/yyyy h:mm:ss AM"; a
// midnight value shows the date alone, a value on day zero the time alone.
std::string SystemDateTime(DateTime d);
// "yyyy-mm-dd hh:mm:ss" (24-hour).
std::string IsoDateTime(DateTime d);
// "dd-Mon-yyyy hh:mm:ss AM" (12-hour with AM/PM).
std::string OracleDateTime(DateTime d);
// "yyyy/m/d h:nn": month, day and hour without leading zeros.
std::string SlashYmdHm(DateTime d);
void AppendSlashYmdHm(std::string& out, DateTime d);

// Reads a date written month first ("3/8/2024", "03-08-2024 14:05:09",
// "3/8/24 2:05 PM"), year first ("2024-03-08 14:05", "2024/3/8 14:05",
// "2024-03-08T14:05:09"), or a time alone ("14:05", "2:05:09 PM"; day zero).
// Fractions of a second are accepted and dropped. Blanks around are ignored.
std::optional<DateTime> ParseDate(std::string_view text);

// How a numeric date with a short first part is read: "04/03/24" is April 3
// (MDY), 4 March (DMY) or 2004 March 24 (YMD). A date that starts with a
// four-digit year ("2024-03-04", "2024/3/4") is read year first whatever the order.
enum class DateOrder : std::uint8_t { MDY, DMY, YMD };
std::optional<DateTime> ParseDate(std::string_view text, DateOrder order);
// "MDY", "DMY" or "YMD" (upper case only, as stored); nothing for another text.
std::optional<DateOrder> DateOrderNamed(std::string_view text);

// ---- numbers -----------------------------------------------------------
// A decimal number with optional sign, decimals and exponent; blanks around
// are ignored. No thousands separators, no hexadecimal, no inf or nan.
std::optional<double> ParseNumber(std::string_view text);
inline bool IsNumeric(std::string_view text) { return ParseNumber(text).has_value(); }

// Up to 15 significant digits, exponent form outside 1E-05 < |x| < 1E+15
// ("1.5", "0.0001", "1E-05", "1E+15", "-2").
std::string NumberText(double value);
// NumberText(value) for a value rounded to `places` decimal places (as
// RoundDecimalHalfAway gives it), made without the general conversion; any
// other value, or places out of 0..15, gets the same text the general way.
std::string RoundedNumberText(double value, int places);

// Thousands separators and two decimals ("##,###,##0.00"): 1234.5 -> "1,234.50".
std::string GroupedNumber2(double value);

// Rounds halves to even, as whole-number conversions do (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double value);
// Whole number in [lo, hi] from a numeric value rounded halves to even;
// values outside the range take the nearest bound.
long RoundHalfEvenClamped(double value, long lo, long hi);

// Rounds to `digits` decimal places (negative: to tens, hundreds...) with
// halves away from zero, computing on the 15-significant-digit decimal form
// of the value so that 2.345 to 2 places is 2.35. Empty when the value is
// not finite or too large for the decimal arithmetic.
std::optional<double> RoundDecimalHalfAway(double value, int digits);

// Splits at every occurrence of `separator`: "a,,b" gives "a", "", "b";
// "" gives one empty piece.
std::vector<std::string> Split(std::string_view text, std::string_view separator);

// Trims blanks (spaces and tabs) at both ends.
std::string_view Trim(std::string_view text);
std::string Upper(std::string_view text);

// How much of a text from outside (a data file's line, a configured value)
// a message quotes.
inline constexpr std::size_t kExcerptLength = 200;
// How much of a path: no longer path can be opened, so a longer one (made
// from a value that is not a path) is cut.
inline constexpr std::size_t kPathExcerptLength = 4096;

// Text from outside (a data file, a value) as a message shows it: past
// `maxLength` characters it is cut (never inside a UTF-8 sequence) and
// "... (N characters)" tells its full length; control characters (a tab
// aside) show as '?'.
std::string Excerpt(std::string_view text, std::size_t maxLength = kExcerptLength);
void AppendExcerpt(std::string& out, std::string_view text, std::size_t maxLength = kExcerptLength);
// A path as a message shows it: Excerpt at kPathExcerptLength.
std::string PathExcerpt(std::string_view path);
// The part of `text` that Excerpt shows, as it is (for messages that show
// control characters their own way); the text whole when it is short enough.
std::string_view ExcerptHead(std::string_view text, std::size_t maxLength = kExcerptLength);

// Appends the UTF-8 form of a code point (at most U+10FFFF).
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace TextForms

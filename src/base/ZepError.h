#pragma once

#include <stdexcept>
#include <string>

// The one error type of the program: a number and a description, shown as
// "number - description" wherever a caught error is reported.
class ZepError : public std::runtime_error {
public:
    ZepError(long number, std::string description)
        : std::runtime_error(std::to_string(number) + " - " + description),
          number_(number),
          description_(std::move(description)) {}

    long number() const { return number_; }
    const std::string& description() const { return description_; }
    std::string text() const { return what(); }

private:
    long number_;
    std::string description_;
};

// The error numbers the program raises itself, by what they mean; the
// numbers are those its messages have always shown. Errors of the outside
// world carry that world's numbers: the database driver's native errors,
// errno, the HTTP and ZIP libraries' codes (platform/).
namespace ZepErrors {
// No number of its own: the text of a foreign exception, or a driver call
// that failed without a diagnostic.
constexpr long Unspecified = -1;
constexpr long InvalidArgument = 5;  // "Invalid procedure call or argument"
constexpr long Overflow = 6;         // a number too large for where it goes
constexpr long SubscriptOutOfRange = 9;
constexpr long TypeMismatch = 13;  // a text that is not the number, date or flag wanted
constexpr long BadFileName = 52;   // an output file that is not open
constexpr long FileNotFound = 53;
constexpr long DeviceIoError = 57;
constexpr long PathFileAccessError = 75;  // a file that exists but cannot be read
constexpr long ObjectNotSet = 91;         // a required object (a data source) is missing
constexpr long InvalidUseOfNull = 94;     // a database column that is null where a number is needed
constexpr long DuplicateKey = 457;
constexpr long HashTableMisuse = 1001;
constexpr long UndefinedConfigKey = 10781;
}  // namespace ZepErrors

// Error numbers raised by the database layer itself (the driver's own
// errors carry the driver's native numbers).
namespace DbErrors {
constexpr long ConnectionClosed = 3704;    // the connection is not open
constexpr long NotAllowedWhenOpen = 3705;  // a setting changed on an open connection
constexpr long BadParameter = 3708;        // a parameter index or value that does not fit
}  // namespace DbErrors

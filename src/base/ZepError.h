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

// Error numbers raised by the foundation.
namespace ZepErrors {
constexpr long InvalidArgument = 5;
constexpr long DuplicateKey = 457;
constexpr long HashTableMisuse = 1001;
constexpr long UndefinedConfigKey = 10781;
}  // namespace ZepErrors

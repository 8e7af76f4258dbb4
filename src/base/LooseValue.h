#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

// A value that may be empty, null, a number, a 32-bit whole number or a text,
// kept unconverted until a reader asks for one form.
class LooseValue {
public:
    struct Empty {
        bool operator==(const Empty&) const = default;
    };
    struct Null {
        bool operator==(const Null&) const = default;
    };

    LooseValue() = default;
    static LooseValue null() {
        LooseValue v;
        v.v_ = Null{};
        return v;
    }
    LooseValue(double d) : v_(d) {}
    LooseValue(std::int32_t i) : v_(i) {}
    LooseValue(std::string s) : v_(std::move(s)) {}
    LooseValue(const char* s) : v_(std::string(s)) {}

    bool isEmpty() const { return std::holds_alternative<Empty>(v_); }
    bool isNull() const { return std::holds_alternative<Null>(v_); }
    bool isDouble() const { return std::holds_alternative<double>(v_); }
    bool isInteger() const { return std::holds_alternative<std::int32_t>(v_); }
    bool isText() const { return std::holds_alternative<std::string>(v_); }
    bool isNumber() const { return isDouble() || isInteger(); }

    // A number, or a text that reads as one. Empty and null are not numeric.
    bool isNumeric() const;
    // The number; a text is read as a number; empty gives 0; null and
    // non-numeric text give nothing.
    std::optional<double> toDouble() const;
    // The text form: numbers in the 15-significant-digit form, empty and
    // null as "".
    std::string toText() const;

    const std::string& text() const { return std::get<std::string>(v_); }
    double asDouble() const { return std::get<double>(v_); }
    std::int32_t asInteger() const { return std::get<std::int32_t>(v_); }

    bool operator==(const LooseValue&) const = default;

private:
    std::variant<Empty, Null, double, std::int32_t, std::string> v_;
};

/*
 * Answers LooseValue's conversion queries by testing which alternative it holds, in a fixed order,
 * and passing text parsing and double formatting to TextForms.
 */
#include "base/LooseValue.h"

#include "base/TextForms.h"

bool LooseValue::isNumeric() const {
    if (isNumber()) return true;
    if (isText()) return TextForms::IsNumeric(text());
    return false;
}

std::optional<double> LooseValue::toDouble() const {
    if (isDouble()) return asDouble();
    if (isInteger()) return static_cast<double>(asInteger());
    // Empty reads as zero; null falls through to nothing.
    if (isEmpty()) return 0.0;
    if (isText()) return TextForms::ParseNumber(text());
    return std::nullopt;
}

std::string LooseValue::toText() const {
    if (isDouble()) return TextForms::NumberText(asDouble());
    if (isInteger()) return std::to_string(asInteger());
    if (isText()) return text();
    return {};
}

/*
 * Converts setting texts to booleans and to 32-bit whole numbers.
 */
#include "source/SourceSettings.h"

#include <cmath>

#include "base/TextForms.h"

namespace SourceSettings {

std::optional<bool> BooleanText(std::string_view text) {
    const std::string t = TextForms::Upper(TextForms::Trim(text));
    if (t == "TRUE") return true;
    if (t == "FALSE") return false;
    if (auto n = TextForms::ParseNumber(t)) return *n != 0;
    return std::nullopt;
}

std::optional<long> WholeNumber(std::string_view text) {
    const auto n = TextForms::ParseNumber(text);
    if (!n) return std::nullopt;
    const double r = TextForms::RoundHalfEven(*n);
    // The negated test also refuses NaN. For example, 2147483647.5 rounds to the even 2147483648
    // and is refused.
    if (!(std::fabs(r) < 2147483648.0)) return std::nullopt;
    return static_cast<long>(r);
}

}  // namespace SourceSettings

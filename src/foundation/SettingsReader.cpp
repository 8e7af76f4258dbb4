#include "foundation/SettingsReader.h"

#include <cmath>

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "foundation/ZEPConfiguration.h"

namespace SettingsText {

std::optional<bool> Boolean(std::string_view text) {
    const std::string t = TextForms::Upper(TextForms::Trim(text));
    if (t == "TRUE") return true;
    if (t == "FALSE") return false;
    if (const std::optional<double> n = TextForms::ParseNumber(t)) return *n != 0.0;
    return std::nullopt;
}

std::optional<long> WholeNumber(std::string_view text, long lo, long hi) {
    const auto n = TextForms::ParseNumber(text);
    if (!n) return std::nullopt;
    const double r = TextForms::RoundHalfEven(*n);
    if (!(r >= static_cast<double>(lo) && r <= static_cast<double>(hi))) return std::nullopt;
    return static_cast<long>(r);
}

}  // namespace SettingsText

std::string SettingsReader::Text(const std::string& key) const { return config_.item(key); }

std::optional<double> SettingsReader::Number(const std::string& key) const { return TextForms::ParseNumber(Text(key)); }

std::optional<DateTime> SettingsReader::Date(const std::string& key) const { return TextForms::ParseDate(Text(key)); }

bool SettingsReader::BooleanOrThrow(const std::string& key) const {
    const auto b = Boolean(key);
    if (!b) throw ZepError(ZepErrors::TypeMismatch, "Type mismatch: the setting " + key + " is neither TRUE nor FALSE");
    return *b;
}

long SettingsReader::WholeNumberOrThrow(const std::string& key) const {
    const auto v = Number(key);
    if (!v) throw ZepError(ZepErrors::TypeMismatch, "Type mismatch: the setting " + key + " is not a number");
    return static_cast<long>(TextForms::RoundHalfEvenClamped(*v, -2147483647L, 2147483647L));
}

DateTime SettingsReader::DateOrThrow(const std::string& key) const {
    const auto d = Date(key);
    if (!d) throw ZepError(ZepErrors::TypeMismatch, "Type mismatch: the setting " + key + " is not a date");
    return *d;
}

/*
 * Turns setting texts into booleans, whole numbers, numbers and dates, and reads each Key through
 * ZEPConfiguration::item by its table path. Flag and Whole look the key up in SettingRules to
 * decide how strictly to read it or which range applies. The OrThrow forms wrap the optional
 * readers and turn an empty result into a TypeMismatch ZepError naming the key's path.
 */
#include "foundation/SettingsReader.h"

#include <cmath>
#include <stdexcept>

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "foundation/SettingRules.h"
#include "foundation/ZEPConfiguration.h"

namespace SettingsText {

std::optional<bool> Boolean(std::string_view text) {
    // Trimmed and upper-cased before any test, so " true " gives true; the same text then goes to
    // the number test, where "0" gives false and "-3" gives true.
    const std::string t = TextForms::Upper(TextForms::Trim(text));
    if (t == "TRUE") return true;
    if (t == "FALSE") return false;
    if (const std::optional<double> n = TextForms::ParseNumber(t)) return *n != 0.0;
    return std::nullopt;
}

std::optional<long> WholeNumber(std::string_view text, long lo, long hi) {
    const auto n = TextForms::ParseNumber(text);
    if (!n) return std::nullopt;
    // Rounding comes before the range test: with hi 99, "99.4" gives 99 but "99.5" rounds to 100
    // and gives nothing, while "2.5" gives 2. The negated test also turns away a NaN result.
    const double r = TextForms::RoundHalfEven(*n);
    if (!(r >= static_cast<double>(lo) && r <= static_cast<double>(hi))) return std::nullopt;
    return static_cast<long>(r);
}

}  // namespace SettingsText

std::string SettingsReader::Text(Key key) const { return config_.item(Path(key)); }

bool SettingsReader::Flag(Key key) const {
    const SettingRules::Rule* rule = SettingRules::Find(key);
    // A key with no rule, or with a rule that is not a flag, is a programming error rather than a
    // bad setting, so it raises logic_error instead of reading as off.
    if (!rule || (rule->kind != SettingRules::Kind::YesNo && rule->kind != SettingRules::Kind::TrueFalse)) {
        throw std::logic_error("not a flag: " + Path(key));
    }
    const std::string text = Text(key);
    const std::string_view on = rule->kind == SettingRules::Kind::YesNo ? "YES" : "TRUE";
    switch (rule->letters) {
        case SettingRules::Letters::Exact:
            return text == on;
        case SettingRules::Letters::AnyCase:
            return TextForms::Upper(text) == on;
        case SettingRules::Letters::AnyCaseOrNumber:
            return SettingsText::Boolean(text).value_or(false);
    }
    return false;
}

std::optional<long> SettingsReader::Whole(Key key) const {
    const SettingRules::Rule* rule = SettingRules::Find(key);
    // Keys without a WholeNumber rule fall back to the default full 32-bit range.
    if (rule && rule->kind == SettingRules::Kind::WholeNumber) {
        return SettingsText::WholeNumber(Text(key), rule->lo, rule->hi);
    }
    return SettingsText::WholeNumber(Text(key));
}

std::optional<double> SettingsReader::Number(Key key) const { return TextForms::ParseNumber(Text(key)); }

std::optional<DateTime> SettingsReader::Date(Key key) const { return TextForms::ParseDate(Text(key)); }

bool SettingsReader::BooleanOrThrow(Key key) const {
    const auto b = Boolean(key);
    if (!b)
        throw ZepError(ZepErrors::TypeMismatch,
                       "Type mismatch: the setting " + Path(key) + " is neither TRUE nor FALSE");
    return *b;
}

long SettingsReader::WholeNumberOrThrow(Key key) const {
    const auto v = Number(key);
    if (!v) throw ZepError(ZepErrors::TypeMismatch, "Type mismatch: the setting " + Path(key) + " is not a number");
    // Reads through Number, not Whole, so the key's rule range is not applied; out-of-range values
    // are clamped instead, e.g. "5000000000" gives 2147483647.
    return static_cast<long>(TextForms::RoundHalfEvenClamped(*v, -2147483647L, 2147483647L));
}

DateTime SettingsReader::DateOrThrow(Key key) const {
    const auto d = Date(key);
    if (!d) throw ZepError(ZepErrors::TypeMismatch, "Type mismatch: the setting " + Path(key) + " is not a date");
    return *d;
}

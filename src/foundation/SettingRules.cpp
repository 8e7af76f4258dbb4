/*
 * Checks and repairs setting values against the per-key rules held in the settings table. All and
 * Find take the rules from the table rows that carry one. Refusal checks a value and explains it
 * with Requirement's wording, adding a hint for near misses. ApplyTyped turns the text typed into
 * a dialog box into a Store or a Refuse, according to the rule's Box. BrokenCombinations checks
 * the fixed rules between pairs of keys in kCombinations, but only for keys that an apply changes.
 * The only state is the rule list, built once on first use.
 */
#include "foundation/SettingRules.h"

#include <algorithm>
#include <cmath>

#include "base/TextForms.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingsReader.h"
#include "foundation/SettingsTable.h"

namespace SettingRules {

namespace {

// The day boxes of the source dialog put this in for text that is not a number.
constexpr long kDaysWhenNotNumeric = 30;
constexpr const char* kValidationFailed = "Validation failed";

// IsYes needs exactly "YES". IsOn goes through SettingsText::Boolean, and text it cannot read
// counts as off.
bool IsYes(std::string_view v) { return v == "YES"; }
bool IsOn(std::string_view v) { return SettingsText::Boolean(v).value_or(false); }
bool IsNotBlank(std::string_view v) { return !TextForms::Trim(v).empty(); }

// In each entry, when the first key's value passes its test, the second key's value must pass its
// own. For example, CsvExport at YES needs CsvOutput at YES.
constexpr Combination kCombinations[] = {
    {Key::CsvExport, IsYes, Key::CsvOutput, IsYes, "must be YES",
     "If Auto Uploading CSV file, Output to CSV must be checked!"},
    {Key::CsvInput, IsYes, Key::CsvOutput, IsYes, "must be YES",
     "If importing Variables from CSV file, Output to CSV must be checked!"},
    {Key::Archive, IsOn, Key::ArchiveDataPath, IsNotBlank, "must not be blank", "Error, must specify Archive Folder"},
};

std::string Num(long v) { return std::to_string(v); }

// Tests the signed range of 16 bits, or of 32 bits for any other size. For example, 40000 fails at
// 16 bits and passes at 32.
bool FitsBits(double v, int bits) {
    const double top = bits == 16 ? 32767.0 : 2147483647.0;
    return v >= -top - 1 && v <= top;
}

DialogValue Store(std::string value, std::vector<DialogMessage> messages = {}) {
    return {DialogValue::Action::Store, std::move(value), std::move(messages)};
}

DialogValue Refuse(std::string message, std::string title = {}) {
    return {DialogValue::Action::Refuse, {}, {{std::move(message), std::move(title)}}};
}

// "from 1 to 99", or "0 or more" for a key as large as a setting holds.
std::string RangeWords(const Rule& rule) {
    // The "or more" form is used only when hi is the largest whole number a setting holds.
    if (rule.hi == kLargestWhole) return Num(rule.lo) + " or more";
    return "from " + Num(rule.lo) + " to " + Num(rule.hi);
}

// A box whose text is no number the key can hold, named as the operator sees it.
DialogValue NotANumber(const Rule& rule, std::string_view typed, std::string_view field) {
    // An empty field falls back to the key's path, so the message always names a box.
    const std::string name(field.empty() ? rule.key : field);
    return Refuse("Invalid value provided for '" + name + "': \"" + std::string(typed) + "\" is not a number " +
                      RangeWords(rule) + ". Nothing was applied.",
                  kValidationFailed);
}

// A hint is given only for YES, TRUE, NO or FALSE, trimmed and in any case. It is answered in the
// rule's own words, so "true" typed for a YesNo rule suggests "YES".
std::optional<std::string> FlagHint(const Rule& rule, std::string_view value) {
    const std::string t = TextForms::Upper(TextForms::Trim(value));
    const bool yes = t == "YES" || t == "TRUE", no = t == "NO" || t == "FALSE";
    if (!yes && !no) return std::nullopt;
    if (rule.kind == Kind::YesNo) return yes ? "YES" : "NO";
    return yes ? "TRUE" : "FALSE";
}

}  // namespace

std::span<const Rule> All() {
    // The rule list is built once, on the first call, from the table rows that have a rule. The
    // returned span refers to this static copy.
    static const std::vector<Rule> rules = [] {
        std::vector<Rule> all;
        for (const SettingsTable::Row& row : SettingsTable::Rows()) {
            if (row.hasRule) all.push_back(row.rule);
        }
        return all;
    }();
    return rules;
}

std::size_t CharacterCount(std::string_view text) {
    std::size_t n = 0;
    // Counts every byte except continuation bytes (0x80 to 0xBF), so the two bytes of "é" count as
    // one character.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

// Returns a pointer into the table's own row, or null when the key has no rule.
const Rule* Find(Key key) {
    const SettingsTable::Row& row = SettingsTable::RowOf(key);
    return row.hasRule ? &row.rule : nullptr;
}

const Rule* Find(std::string_view key) {
    // A path that names no key gives null, the same as a key without a rule.
    const std::optional<Key> k = KeyOfPath(key);
    return k ? Find(*k) : nullptr;
}

// For example, with a rule of 1 to 99, "2.5" gives 2, "150" gives 99, and "abc" gives
// whenNotNumber.
long Repaired(const Rule& rule, std::string_view text, long whenNotNumber) {
    const auto v = TextForms::ParseNumber(text);
    if (!v) return whenNotNumber;
    return static_cast<long>(TextForms::RoundHalfEvenClamped(*v, rule.lo, rule.hi));
}

std::string Requirement(const Rule& rule) {
    switch (rule.kind) {
        case Kind::YesNo:
            return rule.letters == Letters::Exact ? "must be YES or NO (upper case)"
                                                  : "must be YES or NO (in any letter case)";
        case Kind::TrueFalse:
            if (rule.letters == Letters::Exact) return "must be TRUE or FALSE (upper case)";
            if (rule.letters == Letters::AnyCase) return "must be TRUE or FALSE (in any letter case)";
            return "must be TRUE or FALSE (in any letter case) or a number (0 for FALSE)";
        case Kind::WholeNumber: {
            // When shownRange is set, it replaces the whole range and unit wording.
            if (!rule.shownRange.empty()) return "must be " + std::string(rule.shownRange);
            std::string s = "must be a whole number";
            if (!rule.unit.empty()) s += " of " + std::string(rule.unit);
            if (rule.hi == kLargestWhole) return s + ", " + Num(rule.lo) + " or more";
            return s + " from " + Num(rule.lo) + " to " + Num(rule.hi);
        }
        case Kind::Date:
            return "must be a date and time, month first, such as 03-04-2024 00:00:00";
        case Kind::Choice: {
            std::string s = "must be ";
            bool letters = false;
            // Joins the choices as "A, B or C". The note "(upper case)" is added when any choice's
            // text holds an upper-case letter.
            for (std::size_t i = 0; i < rule.choices.size(); ++i) {
                if (i > 0) s += i + 1 == rule.choices.size() ? " or " : ", ";
                s += rule.choices[i].shown;
                for (char c : rule.choices[i].text) letters = letters || (c >= 'A' && c <= 'Z');
            }
            return letters ? s + " (upper case)" : s;
        }
        case Kind::Text:
            // With a maximum set, the message states both bounds, even when the minimum is 0.
            if (rule.maxChars > 0) {
                return "must be " + std::to_string(rule.minChars) + " to " + std::to_string(rule.maxChars) +
                       " characters long";
            }
            if (rule.minChars > 0) return "must be at least " + std::to_string(rule.minChars) + " characters long";
            return "must not be blank";
    }
    return {};
}

std::optional<std::string> Refusal(const Rule& rule, std::string_view value) {
    bool ok = false;
    std::optional<std::string> hint;
    switch (rule.kind) {
        case Kind::YesNo:
        case Kind::TrueFalse: {
            const std::string_view on = rule.kind == Kind::YesNo ? "YES" : "TRUE";
            const std::string_view off = rule.kind == Kind::YesNo ? "NO" : "FALSE";
            // Exact compares as written; AnyCase upper-cases first; the numeric form is left to
            // SettingsText::Boolean.
            if (rule.letters == Letters::Exact) {
                ok = value == on || value == off;
            } else if (rule.letters == Letters::AnyCase) {
                const std::string u = TextForms::Upper(value);
                ok = u == on || u == off;
            } else {
                ok = SettingsText::Boolean(value).has_value();
            }
            // A hint is sought only after the value fails, so a valid value never carries one.
            if (!ok) hint = FlagHint(rule, value);
            break;
        }
        case Kind::WholeNumber: {
            const auto n = TextForms::ParseNumber(value);
            // The value must parse, have no fraction, and lie within lo and hi. A text that parses
            // to a whole value, such as 5, passes.
            ok = n && std::floor(*n) == *n && *n >= static_cast<double>(rule.lo) && *n <= static_cast<double>(rule.hi);
            break;
        }
        case Kind::Date:
            ok = TextForms::ParseDate(value).has_value();
            break;
        case Kind::Choice: {
            // Only an exact match with a choice's text makes the value valid. A trimmed,
            // upper-cased match with the text or an alias only gives a hint, and the first such
            // choice supplies it. The t.empty() test keeps a blank value from matching an empty
            // alias.
            const std::string t = TextForms::Upper(TextForms::Trim(value));
            for (const Choice& c : rule.choices) {
                ok = ok || value == c.text;
                const bool near =
                    t == TextForms::Upper(c.text) || (!t.empty() && (t == c.aliases[0] || t == c.aliases[1]));
                if (near && !hint) hint = std::string(c.shown);
            }
            break;
        }
        case Kind::Text: {
            const std::size_t n = CharacterCount(value);
            // Length is counted in characters by CharacterCount. notBlank also refuses text made
            // only of blanks.
            ok = (!rule.notBlank || !TextForms::Trim(value).empty()) && n >= rule.minChars &&
                 (rule.maxChars == 0 || n <= rule.maxChars);
            break;
        }
    }
    if (ok) return std::nullopt;
    std::string why = Requirement(rule);
    if (hint) why += "; did you mean " + *hint + "?";
    return why;
}

DialogValue ApplyTyped(const Rule& rule, std::string_view typed, std::string_view field) {
    // The number is parsed once, up front. The Column and Folder boxes do not use it; Column
    // parses the trimmed text itself.
    const std::optional<double> n = TextForms::ParseNumber(typed);
    switch (rule.box) {
        case Box::None:
            return Store(std::string(typed));
        case Box::Clamped: {
            if (!n) return NotANumber(rule, typed, field);
            const double r = TextForms::RoundHalfEven(*n);
            // The bits test runs before the cast to long, so the cast only ever sees a value in
            // range.
            if (!FitsBits(r, rule.boxBits)) return NotANumber(rule, typed, field);
            auto v = static_cast<long>(r);
            // A value below the range takes boxBelow, which may differ from lo; a value above it
            // takes hi.
            if (v < rule.lo) v = rule.boxBelow;
            if (v > rule.hi) v = rule.hi;
            return Store(Num(v));
        }
        case Box::PollWait: {
            const std::string name(rule.boxName);
            if (!n) return NotANumber(rule, typed, name);
            const double r = TextForms::RoundHalfEven(*n);
            if (!FitsBits(r, rule.boxBits)) return NotANumber(rule, typed, name);
            std::vector<DialogMessage> messages;
            // The rounding message appears only when the typed text holds a '.'. For example,
            // "2.5" is stored as 2 with a message, while a value with no '.' is rounded silently.
            if (typed.find('.') != std::string_view::npos) {
                messages.push_back({name + " field can only accept whole numbers. " + std::string(typed) +
                                        " will be rounded to nearest whole number",
                                    kValidationFailed});
            }
            auto v = static_cast<long>(r);
            // An out-of-range value is clamped with a message. For example, with a range of 1 to
            // 60, "0" stores 1.
            if (v < rule.lo) {
                messages.push_back(
                    {"Invalid value provided for " + name + ". Will use minimum value of " + Num(rule.lo) + ".",
                     kValidationFailed});
                v = rule.lo;
            } else if (v > rule.hi) {
                messages.push_back(
                    {"Invalid value provided for " + name + ". Will use maximum value of " + Num(rule.hi) + ".",
                     kValidationFailed});
                v = rule.hi;
            }
            return Store(Num(v), std::move(messages));
        }
        case Box::Days: {
            const std::string words(rule.boxName);
            // Text that is not a number is not refused; 30 is stored and the operator is told.
            if (!n) {
                return Store(
                    Num(kDaysWhenNotNumeric),
                    {{"Days has to be numeric.\r\rSetting value to " + Num(kDaysWhenNotNumeric) + " days", ""}});
            }
            // These bounds are compared before rounding, so a value of 0.6 with lo at 1 stores lo
            // with a message.
            if (*n < static_cast<double>(rule.lo)) {
                return Store(
                    Num(rule.lo),
                    {{"Days cannot be less than " + Num(rule.lo) + ".\r\r" + words + Num(rule.lo) + " days", ""}});
            }
            if (*n > static_cast<double>(rule.hi)) {
                return Store(
                    Num(rule.hi),
                    {{"Days cannot be greater than " + Num(rule.hi) + ".\r\r" + words + Num(rule.hi) + " days", ""}});
            }
            // Within the bounds, the value is only rounded with halves going to even.
            return Store(Num(static_cast<long>(TextForms::RoundHalfEvenClamped(*n, rule.lo, rule.hi))));
        }
        case Box::Column: {
            const std::string column = "Error, " + std::string(rule.boxName) + " column ";
            // Unlike the other boxes, the column text is trimmed before it is parsed, and a value
            // out of range is refused rather than clamped.
            const auto c = TextForms::ParseNumber(TextForms::Trim(typed));
            if (!c) {
                return Refuse(column +
                              (rule.boxChecksLow ? "must be numeric greater than " + Num(rule.lo) : "must be numeric"));
            }
            const double r = TextForms::RoundHalfEven(*c);
            // A column before the first one, or beyond what the key holds, names no column.
            if (r < static_cast<double>(rule.lo)) return Refuse(column + "cannot be less than " + Num(rule.lo));
            if (r > static_cast<double>(rule.hi)) return Refuse(column + "cannot be greater than " + Num(rule.hi));
            return Store(Num(static_cast<long>(r)));
        }
        case Box::HeaderRows: {
            // Text that is not a number, or a number above hi, is refused. A number below lo is
            // raised to lo, so with lo at 0, "-3" stores 0.
            if (!n) return NotANumber(rule, typed, field);
            const double r = TextForms::RoundHalfEven(*n);
            if (r > static_cast<double>(rule.hi)) return NotANumber(rule, typed, field);
            return Store(Num(static_cast<long>(std::max(r, static_cast<double>(rule.lo)))));
        }
        case Box::Folder:
            // A folder that is blank after trimming is refused; any other text is stored as typed,
            // without trimming.
            if (TextForms::Trim(typed).empty()) return Refuse("Error, must specify " + std::string(rule.boxName));
            return Store(std::string(typed));
    }
    return Store(std::string(typed));
}

std::span<const Combination> Combinations() { return kCombinations; }

std::vector<const Combination*> BrokenCombinations(const std::function<std::string(std::string_view)>& valueOf,
                                                   const std::set<std::string>& changed) {
    std::vector<const Combination*> broken;
    for (const Combination& c : kCombinations) {
        // A combination is checked only when one of its two keys is among the changed keys. This
        // way a pair already broken in the stored values does not block an apply that touches
        // neither key.
        if (!changed.contains(Path(c.key)) && !changed.contains(Path(c.otherKey))) continue;
        // valueOf gives each key's value as it would be after the apply, so a pair is judged with
        // both changes in place.
        if (c.holds(valueOf(Path(c.key))) && !c.needs(valueOf(Path(c.otherKey)))) broken.push_back(&c);
    }
    return broken;
}

std::string Describe(const Combination& c, std::string_view value) {
    // Builds "OTHER must be YES when KEY is YES" from the two keys' paths, the requirement and the
    // value given.
    return Path(c.otherKey) + " " + std::string(c.requirement) + " when " + Path(c.key) + " is " + std::string(value);
}

}  // namespace SettingRules

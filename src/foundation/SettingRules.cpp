#include "foundation/SettingRules.h"

#include <cmath>

#include "base/TextForms.h"
#include "foundation/SettingsReader.h"

namespace SettingRules {

namespace {

constexpr long kLargestWhole = 2147483647L;
// The day boxes of the source dialog put this in for text that is not a number.
constexpr long kDaysWhenNotNumeric = 30;
constexpr const char* kValidationFailed = "Validation failed";

constexpr Rule YesNo(std::string_view key, Letters letters = Letters::Exact) {
    Rule r;
    r.key = key;
    r.kind = Kind::YesNo;
    r.letters = letters;
    return r;
}

constexpr Rule TrueFalse(std::string_view key, Letters letters) {
    Rule r;
    r.key = key;
    r.kind = Kind::TrueFalse;
    r.letters = letters;
    return r;
}

constexpr Rule Whole(std::string_view key, long lo, long hi, std::string_view unit = {}) {
    Rule r;
    r.key = key;
    r.kind = Kind::WholeNumber;
    r.lo = lo;
    r.hi = hi;
    r.unit = unit;
    return r;
}

constexpr Rule Shown(Rule r, std::string_view range) {
    r.shownRange = range;
    return r;
}

constexpr Rule Date(std::string_view key) {
    Rule r;
    r.key = key;
    r.kind = Kind::Date;
    return r;
}

constexpr Rule OneOf(std::string_view key, std::span<const Choice> choices) {
    Rule r;
    r.key = key;
    r.kind = Kind::Choice;
    r.choices = choices;
    return r;
}

constexpr Rule Text(std::string_view key, bool notBlank, std::size_t minChars = 0, std::size_t maxChars = 0) {
    Rule r;
    r.key = key;
    r.kind = Kind::Text;
    r.notBlank = notBlank;
    r.minChars = minChars;
    r.maxChars = maxChars;
    return r;
}

// `bits`: the integer size the dialog converts to; `below`: what it stores
// for a number below the range (the lower bound unless it says otherwise).
constexpr Rule Clamped(Rule r, int bits) {
    r.box = Box::Clamped;
    r.boxBits = bits;
    r.boxBelow = r.lo;
    return r;
}

constexpr Rule BelowGives(Rule r, long value) {
    r.boxBelow = value;
    return r;
}

constexpr Rule InBox(Rule r, Box box, std::string_view name = {}, bool checksLow = false) {
    r.box = box;
    r.boxName = name;
    r.boxChecksLow = checksLow;
    return r;
}

constexpr Choice kFormats[] = {{"WIDE", "WIDE", {}}, {"NARROW", "NARROW", {}}};
constexpr Choice kDateOrders[] = {{"MDY", "MDY", {}}, {"DMY", "DMY", {}}, {"YMD", "YMD", {}}};
constexpr Choice kDelimiters[] = {{",", "\",\" (a comma)", {}}, {"\t", "a tab character", {"TAB", "\\T"}}};

constexpr std::string_view kColumn = "a column number, 1 or more (the first column is 1)";

// How each key is read decides its rule: flags compared exactly must be
// typed in upper case, flags converted leniently take any case or a number.
// The ranges are those of the settings dialogs.
constexpr Rule kRules[] = {
    Clamped(Whole("OPTIONS\\REFRESH_STATUS_SECONDS", 0, 99, "seconds"), 32),
    Clamped(Whole("OPTIONS\\REFRESH_LOG_SECONDS", 0, 99, "seconds"), 32),
    Clamped(Whole("OPTIONS\\REFRESH_LOGSIZE", 1024, 99999, "bytes"), 32),
    Whole("OPTIONS\\LOG_VERBOSITY", 0, 9),
    Clamped(Whole("OPTIONS\\KEEP_LOGS_FOR", 7, 1000, "days"), 16),
    YesNo("OPTIONS\\ENCRYPT_PROTECT_CONFIG", Letters::AnyCase),
    YesNo("OPTIONS\\PASSWORD_PROTECT_CONFIG"),
    Text("OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD", false, 5, 50),
    YesNo("OPTIONS\\PASSWORD_PROTECT_INTERACTIVE_IMPORT"),
    YesNo("OPTIONS\\DONT_OVERWRITE_VELM"),
    YesNo("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\DAILY"),
    Clamped(Whole("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\DAILY_HOUR", 0, 23), 16),
    Clamped(Whole("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\DAILY_MINUTE", 0, 59), 16),
    YesNo("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\HOURLY"),
    Clamped(Whole("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\HOURLY_MINUTE", 0, 59), 16),
    YesNo("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY"),
    BelowGives(Clamped(Whole("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY_MINUTE", 0, 1440, "minutes"), 16), 10),
    YesNo("OPTIONS\\AUTOMATED_IMPORT\\SUBMIT_CALC_REQUEST"),
    YesNo("OPTIONS\\AUTOMATED_IMPORT\\REAL_OPERATION_MODE"),
    Date("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN"),
    Clamped(Whole("OPTIONS\\AUTOMATED_IMPORT\\STARTDATE_SHIFT_MINUTE", -86400, 86400, "minutes"), 32),
    TrueFalse("OPTIONS\\PERFORMANCE\\THROTTLE", Letters::AnyCaseOrNumber),
    InBox(Whole("OPTIONS\\PERFORMANCE\\POLL_WAIT", 1, 9999, "milliseconds"), Box::PollWait,
          "Artificial Wait between Source Polling"),
    TrueFalse("OPTIONS\\PERFORMANCE\\MSG_BEFORE", Letters::AnyCaseOrNumber),
    TrueFalse("OPTIONS\\PERFORMANCE\\MSG_AFTER", Letters::AnyCaseOrNumber),
    TrueFalse("OPTIONS\\NOIU\\ASKFORDATES\\HIDE_UI", Letters::Exact),
    Date("OPTIONS\\NOIU\\ASKFORDATES\\FIX_STARTDATE"),
    Date("OPTIONS\\NOIU\\ASKFORDATES\\FIX_ENDDATE"),
    Clamped(Whole("SOURCE\\RECOVERY\\ATTEMPTS", 0, 999), 32),
    Clamped(Whole("SOURCE\\RECOVERY\\SECONDS", 1, 59, "seconds"), 32),
    TrueFalse("SOURCE\\STATICCOMMONIMPORT", Letters::AnyCaseOrNumber),
    TrueFalse("SOURCE\\CACHE\\ENABLED", Letters::Exact),
    TrueFalse("SOURCE\\CACHE\\LIMIT_BY_DATAPOINTS", Letters::Exact),
    TrueFalse("SOURCE\\CACHE\\LIMIT_BY_DAYS", Letters::Exact),
    TrueFalse("SOURCE\\CACHE\\LIMIT_BY_BYTES", Letters::Exact),
    Clamped(Whole("SOURCE\\CACHE\\LIMIT_BY_DATAPOINTS_SETPOINT", 1, 1296000), 32),
    Clamped(Whole("SOURCE\\CACHE\\LIMIT_BY_DAYS_SETPOINT", 1, 300, "days"), 32),
    Clamped(Whole("SOURCE\\CACHE\\LIMIT_BY_BYTES_SETPOINT", 1, 10368000, "bytes"), 32),
    Clamped(Whole("TARGET\\RECOVERY\\ATTEMPTS", 0, 999), 32),
    Clamped(Whole("TARGET\\RECOVERY\\SECONDS", 1, 59, "seconds"), 32),
    Shown(Whole("KORVANVELM\\KORVANVELM_CONNECTION_DBTYPE", 1, 2), "1 (Oracle) or 2 (SQL Server)"),
    Clamped(Whole("KORVANVELM\\KORVANVELM_CONNECTION_TIMEOUT", 1, 99, "seconds"), 16),
    Clamped(Whole("KORVANVELM\\KORVANVELM_CONNECTION_COMMAND_TIMEOUT", 1, 99, "seconds"), 16),
    Whole("KORVANVELM\\Y5_SERVER_INTERFACE_ID", 0, kLargestWhole),
    TrueFalse("KORVANVELM\\Y5_INDIRECT_TYPE", Letters::AnyCaseOrNumber),
    YesNo("KORVANVELM\\STOREONSTOPDATE"),
    YesNo("CSV\\CSV_OUTPUT"),
    YesNo("CSV\\CSV_OUT_OVERWRITE"),
    YesNo("CSV\\CSV_OUT_SCADA_STAT"),
    YesNo("CSV\\CSV_INPUT"),
    YesNo("CSV\\CSV_EXPORT"),
    InBox(Text("X27350\\SOURCE_DATA_PATH", true), Box::Folder, "Import Folder"),
    OneOf("X27350\\SOURCE_DATA_FORMAT", kFormats),
    TrueFalse("X27350\\HEADER_ROW_EXISTS", Letters::AnyCaseOrNumber),
    InBox(Whole("X27350\\NUMBER_HEADER_ROWS", 0, kLargestWhole, "rows"), Box::HeaderRows),
    TrueFalse("X27350\\REMOVE_SOURCEFILE", Letters::AnyCaseOrNumber),
    TrueFalse("X27350\\ARCHIVE", Letters::AnyCaseOrNumber),
    OneOf("X27350\\DATA_DELIMITER", kDelimiters),
    TrueFalse("X27350\\SEARCH_ALL_FILES_4_TAGS", Letters::AnyCaseOrNumber),
    InBox(Whole("X27350\\DAYS_TO_REMOVE_FILES", 7, 1000, "days"), Box::Days, "Setting value to "),
    InBox(Whole("X27350\\DAYS_TO_ARCHIVE", 7, 1000, "days"), Box::Days, "Setting the value to "),
    TrueFalse("X27350\\DATA\\DATETIMEONECOLUMN", Letters::AnyCaseOrNumber),
    InBox(Shown(Whole("X27350\\DATA\\DATE_COL", 1, kLargestWhole), kColumn), Box::Column, "DATE", true),
    InBox(Shown(Whole("X27350\\DATA\\TIME_COL", 1, kLargestWhole), kColumn), Box::Column, "TIME", true),
    InBox(Shown(Whole("X27350\\DATA\\TAG_COL", 1, kLargestWhole), kColumn), Box::Column, "TAG"),
    InBox(Shown(Whole("X27350\\DATA\\RESULT_COL", 1, kLargestWhole), kColumn), Box::Column, "RESULT"),
    OneOf("X27350\\DATA\\DATE_ORDER", kDateOrders),
    TrueFalse("X27350\\SORTED_ARRAY", Letters::Exact),
};

bool IsYes(std::string_view v) { return v == "YES"; }
bool IsOn(std::string_view v) { return SettingsText::Boolean(v).value_or(false); }
bool IsNotBlank(std::string_view v) { return !TextForms::Trim(v).empty(); }

constexpr Combination kCombinations[] = {
    {"CSV\\CSV_EXPORT", IsYes, "CSV\\CSV_OUTPUT", IsYes, "must be YES",
     "If Auto Uploading CSV file, Output to CSV must be checked!"},
    {"CSV\\CSV_INPUT", IsYes, "CSV\\CSV_OUTPUT", IsYes, "must be YES",
     "If importing Variables from CSV file, Output to CSV must be checked!"},
    {"X27350\\ARCHIVE", IsOn, "X27350\\ARCHIVE_DATA_PATH", IsNotBlank, "must not be blank",
     "Error, must specify Archive Folder"},
};

std::string Num(long v) { return std::to_string(v); }

bool FitsBits(double v, int bits) {
    const double top = bits == 16 ? 32767.0 : 2147483647.0;
    return v >= -top - 1 && v <= top;
}

DialogValue Store(std::string value, std::vector<DialogMessage> messages = {}) {
    return {DialogValue::Action::Store, std::move(value), std::move(messages)};
}

DialogValue Keep(std::string message, std::string title) {
    return {DialogValue::Action::KeepStored, {}, {{std::move(message), std::move(title)}}};
}

DialogValue Stop(std::vector<DialogMessage> messages) {
    return {DialogValue::Action::StopApply, {}, std::move(messages)};
}

std::string InvalidValue(const Rule& rule) {
    return "Invalid value provided for '" + std::string(rule.key) + "'. Will use previous value.";
}

std::optional<std::string> FlagHint(const Rule& rule, std::string_view value) {
    const std::string t = TextForms::Upper(TextForms::Trim(value));
    const bool yes = t == "YES" || t == "TRUE", no = t == "NO" || t == "FALSE";
    if (!yes && !no) return std::nullopt;
    if (rule.kind == Kind::YesNo) return yes ? "YES" : "NO";
    return yes ? "TRUE" : "FALSE";
}

}  // namespace

std::span<const Rule> All() { return kRules; }

std::size_t CharacterCount(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

const Rule* Find(std::string_view key) {
    for (const Rule& r : kRules) {
        if (r.key == key) return &r;
    }
    return nullptr;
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
            for (std::size_t i = 0; i < rule.choices.size(); ++i) {
                if (i > 0) s += i + 1 == rule.choices.size() ? " or " : ", ";
                s += rule.choices[i].shown;
                for (char c : rule.choices[i].text) letters = letters || (c >= 'A' && c <= 'Z');
            }
            return letters ? s + " (upper case)" : s;
        }
        case Kind::Text:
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
            if (rule.letters == Letters::Exact) {
                ok = value == on || value == off;
            } else if (rule.letters == Letters::AnyCase) {
                const std::string u = TextForms::Upper(value);
                ok = u == on || u == off;
            } else {
                ok = SettingsText::Boolean(value).has_value();
            }
            if (!ok) hint = FlagHint(rule, value);
            break;
        }
        case Kind::WholeNumber: {
            const auto n = TextForms::ParseNumber(value);
            ok = n && std::floor(*n) == *n && *n >= static_cast<double>(rule.lo) && *n <= static_cast<double>(rule.hi);
            break;
        }
        case Kind::Date:
            ok = TextForms::ParseDate(value).has_value();
            break;
        case Kind::Choice: {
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

DialogValue ApplyTyped(const Rule& rule, std::string_view typed) {
    const std::optional<double> n = TextForms::ParseNumber(typed);
    switch (rule.box) {
        case Box::None:
            return Store(std::string(typed));
        case Box::Clamped: {
            if (!n) return Keep(InvalidValue(rule), kValidationFailed);
            const double r = TextForms::RoundHalfEven(*n);
            if (!FitsBits(r, rule.boxBits)) return Stop({});
            auto v = static_cast<long>(r);
            if (v < rule.lo) v = rule.boxBelow;
            if (v > rule.hi) v = rule.hi;
            return Store(Num(v));
        }
        case Box::PollWait: {
            const std::string name(rule.boxName);
            if (!n) return Keep("Invalid value provided for " + name + ". Will use previous value.", kValidationFailed);
            std::vector<DialogMessage> messages;
            if (typed.find('.') != std::string_view::npos) {
                messages.push_back({name + " field can only accept whole numbers. " + std::string(typed) +
                                        " will be rounded to nearest whole number",
                                    kValidationFailed});
            }
            const double r = TextForms::RoundHalfEven(*n);
            if (!FitsBits(r, rule.boxBits)) return Stop(std::move(messages));
            auto v = static_cast<long>(r);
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
            if (!n) {
                return Store(
                    Num(kDaysWhenNotNumeric),
                    {{"Days has to be numeric.\r\rSetting value to " + Num(kDaysWhenNotNumeric) + " days", ""}});
            }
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
            return Store(std::string(typed));
        }
        case Box::Column: {
            const std::string column = "Error, " + std::string(rule.boxName) + " column ";
            const std::string_view t = TextForms::Trim(typed);
            const auto c = TextForms::ParseNumber(t);
            if (!c) {
                return Stop(
                    {{column + (rule.boxChecksLow ? "must be numeric greater than " + Num(rule.lo) : "must be numeric"),
                      ""}});
            }
            if (rule.boxChecksLow && *c < static_cast<double>(rule.lo)) {
                return Stop({{column + "cannot be less than " + Num(rule.lo), ""}});
            }
            return Store(std::string(t));
        }
        case Box::HeaderRows:
            return Store(n ? TextForms::NumberText(*n) : "1");
        case Box::Folder:
            if (TextForms::Trim(typed).empty()) return Stop({{"Error, must specify " + std::string(rule.boxName), ""}});
            return Store(std::string(typed));
    }
    return Store(std::string(typed));
}

std::span<const Combination> Combinations() { return kCombinations; }

std::vector<const Combination*> BrokenCombinations(const std::function<std::string(std::string_view)>& valueOf,
                                                   const std::set<std::string>& changed) {
    std::vector<const Combination*> broken;
    for (const Combination& c : kCombinations) {
        if (!changed.contains(std::string(c.key)) && !changed.contains(std::string(c.otherKey))) continue;
        if (c.holds(valueOf(c.key)) && !c.needs(valueOf(c.otherKey))) broken.push_back(&c);
    }
    return broken;
}

std::string Describe(const Combination& c, std::string_view value) {
    return std::string(c.otherKey) + " " + std::string(c.requirement) + " when " + std::string(c.key) + " is " +
           std::string(value);
}

}  // namespace SettingRules

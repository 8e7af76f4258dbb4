#pragma once

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/SettingKeys.h"

// The rules that setting values follow, in one table for every front end:
// what the readers of each key can use, and what a settings dialog stores
// when the operator types something else into the key's box. The batch
// front end refuses a value that breaks a rule (a wrong value would make
// every scheduled run fail, or be read silently as something else); the
// dialogs clamp or keep the stored value as their own rules say. Keys
// without a rule take any text.
namespace SettingRules {

// The largest whole number a setting holds (a 32-bit integer).
constexpr long kLargestWhole = 2147483647L;

enum class Kind {
    YesNo,        // "YES" / "NO"
    TrueFalse,    // "TRUE" / "FALSE"
    WholeNumber,  // from lo to hi
    Date,         // a date and time the readers can read
    Choice,       // one of a few fixed texts
    Text,         // text with a length rule
};

// How the readers of a flag compare it.
enum class Letters {
    Exact,            // upper case only: any other text counts as NO / FALSE
    AnyCase,          // compared upper-cased
    AnyCaseOrNumber,  // TRUE/FALSE in any case (blanks around ignored) or a number, 0 being FALSE
};

// What a settings dialog does with the text typed into the key's box.
enum class Box {
    None,        // no box: the dialog stores one of the allowed values itself (options, lists, pickers)
    Clamped,     // a number is rounded (halves to even) and clamped; other text is refused
    PollWait,    // as Clamped, telling the operator about each change
    Days,        // the source dialog's day boxes: rounded and clamped with a message; 30 for text that is not a number
    Column,      // the source dialog's column boxes: rounded; text that is not a number, or below lo, is refused
    HeaderRows,  // rounded and clamped; text that is not a number is refused
    Folder,      // must not be blank; a blank one is refused
};

struct Choice {
    std::string_view text;
    std::string_view shown;                   // how the requirement names it
    std::array<std::string_view, 2> aliases;  // upper-case texts typed for it by mistake ("TAB")
};

struct Rule {
    std::string_view key;  // the key's path, filled in by the settings table
    Kind kind = Kind::Text;
    Letters letters = Letters::Exact;
    long lo = 0, hi = 0;                     // WholeNumber
    std::string_view unit;                   // WholeNumber: "days", "seconds" ...; may be empty
    std::string_view shownRange;             // WholeNumber: replaces "from lo to hi" when set
    std::span<const Choice> choices;         // Choice
    bool notBlank = false;                   // Text
    std::size_t minChars = 0, maxChars = 0;  // Text, in characters; maxChars 0: no limit
    Box box = Box::None;
    int boxBits = 32;           // Clamped, PollWait: a number beyond this integer size is refused
    long boxBelow = 0;          // Clamped: stored for a number below lo
    std::string_view boxName;   // Column: the column's name; Days: the words before the day count
    bool boxChecksLow = false;  // Column: says "greater than" in its message for text that is not a number
};

// The forms a rule is written in, in the settings table.
namespace Make {

constexpr Rule YesNo(Letters letters = Letters::Exact) {
    Rule r;
    r.kind = Kind::YesNo;
    r.letters = letters;
    return r;
}

constexpr Rule TrueFalse(Letters letters) {
    Rule r;
    r.kind = Kind::TrueFalse;
    r.letters = letters;
    return r;
}

constexpr Rule Whole(long lo, long hi, std::string_view unit = {}) {
    Rule r;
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

constexpr Rule Date() {
    Rule r;
    r.kind = Kind::Date;
    return r;
}

constexpr Rule OneOf(std::span<const Choice> choices) {
    Rule r;
    r.kind = Kind::Choice;
    r.choices = choices;
    return r;
}

constexpr Rule Text(bool notBlank, std::size_t minChars = 0, std::size_t maxChars = 0) {
    Rule r;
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

}  // namespace Make

// Every rule, in the order of the configuration file.
std::span<const Rule> All();
// The rule of a key (upper case), or null when it takes any text.
const Rule* Find(std::string_view key);
const Rule* Find(Key key);

// Characters of a UTF-8 text (a byte that is not UTF-8 counts as one), as
// the length rules count them.
std::size_t CharacterCount(std::string_view text);

// A whole-number key's text as the program repairs it at start-up: rounded
// halves to even and held within the range; `whenNotNumber` for other text.
long Repaired(const Rule& rule, std::string_view text, long whenNotNumber);

// What the rule allows, as "must be ...".
std::string Requirement(const Rule& rule);
// Nothing when `value` follows the rule; else the requirement, with a hint
// when the value looks like an allowed one ("...; did you mean YES?").
std::optional<std::string> Refusal(const Rule& rule, std::string_view value);

// What a settings dialog applies for the text typed into a key's box. The
// dialog asks for every box before it stores anything: one refused box
// refuses the whole apply, and the values of the others wait for the next.
struct DialogMessage {
    std::string text;
    std::string title;  // "" for none
};
struct DialogValue {
    enum class Action {
        Store,   // store `value` (and show it in the box)
        Refuse,  // the text cannot be used (not a number, beyond what the key holds): nothing is stored
    };
    Action action = Action::Store;
    std::string value;
    std::vector<DialogMessage> messages;  // shown in this order; a refusal has exactly one, naming the box
};
// For a rule whose box is None the typed text is stored unchanged. `field`
// names the box in a refusal (the key's path when empty).
DialogValue ApplyTyped(const Rule& rule, std::string_view typed, std::string_view field = {});

// A rule between two keys: when `key` holds a value for which `holds` is
// true, `otherKey` must hold one for which `needs` is true.
struct Combination {
    Key key;
    bool (*holds)(std::string_view value);
    Key otherKey;
    bool (*needs)(std::string_view value);
    std::string_view requirement;    // what `otherKey` must be, as "must be ..."
    std::string_view dialogMessage;  // what the settings dialog says, refusing to apply
};
std::span<const Combination> Combinations();
// The combinations that the values break, among those that involve a key of
// `changed`; `valueOf` gives the value a key has (or would have).
std::vector<const Combination*> BrokenCombinations(const std::function<std::string(std::string_view)>& valueOf,
                                                   const std::set<std::string>& changed);
// "OTHER_KEY must be ... when KEY is VALUE".
std::string Describe(const Combination& combination, std::string_view value);

}  // namespace SettingRules

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/DateTime.h"
#include "foundation/SettingKeys.h"

class ZEPConfiguration;

// Conversions of setting texts, as every reader of the configuration applies
// them. Free functions for texts already read; SettingsReader for keys.
namespace SettingsText {

// The usual text-to-boolean conversion: "TRUE"/"FALSE" in any letter case
// (blanks around ignored), or a number (0 is false, anything else true).
// Nothing for other texts.
std::optional<bool> Boolean(std::string_view text);

// A numeric text as a whole number, halves rounded to even; nothing for
// texts that are not numbers or lie outside [lo, hi].
std::optional<long> WholeNumber(std::string_view text, long lo = -2147483647L - 1, long hi = 2147483647L);

}  // namespace SettingsText

// The typed readers of the settings: every part of the program reads a key
// through them, so that a key is read the same way everywhere (the way its
// rule in the settings table says). The "OrThrow" forms raise the type
// mismatch (13) that a broken setting causes where it is used, naming the key.
class SettingsReader {
public:
    explicit SettingsReader(const ZEPConfiguration& config) : config_(config) {}

    std::string Text(Key key) const;
    // A YES/NO or TRUE/FALSE key as the program acts on it: compared exactly
    // (capitals only), in any letter case, or as the usual text-to-boolean
    // conversion, as its rule says. A text it cannot read counts as off.
    bool Flag(Key key) const;
    // The text as a whole number (halves rounded to even) within the key's
    // range; nothing for other texts.
    std::optional<long> Whole(Key key) const;
    std::optional<double> Number(Key key) const;
    std::optional<DateTime> Date(Key key) const;
    std::optional<bool> Boolean(Key key) const { return SettingsText::Boolean(Text(key)); }

    // "TRUE"/"FALSE" (or a number); error 13 "... is neither TRUE nor FALSE".
    bool BooleanOrThrow(Key key) const;
    // A number rounded halves to even and clamped to the 32-bit range; error
    // 13 "... is not a number".
    long WholeNumberOrThrow(Key key) const;
    // A date in any of the accepted forms; error 13 "... is not a date".
    DateTime DateOrThrow(Key key) const;

private:
    const ZEPConfiguration& config_;
};

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/DateTime.h"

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

// Typed reads of configuration keys. The "OrThrow" forms raise the type
// mismatch (13) that a broken setting causes where it is used, naming the key.
class SettingsReader {
public:
    explicit SettingsReader(const ZEPConfiguration& config) : config_(config) {}

    std::string Text(const std::string& key) const;
    // The keys compared exactly: "YES" and "TRUE" in capitals only.
    bool IsYes(const std::string& key) const { return Text(key) == "YES"; }
    bool IsExactlyTrue(const std::string& key) const { return Text(key) == "TRUE"; }

    std::optional<bool> Boolean(const std::string& key) const { return SettingsText::Boolean(Text(key)); }
    std::optional<double> Number(const std::string& key) const;
    std::optional<DateTime> Date(const std::string& key) const;

    // "TRUE"/"FALSE" (or a number); error 13 "... is neither TRUE nor FALSE".
    bool BooleanOrThrow(const std::string& key) const;
    // A number rounded halves to even and clamped to the 32-bit range; error
    // 13 "... is not a number".
    long WholeNumberOrThrow(const std::string& key) const;
    // A date in any of the accepted forms; error 13 "... is not a date".
    DateTime DateOrThrow(const std::string& key) const;

private:
    const ZEPConfiguration& config_;
};

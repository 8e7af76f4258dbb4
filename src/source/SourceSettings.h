#pragma once

#include <optional>
#include <string_view>

// Conversions of setting texts as the source reader applies them.
namespace SourceSettings {

// The usual text-to-boolean conversion: "TRUE"/"FALSE" in any letter case,
// or a number (0 is false, anything else true). Nothing for other texts.
std::optional<bool> BooleanText(std::string_view text);

// A numeric text as a whole number, halves rounded to even; nothing for
// texts that are not numbers or do not fit.
std::optional<long> WholeNumber(std::string_view text);

}  // namespace SourceSettings

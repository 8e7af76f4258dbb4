/*
 * Keeps the configuration password rules on the two protection keys. It reads them for IsOn and
 * IsCurrentPassword, checks new passwords, and writes both keys in memory only, leaving the save
 * to the caller.
 */
#include "foundation/ConfigProtection.h"

#include "foundation/SettingRules.h"
#include "foundation/ZEPConfiguration.h"

namespace ConfigProtection {

// Any other value, "yes" or empty included, means protection is off.
bool IsOn(const ZEPConfiguration& config) { return config.item(kFlagKey) == "YES"; }

bool IsCurrentPassword(const ZEPConfiguration& config, const std::string& typed) {
    return typed == config.item(kPasswordKey);
}

std::optional<std::string> NewPasswordRefusal(const std::string& typed, const std::string& repeated) {
    if (typed != repeated) return kPasswordsDiffer;
    // The length bounds come from the password key's rule.
    const SettingRules::Rule& rule = *SettingRules::Find(kPasswordKey);
    // The length is counted by SettingRules::CharacterCount, not by size().
    const std::size_t n = SettingRules::CharacterCount(typed);
    if (n < rule.minChars) return "Password must be at least " + std::to_string(rule.minChars) + " characters long.";
    // Longer ones could not be typed into the password boxes of the settings dialogs.
    if (n > rule.maxChars) return "Password must be at most " + std::to_string(rule.maxChars) + " characters long.";
    return std::nullopt;
}

void SwitchOn(ZEPConfiguration& config, const std::string& newPassword) {
    // The password is stored before the flag turns on.
    config.setItem(kPasswordKey, newPassword);
    config.setItem(kFlagKey, "YES");
}

// The stored password stays in place after protection is switched off.
void SwitchOff(ZEPConfiguration& config) { config.setItem(kFlagKey, "NO"); }

}  // namespace ConfigProtection

#pragma once

#include <optional>
#include <string>
#include "foundation/SettingKeys.h"

class ZEPConfiguration;

// The configuration password. Protection is on only while
// "OPTIONS\PASSWORD_PROTECT_CONFIG" is exactly "YES"; passwords are compared
// exactly (letter case counts, nothing trimmed). The two keys change only
// through SwitchOn and SwitchOff, after the caller has asked for the
// passwords.
namespace ConfigProtection {

inline constexpr Key kFlagKey = Key::PasswordProtectConfig;
inline constexpr Key kPasswordKey = Key::PasswordProtectConfigPassword;
inline constexpr const char* kInvalidPassword = "Provided Current Password is invalid";
inline constexpr const char* kPasswordsDiffer = "New passwords do not match.";

bool IsOn(const ZEPConfiguration& config);
bool IsCurrentPassword(const ZEPConfiguration& config, const std::string& typed);
// Why a new password typed twice is refused, the mismatch before the
// length; nothing when it is accepted.
std::optional<std::string> NewPasswordRefusal(const std::string& typed, const std::string& repeated);
// In memory: store the new password, then switch protection on.
void SwitchOn(ZEPConfiguration& config, const std::string& newPassword);
void SwitchOff(ZEPConfiguration& config);

}  // namespace ConfigProtection

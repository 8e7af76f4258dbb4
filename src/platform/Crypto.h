#pragma once

#include <optional>
#include <string>

// Authenticated encryption of a text with a passphrase (AES-256-GCM, key from
// PBKDF2-HMAC-SHA256 with a random salt). The result is base64 text carrying
// salt, nonce, tag and cipher text; decryption fails on any change to it.
namespace Crypto {
std::optional<std::string> EncryptText(const std::string& plain, const std::string& passphrase);
std::optional<std::string> DecryptText(const std::string& sealed, const std::string& passphrase);
}  // namespace Crypto

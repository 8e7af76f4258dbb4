/*
 * Seals a text as base64 of one byte block: four marker bytes, a 16-byte random salt, a 12-byte
 * random nonce, the 16-byte GCM tag, then the cipher text, which under GCM is as long as the plain
 * text. EncryptText fills that block in place and encodes it. DecryptText decodes it, checks the
 * marker and the length, derives the same key from the stored salt and lets the GCM tag check
 * decide. The key is derived again on each call and never kept between calls.
 */
#include "platform/Crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <vector>

namespace Crypto {

namespace {
constexpr unsigned char kMagic[4] = {'Z', 'C', 'G', '1'};
constexpr int kSaltLen = 16, kIvLen = 12, kTagLen = 16, kKeyLen = 32, kIterations = 20000;

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// A 32-byte key from the passphrase and the 16 bytes at `salt`, with 20000 rounds of HMAC-SHA256;
// false when OpenSSL reports failure.
bool deriveKey(const std::string& pass, const unsigned char* salt, unsigned char* key) {
    return PKCS5_PBKDF2_HMAC(pass.data(), static_cast<int>(pass.size()), salt, kSaltLen, kIterations, EVP_sha256(),
                             kKeyLen, key) == 1;
}

std::string base64(const std::vector<unsigned char>& in) {
    // EVP_EncodeBlock writes four characters per three bytes, padding the last group, plus a
    // closing NUL, hence the extra byte; the size is then cut to the count it returns. Example: 5
    // bytes give 4*((5+2)/3)=8 characters in a 9-byte buffer, resized to 8.
    std::string out(4 * ((in.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), in.data(), static_cast<int>(in.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::optional<std::vector<unsigned char>> unbase64(const std::string& text) {
    std::string in;
    for (char c : text) {
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') in += c;
    }
    // Whitespace is dropped first so that wrapped text still decodes; what remains must be whole
    // groups of four characters, and an empty text is refused.
    if (in.empty() || in.size() % 4 != 0) return std::nullopt;
    std::vector<unsigned char> out(in.size() / 4 * 3 + 1);
    const int n =
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size()));
    if (n < 0) return std::nullopt;
    size_t len = static_cast<size_t>(n);
    // EVP_DecodeBlock counts three bytes for every four characters, padding included, so each
    // trailing '=' is subtracted here: "QQ==" decodes to 3, minus 2, leaving 1 byte.
    if (in.size() >= 1 && in[in.size() - 1] == '=') --len;
    if (in.size() >= 2 && in[in.size() - 2] == '=') --len;
    out.resize(len);
    return out;
}
}  // namespace

std::optional<std::string> EncryptText(const std::string& plain, const std::string& passphrase) {
    // The block is sized exactly: 48 bytes of header plus one cipher byte per plain byte.
    std::vector<unsigned char> out(sizeof kMagic + kSaltLen + kIvLen + kTagLen + plain.size());
    unsigned char* salt = out.data() + sizeof kMagic;
    unsigned char* iv = salt + kSaltLen;
    unsigned char* tag = iv + kIvLen;
    unsigned char* ct = tag + kTagLen;
    std::copy(std::begin(kMagic), std::end(kMagic), out.begin());
    if (RAND_bytes(salt, kSaltLen) != 1 || RAND_bytes(iv, kIvLen) != 1) return std::nullopt;
    unsigned char key[kKeyLen];
    if (!deriveKey(passphrase, salt, key)) return std::nullopt;
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0, fin = 0;
    // Init, update and final must each return 1; the tag can only be fetched after final, and it
    // is written into its slot in the header.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key, iv) != 1 ||
        EVP_EncryptUpdate(ctx.get(), ct, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), ct + len, &fin) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagLen, tag) != 1) {
        return std::nullopt;
    }
    return base64(out);
}

std::optional<std::string> DecryptText(const std::string& sealed, const std::string& passphrase) {
    const auto raw = unbase64(sealed);
    const size_t header = sizeof kMagic + kSaltLen + kIvLen + kTagLen;
    // A text that is not base64, too short for the header, or without the marker is refused before
    // any key is derived.
    if (!raw || raw->size() < header || !std::equal(std::begin(kMagic), std::end(kMagic), raw->begin())) {
        return std::nullopt;
    }
    const unsigned char* salt = raw->data() + sizeof kMagic;
    const unsigned char* iv = salt + kSaltLen;
    const unsigned char* tag = iv + kIvLen;
    const unsigned char* ct = tag + kTagLen;
    const int ctLen = static_cast<int>(raw->size() - header);
    unsigned char key[kKeyLen];
    if (!deriveKey(passphrase, salt, key)) return std::nullopt;
    std::string plain(static_cast<size_t>(ctLen), '\0');
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0, fin = 0;
    // The expected tag is given before EVP_DecryptFinal_ex, which fails on a mismatch, so a wrong
    // passphrase and an altered text both end in nullopt.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key, iv) != 1 ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len, ct, ctLen) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagLen, const_cast<unsigned char*>(tag)) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &fin) != 1) {
        return std::nullopt;
    }
    // len plus fin bytes are the plain text; an empty cipher text yields an empty string.
    plain.resize(static_cast<size_t>(len) + static_cast<size_t>(fin));
    return plain;
}

}  // namespace Crypto

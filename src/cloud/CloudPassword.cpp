/*
 * Turns a password into its stored text and back. ScramblePassword reverses the password, lowers
 * each character's code by its 1-based position plus 2, and wraps the result in "|~", two leading
 * random fillers and three trailing ones. UnscramblePassword drops those seven characters and adds
 * the shift back.
 */
#include "cloud/CloudPassword.h"

#include <chrono>
#include <random>

#include "base/ZepError.h"

std::string ScramblePassword(const std::string& password) {
    static std::mt19937 rng(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int> filler(1, 128);
    auto randomChar = [&] { return static_cast<char>(filler(rng)); };
    const int len = static_cast<int>(password.size());
    std::string out = "|~";
    out += randomChar();
    out += randomChar();
    // The loop walks from the last character. For "ab" both become code 94 ('b' 98 − 2 − 2, 'a' 97
    // − 2 − 1), giving "|~", two fillers, "^^" and three fillers.
    for (int n = len; n >= 1; --n) {
        const int code = static_cast<unsigned char>(password[static_cast<size_t>(n - 1)]) - 2 - n;
        // Below 0 the form has no character for it, and a 0 would end the
        // value in the configuration file: refuse rather than save a
        // password that reads back wrong.
        if (code < 1) {
            throw ZepError(ZepErrors::InvalidArgument, "Invalid procedure call or argument: character " +
                                                           std::to_string(n) + " of the password cannot be stored");
        }
        out += static_cast<char>(code);
    }
    for (int i = 0; i < 3; ++i) out += randomChar();
    return out;
}

std::string UnscramblePassword(const std::string& stored) {
    if (stored.size() < 7) return {};
    // This skips "|~" and the two leading fillers and drops the three trailing ones. For a
    // character at index i of t, the amount added back, m − i + 1, is its place in the clear
    // password.
    const std::string t = stored.substr(4, stored.size() - 7);
    const int m = static_cast<int>(t.size());
    std::string out;
    for (int i = m; i >= 1; --i) {
        const int code = static_cast<unsigned char>(t[static_cast<size_t>(i - 1)]) + 2 + (m - i + 1);
        out += static_cast<char>(code);
    }
    return out;
}

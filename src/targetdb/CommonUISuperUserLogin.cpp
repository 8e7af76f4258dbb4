/*
 * Checks a super-user login against the root USER table. Check reads the user's row and turns the
 * stored password into clear text with DecodeVelmPassword, then compares it and checks the user
 * type. EncodeVelmPassword produces the stored form that the decoding reverses.
 */
#include "targetdb/CommonUISuperUserLogin.h"

#include "base/TextForms.h"
#include "platform/DbConnection.h"

namespace CommonUISuperUserLogin {

std::optional<std::string> DecodeVelmPassword(const std::string& stored) {
    if (stored.size() < 5) return std::nullopt;
    // Drops two leading and three trailing characters; a stored value of exactly 5 characters
    // gives an empty body and so an empty password.
    const std::string body = stored.substr(2, stored.size() - 5);
    std::string clear;
    int k = 0;
    for (auto it = body.rbegin(); it != body.rend(); ++it) {
        ++k;
        // Walks the body from its end: the last character is raised by 28, the one before it by
        // 29, and so on, wrapping within char.
        clear += static_cast<char>(static_cast<unsigned char>(*it) + 27 + k);
    }
    return clear;
}

std::string EncodeVelmPassword(const std::string& password, const std::string& front, const std::string& back) {
    std::string body(password.size(), ' ');
    for (std::size_t i = 0; i < password.size(); ++i) {
        const int k = static_cast<int>(i) + 1;
        // Character i is lowered by 28 + i and placed at the mirrored position, which is exactly
        // what the decoding loop undoes.
        body[password.size() - 1 - i] = static_cast<char>(static_cast<unsigned char>(password[i]) - 27 - k);
    }
    return front.substr(0, 2) + body + back.substr(0, 3);
}

std::string Check(DbConnection& root, const std::string& user, const std::string& password) {
    if (TextForms::Trim(user).empty() || TextForms::Trim(password).empty()) return kInvalid;
    try {
        const DbRows rows = root.Query("select * from \"USER\" WHERE USERNAME=?",
                                       {DbValue(TextForms::Upper(std::string(TextForms::Trim(user))))});
        if (rows.empty()) return kInvalid;
        const int pwdColumn = rows.column("password");
        const int typeColumn = rows.column("usertype");
        if (pwdColumn < 0 || typeColumn < 0) return kInvalid;
        const LooseValue& stored = rows.rows.front().at(static_cast<std::size_t>(pwdColumn));
        const auto clear = DecodeVelmPassword(stored.isNull() ? std::string() : stored.toText());
        // Both sides are trimmed and upper-cased, so the comparison ignores case and surrounding
        // spaces.
        if (!clear || TextForms::Upper(std::string(TextForms::Trim(*clear))) !=
                          TextForms::Upper(std::string(TextForms::Trim(password)))) {
            return kInvalid;
        }
        const LooseValue& type = rows.rows.front().at(static_cast<std::size_t>(typeColumn));
        // The type must equal "Super" exactly, case and spaces included; a null type also refuses.
        if (type.isNull() || type.toText() != "Super") return kNotSuper;
        return {};
    } catch (...) {
        return kInvalid;
    }
}

}  // namespace CommonUISuperUserLogin

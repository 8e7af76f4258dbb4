#pragma once

#include <optional>
#include <string>

class DbConnection;

// The check behind the super-user login that an interactive import asks for
// when "OPTIONS\PASSWORD_PROTECT_INTERACTIVE_IMPORT" is "YES": the Velm user
// must exist, its password must match, and its type must be "Super". The
// login window and the batch front end's --velm-user both use it.
namespace CommonUISuperUserLogin {

constexpr const char* kInvalid = "Access Denied - Invalid Username or Password";
constexpr const char* kNotSuper = "Access Denied - You need to have Super User priviledges";

// A Velm user's stored password in clear: the first two and the last three
// characters dropped, the rest taken from the last to the first, the k-th
// taken raised by 27 + k. Nothing when the stored text is too short.
std::optional<std::string> DecodeVelmPassword(const std::string& stored);
// The stored form of a password (with the given padding), for tests and
// tools that create users.
std::string EncodeVelmPassword(const std::string& password, const std::string& front = "ZX",
                               const std::string& back = "QQQ");

// Empty when the user may import; otherwise the message that refuses it. The
// name reaches SQL as a bound parameter. Any error counts as a failed login.
std::string Check(DbConnection& root, const std::string& user, const std::string& password);

}  // namespace CommonUISuperUserLogin

#pragma once

// Reading the cloud service's JSON answers; for the cloud sources only.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace CloudJson {
// Members in the order of the answer.
using Json = nlohmann::ordered_json;

// How deeply an answer may nest its arrays and objects.
constexpr int kMaxDepth = 64;

// The parsed answer, or nothing when it is not JSON or nests deeper than
// kMaxDepth.
std::optional<Json> Parse(const std::string& text);
// A value as the answer wrote it: a string's text, a number's digits,
// true/false, "" for null, the JSON text of an object or array.
std::string ValueText(const Json& value);
// The member `name` of an object as text, or nothing when absent.
std::optional<std::string> Member(const Json& object, const char* name);
}  // namespace CloudJson

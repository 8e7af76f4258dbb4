#include "cloud/CloudJson.h"

namespace CloudJson {

namespace {
// The deepest nesting of arrays and objects in a JSON text (brackets inside
// strings not counted), stopping once past `limit`.
int NestingDepth(const std::string& text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest && (deepest = depth) > limit) break;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}
}  // namespace

std::optional<Json> Parse(const std::string& text) {
    // The service's answers are a few levels deep; a deeper one is not read
    // at all, so that no answer can exhaust the stack of the readers that
    // walk it (or of the parser's own recursion).
    if (NestingDepth(text, kMaxDepth) > kMaxDepth) return std::nullopt;
    Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::string ValueText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    return value.dump();
}

std::optional<std::string> Member(const Json& object, const char* name) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(name);
    if (it == object.end()) return std::nullopt;
    return ValueText(*it);
}

}  // namespace CloudJson

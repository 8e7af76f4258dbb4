/*
 * Turns an error answer body into code/description pairs by walking the parsed JSON depth first.
 * Collect passes the name of the nearest object member down into arrays, so
 * {"error":"invalid_grant","codes":[1,2]} gives ("error","invalid_grant"), ("codes","1") and
 * ("codes","2").
 */
#include "cloud/CFFErrorCSV.h"

#include "cloud/CloudJson.h"

namespace {
void Collect(const CloudJson::Json& value, const std::string& key, std::vector<CFFErrorCSV>& out) {
    if (value.is_object()) {
        for (const auto& [name, member] : value.items()) Collect(member, name, out);
    } else if (value.is_array()) {
        for (const auto& element : value) Collect(element, key, out);
    } else {
        out.push_back({key, CloudJson::ValueText(value)});
    }
}
}  // namespace

std::vector<CFFErrorCSV> CFFErrorCSV::ParseText(const std::string& sResponseText) {
    std::vector<CFFErrorCSV> items;
    if (sResponseText.empty()) return items;
    const auto json = CloudJson::Parse(sResponseText);
    // A body that parses to a bare string or number is kept whole, like text that is not JSON.
    if (!json || !(json->is_object() || json->is_array())) {
        items.push_back({"", sResponseText});
        return items;
    }
    Collect(*json, "", items);
    return items;
}

#include "platform/OdbcConnectionString.h"

#include <cstdlib>

#include "base/TextForms.h"

namespace {

bool SameKey(const std::string& a, const std::string& b) { return TextForms::Upper(a) == TextForms::Upper(b); }

// ODBC reads a value up to the next ';' unless it is enclosed in braces, in
// which a '}' is doubled.
std::string OdbcValue(const std::string& v, bool alwaysBrace = false) {
    const bool special = v.find_first_of(";{}") != std::string::npos ||
                         (!v.empty() && (v.front() == ' ' || v.back() == ' '));
    if (!alwaysBrace && !special) return v;
    std::string out = "{";
    for (char c : v) {
        out += c;
        if (c == '}') out += '}';
    }
    return out + "}";
}

std::string DriverFor(const std::string& provider, const OdbcDriverNames& drivers) {
    const std::string p = TextForms::Upper(TextForms::Trim(provider));
    if (p == "SQLNCLI" || p == "SQLNCLI11") return drivers.sqlServer;
    if (p == "ORAOLEDB.ORACLE") return drivers.oracle;
    return std::string(TextForms::Trim(provider));
}

// The non-blank items as written, without their separators.
std::vector<std::string> RawItems(const std::string& text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(start, end - start);
        start = end + 1;
        if (!TextForms::Trim(item).empty()) items.push_back(std::move(item));
    }
    return items;
}

std::pair<std::string, std::string> SplitItem(const std::string& item) {
    const std::size_t eq = item.find('=');
    std::string key(TextForms::Trim(item.substr(0, eq)));
    std::string value(eq == std::string::npos ? std::string_view() : TextForms::Trim(std::string_view(item).substr(eq + 1)));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return {std::move(key), std::move(value)};
}

}  // namespace

OdbcDriverNames OdbcDriverNames::FromEnvironment() {
    OdbcDriverNames names;
    if (const char* s = std::getenv("X27350_ODBC_SQLSERVER_DRIVER"); s && *s) names.sqlServer = s;
    if (const char* s = std::getenv("X27350_ODBC_ORACLE_DRIVER"); s && *s) names.oracle = s;
    return names;
}

std::vector<std::pair<std::string, std::string>> ConnectionStringItems(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> items;
    for (const std::string& raw : RawItems(text)) items.push_back(SplitItem(raw));
    return items;
}

std::string ConnectionStringItem(const std::string& text, const std::string& key) {
    for (const auto& [k, v] : ConnectionStringItems(text)) {
        if (SameKey(k, key)) return v;
    }
    return {};
}

std::string TranslateToOdbc(const std::string& oleDb, const OdbcDriverNames& drivers) {
    static const std::pair<const char*, const char*> renamed[] = {
        {"Data Source", "Server"}, {"Initial Catalog", "Database"}, {"User ID", "UID"},
        {"Password", "PWD"},       {"Application Name", "APP"},
    };
    std::string out;
    auto add = [&](const std::string& key, const std::string& value) {
        if (!out.empty()) out += ';';
        out += key + "=" + value;
    };
    for (const std::string& raw : RawItems(oleDb)) {
        const auto [key, value] = SplitItem(raw);
        if (SameKey(key, "Provider")) {
            add("Driver", OdbcValue(DriverFor(value, drivers), true));
            continue;
        }
        if (SameKey(key, "OLE DB Services") || SameKey(key, "Persist Security Info")) continue;
        bool done = false;
        for (const auto& [from, to] : renamed) {
            if (SameKey(key, from)) {
                add(to, OdbcValue(value));
                done = true;
                break;
            }
        }
        if (!done) out += (out.empty() ? "" : ";") + raw;
    }
    return out;
}

#include "platform/OdbcConnectionString.h"

#include <algorithm>
#include <cstdlib>

#include "base/TextForms.h"

namespace {

bool SameKey(const std::string& a, const std::string& b) { return TextForms::Upper(a) == TextForms::Upper(b); }

// ODBC reads a value up to the next ';' unless it is enclosed in braces, in
// which a '}' is doubled.
std::string OdbcValue(const std::string& v, bool alwaysBrace = false) {
    const bool special =
        v.find_first_of(";{}") != std::string::npos || (!v.empty() && (v.front() == ' ' || v.back() == ' '));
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

// One item of a connection string: its text as written (without the
// separator), its key and its value (trimmed, quotes removed).
struct RawItem {
    std::string text;
    std::string key;
    std::string value;
};

std::string TrimmedPart(const std::string& text, std::size_t from, std::size_t to) {
    return std::string(TextForms::Trim(std::string_view(text).substr(from, to - from)));
}

// Splits at the ';' between items. A value that starts with a double or a
// single quote runs to the matching closing quote (the quote doubled inside
// stands for itself), so that a quoted value may hold ';' and '=' without
// starting a new item.
std::vector<RawItem> RawItems(const std::string& text) {
    std::vector<RawItem> items;
    const std::size_t n = text.size();
    std::size_t pos = 0;
    while (pos <= n) {
        const std::size_t start = pos;
        RawItem item;
        const std::size_t eq = text.find_first_of("=;", pos);
        if (eq == std::string::npos || text[eq] == ';') {
            pos = eq == std::string::npos ? n : eq;
            item.key = TrimmedPart(text, start, pos);
        } else {
            item.key = TrimmedPart(text, start, eq);
            pos = eq + 1;
            while (pos < n && text[pos] == ' ') ++pos;
            if (pos < n && (text[pos] == '"' || text[pos] == '\'')) {
                const char quote = text[pos++];
                bool closed = false;
                while (pos < n && !closed) {
                    if (text[pos] != quote) {
                        item.value += text[pos++];
                    } else if (pos + 1 < n && text[pos + 1] == quote) {
                        item.value += quote;
                        pos += 2;
                    } else {
                        ++pos;
                        closed = true;
                    }
                }
                // An unclosed quote is part of the value, as written.
                if (!closed) item.value.insert(item.value.begin(), quote);
            }
            // Unquoted text (or what follows a closing quote) up to the separator.
            const std::size_t end = std::min(text.find(';', pos), n);
            item.value += TrimmedPart(text, pos, end);
            pos = end;
        }
        item.text = text.substr(start, pos - start);
        ++pos;  // past the ';'
        if (!TextForms::Trim(item.text).empty()) items.push_back(std::move(item));
    }
    return items;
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
    for (RawItem& raw : RawItems(text)) items.emplace_back(std::move(raw.key), std::move(raw.value));
    return items;
}

std::string ConnectionStringItem(const std::string& text, const std::string& key) {
    for (const auto& [k, v] : ConnectionStringItems(text)) {
        if (SameKey(k, key)) return v;
    }
    return {};
}

std::string QuoteConnectionValue(const std::string& value) {
    const bool plain = value.find_first_of(";\"'{}=") == std::string::npos &&
                       (value.empty() || (value.front() != ' ' && value.back() != ' '));
    if (plain) return value;
    std::string out = "\"";
    for (char c : value) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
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
    for (const RawItem& item : RawItems(oleDb)) {
        const std::string& key = item.key;
        const std::string& value = item.value;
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
        if (!done) out += (out.empty() ? "" : ";") + item.text;
    }
    return out;
}

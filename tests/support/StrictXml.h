#pragma once

#include <iconv.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

// Checks a document the way a strict XML 1.0 parser would, so that the
// configuration file is known to be readable by other tools: UTF-8 that
// decodes (glibc's converter, not the code under test), every character and
// every character reference a character XML 1.0 allows, and a document that
// parses. xmllint, where installed, has the last word. Nothing when the
// document passes, else what is wrong.
inline std::optional<std::string> StrictXmlProblem(const std::string& xml, const std::string& path = "") {
    auto xmlChar = [](std::uint32_t c) {
        return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
               (c >= 0x10000 && c <= 0x10FFFF);
    };
    iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "no UTF-8 converter";
    std::vector<char> wide(xml.size() * 4 + 4);
    char* in = const_cast<char*>(xml.data());
    size_t inLeft = xml.size(), outLeft = wide.size();
    char* out = wide.data();
    const size_t converted = iconv(cd, &in, &inLeft, &out, &outLeft);
    iconv_close(cd);
    if (converted == static_cast<size_t>(-1) || inLeft != 0) {
        return "not UTF-8 at byte " + std::to_string(xml.size() - inLeft);
    }
    const size_t count = (wide.size() - outLeft) / 4;
    for (size_t i = 0; i < count; ++i) {
        std::uint32_t c = 0;
        for (int b = 3; b >= 0; --b) c = (c << 8) | static_cast<unsigned char>(wide[i * 4 + static_cast<size_t>(b)]);
        if (!xmlChar(c)) return "character " + std::to_string(c) + " not allowed in XML 1.0";
    }
    for (size_t at = xml.find("&#"); at != std::string::npos; at = xml.find("&#", at + 2)) {
        const bool hex = at + 2 < xml.size() && xml[at + 2] == 'x';
        const std::uint32_t c =
            static_cast<std::uint32_t>(std::strtoul(xml.c_str() + at + (hex ? 3 : 2), nullptr, hex ? 16 : 10));
        if (!xmlChar(c)) return "character reference " + xml.substr(at, 8) + " not allowed in XML 1.0";
    }
    pugi::xml_document doc;
    if (const pugi::xml_parse_result r = doc.load_buffer(xml.data(), xml.size()); !r) {
        return std::string("does not parse: ") + r.description();
    }
    if (!path.empty() && std::system("command -v xmllint >/dev/null 2>&1") == 0) {
        const std::string command = "xmllint --noout '" + path + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0) return "xmllint refuses " + path;
    }
    return std::nullopt;
}

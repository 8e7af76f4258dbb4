/*
 * Form-encodes text byte by byte; EncodeAttribute builds one name=value pair whose name is left as
 * written.
 */
#include "cloud/CFormUrlEncoderCSV.h"

std::string CFormUrlEncoderCSV::Encode(const std::string& Text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(Text.size() * 3);
    for (const char ch : Text) {
        // Comparing unsigned bytes keeps UTF-8 bytes above 0x7F out of the letter ranges, and
        // keeps the hex table indexes at 0..15.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            // High nibble first, then low: "é" (bytes C3 A9) becomes "%C3%A9".
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string CFormUrlEncoderCSV::EncodeAttribute(const std::string& attrib, const std::string& Text) {
    return attrib + "=" + Encode(Text);
}

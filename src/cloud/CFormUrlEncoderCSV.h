#pragma once

#include <string>

// Form encoding of request bodies: letters and digits stay, a space becomes
// "+", every other byte "%" and two upper-case hex digits (so "-", "_", "."
// and "~" are encoded too). Text is UTF-8, encoded byte by byte.
class CFormUrlEncoderCSV {
public:
    static std::string Encode(const std::string& Text);
    // attrib + "=" + the encoded text; the caller joins pairs with "&".
    static std::string EncodeAttribute(const std::string& attrib, const std::string& Text);
};

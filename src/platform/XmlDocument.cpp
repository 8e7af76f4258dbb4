/*
 * Wraps a pugixml document behind two types: XmlDocument, which owns the tree, and XmlNode, a bare
 * pointer to one element of it. Every XmlNode method first checks for a null pointer and then
 * answers with empty, zero, false or an invalid node, so a missing child can be chained through
 * without checks. Texts that XML cannot carry are stored by setText as base64 with an
 * encoding="base64" marker, and text() decodes them. Both serialising paths, toString and
 * childrenXml, go through CrEscapingWriter so that a CR survives a reparse.
 */
#include "platform/XmlDocument.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/FileSystem.h"

namespace {
// Rebuilds a pugi handle from the raw node pointer that XmlNode keeps, so the header need not
// include pugixml.
pugi::xml_node N(pugi::xml_node_struct* n) { return pugi::xml_node(n); }

// A text child of blanks alone is a value (a setting of blanks); the blanks
// between elements, which always have siblings, are layout.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_ws_pcdata_single;

const char* const kEncodingAttribute = "encoding";
const char* const kBase64 = "base64";
const char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string ToBase64(const std::string& in) {
    std::string out;
    // Four digits for each started group of three bytes: 5 bytes give (5+2)/3*4 = 8.
    out.reserve((in.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < in.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, in.size() - i);
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            // The last group is padded with zero bytes so that the same shifts apply to it.
            v = (v << 8) | (k < n ? static_cast<unsigned char>(in[i + k]) : 0u);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            // n bytes yield n+1 significant digits and the rest are '='. For "M" (0x4D), v =
            // 0x4D0000, which gives digits 19 and 16, so the output is "TQ==".
            out += k <= n ? kBase64Digits[(v >> (18 - 6 * k)) & 0x3F] : '=';
        }
    }
    return out;
}

// Nothing for a text that is not base64 (a hand-edited file, say).
std::optional<std::string> FromBase64(std::string_view in) {
    if (in.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(in.size() / 4 * 3);
    for (std::size_t i = 0; i < in.size(); i += 4) {
        std::uint32_t v = 0;
        std::size_t pad = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = in[i + k];
            int d = 0;
            // '=' is accepted only in the third or fourth place of the last group; once one is
            // seen, the pad == 0 test rejects any digit after it.
            if (c == '=' && k >= 2 && i + 4 == in.size()) {
                ++pad;
            } else if (const char* at = std::strchr(kBase64Digits, c); at && c != '\0' && pad == 0) {
                d = static_cast<int>(at - kBase64Digits);
            } else {
                return std::nullopt;
            }
            v = (v << 6) | static_cast<std::uint32_t>(d);
        }
        // Each '=' drops one output byte: "TWE=" has one, so its 18 bits give the two bytes "Ma".
        for (std::size_t k = 0; k < 3 - pad; ++k) out += static_cast<char>((v >> (16 - 8 * k)) & 0xFF);
    }
    return out;
}

// Writes the serialised document with each CR as a character reference.
// Attribute values have theirs escaped by the serialiser already, and these
// documents hold no comments or CDATA, so a raw CR can only be in a text.
class CrEscapingWriter : public pugi::xml_writer {
public:
    explicit CrEscapingWriter(std::string& out) : out_(out) {}
    void write(const void* data, std::size_t size) override {
        const char* p = static_cast<const char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            if (p[i] == '\r') {
                out_ += "&#13;";
            } else {
                out_ += p[i];
            }
        }
    }

private:
    std::string& out_;
};
}  // namespace

std::string XmlNode::tag() const { return n_ ? N(n_).name() : ""; }

std::string XmlNode::text() const {
    if (!n_) return "";
    const pugi::xml_node node = N(n_);
    const char* raw = node.text().get();
    // With the marker, text() decodes; if decoding fails the raw text is returned unchanged, so a
    // hand-edited value is not lost.
    if (std::strcmp(node.attribute(kEncodingAttribute).value(), kBase64) == 0) {
        if (auto decoded = FromBase64(raw)) return std::move(*decoded);
    }
    return raw;
}

void XmlNode::setText(const std::string& value) {
    if (!n_) return;
    pugi::xml_node node = N(n_);
    if (IsXmlText(value)) {
        // Plain text removes any earlier marker, so a value that once needed base64 is not decoded
        // by mistake after it is replaced.
        node.remove_attribute(kEncodingAttribute);
        node.text().set(value.c_str());
    } else {
        setAttribute(kEncodingAttribute, kBase64);
        node.text().set(ToBase64(value).c_str());
    }
}

bool XmlNode::IsXmlText(const std::string& value) {
    const std::size_t n = value.size();
    for (std::size_t i = 0; i < n;) {
        const auto lead = static_cast<unsigned char>(value[i]);
        std::uint32_t cp = lead;
        std::size_t len = 1;
        if (lead >= 0x80) {
            if ((lead & 0xE0) == 0xC0) {
                cp = lead & 0x1Fu, len = 2;
            } else if ((lead & 0xF0) == 0xE0) {
                cp = lead & 0x0Fu, len = 3;
            } else if ((lead & 0xF8) == 0xF0) {
                cp = lead & 0x07u, len = 4;
            } else {
                // Reached for a stray continuation byte (0x80-0xBF) or a lead byte of 0xF8 and
                // above.
                return false;
            }
            // A sequence cut short by the end of the string.
            if (i + len > n) return false;
            for (std::size_t k = 1; k < len; ++k) {
                const auto c = static_cast<unsigned char>(value[i + k]);
                if ((c & 0xC0) != 0x80) return false;
                cp = (cp << 6) | (c & 0x3Fu);
            }
            // Overlong forms are refused: "\xC0\x80" decodes to 0, below 0x80, and fails.
            const std::uint32_t shortest = len == 2 ? 0x80 : (len == 3 ? 0x800 : 0x10000);
            if (cp < shortest) return false;
        }
        // The ranges leave out the surrogates D800-DFFF, FFFE and FFFF, and anything above 10FFFF
        // that a four-byte form can spell.
        const bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                             (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
        if (!allowed) return false;
        i += len;
    }
    return true;
}

std::optional<std::string> XmlNode::attribute(const std::string& name) const {
    if (!n_) return std::nullopt;
    const pugi::xml_attribute a = N(n_).attribute(name.c_str());
    if (!a) return std::nullopt;
    return std::string(a.value());
}

void XmlNode::setAttribute(const std::string& name, const std::string& value) {
    if (!n_) return;
    pugi::xml_node node = N(n_);
    pugi::xml_attribute a = node.attribute(name.c_str());
    // Appends only when the attribute is absent, so a name is never held twice.
    if (!a) a = node.append_attribute(name.c_str());
    a.set_value(value.c_str());
}

int XmlNode::attributeCount() const {
    if (!n_) return 0;
    int n = 0;
    for (pugi::xml_attribute a = N(n_).first_attribute(); a; a = a.next_attribute()) ++n;
    return n;
}

int XmlNode::countElementChildren() const {
    if (!n_) return 0;
    int n = 0;
    for (pugi::xml_node c : N(n_).children()) {
        if (c.type() == pugi::node_element) ++n;
    }
    return n;
}

XmlNode XmlNode::nextSibling() const {
    if (!n_) return XmlNode();
    pugi::xml_node c = N(n_).next_sibling();
    while (c && c.type() != pugi::node_element) c = c.next_sibling();
    return XmlNode(c.internal_object());
}

int XmlNode::countChildren(const std::string& tag) const {
    if (!n_) return 0;
    int n = 0;
    for (pugi::xml_node c = N(n_).child(tag.c_str()); c; c = c.next_sibling(tag.c_str())) ++n;
    return n;
}

XmlNode XmlNode::firstChild(const std::string& tag) const {
    if (!n_) return XmlNode();
    return XmlNode(N(n_).child(tag.c_str()).internal_object());
}

XmlNode XmlNode::appendChild(const std::string& tag) {
    if (!n_) return XmlNode();
    return XmlNode(N(n_).append_child(tag.c_str()).internal_object());
}

bool XmlNode::hasElementChildren() const {
    if (!n_) return false;
    for (pugi::xml_node c : N(n_).children()) {
        if (c.type() == pugi::node_element) return true;
    }
    return false;
}

void XmlNode::removeChildren() {
    if (!n_) return;
    pugi::xml_node node = N(n_);
    while (node.first_child()) node.remove_child(node.first_child());
}

std::string XmlNode::childrenXml() const {
    if (!n_) return {};
    std::string out;
    CrEscapingWriter writer(out);
    for (pugi::xml_node c : N(n_).children()) {
        // format_raw writes no indentation or line breaks, so the result is the elements alone,
        // back to back.
        if (c.type() == pugi::node_element) c.print(writer, "", pugi::format_raw);
    }
    return out;
}

bool XmlNode::setChildrenFromXml(const std::string& xml) {
    if (!n_) return false;
    pugi::xml_document frag;
    // Parsed into a separate document first, so a parse failure returns false and leaves the
    // element's children untouched. parse_fragment lets the text hold several top-level elements,
    // or none.
    const pugi::xml_parse_result r = frag.load_buffer(xml.data(), xml.size(), kParseFlags | pugi::parse_fragment);
    if (!r) return false;
    removeChildren();
    pugi::xml_node node = N(n_);
    for (pugi::xml_node c : frag.children()) {
        // Only elements are copied and text between them is dropped, matching childrenXml, which
        // writes only elements.
        if (c.type() == pugi::node_element) node.append_copy(c);
    }
    return true;
}

struct XmlDocument::Impl {
    pugi::xml_document doc;
};

XmlDocument::XmlDocument() : impl_(std::make_unique<Impl>()) {}
XmlDocument::~XmlDocument() = default;

XmlNode XmlDocument::createRoot(const std::string& tag) {
    // reset frees the previous tree, so XmlNode handles taken from it no longer point at live
    // elements.
    impl_->doc.reset();
    return XmlNode(impl_->doc.append_child(tag.c_str()).internal_object());
}

XmlNode XmlDocument::root() const { return XmlNode(impl_->doc.document_element().internal_object()); }

XmlNode XmlDocument::find(const std::string& tag) const {
    const pugi::xml_node found = impl_->doc.find_node(
        [&tag](const pugi::xml_node& n) { return n.type() == pugi::node_element && tag == n.name(); });
    return XmlNode(found.internal_object());
}

bool XmlDocument::load(const std::string& path) {
    const auto content = FileSystem::ReadFile(path);
    if (!content) {
        lastError_ = "The file " + path + " cannot be read.";
        return false;
    }
    return loadText(*content);
}

bool XmlDocument::loadText(const std::string& text) {
    impl_->doc.reset();
    const pugi::xml_parse_result r = impl_->doc.load_buffer(text.data(), text.size(), kParseFlags);
    if (!r) {
        // pugixml's description plus the byte offset where parsing stopped. lastError_ keeps this
        // value until a later load succeeds.
        lastError_ = std::string(r.description()) + " at offset " + std::to_string(r.offset);
        return false;
    }
    // A text of nothing but a declaration or comments parses, but it has no root element and is
    // refused.
    if (!impl_->doc.document_element()) {
        lastError_ = "The document has no root element.";
        return false;
    }
    lastError_.clear();
    return true;
}

std::string XmlDocument::toString() const {
    std::string out;
    CrEscapingWriter writer(out);
    // Indents with two spaces; every byte the serialiser produces passes through CrEscapingWriter.
    impl_->doc.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
    return out;
}

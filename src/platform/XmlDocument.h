#pragma once

#include <memory>
#include <optional>
#include <string>

namespace pugi {
struct xml_node_struct;
}

// A handle on one element of an XmlDocument (valid while the document lives).
class XmlNode {
public:
    XmlNode() = default;
    explicit XmlNode(pugi::xml_node_struct* n) : n_(n) {}

    bool valid() const { return n_ != nullptr; }
    std::string tag() const;
    // Text content of the element (its first text child); "" when none.
    // Any byte string reads back exactly as set: a text that XML 1.0 cannot
    // hold as characters (bytes that are not UTF-8, control characters) is
    // stored base64-encoded and marked so by the attribute
    // encoding="base64"; every other text is stored as it is.
    std::string text() const;
    void setText(const std::string& value);
    // True when XML 1.0 can hold `value` as character data: valid UTF-8 of
    // characters that XML allows (tab, LF, CR and the printable range).
    static bool IsXmlText(const std::string& value);
    std::optional<std::string> attribute(const std::string& name) const;
    void setAttribute(const std::string& name, const std::string& value);
    int attributeCount() const;
    int countChildren(const std::string& tag) const;
    // The number of child elements, whatever their tags.
    int countElementChildren() const;
    XmlNode firstChild(const std::string& tag) const;
    XmlNode appendChild(const std::string& tag);
    // The next element after this one under the same parent, whatever its tag.
    XmlNode nextSibling() const;
    bool hasElementChildren() const;
    void removeChildren();
    // The element's child elements as XML text, and the inverse; used to pack
    // a subtree into a text content and back.
    std::string childrenXml() const;
    bool setChildrenFromXml(const std::string& xml);

private:
    pugi::xml_node_struct* n_ = nullptr;
};

class XmlDocument {
public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    XmlNode createRoot(const std::string& tag);
    XmlNode root() const;
    // The first element with this tag in document order, the root included.
    XmlNode find(const std::string& tag) const;
    // Loads a file; on failure lastError() tells why. A text child of blanks
    // alone is kept (it is a value); blanks between elements are not.
    bool load(const std::string& path);
    bool loadText(const std::string& text);
    // The document as UTF-8 XML 1.0 that any conforming parser reads; a CR
    // in a text is written as &#13; so that parsers do not turn it into LF.
    std::string toString() const;
    const std::string& lastError() const { return lastError_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string lastError_;
};

#include "platform/XmlDocument.h"

#include <pugixml.hpp>

#include <sstream>

#include "platform/FileSystem.h"

namespace {
pugi::xml_node N(pugi::xml_node_struct* n) { return pugi::xml_node(n); }
}

std::string XmlNode::tag() const { return n_ ? N(n_).name() : ""; }

std::string XmlNode::text() const { return n_ ? N(n_).text().get() : ""; }

void XmlNode::setText(const std::string& value) {
    if (n_) N(n_).text().set(value.c_str());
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
    if (!a) a = node.append_attribute(name.c_str());
    a.set_value(value.c_str());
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
    std::ostringstream out;
    for (pugi::xml_node c : N(n_).children()) {
        if (c.type() == pugi::node_element) c.print(out, "", pugi::format_raw);
    }
    return out.str();
}

bool XmlNode::setChildrenFromXml(const std::string& xml) {
    if (!n_) return false;
    pugi::xml_document frag;
    const pugi::xml_parse_result r = frag.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_fragment);
    if (!r) return false;
    removeChildren();
    pugi::xml_node node = N(n_);
    for (pugi::xml_node c : frag.children()) {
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
    impl_->doc.reset();
    return XmlNode(impl_->doc.append_child(tag.c_str()).internal_object());
}

XmlNode XmlDocument::root() const { return XmlNode(impl_->doc.document_element().internal_object()); }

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
    const pugi::xml_parse_result r = impl_->doc.load_buffer(text.data(), text.size());
    if (!r) {
        lastError_ = std::string(r.description()) + " at offset " + std::to_string(r.offset);
        return false;
    }
    if (!impl_->doc.document_element()) {
        lastError_ = "The document has no root element.";
        return false;
    }
    lastError_.clear();
    return true;
}

std::string XmlDocument::toString() const {
    std::ostringstream out;
    impl_->doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

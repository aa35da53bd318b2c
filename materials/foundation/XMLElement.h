#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <pugixml.hpp>

#include <memory>
#include <optional>

namespace materials {

// Plain operations on DOM nodes (pugixml). Texts are QString; the DOM holds UTF-8.

// A new, empty document.
std::unique_ptr<pugi::xml_document> CreateDOMDocument();

// XML Booleans are "true" and "false"; reading is case-sensitive, so "True" and "1" are False.
QString BoolToXMLText(bool value);
bool XMLTextToBool(const QString& text);

bool HasXMLAttribute(const pugi::xml_node& node, const QString& name);
QString GetXMLAttribute(const pugi::xml_node& node, const QString& name, const QString& defaultValue = {});
// Adds an attribute of that name with the value's text; failures (no element) are ignored.
void AddXMLAttribute(pugi::xml_node node, const QString& name, const QVariant& value);
// Replaces the value of an existing attribute, or adds it when missing.
void SetXMLAttribute(pugi::xml_node node, const QString& name, const QVariant& value);
// A new element under an element or a document, before Ref when given, else as the last child; an empty
// node under any other kind of parent.
pugi::xml_node CreateXMLChild(pugi::xml_node parent, const QString& name, pugi::xml_node ref = {});
// CreateXMLChild with the new element's text set; an empty node when no element could be made.
pugi::xml_node CreateXMLChildWithText(pugi::xml_node parent, const QString& name, const QString& text,
                                      pugi::xml_node ref = {});
// The node's XML text, unformatted: the element with its subtree.
// pugixml's output gathered as the UTF-8 bytes it writes.
struct TXmlBytesWriter final : pugi::xml_writer {
    QByteArray bytes;
    void write(const void* data, size_t size) override { bytes.append(static_cast<const char*>(data), qsizetype(size)); }
};

QString GetNodeXML(const pugi::xml_node& node);

// The bytes of an XML file whose declaration names a single-byte code page ("windows-1251", "IBM866"), decoded
// and in UTF-8; nothing for a Unicode file or a code page Qt does not know, which pugixml reads as it stands.
std::optional<QByteArray> DeclaredCodePageXmlAsUtf8(const QByteArray& bytes);

// A text needs a CDATA section when it holds "<", ">" or "&".
bool NeedsCDATA(const QString& text);
QString ToCDATAText(const QString& text);

// A parsed XML text: its document and the document element. A text or file that does not parse leaves no
// element: HasAttribute is then False and GetAttribute and GetXML give the empty text. Nothing is reported.
class TXMLElement {
public:
    // An empty document and no element.
    TXMLElement();
    // Parses Xml from its first "<" on, so a stray byte-order mark or text in front does not fail the parse.
    static TXMLElement CreateFromXML(const QString& xml);
    TXMLElement(TXMLElement&&) noexcept = default;
    TXMLElement& operator=(TXMLElement&&) noexcept = default;

    // Parses Xml as it stands (uncut) into this document.
    void LoadXML(const QString& xml);
    // Parses a file; its XML declaration names the encoding (UTF-8 when none).
    void LoadFromFile(const QString& path);

    bool HasAttribute(const QString& name) const;
    // The attribute's text. A missing attribute is added to the element with an empty value first.
    QString GetAttribute(const QString& name);
    // The nodes the XPath expression selects from the element; an empty set when there is no element.
    // Raises EMaterialsError with the parser's message for an expression that is not XPath.
    pugi::xpath_node_set SelectNodes(const QString& xpath) const;
    // The element's XML text with its subtree; empty when there is no element.
    QString GetXML() const;

    pugi::xml_document& Document() { return *document_; }
    pugi::xml_node Element() const { return element_; }
    bool HasElement() const { return !element_.empty(); }

private:
    void Parse(const QByteArray& utf8);

    std::unique_ptr<pugi::xml_document> document_;
    pugi::xml_node element_;
};

}  // namespace materials

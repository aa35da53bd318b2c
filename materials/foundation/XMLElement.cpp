/*
 * Wraps pugixml for QString callers: names and values go in and come out as UTF-8. Text or a file
 * becomes UTF-8 bytes or is left for pugixml to detect, is parsed as a fragment, checked for a
 * single document element, and only then gives the element its node. A failed load raises nothing
 * and leaves an empty document with a null element. The free functions work on bare nodes, and the
 * element's methods build on them.
 */
#include "materials/foundation/XMLElement.h"

#include "materials/foundation/Exception.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace materials {

namespace {

QByteArray XmlElementUtf8(const QString& text) { return text.toUtf8(); }

QString XmlQString(const char* utf8) { return QString::fromUtf8(utf8); }

// pugixml drops text around the document element; a DOM refuses it, and so do we: such a text (a stray
// mark in front of the XML, two document elements) is a parse failure. Documents are parsed as fragments
// so that such text stays visible to this check.
bool XmlDocumentIsWellFormed(const pugi::xml_document& document) {
    // Comments, declarations and processing instructions pass uncounted; an empty document ends
    // with 0 elements and is refused like one with 2.
    int elements = 0;
    for (pugi::xml_node child : document.children()) {
        switch (child.type()) {
        case pugi::node_element: ++elements; break;
        case pugi::node_pcdata:
        case pugi::node_cdata:
            if (!QString::fromUtf8(child.value()).trimmed().isEmpty()) return false;
            break;
        default: break;
        }
    }
    return elements == 1;
}

// The encoding an XML declaration names; empty when the bytes start with none.
QByteArray DeclaredXmlEncoding(const QByteArray& bytes) {
    static const QRegularExpression declaration(
        QStringLiteral(R"(^\s*<\?xml[^>]*encoding\s*=\s*["']([A-Za-z0-9._\-]+)["'])"));
    // Latin-1 maps every byte to one character, so bytes in a still unknown encoding can be
    // searched without loss.
    const auto match = declaration.match(QString::fromLatin1(bytes.left(256)));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

}  // namespace

std::unique_ptr<pugi::xml_document> CreateDOMDocument() { return std::make_unique<pugi::xml_document>(); }

std::optional<QByteArray> DeclaredCodePageXmlAsUtf8(const QByteArray& bytes) {
    const QByteArray encoding = DeclaredXmlEncoding(bytes).toLower();
    // Nothing returned means the caller should parse the original bytes; an encoding name the
    // decoder doesn't know ends the same way.
    if (encoding.isEmpty() || encoding.startsWith("utf")) return std::nullopt;
    // pugixml reads the Unicode forms only; single-byte code pages are decoded here.
    QStringDecoder decoder(encoding.constData());
    if (!decoder.isValid()) return std::nullopt;
    // The declaration inside still names the old code page, so the result must be parsed with
    // UTF-8 stated explicitly, as Parse does.
    return XmlElementUtf8(decoder.decode(bytes));
}

QString BoolToXMLText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Exact match only: "True" and "1" read as false.
bool XMLTextToBool(const QString& text) { return text == QLatin1String("true"); }

bool HasXMLAttribute(const pugi::xml_node& node, const QString& name) {
    return node && static_cast<bool>(node.attribute(XmlElementUtf8(name).constData()));
}

// The default stands in for a missing attribute only; one that is present but empty gives an empty
// text.
QString GetXMLAttribute(const pugi::xml_node& node, const QString& name, const QString& defaultValue) {
    if (!HasXMLAttribute(node, name)) return defaultValue;
    return XmlQString(node.attribute(XmlElementUtf8(name).constData()).value());
}

void AddXMLAttribute(pugi::xml_node node, const QString& name, const QVariant& value) {
    const QByteArray key = XmlElementUtf8(name);
    pugi::xml_attribute attribute = node.attribute(key.constData());
    if (!attribute) attribute = node.append_attribute(key.constData());
    // Still null when the node can't carry attributes, such as a null node; the call then changes
    // nothing.
    if (attribute) attribute.set_value(XmlElementUtf8(value.toString()).constData());
}

void SetXMLAttribute(pugi::xml_node node, const QString& name, const QVariant& value) {
    AddXMLAttribute(node, name, value);
}

pugi::xml_node CreateXMLChild(pugi::xml_node parent, const QString& name, pugi::xml_node ref) {
    // A null or text parent yields a null node, even when ref is given, so this case never raises.
    if (parent.type() != pugi::node_element && parent.type() != pugi::node_document) return {};
    const QByteArray key = XmlElementUtf8(name);
    if (!ref) return parent.append_child(key.constData());
    // pugixml would only return a null node for a foreign ref; raising keeps the lost insertion
    // from going unnoticed.
    if (ref.parent() != parent)
        throw EMaterialsError(QStringLiteral("Узел, перед которым вставляется элемент \"%1\", не является дочерним")
                                  .arg(name));
    return parent.insert_child_before(key.constData(), ref);
}

pugi::xml_node CreateXMLChildWithText(pugi::xml_node parent, const QString& name, const QString& text,
                                      pugi::xml_node ref) {
    pugi::xml_node child = CreateXMLChild(parent, name, ref);
    // Stored as plain text and escaped by pugixml on printing, so a CDATA wrapper passed here
    // would come out as literal characters.
    if (child) child.text().set(XmlElementUtf8(text).constData());
    return child;
}

QString GetNodeXML(const pugi::xml_node& node) {
    if (!node) return {};
    TXmlBytesWriter out;
    node.print(out, "", pugi::format_raw | pugi::format_no_declaration);
    return QString::fromUtf8(out.bytes);
}

bool NeedsCDATA(const QString& text) {
    for (const QChar c : text)
        if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('&')) return true;
    return false;
}

QString ToCDATAText(const QString& text) {
    return NeedsCDATA(text) ? QStringLiteral("<![CDATA[") + text + QStringLiteral("]]>") : text;
}

// ---- TXMLElement

TXMLElement::TXMLElement() : document_(CreateDOMDocument()) {}

TXMLElement TXMLElement::CreateFromXML(const QString& xml) {
    TXMLElement result;
    // Skips anything before the first "<", which LoadXML alone would refuse: "abc<a/>" loads as
    // "<a/>". Without any "<" the index is -1 and the whole text goes on to fail in parsing.
    const qsizetype firstTag = xml.indexOf(QLatin1Char('<'));
    result.LoadXML(firstTag > 0 ? xml.mid(firstTag) : xml);
    return result;
}

void TXMLElement::Parse(const QByteArray& utf8) {
    // The node points into the document's tree, which loading destroys, so it is cleared first.
    element_ = pugi::xml_node();
    const pugi::xml_parse_result parsed =
        document_->load_buffer(utf8.constData(), static_cast<std::size_t>(utf8.size()),
                               pugi::parse_default | pugi::parse_fragment, pugi::encoding_utf8);
    if (!parsed || !XmlDocumentIsWellFormed(*document_)) {
        // A failed parse can leave a partial tree behind; the reset drops it.
        document_->reset();
        return;
    }
    element_ = document_->document_element();
}

void TXMLElement::LoadXML(const QString& xml) { Parse(XmlElementUtf8(xml)); }

void TXMLElement::LoadFromFile(const QString& path) {
    element_ = pugi::xml_node();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        document_->reset();
        return;
    }
    const QByteArray bytes = file.readAll();
    if (const std::optional<QByteArray> utf8 = DeclaredCodePageXmlAsUtf8(bytes)) {
        Parse(*utf8);
        return;
    }
    // No encoding is passed, so pugixml detects the Unicode form from the bytes themselves.
    const pugi::xml_parse_result parsed =
        document_->load_buffer(bytes.constData(), static_cast<std::size_t>(bytes.size()),
                               pugi::parse_default | pugi::parse_fragment);
    if (!parsed || !XmlDocumentIsWellFormed(*document_)) {
        document_->reset();
        return;
    }
    element_ = document_->document_element();
}

bool TXMLElement::HasAttribute(const QString& name) const { return HasXMLAttribute(element_, name); }

// Not const because reading can change the tree: asking <a/> for "id" leaves it with an empty id
// attribute.
QString TXMLElement::GetAttribute(const QString& name) {
    // Readers rely on a missing attribute showing up empty in the element's XML afterwards.
    if (!HasAttribute(name)) AddXMLAttribute(element_, name, QString());
    return GetXMLAttribute(element_, name);
}

pugi::xpath_node_set TXMLElement::SelectNodes(const QString& xpath) const {
    try {
        // Compiled before the null check, so a malformed expression raises even when no element is
        // loaded.
        const pugi::xpath_query query(XmlElementUtf8(xpath).constData());
        if (!element_) return {};
        // The nodes returned point into this document and become invalid with the next load. An
        // expression that gives no node set, such as "count(a)", raises.
        return query.evaluate_node_set(element_);
    } catch (const pugi::xpath_exception& error) {
        throw EMaterialsError(QString::fromUtf8(error.what()));
    }
}

QString TXMLElement::GetXML() const { return GetNodeXML(element_); }

}  // namespace materials

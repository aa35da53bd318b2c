/*
 * Turns requests, responses and single objects into XML text and back, using a pugixml document as
 * the step between. Writing builds the node tree from the collections, recursing through
 * sub-attributes and child objects, and then saves it as one string. Reading parses the text first
 * and then walks the tree, adding what it finds to the target's existing collections. Both
 * directions depend on the same element names and on the order of an attribute's children.
 */
#include "outside/bosimple/ResponseXml.h"

#include "outside/bosimple/Error.h"

#include <pugixml.hpp>

#include <sstream>
#include <string_view>

namespace outside::bosimple {

namespace {

std::string utf8(const QString& text) {
    return text.toStdString();
}

QString fromUtf8(const char* text) {
    return QString::fromUtf8(text);
}

void writeAttributes(pugi::xml_node parent, const AttributeCollection& attributes) {
    pugi::xml_node collection = parent.append_child("attributecollection");
    for (const AttributePtr& attribute : attributes.items()) {
        pugi::xml_node node = collection.append_child("attribute");
        // Name goes first and value second because readAttributes goes by position. Both elements
        // are written even when their text is empty, so the value keeps its place.
        node.append_child("name").text().set(utf8(attribute->Name()).c_str());
        // A byte array or object has no text form, so it raises ConversionError here and no XML is
        // returned.
        node.append_child("value").text().set(utf8(attribute->AsString()).c_str());
        // The nested collection is written only when it has items, unlike those of objects and
        // roots, which are written even when empty.
        if (attribute->Attributes()->Count() > 0)
            writeAttributes(node, *attribute->Attributes());
    }
}

// Declared ahead because writeObject and writeObjects call one another.
void writeObjects(pugi::xml_node parent, const ObjectCollection& objects);

void writeObject(pugi::xml_node parent, const Object& object) {
    pugi::xml_node node = parent.append_child("object");
    node.append_child("classid").text().set(utf8(object.ClassID()).c_str());
    node.append_child("objectid").text().set(utf8(object.ObjectID()).c_str());
    node.append_child("displayname").text().set(utf8(object.Name()).c_str());
    writeAttributes(node, *object.Attributes());
    writeObjects(node, *object.Objects());
}

void writeObjects(pugi::xml_node parent, const ObjectCollection& objects) {
    pugi::xml_node collection = parent.append_child("objectcollection");
    for (const ObjectPtr& object : objects.items())
        writeObject(collection, *object);
}

QString toText(const pugi::xml_document& document) {
    std::ostringstream out;
    // Raw output: no indentation, so that readers by position never meet whitespace nodes.
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return QString::fromStdString(out.str());
}

// The text of a node as DOM readers give it: its own value for text nodes, else all text below it.
QString nodeText(pugi::xml_node node) {
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
        return fromUtf8(node.value());
    QString text;
    for (pugi::xml_node child : node.children())
        text += nodeText(child);
    return text;
}

bool named(pugi::xml_node node, const char* name) {
    return node.type() == pugi::node_element && std::string_view(node.name()) == name;
}

void readAttributes(pugi::xml_node collection, AttributeCollection& target) {
    for (pugi::xml_node element : collection.children()) {
        if (!named(element, "attribute"))
            continue;
        // An element with a single child gives a name and an empty value; one with no children
        // gives empty text for both.
        pugi::xml_node first = element.first_child();
        pugi::xml_node second = first ? first.next_sibling() : pugi::xml_node();
        const AttributePtr attribute = target.Add(first ? nodeText(first) : QString(),
                                                  second ? nodeText(second) : QString());
        // Starts after the value, so a collection in third place or later is read, while one in
        // the first two places counts as name or value.
        for (pugi::xml_node rest = second ? second.next_sibling() : pugi::xml_node(); rest; rest = rest.next_sibling())
            if (named(rest, "attributecollection"))
                readAttributes(rest, *attribute->Attributes());
    }
}

void readObjects(pugi::xml_node collection, ObjectCollection& target) {
    for (pugi::xml_node element : collection.children()) {
        if (!named(element, "object"))
            continue;
        // Only direct children are searched and the first of that name is taken, so identifiers of
        // nested objects are not picked up.
        const auto childText = [&](const char* name) {
            pugi::xml_node child = element.child(name);
            return child ? nodeText(child) : QString();
        };
        const ObjectPtr object = target.Add(childText("classid"), childText("objectid"), childText("displayname"));
        for (pugi::xml_node child : element.children()) {
            if (named(child, "attributecollection"))
                readAttributes(child, *object->Attributes());
            else if (named(child, "objectcollection"))
                readObjects(child, *object->Objects());
        }
    }
}

// Parsing ends before a caller touches its target, so malformed XML leaves the target as it was.
// Empty text is refused too, as the parser wants a document element.
pugi::xml_document parse(const QString& xml) {
    pugi::xml_document document;
    const std::string bytes = utf8(xml);
    // Line ends inside values are kept as they are: a CR LF in a value must come back as CR LF.
    const unsigned options = pugi::parse_default & ~pugi::parse_eol;
    // The default options drop comments and whitespace-only text between elements, so indented
    // input can still be read by position.
    const pugi::xml_parse_result result = document.load_buffer(bytes.data(), bytes.size(), options,
                                                               pugi::encoding_utf8);
    // The offset counts UTF-8 bytes, so it runs ahead of the character position after a letter
    // such as "é", which takes two.
    if (!result)
        throw Error(QStringLiteral("Invalid XML at offset %1: %2")
                        .arg(static_cast<qlonglong>(result.offset))
                        .arg(QString::fromUtf8(result.description())));
    return document;
}

// Works for Object, Request and Response, since all three have Attributes() and Objects(). Nothing
// is cleared, so reading the same text twice gives the objects twice.
template <typename Target>
void readCollections(pugi::xml_node top, Target& target) {
    for (pugi::xml_node child : top.children()) {
        if (named(child, "attributecollection"))
            readAttributes(child, *target.Attributes());
        else if (named(child, "objectcollection"))
            readObjects(child, *target.Objects());
    }
}

}  // namespace

QString WriteResponseXml(const Response& response) {
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("response");
    writeAttributes(root, *response.Attributes());
    writeObjects(root, *response.Objects());
    return toText(document);
}

QString WriteRequestXml(const Request& request) {
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("request");
    root.append_child("name").text().set(utf8(request.Name()).c_str());
    writeAttributes(root, *request.Attributes());
    writeObjects(root, *request.Objects());
    return toText(document);
}

QString WriteObjectXml(const Object& object) {
    pugi::xml_document document;
    // The document itself serves as the parent, so the object element becomes the root.
    writeObject(document, object);
    return toText(document);
}

// A displayname element at the top is passed over, since Object takes its name only on
// construction.
void ReadObjectXml(const QString& xml, Object& target) {
    // Nodes are only handles into the document, so it has to stay alive while they are read.
    const pugi::xml_document document = parse(xml);
    for (pugi::xml_node top : document.children()) {
        for (pugi::xml_node child : top.children()) {
            if (named(child, "classid"))
                target.SetClassID(nodeText(child));
            else if (named(child, "objectid"))
                target.SetObjectID(nodeText(child));
        }
        readCollections(top, target);
    }
}

void ReadResponseXml(const QString& xml, Response& target) {
    const pugi::xml_document document = parse(xml);
    for (pugi::xml_node top : document.children())
        readCollections(top, target);
}

void ReadRequestXml(const QString& xml, Request& target) {
    const pugi::xml_document document = parse(xml);
    for (pugi::xml_node top : document.children()) {
        // Without a name element the target keeps its name; an empty element sets it to empty
        // text.
        if (pugi::xml_node name = top.child("name"))
            target.SetName(nodeText(name));
        readCollections(top, target);
    }
}

}  // namespace outside::bosimple

#pragma once
// The object-information XML: one catalog object as a document with the root "ObjectInfo", the sections a set of
// flags asks for (bit k: 2 to the power k), which the object report turns into HTML with its XSL template. Tables
// take the HTML table shape: an optional "thead" with one or two "tr" of "th", then one "tr" of "td" per row
// directly under the section element.
//
//   QString xml = BuildObjectInfoXml(material, "Объект: \"Ст3\"", kAllObjectInfoSections, {});

#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <vector>

namespace om {
class Object;
}

namespace materials {

// The section bits.
enum TObjectInfoSection : int {
    oiGostSortamentExs = 0, oiGostSortaments = 1, oiGostMaterials = 2, oiGostOn = 3, oiUrl = 4,
    oiManufactureMaterials = 5, oiTypedSizes = 6, oiProcessing = 7, oiShape = 8, oiComposites = 9,
    oiSubstitutes = 10, oiCode = 11, oiGostName = 12, oiAttributes = 13, oiDescription = 14, oiName = 15,
    oiAbility = 16, oiMaterial = 17, oiObjectPath = 18, oiTitle = 19, oiSortament = 20, oiGostTU = 21,
    oiPropDefType = 22, oiPropDefValues = 23,
};
// Every one of the low 32 bits: the report without its dialog.
inline constexpr quint64 kAllObjectInfoSections = 0xFFFFFFFFull;

// The whole document (declaration, then the root element); empty for no object or an object of another kind than
// groups, shapes, processings, suppliers, materials, sortaments, documents, property definitions and sortament
// instances.
QString BuildObjectInfoXml(om::Object* object, const QString& header, quint64 flags, const QString& bitmapFileName);

// The XML text of one element with attributes (an empty name gives an empty text).
QString MakeXmlElementText(const QString& name, const QStringList& attributeNames, const QStringList& attributeValues);
// A new element appended to the parent (when there is one).
pugi::xml_node AppendXmlElement(const QString& name, pugi::xml_node parent);
// The same, with the value as its text.
pugi::xml_node AppendXmlTextElement(const QString& name, pugi::xml_node parent, const QString& value);

// The objects of a model expression on the object (through the interpreter of its system).
std::vector<om::Object*> EvaluateObjectList(om::Object* self, const QString& expression);

// The names of the property types ("Числовое", ...).
QString PropDefTypeName(int propType);

}  // namespace materials

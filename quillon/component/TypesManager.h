#pragma once
// The server's attribute-type catalogue: the attribute types each class type carries and which are key
// arguments.

#include "quillon/component/Attribute.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

namespace quillon {

struct AttrTypeObj {
    AttrTypeObj(int atID, const QString& atDispName, ColValueType atValType)
        : atTypeID(atID), atTypeName(atDispName), atValueType(atValType) {}

    int atTypeID = 0;
    QString atTypeName;
    ColValueType atValueType = ctString;
    // Non-zero when the attribute type is a key argument of the class type it was listed for.
    int atIsKeyArg = 0;
};

struct ClassTypeObj {
    ClassTypeObj(int clID, const QString& clDispName) : clTypeID(clID), clTypeName(clDispName) {}

    int clTypeID = 0;
    QString clTypeName;
    // Positions, in the manager's attribute-type list, of the entries of this class type (not type numbers).
    AttrTypesSet clTypeAttrs;
};

// The attribute-type catalogue of the server: which attribute types each class type (part type) carries and
// which of them are key arguments. Class types are listed in the order of their number texts ("10" before
// "9"); attribute-type entries in the order they were first listed, one per attribute type and key-argument
// value. A class type records at most the entries at positions 0-255; later entries stay in the list, in no
// class type's set.
class TypesManager {
public:
    // Holds the first entry: class type 0 "<Любое изделие>" with the key attribute type 101 "Название изделия".
    TypesManager();
    ~TypesManager();

    // Records that the class type carries the attribute type (a class type and an entry keep their first
    // names and value type).
    void AddType(int clTypeID, int atTypeID, const QString& clTypeDispName, const QString& atTypeDispName,
                 ColValueType atValueType, int atIsKeyArg);
    // Adds the rows of the server's attribute-type row set (c0 class type, c1 its name, c2 attribute type, c3
    // its name, c4 value type, c5 key-argument value). A row of class type 0 adds nothing and logs a warning.
    // A column that should be an integer and is not raises the conversion error, the rows before it kept.
    void Fill(const QString& rowSetXml);

    int ClassCount() const { return int(fClassTypes.size()); }
    ClassTypeObj& GetClassTypeObjByInd(int index) const { return *fClassTypes[std::size_t(index)].second; }
    int AttrTypeCount() const { return int(fAttrTypes.size()); }
    AttrTypeObj& GetAttrTypeObjByInd(int atInd) const { return *fAttrTypes[std::size_t(atInd)].second; }
    // The key of an attribute-type entry: "AtrType=<type>#AtrIsKeyArg=<value>".
    const QString& AttrTypeKey(int atInd) const { return fAttrTypes[std::size_t(atInd)].first; }
    // The class type of that number, or null.
    ClassTypeObj* FindClassType(int clTypeID) const;

private:
    std::vector<std::pair<QString, std::unique_ptr<ClassTypeObj>>> fClassTypes;  // sorted by key
    std::vector<std::pair<QString, std::unique_ptr<AttrTypeObj>>> fAttrTypes;    // in insertion order
    QHash<QString, std::size_t> fAttrTypePositions;
};

}  // namespace quillon

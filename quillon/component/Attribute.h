#pragma once
// The named values of a part instance: attribute and part type numbers and the attribute bound to a column
// of a parameter table, or unbound as derived data and search rules hold it.

#include "quillon/component/KeyArguments.h"

#include <QString>

#include <bitset>

namespace quillon {

class ParamTable;

// The last word of a name where "[" and "]" separate words ("[Болт][Длина]" gives "Длина"; a name without brackets
// stays whole).
QString LastBracketWord(const QString& name);

// Attribute types and part types (class types) are numbers 0-255; a set of attribute types has 256 members.
using AttrTypeId = quint8;
using PartTypeId = quint8;
using AttrTypesSet = std::bitset<256>;

// One named value of a part instance. The instance holder binds one to every column of its parameter tables;
// derived data holds unbound ones the server computed; a search rule holds one to name the attribute type it
// tests.
class Attribute {
public:
    // Bound to a column of a parameter table (SetDerProp2); attribute type 0.
    Attribute(ParamTable& ownerPT, int colIndex);
    // Unbound, of a name: index "-1", no table, string values.
    explicit Attribute(const QString& internalName);
    // Unbound, of an attribute type.
    explicit Attribute(AttrTypeId attrType);

    // Binds to the column: name, global index, ort name, code, kind, value type and the selected row's value.
    void SetDerProp2(ParamTable& ownerPT, int colIndex);
    void SetDerProp(const QString& value, const QString& attrCode);
    void SetType(AttrTypeId attrType) { FColType = attrType; }
    // Only a bound attribute takes a value: an unbound one raises Error "Can't edit this attribute(not in
    // ort)" and keeps its value.
    void SetValue(const QString& value);
    // The last word of the name where "[" and "]" separate words ("[Болт][Длина]" gives "Длина"), translated
    // as a catalog text when asked.
    QString DisplayName(bool doTranslate) const;

    const QString& AttrCode() const { return FAttrCode; }
    const QString& InternalName() const { return FInternalName; }
    void SetInternalName(const QString& name) { FInternalName = name; }
    // The position of the value in a location's positional list, as decimal text; "-1" when unbound.
    const QString& Index() const { return FIndex; }
    const QString& Value() const { return FValue; }
    const QString& OrtName() const { return FOrtName; }
    AttrTypeId AttrType() const { return FColType; }
    quint8 Kind() const { return FKind; }
    ColValueType ValueType() const { return FValueType; }
    ParamTable* OwnerPT() const { return FOwnerPT; }
    int OwnerColInd() const { return FOwnerColInd; }

    // Used by derived data, which sets name, code and value of its unbound attributes.
    void SetIndexProps(const QString& name, const QString& code, const QString& value);

private:
    QString FAttrCode;
    QString FInternalName;
    QString FIndex = QStringLiteral("-1");
    QString FValue;
    QString FOrtName;
    AttrTypeId FColType = 0;
    quint8 FKind = 0;
    ColValueType FValueType = ctString;
    ParamTable* FOwnerPT = nullptr;
    int FOwnerColInd = 0;
};

}  // namespace quillon

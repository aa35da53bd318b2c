/*
 * Holds one named value, either bound to a column of a parameter table or standing alone. Binding
 * copies the column's properties and the selected row's value into the object, so later changes in
 * the table show only after SetDerProp2 runs again. The table is kept as a plain pointer that this
 * class never deletes, and SetValue uses it to tell a bound attribute from an unbound one.
 */
#include "quillon/component/Attribute.h"

#include "quillon/component/ParamTable.h"

#include "quillon/core/Errors.h"
#include "quillon/core/Localization.h"
#include "quillon/core/StringUtils.h"

namespace quillon {

Attribute::Attribute(ParamTable& ownerPT, int colIndex) {
    SetDerProp2(ownerPT, colIndex);
}

Attribute::Attribute(const QString& internalName) : FInternalName(internalName) {}

Attribute::Attribute(AttrTypeId attrType) : FColType(attrType) {}

void Attribute::SetDerProp2(ParamTable& ownerPT, int colIndex) {
    FOwnerPT = &ownerPT;
    FOwnerColInd = colIndex;
    FInternalName = ownerPT.GetColName(colIndex);
    FIndex = QString::number(ownerPT.GetColIndex(colIndex));
    FOrtName = ownerPT.OrtName();
    FAttrCode = ownerPT.GetColCode(colIndex);
    FKind = ownerPT.GetColKind(colIndex);
    FValueType = ownerPT.GetColValueType(colIndex);
    // With no row selected the value becomes empty, so rebinding never keeps the previous column's
    // value.
    const PTRow* selected = ownerPT.SelectedRow();
    FValue = selected ? selected->GetInternalValue(colIndex) : QString();
}

void Attribute::SetDerProp(const QString& value, const QString& attrCode) {
    FValue = value;
    FAttrCode = attrCode;
}

// Leaves the index and the owner table as they were.
void Attribute::SetIndexProps(const QString& name, const QString& code, const QString& value) {
    FInternalName = name;
    FAttrCode = code;
    FValue = value;
}

void Attribute::SetValue(const QString& value) {
    if (!FOwnerPT)
        throw Error(QStringLiteral("Can't edit this attribute(not in ort)"));
    FValue = value;
}

QString LastBracketWord(const QString& name) {
    static const CharSet brackets = MakeCharSet(u"[]");
    // The word count doubles as the number of the last word, since words count from 1: "[A][B][C]"
    // has three, and word 3 is "C".
    return ExtractWord(WordCount(name, brackets), name, brackets);
}

QString Attribute::DisplayName(bool doTranslate) const {
    const QString word = LastBracketWord(FInternalName);
    return doTranslate ? TranslateDataString(word) : word;
}

}  // namespace quillon

/*
 * Derives the rows, texts and edits of the codes window from a table and an optional sub-object.
 * With a sub-object a row is an attribute value and its code is sought in that sub-object's entry;
 * without one a row is the code itself. CodeOf covers both cases, so the editing and deleting
 * methods accept either kind of row. SetCode and AddValue return a refusal text, empty when there
 * is no objection.
 */
#include "materials/modules/codification/TableCodesLogic.h"

#include "materials/foundation/Localizer.h"
#include "materials/model/ModelCast.h"
#include "materials/modules/codification/Codification.h"

#include <algorithm>

namespace materials {

// Compares trimmed text with case respected: with "A1" stored, " A1 " is refused and "a1" passes.
// Passing item as null compares against every value, as AddValue does for a new one.
QString CheckAttributeValue(om::Object* attribute, om::Object* item, const QString& text) {
    if (text.trimmed().isEmpty()) return CodificationGlossaryText(u"Пустые значения недопустимы!");
    auto* owner = ModelCast<TCodificationAttribute>(attribute);
    if (owner)
        for (TCodificationAttributeItem* other : owner->items())
            if (other != item && other->itemValue() == text.trimmed())
                return CodificationGlossaryText(u"Дубликаты значений атрибутов недопустимы!");
    return {};
}

// table has to be a TCodificationTable, as table_ is dereferenced later without a check.
TTableCodesLogic::TTableCodesLogic(om::Object* table, om::Object* subObject)
    : table_(ModelCast<TCodificationTable>(table)), sub_(subObject) {
    // The sub-object joins the table when it is not in it yet.
    if (sub_) SubObjectEntry(table_, ModelCast<TPropHavingObject>(sub_), true);
}

QString TTableCodesLogic::Caption() const {
    return CodificationText(sub_ ? u"Выбор значения атрибута" : u"Таблица кодификации");
}

QString TTableCodesLogic::TableName() const { return table_->name(); }

QString TTableCodesLogic::AttributeName() const {
    TCodificationAttribute* attribute = table_->attribute();
    return attribute ? attribute->fullName() : QString();
}

int TTableCodesLogic::Width() const { return table_->codeSize(); }

std::vector<om::Object*> TTableCodesLogic::Rows() const {
    std::vector<om::Object*> rows;
    if (sub_) {
        TCodificationAttribute* attribute = table_->attribute();
        if (!attribute) return rows;
        for (TCodificationAttributeItem* value : attribute->items())
            if (!onlyAssigned_ || CodeOf(value)) rows.push_back(value);
        std::stable_sort(rows.begin(), rows.end(), [](om::Object* a, om::Object* b) {
            return TextOf(a, u"itemValue") < TextOf(b, u"itemValue");
        });
        return rows;
    }
    for (TSubObjectInTable* entry : table_->SubObjectInTable())
        for (TCodificationCode* code : entry->CodificationCode()) rows.push_back(code);
    // The key is one joined string: sub-object "A", value "B" and code "01" sort as "AB01".
    std::stable_sort(rows.begin(), rows.end(), [this](om::Object* a, om::Object* b) {
        return SubObjectText(a) + ValueText(a) + TextOf(a, u"code") < SubObjectText(b) + ValueText(b) + TextOf(b, u"code");
    });
    return rows;
}

TCodificationCode* TTableCodesLogic::CodeOf(om::Object* row) const {
    if (auto* code = ModelCast<TCodificationCode>(row)) return code;
    // The row is a value, so its code is searched for in the sub-object's entry. Passing false
    // keeps a mere lookup from adding an entry.
    TSubObjectInTable* entry = SubObjectEntry(table_, ModelCast<TPropHavingObject>(sub_), false);
    if (!entry) return nullptr;
    for (TCodificationCode* code : entry->CodificationCode())
        if (code->attributeItem() == row) return code;
    return nullptr;
}

QString TTableCodesLogic::SubObjectText(om::Object* row) const {
    auto* code = ModelCast<TCodificationCode>(row);
    return code && code->inTable() ? TextOf(code->inTable()->subObject(), u"displayValue") : TextOf(sub_, u"displayValue");
}

QString TTableCodesLogic::ValueText(om::Object* row) const {
    auto* code = ModelCast<TCodificationCode>(row);
    om::Object* value = code ? code->attributeItem() : row;
    return TextOf(value, u"itemValue");
}

bool TTableCodesLogic::EmptyValue(om::Object* row) const { return ValueText(row).isEmpty(); }

QString TTableCodesLogic::SetCode(om::Object* row, const QString& text) {
    TCodificationCode* code = CodeOf(row);
    // Comes before the width check, which would refuse an empty text. Clearing a cell deletes the
    // code on the full table but is refused for a sub-object.
    if (text.isEmpty()) {
        if (sub_) return CodificationText(u"Удаление кода недопустимо!");
        if (code) DeleteCode(code);
        return {};
    }
    if (text.size() != Width()) return CodificationText(u"Недопустимая размерность кода!");
    bool made = false;
    // The code is made before the duplicate check, which goes through its entry; made records this
    // so that a refusal removes the new code, while an existing one just keeps its old text.
    if (!code && sub_) {
        code = AddCodificationCode(SubObjectEntry(table_, ModelCast<TPropHavingObject>(sub_), true),
                                   ModelCast<TCodificationAttributeItem>(row), QString());
        made = true;
    }
    if (!code) return {};
    // Codes of one sub-object in a table differ; other sub-objects may use the same code.
    if (TSubObjectInTable* entry = code->inTable())
        for (TCodificationCode* other : entry->CodificationCode())
            if (other != code && other->code() == text) {
                if (made) code->deleteObject();
                return CodificationText(u"Дубликаты кода недопустимы!");
            }
    code->setCode(text);
    return {};
}

QString TTableCodesLogic::AddValue(const QString& text, om::Object** created) {
    TCodificationAttribute* attribute = table_->attribute();
    const QString refusal = CheckAttributeValue(attribute, nullptr, text);
    // created is written only when a value is added, so the caller sets it to null beforehand.
    if (!refusal.isEmpty() || !attribute) return refusal;
    TCodificationAttributeItem* value = attribute->items().AddNew();
    value->setItemValue(text.trimmed());
    if (created) *created = value;
    return {};
}

bool TTableCodesLogic::DeleteCode(om::Object* row) {
    TCodificationCode* code = CodeOf(row);
    if (!code) return false;
    if (Delete) return Delete(code);
    // Fetched while the code still exists. An entry left with no codes is removed too; with the
    // hook set, this path is not taken.
    TSubObjectInTable* entry = code->inTable();
    code->deleteObject();
    if (entry && entry->CodificationCode().Count() == 0) entry->deleteObject();
    return true;
}

}  // namespace materials

#pragma once
// The behaviour of the table codes window (TfrmCodificationObjectAll): all codes of a codification table ("Таблица
// кодификации", no sub-object) or the codes of one sub-object by attribute value ("Выбор значения атрибута"), the
// editing of a code with its width and duplicate checks, the choice of a sub-object's code, and new attribute values.

#include "materials/catalog/core/CatalogSpace.h"

#include <functional>
#include <vector>

namespace materials {

class TCodificationTable;
class TCodificationCode;

class TTableCodesLogic {
public:
    TTableCodesLogic(om::Object* table, om::Object* subObject);

    bool SubObjectPage() const { return sub_ != nullptr; }
    QString Caption() const;
    QString TableName() const;
    QString AttributeName() const;
    int Width() const;
    // Sub-object page: only the values the sub-object has a code for.
    void SetOnlyAssigned(bool on) { onlyAssigned_ = on; }
    bool OnlyAssigned() const { return onlyAssigned_; }

    // The rows: attribute values (sub-object page) or codes (all codes), in their order.
    std::vector<om::Object*> Rows() const;
    // The code of a row (the sub-object's code for the value, or the code itself); none without one.
    TCodificationCode* CodeOf(om::Object* row) const;
    QString SubObjectText(om::Object* row) const;
    QString ValueText(om::Object* row) const;
    // Whether the row's value is the empty one (drawn as "[не используется]").
    bool EmptyValue(om::Object* row) const;

    // Stores an edited code: the refusal (translated) when it may not be, empty when stored.
    QString SetCode(om::Object* row, const QString& text);
    // A new value of the table's attribute (trimmed), refused when empty or another value has it.
    QString AddValue(const QString& text, om::Object** created = nullptr);
    // The deletion of a code, asked through the hook; true when it went.
    bool DeleteCode(om::Object* row);

    // The deletion of a codification element (the deletion window); unset: a plain deletion.
    std::function<bool(om::Object* element)> Delete;

private:
    TCodificationTable* table_;
    om::Object* sub_;
    bool onlyAssigned_ = false;
};

// The check of an attribute value: empty, or the value of another item of the attribute; the refusal or empty.
QString CheckAttributeValue(om::Object* attribute, om::Object* item, const QString& text);

}  // namespace materials

#pragma once
// The editors of codification elements: one-step wizards of a template, an attribute, a table and a template item
// (TfrmCodificationTemplateEditor, ...AttributeEditor, ...TableEditor, ...TemplateItemEditor), and the value input
// dialog (TfrmStrInput2) with the attribute value editor (TCodificationAttributeItemEditor).

#include "materials/catalog/core/Extensions.h"

#include <QString>

#include <functional>

namespace materials {

// Mode: 0 insert, 1 update, 2 inform; the element, none when cancelled.
om::Object* ExecuteCodificationTemplateEditor(TCatalogSpace& space, int mode, om::Object* codeTemplate);
om::Object* ExecuteCodificationAttributeEditor(TCatalogSpace& space, int mode, om::Object* attribute);
om::Object* ExecuteCodificationTableEditor(TCatalogSpace& space, int mode, om::Object* table);
om::Object* ExecuteCodificationTemplateItemEditor(TCatalogSpace& space, int mode, om::Object* codeTemplate, om::Object* item);

// The tables a template item may use: those no other item of the template uses (and, in update mode, its own).
std::vector<om::Object*> TemplateItemTables(TCatalogSpace& space, int mode, om::Object* codeTemplate, om::Object* item);
// Whether the item may be the typo-size item: not in inform mode, and no other item of the template is one.
bool TypoSizeItemAllowed(int mode, om::Object* codeTemplate, om::Object* item);

// The value input: true after OK with the trimmed text. The check is told the caller's mode (0 a new value, 1 a
// value changed) with the text and answers a refusal (empty: accepted).
bool ShowValueInputDialog(int mode, const QString& labelText, QString& text, bool allowEmpty, const TValueCheck& check);
// A new value of the attribute (insert) or the item changed (update); none when cancelled. The texts go through
// the value input with the attribute value check.
om::Object* ExecuteAttributeItemEditor(TCatalogSpace& space, bool isUpdate, om::Object* attribute, om::Object* item,
                                       bool allowEmpty);

}  // namespace materials

#pragma once
// The table codes window (TfrmCodificationObjectAll) over TTableCodesLogic: the table's header, the grid of codes
// (all codes of the table, or a sub-object's codes by attribute value) with the code column editable, and its
// commands.

#include "materials/forms/ManagedForm.h"
#include "materials/modules/codification/TableCodesLogic.h"

class QTableWidget;

namespace materials {

class TfrmCodificationObjectAll : public TManagedForm {
    Q_OBJECT
public:
    TfrmCodificationObjectAll(TCatalogSpace& space, om::Object* table, om::Object* subObject);

    TTableCodesLogic& Logic() { return logic_; }
    QTableWidget* Grid() const { return grid_; }
    QAction* ActionSelect() const { return select_; }
    QAction* ActionDelete() const { return delete_; }
    QAction* ActionAddValue() const { return addValue_; }
    QAction* ActionOnlyAssigned() const { return onlyAssigned_; }
    om::Object* Chosen() const { return chosen_; }
    void Refresh();
    void Focus(om::Object* row);
    void CodeEdited(int row, const QString& text);

private:
    om::Object* CurrentRow() const;
    void UpdateActions();

    TTableCodesLogic logic_;
    std::vector<om::Object*> rows_;
    QTableWidget* grid_ = nullptr;
    QAction* select_ = nullptr;
    QAction* delete_ = nullptr;
    QAction* addValue_ = nullptr;
    QAction* onlyAssigned_ = nullptr;
    om::Object* chosen_ = nullptr;
    bool filling_ = false;
};

// Without a sub-object: all codes of the table, answering none. With one: the sub-object's code chosen (none when
// closed without a choice), the preselected value focused.
om::Object* ShowCodificationTableCodes(TCatalogSpace& space, om::Object* table, om::Object* subObject, om::Object* preselect);

}  // namespace materials

#pragma once
// "Выбор типа свойства": the grid of the external classifier's property definitions, chosen with "Вы&брать"
// (Ctrl+Enter or a double click) and left with "В&ыход" (Esc). A thin view over TSelectExternalPropDefLogic.
//
//   if (om::Object* definition = SelectExternalPropDef(space)) condition.ExternalPropDef = definition;

#include "materials/catalog/searchwindow/SelectExternalPropDefLogic.h"
#include "materials/forms/FormInterfaces.h"
#include "materials/forms/ManagedForm.h"

class QAction;
class QTreeWidget;

namespace materials {

class TfrmSelectExternalPropDef : public TManagedForm, public IStoredPlacement {
    Q_OBJECT
public:
    explicit TfrmSelectExternalPropDef(TCatalogSpace& space, QWidget* parent = nullptr);

    TSelectExternalPropDefLogic& Logic() { return logic_; }
    QTreeWidget* Grid() const { return grid_; }
    QAction* SelectAction() const { return select_; }
    QAction* ExitAction() const { return exit_; }
    bool Chosen() const { return chosen_; }
    // The focused row's definition; none without a focused row.
    om::Object* FocusedDefinition() const;
    void Fill();

private:
    void UpdateActions();

    TSelectExternalPropDefLogic logic_;
    QTreeWidget* grid_ = nullptr;
    QAction* select_ = nullptr;
    QAction* exit_ = nullptr;
    bool chosen_ = false;
};

// The window shown modally: the focused definition when it was closed with "Вы&брать", else none. `current` is
// focused when listed.
om::Object* SelectExternalPropDef(TCatalogSpace& space, om::Object* current = nullptr);

}  // namespace materials

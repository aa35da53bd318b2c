#pragma once
// The supplier selection window (TfrmSupplierSelect): the supplier tree, the toolbar with the search box, and the
// buttons "Выбрать", "Закрыть", "Справка" with "Непрерывный ввод". A thin view over TSupplierSelectLogic.

#include "materials/catalog/wizards/SupplierSelectLogic.h"

namespace materials {

class TfrmSupplierSelect : public TfrmTreeSelect {
    Q_OBJECT
public:
    explicit TfrmSupplierSelect(TCatalogSpace& space, QWidget* parent = nullptr);

    TSupplierSelectLogic& Logic() const { return static_cast<TSupplierSelectLogic&>(BaseLogic()); }
    // With a chooser the tree selects several nodes and continued input is offered.
    void SetChooser(std::function<void(om::Object*)> onSupplierChosen);

protected:
    void FormShow() override { Logic().FormShow(); }
};

}  // namespace materials

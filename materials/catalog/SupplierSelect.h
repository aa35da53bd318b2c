#pragma once
// The supplier selection window (TfrmSupplierSelect): the supplier tree, the toolbar with the search box, and the
// buttons "Выбрать", "Закрыть", "Справка" with "Непрерывный ввод". A thin view over TSupplierSelectLogic.

#include "materials/catalog/SupplierSelectLogic.h"
#include "materials/forms/ManagedForm.h"

class QCheckBox;
class QPushButton;
class QToolBar;
class QTreeView;

namespace materials {

class TlxSearchBoxBarManager;

class TfrmSupplierSelect : public TManagedForm {
    Q_OBJECT
public:
    explicit TfrmSupplierSelect(TCatalogSpace& space, QWidget* parent = nullptr);
    ~TfrmSupplierSelect() override;

    TSupplierSelectLogic& Logic() { return *logic_; }
    // With a chooser the tree selects several nodes and continued input is offered.
    void SetChooser(std::function<void(om::Object*)> onSupplierChosen);
    QTreeView* Tree() const { return btv_; }
    QCheckBox* ContinuedSelectBox() const { return cbContinuedSelect_; }
    QPushButton* SelectButton() const { return btnSelect_; }
    QToolBar* ToolBar() const { return toolBar_; }
    TlxSearchBoxBarManager* SearchBox() const { return searchBox_; }

protected:
    void DoShow() override;

private:
    void TreeChanged();

    std::unique_ptr<TSupplierSelectLogic> logic_;
    QToolBar* toolBar_ = nullptr;
    QTreeView* btv_ = nullptr;
    QPushButton* btnSelect_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QPushButton* btnHelp_ = nullptr;
    QCheckBox* cbContinuedSelect_ = nullptr;
    TlxSearchBoxBarManager* searchBox_ = nullptr;
};

}  // namespace materials

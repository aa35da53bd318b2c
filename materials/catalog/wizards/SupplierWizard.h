#pragma once
// Manufacturers and suppliers: the supplier wizard (name, group, description, property values, summary) and the
// supplier selection window, from which the suppliers page of every object wizard links suppliers to a material
// or a sortament instance.

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/wizards/MaterialsWizard.h"

#include <QSize>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

namespace materials {

// The supplier created, changed or shown; none when cancelled. A leaf wizard's execute function.
om::Object* ExecuteSupplierWizard(TCatalogSpace& space, int editMode, om::Object* supplier, bool makePersistent,
                                  om::Object* parentGroup);

// The supplier wizard's starting (and minimum) size: 450 wide; 345 high when inserting and 330 otherwise at 96
// pixels per inch, 425 and 400 at any other resolution.
QSize SupplierWizardConstraints(TlxWizardMode mode, int pixelsPerInch);

// The host of the supplier wizard (never shown).
class TfrmSupplierWizard : public QWidget {
    Q_OBJECT
public:
    TfrmSupplierWizard(TCatalogSpace& space, int editMode);
    ~TfrmSupplierWizard() override;

    TlxCustomWizard& Wizard() { return wizard_; }
    TAbsTreeLeafWizard* ObjectWizard() const { return objectWizard_.get(); }
    void SetObjectWizard(std::unique_ptr<TAbsTreeLeafWizard> wizard) { objectWizard_ = std::move(wizard); }
    QLineEdit* NameEdit() const { return edName_; }
    QLabel* PartOfLabel() const { return edPartOf_; }
    QWidget* DescriptionHost() const { return pnDescription_; }

    // Another supplier of the catalog with that name (in any group, letter case ignored): the question; true then.
    bool CheckSupplierNameUnique();

private:
    void Bind();

    TCatalogSpace& space_;
    TlxCustomWizard wizard_;
    std::unique_ptr<TAbsTreeLeafWizard> objectWizard_;
    QWidget* pnMain_ = nullptr;
    QLineEdit* edName_ = nullptr;
    QLabel* edPartOf_ = nullptr;
    QWidget* pnDescription_ = nullptr;
};

// The supplier selection: the last chosen supplier, or none. With OnSupplierChosen several suppliers may be chosen,
// also one press of "Выбрать" after another with "Непрерывный ввод"; each is passed to it at once.
om::Object* ExecuteSupplierSelect(TCatalogSpace& space, om::Object* initialSupplier,
                                  std::function<void(om::Object*)> onSupplierChosen = {});

}  // namespace materials

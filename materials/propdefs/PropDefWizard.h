#pragma once
// The property-definition wizard: name and code, type, measured entity, enumeration values and description, then
// the summary. A catalog-object wizard (TAbsTreeLeafWizard) over a host that is never shown; the host holds the
// behaviour of the steps, which the tests drive through the wizard window.
//
//   om::Object* def = ExecutePropDefWizard(space, 0, nullptr, false, {}, group);   // none when cancelled

#include "materials/catalog/wizards/MaterialsWizard.h"

#include <QSize>
#include <QWidget>

#include <memory>
#include <set>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QToolButton;

namespace materials {

class TExpressionListModel;
class TfrmDescriptionEditor;

// Property types (propType) in the order of the type choice, with their captions.
struct TPropTypeChoice {
    int value;
    const char* caption;
};
extern const TPropTypeChoice kPropTypeChoices[6];
// "Числовое", "Перечислимое", ... for a propType; empty for an unknown one.
QString PropTypeName(int propType);
// The summary's lower-case captions ("числовое", ...).
QString PropTypeSummaryName(int propType);

// The types a page of the manager offers no definitions of: designation only enumerations; sortaments
// enumerations, texts and numbers.
std::set<int> DisabledPropTypesOfDomain(int domainKind);

// Whether the measurement server answers (the units catalogue can be had); a catalog without an object space
// has its entities in memory.
bool MeasurementServerConnected(TCatalogSpace& space);

// A code from a name: the name cut to 50 characters (the information tells what was stored when it was cut).
QString CodeFromName(const QString& name, bool& cut);

class TfrmPropDefWizard : public QWidget {
    Q_OBJECT
public:
    TfrmPropDefWizard(TCatalogSpace& space, int editMode, std::set<int> disabledTypes);
    ~TfrmPropDefWizard() override;

    TlxCustomWizard& Wizard() { return wizard_; }
    TAbsTreeLeafWizard* ObjectWizard() const { return objectWizard_.get(); }
    void SetObjectWizard(std::unique_ptr<TAbsTreeLeafWizard> wizard);
    om::Object* PropDef() const { return propDef_; }
    void SetPropDef(om::Object* propDef);

    QLineEdit* NameEdit() const { return edName_; }
    QLineEdit* CodeEdit() const { return edCode_; }
    QLabel* PartOfLabel() const { return edPartOf_; }
    QWidget* DescriptionHost() const { return pnDescription_; }
    QRadioButton* TypeButton(int propType) const;
    QCheckBox* MeasuredBox() const { return cbMeasured_; }
    QLabel* EntityLabel() const { return lbEntity_; }
    QLabel* ServerWarning() const { return lbWarning_; }
    QTableView* ItemsView() const { return tvItems_; }
    TExpressionListModel& Items() const { return *items_; }
    QAction* ActionAdd() const { return actionAdd_; }
    QAction* ActionDelete() const { return actionDelete_; }
    QAction* ActionUpdate() const { return actionUpdate_; }
    TfrmDescriptionEditor* ItemDescription() const { return itemDescription_; }

    // The step behaviour (also what the controls call).
    void TypeChosen(int propType);
    void MeasuredChanged(bool measured);
    void EntityButtonClick();
    void SetEntity(om::Object* entity);
    void CodeChanged();
    void AddItem();
    void UpdateItem();
    void DeleteItem();
    om::Object* FocusedItem() const;
    void FocusItem(om::Object* item);
    void UpdateEnumActions();

    // Test seams: the entity selection and the item editor (the program's windows by default).
    std::function<om::Object*(TCatalogSpace&, om::Object*)> SelectEntity;
    std::function<bool(int mode, om::Object* propDef, om::Object*& item)> EditItem;

private:
    void Bind();
    void Setup();
    void ApplyTypeLayout();
    void StepChanged();
    void Apply();
    void RenewFieldUnits();
    bool StepComplete();
    om::Object* Entity() const;

    TCatalogSpace& space_;
    TlxCustomWizard wizard_;
    std::unique_ptr<TAbsTreeLeafWizard> objectWizard_;
    std::set<int> disabledTypes_;
    om::Object* propDef_ = nullptr;
    int rememberedType_ = 1;
    om::Object* rememberedEntity_ = nullptr;

    QWidget* pnName_ = nullptr;
    QWidget* pnType_ = nullptr;
    QWidget* pnEntity_ = nullptr;
    QWidget* pnItems_ = nullptr;
    QWidget* pnDescription_ = nullptr;
    QLineEdit* edName_ = nullptr;
    QLineEdit* edCode_ = nullptr;
    QLabel* edPartOf_ = nullptr;
    QButtonGroup* types_ = nullptr;
    QCheckBox* cbMeasured_ = nullptr;
    QLabel* lbEntity_ = nullptr;
    QToolButton* btnEntity_ = nullptr;
    QLabel* lbWarning_ = nullptr;
    std::unique_ptr<TExpressionListModel> items_;
    QTableView* tvItems_ = nullptr;
    QAction* actionAdd_ = nullptr;
    QAction* actionDelete_ = nullptr;
    QAction* actionUpdate_ = nullptr;
    TfrmDescriptionEditor* itemDescription_ = nullptr;
    bool settingUp_ = false;
};

// The definition created, changed or shown; none when cancelled. Edit mode 0 insert, 1 update, else inform.
om::Object* ExecutePropDefWizard(TCatalogSpace& space, int editMode, om::Object* propDef, bool makePersistent,
                                 const std::set<int>& disabledTypes, om::Object* parentGroup);

}  // namespace materials

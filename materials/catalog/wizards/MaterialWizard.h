#pragma once
// The material wizard (TfrmMaterialWizard, "Добавление материала"): a material's name, group, document on the
// material, code, applicability, description, property values, suppliers and substitutes with their conditions.
//
//   om::Object* material = ExecuteMaterialWizard(space, 0, nullptr, true, steelGroup);   // insert

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/wizards/MaterialsWizard.h"

#include <QSize>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class QVBoxLayout;

namespace materials {

class TExpressionListModel;

// A material named Name (exactly) other than Skip: among the document's materials, or without a document among
// the materials that have none; none for an empty name.
om::Object* FindMaterialByName(TCatalogSpace& space, om::Object* document, om::Object* skip, const QString& name);

// The material created, changed or shown; none when cancelled. A leaf wizard's execute function.
om::Object* ExecuteMaterialWizard(TCatalogSpace& space, int editMode, om::Object* material, bool makePersistent,
                                  om::Object* parentGroup);

// Starting (and minimum) size: 500 wide; 385 high when inserting and 360 otherwise at 96 pixels per inch, 550 and
// 465 or 440 at any other resolution.
QSize MaterialWizardConstraints(TlxWizardMode mode, int pixelsPerInch);

class TMaterialWizard;

// The host of the material wizard (never shown): its three steps.
class TfrmMaterialWizard : public QWidget {
    Q_OBJECT
public:
    TfrmMaterialWizard(TCatalogSpace& space, int editMode);
    ~TfrmMaterialWizard() override;

    TlxCustomWizard& Wizard() { return wizard_; }
    TMaterialWizard* ObjectWizard() const { return objectWizard_.get(); }
    void SetObjectWizard(std::unique_ptr<TMaterialWizard> wizard);

    QLineEdit* NameEdit() const { return edName_; }
    QLabel* PartOfLabel() const { return edPartOf_; }
    QLineEdit* DocumentEdit() const { return edGost_; }
    QToolButton* DocumentSelectButton() const { return btnGostSelect_; }
    QPushButton* DocumentInformButton() const { return btnGostInform_; }
    QPushButton* DocumentClearButton() const { return btnGostClear_; }
    QLineEdit* CodeEdit() const { return edCode_; }
    QPushButton* UnlinkCodeButton() const { return btnUnlinkCode_; }
    QPushButton* CodeDetailsButton() const { return btnCodeDetails_; }
    QCheckBox* AbilityBox() const { return cbAbility_; }
    // Says that the material, not applicable, will not be shown while the applicability mode is on.
    QLabel* AbilityHiddenLabel() const { return lbAbilityHidden_; }
    QWidget* DescriptionHost() const { return pnDescription_; }
    QTableView* SubstitutesView() const { return tvSubstitutes_; }
    QWidget* ConditionHost() const { return pnCondition_; }
    QPushButton* AddSubstituteButton() const { return btnAddSubst_; }
    QPushButton* DeleteSubstituteButton() const { return btnDelSubst_; }
    QPushButton* InformSubstituteButton() const { return btnInfSubst_; }

private:
    TCatalogSpace& space_;
    TlxCustomWizard wizard_;
    std::unique_ptr<TMaterialWizard> objectWizard_;
    QWidget* pnName_ = nullptr;
    QLineEdit* edName_ = nullptr;
    QLabel* edPartOf_ = nullptr;
    QLineEdit* edGost_ = nullptr;
    QToolButton* btnGostSelect_ = nullptr;
    QPushButton* btnGostInform_ = nullptr;
    QPushButton* btnGostClear_ = nullptr;
    QLineEdit* edCode_ = nullptr;
    QPushButton* btnUnlinkCode_ = nullptr;
    QPushButton* btnCodeDetails_ = nullptr;
    QCheckBox* cbAbility_ = nullptr;
    QLabel* lbAbilityHidden_ = nullptr;
    QWidget* pnDescription_ = nullptr;
    QWidget* pnSubstitutions_ = nullptr;
    QTableView* tvSubstitutes_ = nullptr;
    QWidget* pnCondition_ = nullptr;
    QPushButton* btnAddSubst_ = nullptr;
    QPushButton* btnDelSubst_ = nullptr;
    QPushButton* btnInfSubst_ = nullptr;
};

// What the material wizard adds to a tree leaf's wizard.
class TMaterialWizard : public TAbsTreeLeafWizard {
public:
    TMaterialWizard(TfrmMaterialWizard& host, om::Object* parentGroup, bool makePersistent, TCatalogSpace& space);
    ~TMaterialWizard() override;

    om::Object* Setup(om::Object* object) override;
    void Show() override;
    void Apply() override;
    bool CanNext() override;
    void GetCheckSum() override;

    om::Object* Material() const { return EditedObject(); }
    int RememberedAbility() const { return ability_; }
    // The document field's buttons.
    void ChooseDocument();
    void ClearDocument();
    void InformDocument();
    // Ticks "Применяемость" when the code is set and unticks it when it is cleared.
    void CodeChanged();
    void AbilityToggled(bool on);
    // The applicability the wizard sets, as the user will meet it: a material that is not applicable is hidden while
    // the applicability mode is on, which the page says.
    void ShowAbilityEffect();
    bool AbilityHidesMaterial() const;
    // A same-named material (of the same document, or without document when there is none): the question; true then.
    bool CheckDuplicateMaterial();
    // "Далее >": neither a same-named material nor a same-coded object.
    bool AllowNext();
    // OK: the checks and, in update mode, the applicability questions; false refuses.
    bool AllowApply();
    // Substitutes.
    void AddSubstitutes();
    // The material itself is refused with a message, one already there is skipped; the last added is focused.
    void AddSubstitute(om::Object* substitute);
    void DeleteSubstitutes();
    void InformSubstitute();
    om::Object* FocusedSubstitution() const;
    void FocusSubstitution(om::Object* substitution);
    void UpdateSubstitutionStates();
    void RebuildSummary();
    TExpressionListModel& Substitutions() const { return *substitutions_; }
    // Asks the user; unset: the message box.
    std::function<bool(const QString&)> Confirm;

private:
    // The editor under the substitutes follows the focused substitution; its text is written into the
    // substitution's description when it goes to another and on Apply.
    void BindCondition(om::Object* substitution);
    void SaveCondition();
    void RefreshDocument();

    TfrmMaterialWizard& host_;
    int ability_ = 0;
    std::unique_ptr<TExpressionListModel> substitutions_;
    std::unique_ptr<IWizardObjectPage> condition_;
    om::Object* conditionOf_ = nullptr;
};

}  // namespace materials

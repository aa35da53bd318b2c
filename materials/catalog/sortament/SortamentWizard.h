#pragma once
// The sortament wizard (TfrmSortamentWizard, "Добавление сортамента"): a sortament's name, document, group, shape,
// processing, description, defined sizes and the materials it is made of (with their TU documents and allowed
// typo-sizes). After a new sortament, or an edit that changed the defined sizes, the typo-size window opens.
//
//   om::Object* sortament = ExecuteSortamentWizard(space, 0, nullptr, group);   // insert
//   ExecuteSortamentWizard(space, 1, sortament, LinkOf(sortament, u"partOf"));  // update

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/core/ExpressionListModel.h"
#include "materials/catalog/wizards/MaterialsWizard.h"
#include "materials/catalog/sortament/SortamentPropDefs.h"

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolBar;
class QToolButton;

namespace materials {

// The typo-size window of a sortament (with the typo-size to focus, none), opened after the wizard: the opener
// "typosizes" of the space's registry. False when none is registered: nothing opens.
bool OpenSortamentTypoSizes(TCatalogSpace& space, om::Object* sortament, om::Object* typoSize);

// The sortament created, changed or shown; none when cancelled. Edit mode 0 insert (sortament none), 1 update,
// other inform.
om::Object* ExecuteSortamentWizard(TCatalogSpace& space, int editMode, om::Object* sortament, om::Object* group);
// The wizard as a leaf wizard of the trees (make-persistent is not used: acceptance commits the undo block).
om::Object* ExecuteSortamentLeafWizard(TCatalogSpace& space, int editMode, om::Object* sortament, bool makePersistent,
                                       om::Object* group);

// Minimum size: 450 by 400 at 96 pixels per inch; otherwise 510 by 465 (insert) or 445.
QSize SortamentWizardConstraints(TlxWizardMode mode, int pixelsPerInch);

// "Все" for a material link without exclusions, else "Ограниченный список".
QString AllowedTypoSizesText(om::Object* sortamentMaterial);

class TSortamentWizard;

class TfrmSortamentWizard : public QWidget {
    Q_OBJECT
public:
    TfrmSortamentWizard(TCatalogSpace& space, int editMode);
    ~TfrmSortamentWizard() override;

    TlxCustomWizard& Wizard() { return wizard_; }
    TSortamentWizard* ObjectWizard() const { return objectWizard_.get(); }
    void SetObjectWizard(std::unique_ptr<TSortamentWizard> wizard);
    TSortamentPropDefFrameLogic& PropDefFrame() { return frame_; }

    QComboBox* NameEdit() const { return edName_; }
    QLabel* PartOfLabel() const { return edPartOf_; }
    QLineEdit* DocumentEdit() const { return edDocum_; }
    QToolButton* DocumentButton() const { return btnDocum_; }
    QPushButton* InformDocumentButton() const { return btnInformDocument_; }
    QLineEdit* ShapeEdit() const { return edShape_; }
    QToolButton* ShapeButton() const { return btnShape_; }
    QPushButton* DeleteShapeButton() const { return btnDeleteShape_; }
    QPushButton* InformShapeButton() const { return btnInformShape_; }
    QLineEdit* ProcessingEdit() const { return edProcessing_; }
    QToolButton* ProcessingButton() const { return btnProcessing_; }
    QPushButton* DeleteProcessingButton() const { return btnDeleteProcessing_; }
    QPushButton* InformProcessingButton() const { return btnInformProcessing_; }
    QWidget* DescriptionHost() const { return pnDescription_; }
    TfrmSortamentPropDef* PropDefFrameWidget() const { return frameWidget_; }
    QPushButton* InsertPropDefButton() const { return btnInsertSortamentPropDef_; }
    QPushButton* DeletePropDefButton() const { return btnDeleteSortamentPropDef_; }
    QPushButton* InformPropDefButton() const { return btnInformSortamentPropDef_; }
    QToolBar* PropDefSizesBar() const { return tbPropDefSizes_; }
    QAction* ActionOrderABC() const { return actionOrderABC_; }
    QAction* ActionCtrlUp() const { return actionCtrlUp_; }
    QAction* ActionCtrlDown() const { return actionCtrlDown_; }
    QTableView* MaterialsView() const { return tvSortamentMaterial_; }
    QAction* ActionInsertSortamentMaterial() const { return actionInsertMaterial_; }
    QAction* ActionDeleteSortamentMaterial() const { return actionDeleteMaterial_; }
    QAction* ActionInformSortamentMaterial() const { return actionInformMaterial_; }
    QPushButton* InsertMaterialButton() const { return btnInsertMaterial_; }
    QPushButton* DeleteMaterialButton() const { return btnDeleteMaterial_; }
    QPushButton* InformMaterialButton() const { return btnInformMaterial_; }

private:
    TCatalogSpace& space_;
    TlxCustomWizard wizard_;
    TSortamentPropDefFrameLogic frame_;
    std::unique_ptr<TSortamentWizard> objectWizard_;
    QWidget* pnName_ = nullptr;
    QComboBox* edName_ = nullptr;
    QLabel* edPartOf_ = nullptr;
    QLineEdit* edDocum_ = nullptr;
    QToolButton* btnDocum_ = nullptr;
    QPushButton* btnInformDocument_ = nullptr;
    QLineEdit* edShape_ = nullptr;
    QToolButton* btnShape_ = nullptr;
    QPushButton* btnDeleteShape_ = nullptr;
    QPushButton* btnInformShape_ = nullptr;
    QLineEdit* edProcessing_ = nullptr;
    QToolButton* btnProcessing_ = nullptr;
    QPushButton* btnDeleteProcessing_ = nullptr;
    QPushButton* btnInformProcessing_ = nullptr;
    QWidget* pnDescription_ = nullptr;
    QWidget* pnSortamentPropDef_ = nullptr;
    QPointer<TfrmSortamentPropDef> frameWidget_;
    QPushButton* btnInsertSortamentPropDef_ = nullptr;
    QPushButton* btnDeleteSortamentPropDef_ = nullptr;
    QPushButton* btnInformSortamentPropDef_ = nullptr;
    QToolBar* tbPropDefSizes_ = nullptr;
    QAction* actionOrderABC_ = nullptr;
    QAction* actionCtrlUp_ = nullptr;
    QAction* actionCtrlDown_ = nullptr;
    QWidget* pnSortamentMaterial_ = nullptr;
    QTableView* tvSortamentMaterial_ = nullptr;
    QAction* actionInsertMaterial_ = nullptr;
    QAction* actionDeleteMaterial_ = nullptr;
    QAction* actionInformMaterial_ = nullptr;
    QPushButton* btnInsertMaterial_ = nullptr;
    QPushButton* btnDeleteMaterial_ = nullptr;
    QPushButton* btnInformMaterial_ = nullptr;
};

// The material links' columns.
enum TSortamentMaterialColumn : int { smcMaterial = 0, smcGostTU = 1, smcAllowedTSV = 2 };

class TSortamentWizard : public TAbsTreeLeafWizard {
public:
    TSortamentWizard(TfrmSortamentWizard& host, om::Object* group, TCatalogSpace& space);
    ~TSortamentWizard() override;

    om::Object* Setup(om::Object* object) override;
    void Show() override;
    void GetCheckSum() override;

    om::Object* Sortament() const { return EditedObject(); }
    TExpressionListModel& Materials() { return *materials_; }
    // The checksum of the defined-size links taken before the wizard ran.
    std::int64_t PropDefCheckSum() const { return propDefCheckSum_; }
    bool AllowedTypoSizesChanged() const { return allowedChanged_; }

    // The wizard's setup step: the controls laid out, the setup shape remembered, the defined sizes renumbered.
    void SetupStep();
    // A sortament of the same name (letter case ignored), document and processing: the question (Yes shows it);
    // true when there is one, whatever the answer.
    bool FindDuplicateSortament();
    // Next or OK enabled.
    bool StepComplete();
    // Next pressed.
    bool CanGoOn();
    // OK or Done pressed; refused: back to step 0.
    bool AllowApply();
    void Apply() override;
    // Asked before the shape is cleared or another one chosen.
    bool CanChangeShape();
    void ChooseDocument();
    void InformDocument();
    void ChooseShape();
    void ClearShape();
    void InformShape();
    void ChooseProcessing();
    void ClearProcessing();
    void InformProcessing();
    // The defined sizes page.
    void AddPropDefs();
    void DeletePropDefs();
    // The material links page.
    void StepChanged();
    void AddMaterials();
    // The materials of the choice not yet linked, with the choice's TU document; the last added is focused.
    void AddChosenMaterials(const std::vector<om::Object*>& materials, om::Object* document);
    void DeleteMaterials();
    void InformMaterial();
    // The document cell's button: another TU document (the link's instances deleted after confirmation).
    void EditLinkDocument(om::Object* link);
    // The typo-size cell's button: the allowed typo-sizes of the link.
    void EditLinkTypoSizes(om::Object* link);
    om::Object* FocusedLink() const;
    std::vector<om::Object*> SelectedLinks() const;
    void FocusLink(om::Object* link);
    void RebuildSummary();
    QString StatusText() const;
    void UpdateControls();

    // The answers of the question boxes; unset: the message boxes.
    std::function<bool(const QString&)> Confirm;
    // The material selection; unset: SelectMaterials with the settings of the wizard.
    std::function<void(std::vector<om::Object*>& materials, om::Object*& document)> ChooseMaterials;

private:
    bool Ask(const QString& question, bool warning);
    void RefreshFields();

    TfrmSortamentWizard& host_;
    std::unique_ptr<TExpressionListModel> materials_;
    om::Object* shapeAtCreate_ = nullptr;
    om::Object* setupShape_ = nullptr;
    std::int64_t propDefCheckSum_ = 0;
    bool allowedChanged_ = false;
    bool materialsShown_ = false;
};

}  // namespace materials

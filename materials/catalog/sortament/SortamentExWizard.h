#pragma once
// The sortament-instance wizard ("Добавление экземпляра сортамента"): the values of the designation's properties
// (enumeration items chosen per field of the TU document's pattern), the code and the status, the description,
// further properties and the suppliers of one instance, with its linked objects when changing or showing it.
//
//   om::Object* made = ExecuteNewSortamentExWizard(space, sortamentMaterial, typoSize);   // none when cancelled
//   bool changed = ExecuteSortamentExWizard(space, 1, instance, nullptr);                  // 1 update, 2 inform

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/core/ExpressionListModel.h"
#include "materials/catalog/wizards/MaterialsWizard.h"

#include <QSize>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableView;
class QTextEdit;

namespace materials {

class TExtensionSet;
class TframeSummary;
class TfrmSortamentExViewer;
class TlxDesignationPattern;
class TlxDesignationPatternView;
class TSortamentExWizard;

// Minimum size: 500 by 500 at 96 pixels per inch, 500 by 520 otherwise.
QSize SortamentExWizardConstraints(int pixelsPerInch);
// The help topic of the wizard's current step: in insert mode by step (937-939) or page (942 summary, 940
// properties, 941 suppliers); 33 otherwise.
int SortamentExWizardHelpContext(TlxWizardMode mode, int stepIndex, int pageKey);

// The host of the wizard's own steps (never shown itself).
class TfrmSortamentExWizard : public QWidget {
    Q_OBJECT
public:
    TfrmSortamentExWizard(TCatalogSpace& space, int editMode);
    ~TfrmSortamentExWizard() override;

    TlxCustomWizard& Wizard() { return wizard_; }
    TSortamentExWizard* ObjectWizard() const { return objectWizard_.get(); }
    void SetObjectWizard(std::unique_ptr<TSortamentExWizard> wizard);

    QTableView* FieldGrid() const { return tvPropValues_; }
    QTextEdit* PropertyDescription() const { return description_; }
    TfrmSortamentExViewer* Viewer() const { return viewer_; }
    QTabWidget* DesignationPages() const { return pages_; }
    // The drawing of the instance's pattern ("Шаблон обозначения"): the fields by their short names, the full name
    // as the hint of a field; a double click scrolls it to the left and switches between the fixed field width and
    // the width of the widest field.
    TlxDesignationPattern& PatternDrawing() const { return *patternControl_; }
    TlxDesignationPatternView* PatternView() const { return lxDP_; }
    void RebuildPatternDrawing(om::Object* instance);
    void TogglePatternWidth();
    // The splitter of the field list and the description of the focused field's property ("pnPropValueDescription").
    QSplitter* DescriptionSplitter() const { return descriptionSplit_; }
    QLineEdit* CodeEdit() const { return edCode_; }
    QPushButton* DeleteCodeButton() const { return btnDeleteCode_; }
    QPushButton* InformCodeButton() const { return btnInformCode_; }
    QComboBox* StatusBox() const { return cbStatus_; }
    QWidget* DescriptionHost() const { return pnDescription_; }
    TframeSummary* Summary() const { return frameSummary_; }
    QPushButton* InformSummaryButton() const { return btnInformSummary_; }
    // The combo box of a field row's value; none for a row without a choice.
    QComboBox* ValueBox(int row) const;
    // The value column again: a list per row that may choose.
    void RebuildValueBoxes();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyDescriptionWidth();

    TCatalogSpace& space_;
    TlxCustomWizard wizard_;
    std::unique_ptr<TSortamentExWizard> objectWizard_;
    QWidget* pnDesignation_ = nullptr;
    QWidget* pnAttributes_ = nullptr;
    QWidget* pnDescription_ = nullptr;
    QWidget* pnSummary_ = nullptr;
    QTableView* tvPropValues_ = nullptr;
    QTextEdit* description_ = nullptr;
    TfrmSortamentExViewer* viewer_ = nullptr;
    QTabWidget* pages_ = nullptr;
    std::unique_ptr<TlxDesignationPattern> patternControl_;
    TlxDesignationPatternView* lxDP_ = nullptr;
    QSplitter* descriptionSplit_ = nullptr;
    int descriptionWidth_ = -1;       // read from the settings, applied once the step is laid out
    bool descriptionLaidOut_ = false;
    QLineEdit* edCode_ = nullptr;
    QPushButton* btnDeleteCode_ = nullptr;
    QPushButton* btnInformCode_ = nullptr;
    QComboBox* cbStatus_ = nullptr;
    TframeSummary* frameSummary_ = nullptr;
    QPushButton* btnInformSummary_ = nullptr;
    std::vector<QComboBox*> valueBoxes_;
};

class TSortamentExWizard : public TMaterialsWizard {
public:
    TSortamentExWizard(TfrmSortamentExWizard& host, quint8 pageFlags, TCatalogSpace& space);
    ~TSortamentExWizard() override;

    om::Object* Setup(om::Object* object) override;
    om::Object* Instance() const { return EditedObject(); }
    TfrmSortamentExWizard& Host() const { return host_; }
    TExpressionListModel& Fields() { return fields_; }

    void Show() override;
    void Apply() override;
    void GetCheckSum() override;
    QString GetObjectCaption() override;

    // The property whose row is focused on showing (from the properties frame).
    om::Object* FocusPropDef = nullptr;
    om::Object* FocusedField() const { return focusedField_; }
    void FocusField(om::Object* field);

    // A row with a choice: the field shows a property and is no auxiliary field.
    bool RowChooses(int row) const;
    // The row's value text: the instance's item of the field's property, empty without one.
    QString ValueText(om::Object* field) const;
    // The entries of a row's list: an empty entry first while the instance has an item and the wizard may change,
    // then the property's items; the index of the current item.
    QStringList Choices(int row, int* current = nullptr) const;
    // The entry of a row's list chosen (nothing in inform mode).
    void Choose(int row, int index);
    // The status list's choice.
    void SetStatus(int index);
    // The name follows the derived name.
    void SyncName();

    // Another instance of the same material in the sortament with the same designation: the question; true then.
    bool IsDuplicate();
    bool AllowNext();
    bool AllowApply();
    void RebuildSummary();

    // The answer of the duplicate question; unset: the warning box.
    std::function<bool(const QString&)> Confirm;

private:
    std::vector<om::Object*> ItemsOf(om::Object* field) const;

    TfrmSortamentExWizard& host_;
    TExpressionListModel fields_;
    om::Object* focusedField_ = nullptr;
    int deletionListener_ = -1;
};

// The new instance of the material link and typo-size, none when cancelled.
om::Object* ExecuteNewSortamentExWizard(TCatalogSpace& space, om::Object* sortamentMaterial, om::Object* typoSize);
// Update (1) or inform (2); the property whose row is focused first (none). True when accepted.
bool ExecuteSortamentExWizard(TCatalogSpace& space, int editMode, om::Object* instance, om::Object* propDef);

// The instance's window (update and inform) and the instance wizard of the select wizards.
void InstallSortamentExWizard(TExtensionSet& into);

}  // namespace materials

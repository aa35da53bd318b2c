#pragma once
// The editor of one field of a designation pattern (TfrmFieldDef, "Поле шаблона обозначения"): its type (attribute,
// property value, special symbol, text, auxiliary), what it shows, its prefix, the mask, and for property fields the
// unit and the decimal separator. What the user enters for each type is kept apart until OK, so switching types
// loses nothing; the field changes only on OK, inside the dialog's own undo block. Mode 2 only shows the field.
//
//   ExecuteFieldDefEditor(wizardMode, environment, field);

#include "materials/forms/ManagedForm.h"
#include "materials/model/BusinessModel.h"
#include "materials/properties/EnvironmentList.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;

namespace materials {

class TCatalogSpace;
class TUndoManager;
class TfrmPropDefManager;

// What the user entered for one field type.
struct TFieldDefDraft {
    int FieldType = 0;
    QString Expression;
    TPropDef* PropDef = nullptr;
    TMeasurementUnit* Unit = nullptr;
};

class TFieldDefEditorLogic {
public:
    static constexpr int kItemCount = 5;
    // The radio items "Атри&бут", "Значение свойства", "Спе&ц.символ", "Т&екст", "Вспомогательное" stand for the
    // field types 0, 1, 2, 3 and 5.
    static int TypeOfItem(int item) { return item == 4 ? 5 : item; }
    static int ItemOfType(int type) { return type == 5 ? 4 : (type >= 0 && type <= 3 ? type : 0); }

    TFieldDefEditorLogic(TFieldDef* field, int wizardMode, const TEnvironmentList& environment, TUndoManager* undo);
    ~TFieldDefEditorLogic();
    TFieldDefEditorLogic(const TFieldDefEditorLogic&) = delete;
    TFieldDefEditorLogic& operator=(const TFieldDefEditorLogic&) = delete;

    TFieldDef* Field() const { return field_; }
    const TEnvironmentList& Environment() const { return environment_; }
    bool ReadOnly() const { return mode_ == 2; }
    // A sortament's pattern chooses among the sortament's properties; the others in the property manager (its
    // domains: 8 coating properties for a coating, 4 designation properties else).
    bool UsesSortamentProperties() const { return environment_.Kind() == TEnvironmentList::ekSortament; }
    quint8 ManagerDomains() const { return environment_.Kind() == TEnvironmentList::ekCoating ? 8 : 4; }
    TSortament* OwnerSortament() const;

    // The dialog shows: the undo block started unless only viewing.
    void Start();

    int Item() const { return item_; }
    bool ItemEnabled(int item) const { return environment_.AllowsFieldType(TypeOfItem(item)); }
    // The radio item chosen: its draft becomes current; a property field without the sortament's choice takes the
    // field's own property the first time, else the sortament's first property.
    void SetItem(int item);
    const TFieldDefDraft& Current() const { return drafts_[size_t(item_)]; }
    const TFieldDefDraft& Draft(int item) const { return drafts_[size_t(item)]; }

    // ---- attribute ----
    int EnvironmentIndex() const { return environment_.IndexOfExpression(drafts_[0].Expression); }
    void ChooseEnvironment(int index);

    // ---- property value ----
    TPropDef* Property() const { return drafts_[1].PropDef; }
    // The manager's element: a property definition becomes the field's property; anything else disables OK.
    void ChooseElement(om::Object* element);
    void ChooseProperty(TPropDef* property);
    // The sortament's properties in their order (none for another owner).
    std::vector<TPropDef*> SortamentProperties() const;
    // The units of the property's measured entity, in their order.
    std::vector<TMeasurementUnit*> Units() const;
    TMeasurementUnit* Unit() const { return drafts_[1].Unit; }
    void ChooseUnit(TMeasurementUnit* unit);
    // The separator and the unit are offered for a property with a measured entity.
    bool UnitVisible() const;
    bool DecimalPoint = false;

    // ---- special symbol ----
    QString SampleFont() const { return sampleFont_; }
    int SampleCode() const { return sampleCode_; }
    void ChooseFont(const QString& font);
    // A cell of the 16 x 16 character grid; cell (0, 0) is no character.
    void ChooseCell(int column, int row);

    // ---- text, prefix, mask ----
    QString Text;
    QString Prefix;
    bool Masked = false;
    bool Blank() const { return Prefix == QStringLiteral(" "); }
    // Checked: the prefix is one blank; unchecked: a one-blank prefix is emptied.
    void SetBlank(bool on);

    bool OkEnabled() const;
    bool MaskVisible() const { return item_ == 0; }

    // A close: with OK or only viewing it may; otherwise the undo manager's question decides.
    bool CloseQuery(bool ok) const;
    // With OK the field takes what was entered and the block is committed; without it is rolled back.
    void Finish(bool ok);

private:
    void SelectUnitOf(TPropDef* property);

    TFieldDef* field_;
    int mode_;
    const TEnvironmentList& environment_;
    TUndoManager* undo_;
    std::array<TFieldDefDraft, kItemCount> drafts_;
    int item_ = 0;
    bool elementRefused_ = false;
    bool propertyChosen_ = false;
    QString sampleFont_;
    int sampleCode_ = 'A';
    bool started_ = false;
};

class TfrmFieldDef : public TManagedForm {
    Q_OBJECT
public:
    // With a catalog space the property page embeds the property manager (patterns of other owners than
    // sortaments); without one it is left empty.
    TfrmFieldDef(TFieldDef* field, int wizardMode, const TEnvironmentList& environment, TUndoManager* undo,
                 TCatalogSpace* space, QWidget* parent = nullptr);
    ~TfrmFieldDef() override;

    TFieldDefEditorLogic& Logic() { return *logic_; }
    QRadioButton* TypeItem(int item) const { return rgType_[size_t(item)]; }
    QStackedWidget* Pages() const { return pages_; }
    QListWidget* EnvironmentList() const { return lbEnvironment_; }
    QTableWidget* SortamentGrid() const { return tvSortamentPropDef_; }
    QTableWidget* FontGrid() const { return fontGrid_; }
    QComboBox* UnitCombo() const { return cbMeasurement_; }
    QLineEdit* PrefixEdit() const { return edPrefix_; }
    QCheckBox* BlankCheck() const { return cbBlank_; }
    QLineEdit* TextEdit() const { return edText_; }
    QPushButton* OkButton() const { return btnOk_; }
    TfrmPropDefManager* Manager() const { return manager_; }

    void done(int result) override;

protected:
    void DoShow() override;

private:
    void TypeChanged();
    void UpdateControls();
    void ShowSample();

    std::unique_ptr<TFieldDefEditorLogic> logic_;
    std::array<QRadioButton*, TFieldDefEditorLogic::kItemCount> rgType_{};
    QGroupBox* gbType_ = nullptr;
    QCheckBox* cbMasked_ = nullptr;
    QGroupBox* gbPrefix_ = nullptr;
    QLineEdit* edPrefix_ = nullptr;
    QCheckBox* cbBlank_ = nullptr;
    QGroupBox* rgDecimalSeparator_ = nullptr;
    QRadioButton* rbComma_ = nullptr;
    QRadioButton* rbPoint_ = nullptr;
    QGroupBox* gbMeasurementUnit_ = nullptr;
    QComboBox* cbMeasurement_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QListWidget* lbEnvironment_ = nullptr;
    QWidget* managerHost_ = nullptr;
    TfrmPropDefManager* manager_ = nullptr;
    QTableWidget* tvSortamentPropDef_ = nullptr;
    QLabel* sample_ = nullptr;
    QFontComboBox* fontCombo_ = nullptr;
    QTableWidget* fontGrid_ = nullptr;
    QLineEdit* edText_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    bool ok_ = false;
    bool filling_ = false;
};

// The dialog over the field, modal; the field changed or not.
void ExecuteFieldDefEditor(int wizardMode, const TEnvironmentList& environment, TFieldDef* field);

}  // namespace materials

#pragma once
// The typed editors of property values: one form per property kind (numeric, enumeration, text, boolean,
// enumeration set, colour and optics), all on one base. An editor edits a scratch value of its own and writes into
// a real value only in StoreValue; the value dialog docks it, and other windows may dock one on their own:
//
//   auto editor = CreatePropValueEditor(GetPropValueEditorClass(propDef->propType()), system);
//   editor->SetPropDef(propDef);
//   editor->DockInto(site, true, [](TCustomPropValueEditor* e) { ok->setEnabled(!e->HasErrors()); });
//   editor->LoadValue(value); ... editor->StoreValue(value);

#include "materials/model/BusinessModel.h"
#include "materials/model/PropValueRec.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QToolBar;
class QAction;

namespace materials {

class TfrmDescriptionEditor;
class TlxTrackBar;

// The kinds of editors, by the property kind they edit.
enum TPropValueEditorClass : int {
    pvecNone = -1,
    pvecNumeric = 0,
    pvecEnum = 1,
    pvecText = 2,
    pvecBoolean = 3,
    pvecEnumSet = 4,
    pvecColor = 5,
};
// The editor of a property kind (PropDef.propType); none for a kind outside 0-5.
TPropValueEditorClass GetPropValueEditorClass(int propType);
// The format type an editor stores: numeric 1, enumeration 5, text 4, boolean 6, enumeration set 7, colour 8.
int PropValueEditorFormatType(TPropValueEditorClass editorClass);

class TCustomPropValueEditor : public QWidget {
    Q_OBJECT
public:
    ~TCustomPropValueEditor() override;

    virtual void SetEditable(bool editable) { editable_ = editable; }
    bool Editable() const { return editable_; }
    virtual void SetPropHavingObject(om::Object* object) { holder_ = object; }
    virtual void SetPropDef(TPropDef* propDef);
    virtual bool HasErrors() const { return false; }
    virtual int FormatType() const = 0;
    // Fills the site, shows itself and tells `onChange` of every change of its input.
    void DockInto(QWidget* site, bool editable, std::function<void(TCustomPropValueEditor*)> onChange);
    // The value's content copied into the scratch value; the overrides then fill their controls from it.
    virtual void LoadValue(TPropValue* value);
    virtual void StoreValue(TPropValue* value) { Q_UNUSED(value); }
    virtual void SetDisplayUnit(TMeasurementUnit* unit) { Q_UNUSED(unit); }
    virtual void Activate() {}
    // What the user began typing before the editor showed (a key pressed on a value's row): it replaces the first
    // input's text, and typing goes on after it. The editors without a text input ignore it.
    virtual void StartTyping(const QString& text) { Q_UNUSED(text); }

    TPropDef* GetPropDef() const { return propDef_; }
    TPropValue* GetLocalPropValue() const { return scratch_; }
    om::Object* GetPropHavingObject() const { return holder_; }

protected:
    explicit TCustomPropValueEditor(om::System& system, QWidget* parent = nullptr);
    // Tells the host; a failure inside the host's notification is not the editor's.
    void Changed();
    virtual void Docked() {}

private:
    friend std::unique_ptr<TCustomPropValueEditor> CreatePropValueEditor(TPropValueEditorClass, om::System&);
    TPropValue* scratch_ = nullptr;
    TPropDef* propDef_ = nullptr;
    om::Object* holder_ = nullptr;
    bool editable_ = true;
    std::function<void(TCustomPropValueEditor*)> onChange_;
    int deletionListener_ = 0;
};

// A new editor of the class with its scratch value in the system (of the editor's format type); none for pvecNone.
std::unique_ptr<TCustomPropValueEditor> CreatePropValueEditor(TPropValueEditorClass editorClass, om::System& system);

// The enumeration-set editor on its own (the search-condition editor docks one and reads its scratch value).
inline std::unique_ptr<TCustomPropValueEditor> CreateEnumSetPropValueEditor(om::System& system) {
    return CreatePropValueEditor(pvecEnumSet, system);
}

// ---- numeric ----

// The six number texts of the numeric editor and the rules between them: the format switch, validation and the
// change of unit. Texts are read and written with the program's number reader and formatter.
struct TNumericTexts {
    enum Edit { Simple = 0, Min, Max, Base, High, Low, EditCount };
    std::array<QString, EditCount> Text{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                                        QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    int FormatType = 1;

    // Every text a number (hidden pages too), a range's maximum not below its minimum, a tolerance's upper
    // deviation not below its lower one.
    bool Valid() const;
    // Carries the texts of the current format type over to the new one.
    void SwitchTo(int formatType);
    // Every text converted between two units (written with up to 15 significant digits); texts that are not
    // numbers stay as they are.
    void ConvertUnit(TMeasurementUnit* from, TMeasurementUnit* to);
};

class TfrmNumericPropValueEditor : public TCustomPropValueEditor {
    Q_OBJECT
public:
    explicit TfrmNumericPropValueEditor(om::System& system, QWidget* parent = nullptr);
    void SetEditable(bool editable) override;
    void SetPropDef(TPropDef* propDef) override;
    bool HasErrors() const override;
    int FormatType() const override { return 1; }
    void LoadValue(TPropValue* value) override;
    void StoreValue(TPropValue* value) override;
    void SetDisplayUnit(TMeasurementUnit* unit) override;
    void Activate() override;
    void StartTyping(const QString& text) override;

    // The controls (tests and pictures).
    QLineEdit* Edit(TNumericTexts::Edit which) const { return edits_[size_t(which)]; }
    QRadioButton* FormatButton(int formatType) const { return formats_[size_t(formatType - 1)]; }
    QComboBox* UnitCombo() const { return units_; }
    QLabel* ErrorImage() const { return error_; }
    QWidget* SuffixRow() const { return suffixRow_; }
    QLineEdit* PrefixEdit() const { return prefix_; }
    QLineEdit* SuffixEdit() const { return suffix_; }
    TNumericTexts Texts() const;
    // The value the texts give in the format type chosen, its numbers in the basic unit (from the unit chosen).
    TPropValueRec Record() const;
    // The radio click: the texts carried over to the format type's page.
    void SwitchFormat(int formatType);
    // The unit combo's choice: the texts converted from the unit shown so far, unless a number was typed since the
    // last choice of a unit (or the load): the user then gave the number in the unit he is choosing, and it stays.
    void ChooseUnit(int index);

protected:
    void Docked() override;

private:
    void ShowTexts(const TNumericTexts& texts);
    void Validate();
    TMeasurementUnit* SelectedUnit() const;
    void SelectUnit(TMeasurementUnit* unit);
    QLineEdit* FirstEdit() const;  // the first number of the value's format

    std::array<QRadioButton*, 3> formats_{};
    QStackedWidget* pages_ = nullptr;
    std::array<QLineEdit*, TNumericTexts::EditCount> edits_{};
    QComboBox* units_ = nullptr;
    QLabel* error_ = nullptr;
    QWidget* suffixRow_ = nullptr;
    QLineEdit* prefix_ = nullptr;
    QLineEdit* suffix_ = nullptr;
    std::vector<TMeasurementUnit*> unitList_;
    TMeasurementUnit* lastUnit_ = nullptr;
    TMeasurementUnit* displayUnit_ = nullptr;
    bool validation_ = true;
    bool suffixAllowed_ = true;
    bool typedSinceUnit_ = false;  // a number edit was typed in since the last unit choice or load
};

// ---- text, boolean, enumeration ----

class TfrmTextPropValueEditor : public TCustomPropValueEditor {
    Q_OBJECT
public:
    explicit TfrmTextPropValueEditor(om::System& system, QWidget* parent = nullptr);
    void SetEditable(bool editable) override;
    bool HasErrors() const override;
    int FormatType() const override { return 4; }
    void LoadValue(TPropValue* value) override;
    void StoreValue(TPropValue* value) override;
    void Activate() override;
    void StartTyping(const QString& text) override;
    QLineEdit* TextEdit() const { return edit_; }

private:
    QLineEdit* edit_ = nullptr;
};

class TfrmBooleanPropValueEditor : public TCustomPropValueEditor {
    Q_OBJECT
public:
    explicit TfrmBooleanPropValueEditor(om::System& system, QWidget* parent = nullptr);
    void SetEditable(bool editable) override;
    int FormatType() const override { return 6; }
    void LoadValue(TPropValue* value) override;
    void StoreValue(TPropValue* value) override;
    void Activate() override;
    QRadioButton* YesButton() const { return yes_; }
    QRadioButton* NoButton() const { return no_; }

private:
    QRadioButton* yes_ = nullptr;
    QRadioButton* no_ = nullptr;
};

class TfrmEnumPropValueEditor : public TCustomPropValueEditor {
    Q_OBJECT
public:
    explicit TfrmEnumPropValueEditor(om::System& system, QWidget* parent = nullptr);
    void SetEditable(bool editable) override;
    void SetPropDef(TPropDef* propDef) override;
    bool HasErrors() const override;
    int FormatType() const override { return 5; }
    void LoadValue(TPropValue* value) override;
    void StoreValue(TPropValue* value) override;
    void Activate() override;
    QComboBox* Items() const { return items_; }
    TPropDefEnumItem* ChosenItem() const;

private:
    void ShowItemDescription();

    QComboBox* items_ = nullptr;
    TfrmDescriptionEditor* description_ = nullptr;
    std::vector<TPropDefEnumItem*> itemList_;
};

// ---- enumeration set ----

// The sets of a value: their texts, one line each "[item; item]" of the items ordered by code.
QString EnumSetDescription(TPropValue* value);
// The set-choice dialog ("Выбор значения") for a new set (subValue none) or one set of the owner value; it opens
// only for a definition with items and an owner. True when a set was made or changed.
bool ExecuteEnumSetEditor(TPropValue* ownerValue, TPropDef* propDef, TPropSubValue* subValue);

class TfrmEnumSetPropValueEditor : public TCustomPropValueEditor {
    Q_OBJECT
public:
    explicit TfrmEnumSetPropValueEditor(om::System& system, QWidget* parent = nullptr);
    void SetEditable(bool editable) override;
    bool HasErrors() const override;
    int FormatType() const override { return 7; }
    void LoadValue(TPropValue* value) override;
    void StoreValue(TPropValue* value) override;
    void Activate() override;
    // The description panel (the search-condition editor hides it).
    QWidget* DescriptionPanel() const { return descriptionBox_; }
    QListWidget* Sets() const { return sets_; }
    QAction* InsertAction() const { return insert_; }
    QAction* EditAction() const { return edit_; }
    QAction* DeleteAction() const { return delete_; }
    void Refresh();

private:
    TPropSubValue* FocusedSet() const;
    void InsertSet();
    void EditSet();
    void DeleteSet();
    void UpdateActions();

    QToolBar* toolBar_ = nullptr;
    QListWidget* sets_ = nullptr;
    QWidget* descriptionBox_ = nullptr;
    QLabel* description_ = nullptr;
    QAction* insert_ = nullptr;
    QAction* edit_ = nullptr;
    QAction* delete_ = nullptr;
    QAction* uncheckAll_ = nullptr;
    std::vector<TPropSubValue*> setList_;
};

// ---- colour and optics ----

// A colour with its six optical numbers (0-100): ambient, diffuse, specular, shininess, transparency, emission.
struct TColorOptics {
    int Red = 192, Green = 192, Blue = 192;
    std::array<int, 6> Optics{50, 80, 100, 50, 0, 0};
};
// Reads the stored text over `into`: three numbers set the colour alone, nine set everything; a text that cannot be
// read makes the colour silver and keeps the optical numbers.
void ParseColorOptics(const QString& text, TColorOptics& into);
// "r.g.b.ambient.diffuse.specular.shininess.transparency.emission".
QString ComposeColorOptics(const TColorOptics& value);

class TColorPreview;

class TfrmColorPropValueEditor : public TCustomPropValueEditor {
    Q_OBJECT
public:
    explicit TfrmColorPropValueEditor(om::System& system, QWidget* parent = nullptr);
    void SetEditable(bool editable) override;
    int FormatType() const override { return 8; }
    void LoadValue(TPropValue* value) override;
    void StoreValue(TPropValue* value) override;
    void Activate() override;
    QComboBox* ColorCombo() const { return colors_; }
    TlxTrackBar* Slider(int index) const { return sliders_[size_t(index)]; }
    QTabWidget* Pages() const { return pages_; }
    // The preview; none where the platform has no OpenGL (a panel saying so stands in its place).
    TColorPreview* Preview() const { return preview_; }
    TColorOptics Current() const;

protected:
    void Docked() override;

private:
    void ShowColor(const TColorOptics& value);
    void PreviewChanged();

    QTabWidget* pages_ = nullptr;
    QComboBox* colors_ = nullptr;
    std::array<TlxTrackBar*, 6> sliders_{};
    // The sliders being set from a value: one preview for all of them.
    bool showing_ = false;
    TColorPreview* preview_ = nullptr;
};

}  // namespace materials

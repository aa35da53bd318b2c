#pragma once
// The property-value dialog ("Значение свойства"): every property value is created, edited and viewed in it. It
// chooses the property definition and the context, shows the definition's description and docks the typed editor
// of the definition's kind.
//
//   TPropValue* made = ExecutePropValueEditor(space, pvmNew, nullptr, material, nullptr, {}, 15, {}, -1);

#include "materials/propvalues/PropValueEditors.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace materials {

class TCatalogSpace;
class TfrmDescriptionEditor;

enum TPropValueEditorMode : int { pvmNew = 0, pvmEdit = 1, pvmView = 2 };
// Flags of the dialog's panels and help button.
enum TPropValueEditorFlags : quint8 { pvfPropDef = 1, pvfContext = 2, pvfHelp = 4, pvfDescription = 8, pvfAll = 15 };

using TPropValueApply = std::function<void(TPropValue*)>;

// Whether the holder may have a value of the definition: an assembly of an application with a definition group
// only that group's definitions; suppliers only supplier definitions; coating definitions only members of coating
// assemblies; typo-size definitions only typo-sizes; any other, unless it is the hidden definition of typo-sizes.
bool IsPropDefAllowed(om::Object* holder, TPropDef* propDef);

// The behaviour of the dialog, without a screen.
class TPropValueEditorLogic {
public:
    TPropValueEditorLogic(TCatalogSpace& space, int mode, quint8 flags);
    ~TPropValueEditorLogic();

    TCatalogSpace& Space() const { return space_; }
    int Mode() const { return mode_; }
    quint8 Flags() const { return flags_; }
    TPropDef* PropDef() const { return propDef_; }
    TContext* Context() const { return context_; }
    om::Object* Holder() const { return holder_; }
    TPropValue* EditingValue() const { return editing_; }
    TCustomPropValueEditor* Editor() const { return editor_.get(); }

    void SetHolder(om::Object* holder) { holder_ = holder; }
    void SetEditingValue(TPropValue* value) { editing_ = value; }
    // Another definition replaces the typed editor (created undocked: the window docks it).
    void SetPropDef(TPropDef* propDef);
    void SetContext(TContext* context) { context_ = context; }
    // The last definition and context chosen in the dialog, when the definition is allowed for the holder.
    void RestoreLastChoice();
    void RememberLastChoice();
    // OK enabled: not view mode, an editor, no error in it.
    bool CanOk() const;
    // Whether the property's choice is open (new mode and not the fixed definition of a coating member).
    bool CanChoosePropDef() const;
    bool CanChooseContext() const { return mode_ != pvmView && propDef_; }
    // OK: stores (asking before it overwrites another value of the definition in the context); true when the dialog
    // closes. `continuous`: continuous input keeps it open after storing.
    bool Ok(bool continuous);
    TPropValueApply OnApply;
    // What the user began typing before the dialog opened: the editor takes it when the dialog shows.
    QString Typed;
    // Told when the editor was replaced (the window docks the new one).
    std::function<void()> OnEditorChanged;

    // The remembered choice of the process (tests forget it).
    static void ForgetLastChoice();

private:
    TCatalogSpace& space_;
    int mode_;
    quint8 flags_;
    TPropDef* propDef_ = nullptr;
    TContext* context_ = nullptr;
    om::Object* holder_ = nullptr;
    TPropValue* editing_ = nullptr;
    std::unique_ptr<TCustomPropValueEditor> editor_;
    int deletionListener_ = 0;
};

class TfrmPropValueEditor : public QDialog {
    Q_OBJECT
public:
    TfrmPropValueEditor(TPropValueEditorLogic& logic, int helpContext, const QString& caption, QWidget* parent = nullptr);
    ~TfrmPropValueEditor() override;
    TPropValueEditorLogic& Logic() { return logic_; }

    QLineEdit* PropDefEdit() const { return edPropDef_; }
    QLineEdit* ContextEdit() const { return edContext_; }
    QToolButton* PropDefButton() const { return btnPropDef_; }
    QToolButton* ContextButton() const { return btnContext_; }
    QToolButton* ClearContextButton() const { return btnDelContext_; }
    QPushButton* OkButton() const { return btnOK_; }
    QPushButton* HelpButton() const { return btnHelp_; }
    QPushButton* ExitButton() const { return btnExit_; }
    QCheckBox* ContinueBox() const { return cbContinue_; }
    QWidget* DockSite() const { return pnDockSite_; }
    QWidget* PropDefPanel() const { return pnPropDef_; }
    QWidget* ContextPanel() const { return pnContext_; }
    QWidget* DescriptionPanel() const { return pnDescription_; }
    // Follows the logic after a change of definition or context.
    void Sync();
    void ChoosePropDef();
    void ChooseContext();
    void PressOk();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void DockEditor();
    // The least height the docked editor needs, and the window grown to it.
    void FitEditor();

    TPropValueEditorLogic& logic_;
    QWidget* pnContext_ = nullptr;
    QWidget* pnPropDef_ = nullptr;
    QWidget* pnDescription_ = nullptr;
    QLineEdit* edContext_ = nullptr;
    QLineEdit* edPropDef_ = nullptr;
    QToolButton* btnContext_ = nullptr;
    QToolButton* btnDelContext_ = nullptr;
    QToolButton* btnPropDef_ = nullptr;
    QGroupBox* gbMeaning_ = nullptr;
    QWidget* pnDockSite_ = nullptr;
    TfrmDescriptionEditor* description_ = nullptr;
    QPushButton* btnOK_ = nullptr;
    QPushButton* btnHelp_ = nullptr;
    QPushButton* btnExit_ = nullptr;
    QCheckBox* cbContinue_ = nullptr;
};

// The dialog, modal: in new mode the value made or overwritten by the last OK (none when none), otherwise the value
// given. DisplayUnit: the unit a number is shown in (none: the user's); HelpContext -1: 29. Typed: what the user
// began typing on the value's row, put in the editor's first field.
TPropValue* ExecutePropValueEditor(TCatalogSpace& space, int mode, TPropValue* value, om::Object* holder,
                                   TMeasurementUnit* displayUnit, TPropValueApply onApply, quint8 flags,
                                   const QString& caption, int helpContext, const QString& typed = {});

// For an automation client: an existing value, edited (editFlag 1) or shown (0); the property panel only when the
// value has no definition, the context panel only when it has no context; no continuous input.
void ShowPropValue(TCatalogSpace& space, TPropValue* value, om::Object* holder, int editFlag);
// For an automation client: a new value of the definition in the context; their panels only when they are not given.
void ShowNewPropValueEditor(TCatalogSpace& space, om::Object* holder, TPropDef* propDef, TContext* context);

// "Контекст" chooses in the object picker "context" of the space's registry (the context windows register it; the
// button stays disabled without it).

}  // namespace materials

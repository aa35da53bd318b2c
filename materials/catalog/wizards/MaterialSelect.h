#pragma once
// The material selection (TfrmMaterialSelect, "Выбор материала или группы"): materials or whole material groups
// of the material tree, optionally with a technical-conditions document, handed to the caller's routine once or,
// with "Непрерывный ввод", choice after choice. The caller configures and reads it through the settings.
//
//   TMaterialSelectSettings settings;
//   InitMaterialSelectSettings(settings, [&](TMaterialSelectSettings& s) { use(s.Materials); });
//   settings.ShowAll = true;
//   SelectMaterials(space, settings);

#include "materials/catalog/wizards/TreeSelect.h"

#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

namespace materials {

struct TMaterialSelectSettings {
    bool MultiSelect = true;         // several nodes may be selected
    bool ShowAll = false;            // also objects the user may not see
    bool AllowGroups = true;         // a selected group gives its direct materials
    bool ShowNewObjects = false;     // also materials not saved yet
    om::Object* Current = nullptr;   // shown and focused at the start
    om::Object* Document = nullptr;  // the chosen technical-conditions document (GOST_TU)
    bool ShowDocument = false;       // the document panel; a choice then needs a document
    std::vector<om::Object*> Materials;  // the latest choice
    bool ShowContinuous = true;      // "Непрерывный ввод" offered
    std::function<void(TMaterialSelectSettings&)> OnSelect;  // after every choice
    int HelpContext = 39;
    QString Caption;                 // "Выбор материала или группы"
};

// The defaults, with the routine that receives each choice.
void InitMaterialSelectSettings(TMaterialSelectSettings& settings,
                                std::function<void(TMaterialSelectSettings&)> onSelect);

class TMaterialSelectLogic : public TTreeSelectLogic {
    Q_OBJECT
public:
    TMaterialSelectLogic(TCatalogSpace& space, TMaterialSelectSettings& settings, QObject* parent = nullptr);

    TMaterialSelectSettings& Settings() const { return settings_; }
    void FormShow();
    void UpdateActions() override;
    bool CanSelect() const;
    // What "Выбрать" waits for while it is disabled (a material, or the document of the technical conditions); empty
    // while it may choose.
    QString SelectWaitText() const;
    // The choice to the settings and their routine; true when the window closes.
    bool Select();
    void NewMaterial();
    void NewGroup();
    void Inform();
    // The document field's button: the document selection of technical conditions.
    void ChooseDocument();

    QAction* ActionSelect() const { return actionSelect_; }
    QAction* ActionCollapse() const { return actionCollapse_; }
    QAction* ActionNewMaterial() const { return actionNewMaterial_; }
    QAction* ActionNewGroup() const { return actionNewGroup_; }
    QAction* ActionInform() const { return actionInform_; }
    std::function<void()> OnDocumentChanged;

private:
    // A material, or a group giving materials, is selected.
    bool HasChoice() const;
    TMaterialSelectSettings& settings_;
    QAction* actionSelect_ = nullptr;
    QAction* actionCollapse_ = nullptr;
    QAction* actionNewMaterial_ = nullptr;
    QAction* actionNewGroup_ = nullptr;
    QAction* actionInform_ = nullptr;
};

class TfrmMaterialSelect : public TfrmTreeSelect {
    Q_OBJECT
public:
    TfrmMaterialSelect(TCatalogSpace& space, TMaterialSelectSettings& settings, QWidget* parent = nullptr);
    TMaterialSelectLogic& Logic() const { return static_cast<TMaterialSelectLogic&>(BaseLogic()); }
    QLineEdit* DocumentEdit() const { return edDocument_; }
    QLabel* WaitingText() const { return waiting_; }

protected:
    void FormShow() override { Logic().FormShow(); }

private:
    QWidget* pnDocument_ = nullptr;
    QLineEdit* edDocument_ = nullptr;
    QLabel* waiting_ = nullptr;
};

// Shows the selection modally; the settings are read and written while it runs.
void SelectMaterials(TCatalogSpace& space, TMaterialSelectSettings& settings);

}  // namespace materials

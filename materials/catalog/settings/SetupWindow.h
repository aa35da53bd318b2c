#pragma once
// The settings window (TfrmSetup, "Настройка") and the dialog of one external tool (TfrmSetupTools, "Инструменты.
// Настройка"): thin views over TSetupLogic and TSetupToolsLogic.
//
//   if (ExecuteSetup(space, objectSpace, editMode)) ... reload;   // true: the designations are being synchronised

#include "materials/catalog/settings/SetupLogic.h"
#include "materials/forms/FormInterfaces.h"
#include "materials/forms/ManagedForm.h"

#include <QAction>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QToolBar;
class QTreeWidget;

namespace materials {

class TlxImageSelect;

class TfrmSetupTools : public TManagedForm {
    Q_OBJECT
public:
    TfrmSetupTools(om::System& system, om::Object* tool, QWidget* parent = nullptr);

    TSetupToolsLogic& Logic() { return logic_; }
    QLineEdit* TitleEdit() const { return edTitle_; }
    QLineEdit* ProgramEdit() const { return edProgram_; }
    QLineEdit* WorkDirEdit() const { return edWorkDir_; }
    QLineEdit* ParamsEdit() const { return edParams_; }
    QPushButton* OkButton() const { return btnOK_; }
    // The file dialog's filter: every file (programs carry no extension of their own here).
    static QString ProgramFilter();
    // The key the dialog left once closed (none for a cancelled new tool).
    om::Object* Result() const { return result_; }

    void done(int result) override;

private:
    void ChooseProgram();

    TSetupToolsLogic logic_;
    QLineEdit* edTitle_ = nullptr;
    QLineEdit* edProgram_ = nullptr;
    QLineEdit* edWorkDir_ = nullptr;
    QLineEdit* edParams_ = nullptr;
    QPushButton* btnOK_ = nullptr;
    bool confirmed_ = false;
    bool closed_ = false;
    om::Object* result_ = nullptr;
};

// Shows the tool dialog for a tool, or for a new one with none; the key it leaves (none: a new tool cancelled).
om::Object* EditExternalTool(TCatalogSpace& space, om::Object* tool, QWidget* parent = nullptr);

// Reopens where it was last closed, at its own size.
class TfrmSetup : public TManagedForm, public IStoredPlacement {
    Q_OBJECT
public:
    // The process's font pages and the object space's status drawing.
    TfrmSetup(TCatalogSpace& space, TObjectSpace* objectSpace, bool editMode, QWidget* parent = nullptr);
    ~TfrmSetup() override;

    TSetupLogic& Logic() { return *logic_; }
    QTabWidget* Pages() const { return pageControl_; }
    QWidget* Page(const QString& name) const;
    QTreeWidget* EntityTree() const { return btv_; }
    QTableWidget* UnitGrid() const { return tvMUnits_; }
    QTableWidget* ToolGrid() const { return tvTools_; }
    QListWidget* MaskList() const { return tvMask_; }
    QToolBar* MaskToolBar() const { return maskBar_; }
    QListWidget* FontPageList() const { return lbFontManagedPages_; }
    QComboBox* FontSizeBox() const { return cbFontSize_; }
    QStackedWidget* AbilityPanel() const { return pcAbility_; }
    TlxImageSelect* StatusPicker(int status) const { return imageSelect_[size_t(status)]; }
    QLineEdit* LoginEdit() const { return teGLogin_; }
    QLineEdit* PasswordEdit() const { return teGPassword_; }
    QPushButton* DefaultSettingsButton() const { return btnDefaultSettings_; }
    QAction* Action(const QString& name) const;

    // The settings were closed and written: whether the user agreed to synchronise the designations.
    bool Result() const { return result_; }
    void done(int result) override;

    // Fills the views from the logic (after a change the logic made).
    void FillUnits();
    // The binding commands follow the focused unit; the catalog's only in edit mode.
    void UpdateUnitActions();
    void FillTools();
    void FillMasks();
    void FillFontPages();
    void ShowFontPage();
    void UpdateActions();

protected:
    void DoShow() override;

private:
    QWidget* BuildUnitsPage();
    QWidget* BuildMasksPage();
    QWidget* BuildToolsPage();
    QWidget* BuildFontsPage();
    QWidget* BuildGlossaryPage();
    QAction* MakeAction(const QString& name, const QString& caption, const QKeySequence& shortcut, QWidget* scope);
    om::Object* CurrentEntity() const;
    om::Object* CurrentUnit() const;
    om::Object* CurrentTool() const;
    om::Object* CurrentMask() const;
    void FillStatusControls();
    void ResetSettings();

    std::unique_ptr<TSetupLogic> logic_;
    QTabWidget* pageControl_ = nullptr;
    QTreeWidget* btv_ = nullptr;
    QTableWidget* tvMUnits_ = nullptr;
    QTableWidget* tvTools_ = nullptr;
    QListWidget* tvMask_ = nullptr;
    QToolBar* maskBar_ = nullptr;
    QListWidget* lbFontManagedPages_ = nullptr;
    QLabel* pnTitle_ = nullptr;
    QFontComboBox* cbFontName_ = nullptr;
    QComboBox* cbFontSize_ = nullptr;
    QCheckBox* cbStrikeOut_ = nullptr;
    QCheckBox* cbUnderline_ = nullptr;
    QCheckBox* cbItalic_ = nullptr;
    QCheckBox* cbBold_ = nullptr;
    QComboBox* cbFontColor_ = nullptr;
    QStackedWidget* pcAbility_ = nullptr;
    QCheckBox* cbColorAbility_ = nullptr;
    QComboBox* cbAbilited_ = nullptr;
    QComboBox* cbNotAbilited_ = nullptr;
    QCheckBox* cbStatus_ = nullptr;
    std::array<QComboBox*, 3> cbColorStatus_{};
    std::array<TlxImageSelect*, 3> imageSelect_{};
    QLineEdit* teGLogin_ = nullptr;
    QLineEdit* teGPassword_ = nullptr;
    QPushButton* btnDefaultSettings_ = nullptr;
    QHash<QString, QAction*> actions_;
    bool filling_ = false;
    bool closed_ = false;
    bool result_ = false;
};

// Shows the settings window modally; true when the user agreed, on closing, to synchronise the designations of
// sortament instances (the caller then reloads its data).
bool ExecuteSetup(TCatalogSpace& space, TObjectSpace* objectSpace, bool editMode, QWidget* parent = nullptr);

}  // namespace materials

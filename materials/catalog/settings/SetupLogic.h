#pragma once
// The behaviour of the settings window (TfrmSetup, "Настройка") and of its tool dialog (TfrmSetupTools,
// "Инструменты. Настройка"): the user's preferred units of measurement entities, the masks of designation-pattern
// fields (edit mode only), the external tools, the fonts and colours of the catalog trees and panels, the pictures
// and colours of the sortament-instance statuses, and the login of the glossary link. Every change takes effect in
// the objects at once; everything is written when the window closes. The widgets are thin views over these classes.
//
//   TSetupLogic setup(space, objectSpace, editMode);
//   setup.Show();  ...  const bool synchronised = setup.Close();

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/foundation/ColorUtils.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFont;

namespace materials {

class IValueInput;
class TCustomFontManagedPage;
class TFontManagedPageList;
class TObjectSpace;
class TSortamentExDrawing;

// ---- one external tool ----

class TSetupToolsLogic {
public:
    // An existing tool (its missing "program", "workDir" and "params" children are made) or, with none, a new
    // ConfigKey made at once without a parent.
    TSetupToolsLogic(om::System& system, om::Object* tool);

    bool IsNew() const { return isNew_; }
    // "Изменение" or "Добавление", translated.
    QString Caption() const;
    QString Title, Program, WorkDir, Params;
    // "O&K": both the title and the program are not blank.
    bool CanConfirm() const { return !Title.trimmed().isEmpty() && !Program.trimmed().isEmpty(); }
    // A file chosen in the file dialog: the program is its full name, the work folder its folder.
    void ProgramChosen(const QString& fileName);
    // The dialog closes: confirmed, the key takes the four texts as typed; not confirmed, a new key is deleted.
    // The key the dialog leaves (none for a cancelled new tool).
    om::Object* Close(bool confirmed);
    om::Object* Key() const { return key_; }

private:
    om::Object* key_;
    bool isNew_;
};

// ---- the settings window ----

class TSetupLogic {
public:
    // The font pages and the status drawing edited are the given ones (the process's and the object space's in
    // the program; a test's own in tests).
    TSetupLogic(TCatalogSpace& space, TObjectSpace* objectSpace, bool editMode, TFontManagedPageList& pages,
                TSortamentExDrawing& drawing);
    ~TSetupLogic();
    TSetupLogic(const TSetupLogic&) = delete;
    TSetupLogic& operator=(const TSetupLogic&) = delete;

    bool EditMode() const { return editMode_; }
    const QFont& WindowFont() const;
    void SetWindowFont(const QFont& font);

    // Shown: the mask list taken, the status drawing and the glossary login read.
    void Show();
    // Closing, however it is closed: when the masks changed the question of synchronisation; everything written.
    // Answers whether the user agreed to synchronise the designations (the caller then reloads its data).
    bool Close();

    // ---- units ----
    std::vector<om::Object*> RootEntities();
    std::vector<om::Object*> EntityParts(om::Object* entity);
    std::vector<om::Object*> EntityUnits(om::Object* entity);
    // "Б" for the basic unit, followed by "П" for the user's and "О" for the catalog's (the one every user who chose
    // none sees); empty otherwise (and on any failure).
    QString UnitStatus(om::Object* entity, om::Object* unit);
    // The entity's values show in the unit from now on; stored in the user's configuration.
    void BindUserUnit(om::Object* entity, om::Object* unit);
    // Edit mode: the unit becomes the catalog's for the entity, stored in the system configuration; the user who
    // has not chosen one of his own sees it at once, every other such user at his next start.
    bool CatalogUnitAvailable() const { return editMode_; }
    void BindCatalogUnit(om::Object* entity, om::Object* unit);

    // ---- tools ----
    om::Object* ToolsKey() const { return toolsKey_; }
    std::vector<om::Object*> Tools();
    // A child's "data" of a tool ("program", "workDir", "params").
    static QString ToolValue(om::Object* tool, const QString& child);
    // "Создать...": the tool dialog for a new tool; the tool made joins the tools key.
    om::Object* InsertTool();
    // "Изменить...": the tool dialog for the tool.
    void UpdateTool(om::Object* tool);
    // "Удалить": asks "Удалить \"%s\"?" and deletes the tool with its children on yes.
    bool DeleteTool(om::Object* tool);
    // The tool dialog (EditExternalTool unless a test sets another): the key it leaves.
    std::function<om::Object*(om::Object* tool)> EditTool;

    // ---- masks ----
    om::Object* MasksKey() const { return masksKey_; }
    std::vector<om::Object*> Masks();
    // The mask commands type their texts in the value input of the catalog space's registry (IValueInput); they
    // are hidden without one, and outside the edit mode.
    bool MaskCommandsAvailable() const;
    // The message the mask dialog shows (empty: accepted): empty, existing on insert, another's on update.
    QString ValidateMask(int mode, const QString& text, om::Object* focused);
    // "Создать...", "Изменить...", "Удалить" of the masks page: true when a mask changed.
    om::Object* InsertMask();
    bool UpdateMask(om::Object* mask);
    bool DeleteMask(om::Object* mask);
    // Whether the masks differ from those taken when the window was shown (texts compared ignoring case).
    bool MasksChanged();

    // ---- fonts ----
    // The captions of the pages the window edits (all but the classifier's two), translated.
    QStringList FontPageCaptions() const;
    int FontPageIndex() const { return fontPage_; }
    void SelectFontPage(int index);
    TCustomFontManagedPage* FontPage() const;
    // The size list: "8" ... "24", with the page's size put in its place when it is not among them.
    std::vector<int> FontSizes() const;
    void SetFontName(const QString& family);
    void SetFontSize(int size);
    // Bold 1, italic 2, underline 4, strike-out 8.
    void SetFontStyle(int style);
    int FontStyle() const;
    void SetFontColor(TColor color);
    // "Установить параметры по умолчанию": the window's font in black (and the status drawing's defaults when the
    // status sheet shows).
    void ResetFontPage();
    // The sheet below the font: 0 the applicability colours (tree pages), 1 the statuses ("Экземпляры
    // сортаментов"), -1 none.
    int AbilitySheet() const;
    void SetAbility(bool checked, TColor abilited, TColor notAbilited);
    // The font colour is disabled while the showing sheet's switch is on.
    bool FontColorEnabled() const;

    // ---- statuses ----
    bool StatusEnabled = true;
    std::array<TColor, 3> StatusColor{};
    std::array<QImage, 3> StatusPicture;  // null: none
    // A picture file may be chosen only when its picture is 16 x 16: otherwise the warning "Размер изображения
    // должен быть 16x16!" and false.
    bool CanSelectPicture(bool sixteenBySixteen);
    void ResetStatusDrawing();

    // ---- glossary ----
    bool GlossaryVisible() const { return glossaryVisible_; }
    // Whether the glossary link is there (its Available() unless a test sets another); asked when shown.
    std::function<bool()> GlossaryAvailable;
    QString Login;
    QString Password;

    // "Сброс настроек": unit bindings, fonts, colours, tools, glossary login and status drawing of the user go;
    // every entity is bound to its basic unit again. The login fields keep their text.
    void ResetSettings();

private:
    void Bind();
    void LoadStatusDrawing();
    void SaveStatusDrawing();
    om::Object* MaskWithText(const QString& text);
    IValueInput* ValueInput() const;

    TCatalogSpace& space_;
    TObjectSpace* objectSpace_;
    bool editMode_;
    TFontManagedPageList& pages_;
    TSortamentExDrawing& drawing_;
    std::unique_ptr<QFont> windowFont_;
    om::Object* toolsKey_ = nullptr;
    om::Object* masksKey_ = nullptr;
    QStringList oldMasks_;
    std::optional<bool> synchronise_;  // the answer to the synchronisation question, once asked
    QString shownPassword_;
    int fontPage_ = 0;
    bool glossaryVisible_ = false;
};

}  // namespace materials

#pragma once
// The windows of access categories: the categories window "Категории объектов" (TfrmAdminCategoryAll, with its
// choice of one category), the editor of one category or group (TfrmAdminElementEditor) and the current user's
// category filter "Фильтр по категориям" (TfrmAdminUserRights). Each window's behaviour is a logic class that tests
// drive without a screen.
//
//   om::Object* chosen = ExecuteAdmCategories(space, false, true, {});   // a client chooses a category
//   ExecuteCategoryFilter(space);                                         // the user narrows the catalog

#include "materials/catalog/core/CatalogSpace.h"

#include <QAction>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringView>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace materials {

namespace extid {
// The openers of the main window's "Категории объектов..." and "Фильтр по категориям..." (and extid::CategoriesAssign,
// Extensions.h).
inline constexpr QStringView Categories = u"categories";
inline constexpr QStringView CategoriesFilter = u"categories.filter";
}  // namespace extid

class TExtensionSet;

class TAdmCategory;

// A node of a categories tree: a group or a category, with its children (groups first, then categories, each by
// name).
struct TAdmTreeNode {
    om::Object* Element = nullptr;
    std::vector<TAdmTreeNode> Children;
};
// The top-level groups of the system with what lies below them. `keepGroup` and `keepCategory` choose what is shown;
// with `dropEmptyGroups` a group left without children is not shown.
std::vector<TAdmTreeNode> AdmCategoryTree(om::System& system, const std::function<bool(om::Object*)>& keepGroup,
                                          const std::function<bool(om::Object*)>& keepCategory, bool dropEmptyGroups);
// The node text of an element: its name.
QString AdmElementName(om::Object* element);
// Objects in the order of their display values, as the category windows list them.
void SortByDisplayValue(std::vector<om::Object*>& objects);
// An action of a category window's logic: the caption translated in the section, the hint the caption without '&'.
QAction* MakeAdmAction(QObject* owner, QHash<QString, QAction*>& actions, const QString& name, const QString& caption,
                       const QString& section, const QString& key, bool checkable = false);
// Fills a tree widget with the nodes (their texts: names, or display values), each item carrying its object; the
// object of an item (none for none).
void FillAdmTree(QTreeWidget* tree, QTreeWidgetItem* parent, const std::vector<TAdmTreeNode>& nodes, bool displayValue,
                 const std::function<void(QTreeWidgetItem*, om::Object*)>& decorate = {});
om::Object* AdmTreeItemObject(const QTreeWidgetItem* item);
// The pictures of a window's commands from the program's common image list (a tool bar then shows them as icons,
// their captions as tips), and a window wide enough for its whole tool bar, as far as the screen allows.
void SetAdmActionIcons(const std::function<QAction*(const QString&)>& action,
                       std::initializer_list<std::pair<const char*, int>> images);
void FitWindowToToolBar(QWidget* window, QToolBar* bar);
QTreeWidgetItem* FindAdmTreeItem(QTreeWidget* tree, const om::Object* object);

// ---- the editor of one element ----

// Modes of the editor.
enum TAdmEditorMode : int { aemAdd = 0, aemChange = 1, aemInform = 2 };

class TAdmElementEditorLogic {
public:
    TAdmElementEditorLogic(int mode, om::Object* element);

    int Mode() const { return mode_; }
    om::Object* Element() const { return element_; }
    bool IsGroup() const;
    QString Caption() const;
    QString NameLabel() const;
    QString CancelText() const;
    bool OkVisible() const { return mode_ != aemInform; }
    bool NameReadOnly() const { return mode_ == aemInform; }

    QString Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    // OK is enabled while the trimmed name is not empty.
    bool OkEnabled() const { return mode_ != aemInform && !name_.trimmed().isEmpty(); }
    // The refusal of the name as the warning shows it; empty when the name may be stored.
    QString Check() const;
    // Stores the trimmed name when it passes the check (otherwise the warning is shown and false answered).
    bool Accept();
    // Closing without acceptance: a new element is deleted again.
    void Reject();

private:
    int mode_;
    om::Object* element_;
    QString name_;
};

// Shows the editor modally; true when the user accepted.
bool ExecuteAdminElementEditor(TCatalogSpace& space, int mode, om::Object* element);

// ---- the categories window ----

class TAdmCategoriesLogic : public QObject {
    Q_OBJECT
public:
    // showInCatalog: shows an object of the catalog by its location string; none: "Показать объект в справочнике"
    // opens only property definitions.
    TAdmCategoriesLogic(TCatalogSpace& space, bool allowEdit, bool selectMode,
                        std::function<bool(const QString&)> showInCatalog, QObject* parent = nullptr);
    ~TAdmCategoriesLogic() override;

    TCatalogSpace& Space() { return space_; }
    bool AllowEdit() const { return allowEdit_; }
    bool SelectMode() const { return selectMode_; }
    int HelpContext() const { return selectMode_ ? 860 : 45; }
    QString CancelText() const;

    // The tree: groups of status below 4, enabled categories.
    std::vector<TAdmTreeNode> Tree();
    // The selected sibling elements, the focused one first.
    void SetSelection(const std::vector<om::Object*>& selected);
    const std::vector<om::Object*>& Selection() const { return selection_; }
    om::Object* Current() const { return selection_.empty() ? nullptr : selection_.front(); }
    void SetTreeFocused(bool focused);

    // The objects panel: the objects that have the current category directly, of the checked kinds (Material,
    // SortamentEx, PropDef), by display value.
    bool ObjectsShown() const;
    std::vector<om::Object*> Objects() const { return objects_; }
    void SetObjectRows(const std::vector<int>& selectedRows, int focusedRow);
    int FocusedObjectRow() const { return focusedRow_; }
    void ReadObjects();

    QAction* Action(const QString& name) const { return actions_.value(name); }
    QList<QAction*> Actions() const { return actions_.values(); }
    void UpdateActions();

    // The drop of the selected elements on a group: refused on anything but a group, and when a dragged group is
    // the target or lies above it.
    bool CanDrop(om::Object* target) const;
    bool Drop(om::Object* target);

    // The result: the category chosen with "Выбрать"; accepted after OK or the choice.
    om::Object* Result() const { return result_; }
    bool Accepted() const { return accepted_; }
    // OK of the window: "Выбрать" in select mode, else acceptance.
    void Ok();
    // Whether the window may close now (accepted, no own undo block, or the user drops the changes).
    bool CanClose();
    // The end of the window: its undo block is committed when accepted, else rolled back.
    void Finish();

    // The editor of one element; the window's own unless a test sets another.
    std::function<bool(int mode, om::Object* element)> RunEditor;
    // Progress of an unlinking: (done, total); the window shows a bar and pumps events.
    std::function<void(int done, int total)> OnProgress;

signals:
    void TreeChanged();
    // The tree selects the element (after a creation or rename).
    void SelectElement(om::Object* element);
    void ObjectsChanged();
    void ObjectsPanelToggled(bool shown);
    void CloseRequested();

private:
    QAction* Make(const QString& name, const QString& caption, const QString& key, bool checkable = false);
    void NewElement(bool group);
    void EditElement();
    void DeleteGroup();
    void DeleteCategory();
    void Inform();
    void Unlink(bool ask);
    void UnlinkObjects(TAdmCategory* category, const std::vector<om::Object*>& objects);
    void ShowInCatalog();
    void Choose();
    om::Object* TargetGroup() const;
    bool HasNoGroups() const;
    std::vector<om::Object*> SelectedObjects() const;

    TCatalogSpace& space_;
    bool allowEdit_;
    bool selectMode_;
    std::function<bool(const QString&)> showInCatalog_;
    std::vector<om::Object*> selection_;
    bool treeFocused_ = true;
    std::vector<om::Object*> objects_;
    std::vector<int> objectRows_;
    int focusedRow_ = -1;
    QHash<QString, QAction*> actions_;
    om::Object* result_ = nullptr;
    bool accepted_ = false;
    bool ownsUndo_ = false;
    bool busy_ = false;
    int deletionListener_ = 0;
};

// The categories window, modal. Editing allowed: the window opens an undo block unless one is open, committed when
// the user accepts; select mode: "Выбрать" answers the chosen category (nil when none was chosen).
om::Object* ExecuteAdmCategories(TCatalogSpace& space, bool allowEdit, bool selectMode,
                                 std::function<bool(const QString&)> showInCatalog);

// ---- the user's category filter ----

class TAdmCategoryFilterLogic {
public:
    explicit TAdmCategoryFilterLogic(TCatalogSpace& space);

    // Groups and enabled categories; groups without children are not shown.
    std::vector<TAdmTreeNode> Tree();
    // On show: every category's edited value starts as its value in force.
    void Begin();
    bool IsChecked(om::Object* category) const;
    void Toggle(om::Object* category);
    // "Выделить все" / "Отменить выделение" over the user's categories.
    void CheckAll(bool on);
    // OK puts the edited values in force; cancelling restores them.
    void Apply();
    void Cancel();

private:
    std::vector<om::Object*> Categories() const;
    TCatalogSpace& space_;
};

// Shows the filter window modally; true after OK.
bool ExecuteCategoryFilter(TCatalogSpace& space);
// "Включен фильтр по категориям" and the filter window's caption, translated.
QString CategoryFilterOnText();

// The category windows of the catalog's commands: "Категории объектов..." ("categories") and "Фильтр по
// категориям..." ("categories.filter") of the main window's "Сервис", and "Назначение категорий объектам..."
// ("categories.assign": of the main window, the instance grid and the property-definition manager).
void InstallAdminCategoryWindows(TExtensionSet& into);

}  // namespace materials

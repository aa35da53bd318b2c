#pragma once
// The behaviour of the codifier window (TfrmCodification, "Кодификатор"): the tree of codification groups with the
// current group's template items and coded objects, the group commands (new, change, delete, cut and paste, the
// template of a group), the code of an object and its removal, and the single-object mode in which the window codes
// one given material or sortament instance.

#include "materials/catalog/core/CatalogTreeModel.h"
#include "materials/catalog/core/ExpressionListModel.h"

#include <QAction>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace materials {

// The windows the codifier opens (registered in the catalog space's registry, CodificationWindows.h): the group
// wizard, the deletion of a group, the template choice, the code assignment, the codes of a template item, the
// information of an object, the setup, the questions.
struct TCodifierWindows {
    std::function<om::Object*(TCatalogSpace&, int mode, om::Object* group, om::Object* parent)> GroupEditor;
    std::function<bool(TCatalogSpace&, om::Object* element)> Delete;
    std::function<om::Object*(TCatalogSpace&, om::Object* start)> SelectTemplate;
    std::function<bool(TCatalogSpace&, om::Object* object, om::Object* group, const QString& proposedName)> AssignCode;
    std::function<void(TCatalogSpace&, om::Object* item, om::Object* codedObject)> ShowItemCodes;
    std::function<void(TCatalogSpace&, om::Object* codedObject)> ShowObjectInfo;
    std::function<void(TCatalogSpace&)> Setup;
    // A Yes/No question; a warning box.
    std::function<bool(const QString&)> Ask;
    std::function<void(const QString&)> Warn;
    // The objects whose codes a change would touch, shown before it is made: on OK `each` runs for every object
    // (last to first) and the answer is true.
    std::function<bool(const std::vector<om::Object*>& objects, const std::function<void(om::Object*)>& each)>
        ConfirmDependents;
};

class TCodifierLogic : public QObject {
    Q_OBJECT
public:
    explicit TCodifierLogic(TCatalogSpace& space, QObject* parent = nullptr);
    ~TCodifierLogic() override;

    TCatalogSpace& Space() const { return space_; }
    TCatalogTreeModel& Tree() { return *tree_; }
    TExpressionListModel& Items() { return items_; }
    TExpressionListModel& Objects() { return objects_; }

    // A run: the object of single-object mode (none: browsing) and the name proposed for it.
    void Prepare(om::Object* object, const QString& proposedText);
    om::Object* SingleObject() const { return object_; }
    bool SingleMode() const { return object_ != nullptr; }
    bool Result() const { return result_; }
    // The window opens: no cut is pending, the objects' list shows as its toggle says, the object's group is current.
    void FormShow();

    void SetCurrentNode(const QModelIndex& node);
    void SetCurrentGroup(om::Object* group);
    om::Object* CurrentGroup() const { return group_; }
    void SetFocusedItem(int row);
    void SetFocusedObject(int row);
    om::Object* FocusedItem() const;
    om::Object* FocusedObject() const;  // the codification object of the objects grid
    // Which list has the focus: 0 tree, 1 template items, 2 objects.
    void SetFocusedList(int list);

    // The header texts of the current group and the completeness state of the status line.
    QString TemplateName() const;
    QString GroupCode() const;
    int State() const;

    void UpdateActions();
    // The sibling code widths of a group: the warning when they differ.
    void CheckSiblingCodeWidths(om::Object* group);
    bool CanPaste() const;

    QAction* Action(const QString& name) const;
    const QList<QAction*>& Actions() const { return actions_; }

    std::function<void(const QModelIndex&)> OnSelectNode;
    std::function<void()> OnTreeReplaced;
    std::function<void()> OnCollapse;
    std::function<void()> OnClose;
    std::function<void()> OnStateChanged;
    std::function<void(bool)> OnShowObjects;
    std::function<void(bool)> OnShowToolBar;

private:
    std::unique_ptr<TCatalogTreeModel> MakeTree();
    void SelectGroup(om::Object* group);
    void NewGroup();
    void UpdateGroup(int mode);
    void DeleteGroup();
    void Paste();
    void AssignTemplate();
    bool RemoveTemplate();
    void EditCode(om::Object* native);
    void Disconnect(om::Object* native);
    void ShowItemCodes();
    void SetShowIncompletes(bool on);
    void SetOrderByCode(bool byCode);
    QAction* Make(const char* name, const QString& caption, const QString& key = {}, bool checkable = false);

    TCatalogSpace& space_;
    std::unique_ptr<TCatalogTreeModel> tree_;
    TExpressionListModel items_;
    TExpressionListModel objects_;
    QList<QAction*> actions_;
    om::Object* object_ = nullptr;
    QString proposedText_;
    om::Object* group_ = nullptr;
    om::Object* cut_ = nullptr;
    bool result_ = false;
    bool confirmed_ = false;
    bool orderByCode_ = true;
    bool showIncompletes_ = false;
    int focusedItem_ = -1;
    int focusedObject_ = -1;
    int focusedList_ = 0;
    int deletionListener_ = 0;
};

}  // namespace materials

#pragma once
// Deleting a group of any catalog tree with everything below it. A group that is not empty or is linked shows its
// contents first ("Удаление группы \"%s\"", linked objects in bold); OK deletes them one by one from the deepest,
// with "Удалено %d из %d", and objects that need their own deletion window get it in turn. A group of documents
// leaves no document without a proxy.
//
//   DeleteTreeObjectWithCheck(group, true);   // the main window's "Удалить объект" on a group

#include "materials/forms/ManagedForm.h"

#include "platform/objectmodel/Object.h"

#include <QList>

#include <vector>

class QAction;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace materials {

class TCanDeleteGroupLogic {
public:
    TCanDeleteGroupLogic(om::Object* group, bool ask);
    om::Object* Group() const { return group_; }
    bool Ask() const { return ask_; }
    QString Caption() const;
    // The group is a group of documents.
    bool Documents() const;
    // The group, every group below it and every leaf below it, each parent before what it holds.
    std::vector<om::Object*> Collect() const;
    // Deletes what Collect lists from the last to the first; fat objects go through their own deletion window.
    // Told of each object about to be deleted (showFat: a fat one) and of the progress text after each.
    void Delete(const std::function<void(om::Object*, bool fat)>& showing, const std::function<void(const QString&)>& status);
    static QString ProgressText(int done, int total);

private:
    om::Object* group_;
    bool ask_;
};

// Deletes the documents that have no proxy left, behind the long-operation window "Удаление документов".
void DeleteOrphanDocuments(om::System& system);

class TfrmCanDeleteGroup : public TManagedForm {
    Q_OBJECT
public:
    explicit TfrmCanDeleteGroup(TCanDeleteGroupLogic& logic, QWidget* parent = nullptr);
    TCanDeleteGroupLogic& Logic() { return logic_; }
    QTreeWidget* Tree() const { return tree_; }
    QLabel* StatusPanel() const { return status_; }
    QAction* Action(const QString& name) const;
    om::Object* ObjectOf(QTreeWidgetItem* item) const;
    // "O&K": the deletion; the window closes with OK.
    void Ok();
    bool Deleted() const { return deleted_; }
    // Told after each progress text (tests take a picture then).
    static void SetProgressHook(std::function<void(TfrmCanDeleteGroup&)> hook);

private:
    void Fill(QTreeWidgetItem* parent, om::Object* group);
    void ShowObject(om::Object* object);
    void UpdateActions();

    TCanDeleteGroupLogic& logic_;
    QTreeWidget* tree_ = nullptr;
    QLabel* status_ = nullptr;
    QWidget* buttons_ = nullptr;
    QList<QAction*> actions_;
    bool deleted_ = false;
};

// Nothing for none or a deleted object. True when the group was deleted (and saved).
bool DeleteTreeObjectWithCheck(om::Object* group, bool ask);

}  // namespace materials

#pragma once
// Deleting a catalog object with a check of its links. The window "Удаление объекта \"%s\"" (delete mode) or
// "Связи объекта \"%s\"" (links mode) shows what refers to the object: the sortament instances deleted with it,
// sortaments, designations, substitutes, suppliers, the tools' links; OK deletes the object with its large
// dependent sets behind the progress window.
//
//   if (DeleteObjectWithCheck(material, nullptr, true, {}, true, 1)) ...   // deleted (and saved)

#include "materials/forms/ManagedForm.h"

#include "platform/objectmodel/Object.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class QAction;
class QTreeWidget;
class QTreeWidgetItem;

namespace materials {

// A node of the link tree: a header (no object) or an object, possibly standing for another in "Подробнее...".
struct TLinkNode {
    QString Text;
    om::Object* Object = nullptr;
    om::Object* StandsFor = nullptr;  // what "Подробнее..." opens; the object itself when none
    bool Header = false;
    std::vector<TLinkNode> Children;
};

class TCanDeleteObjectLogic {
public:
    TCanDeleteObjectLogic(om::Object* object, om::Object* extraObject, bool deleteMode);

    om::Object* Object() const { return object_; }
    bool DeleteMode() const { return deleteMode_; }
    QString Caption() const;
    // The link tree (headers without children left out, but those shown even when empty).
    void Build();
    const std::vector<TLinkNode>& Roots() const { return roots_; }
    // The headers' texts, in order (what a test compares).
    QStringList HeaderTexts() const;
    // What "Подробнее..." opens for a node at a level (0 = top), none when it is disabled there.
    om::Object* InformTarget(const TLinkNode* node, int level) const;
    // OK: lists what may lose applicability and deletes the object with details.
    void DeleteWithDetails();

private:
    void BuildInstancesHeader();
    void BuildSortamentsHeader();
    void BuildPatternsHeader();
    void BuildSubstitutesHeader();
    void BuildMaterialsHeader();
    void BuildCodificationHeader();
    void BuildPairsHeader();
    void BuildToolsHeader();
    void BuildSupplierHeader();
    void BuildEnumHeaders();
    TLinkNode& Header(const char* text, bool keepEmpty = false);
    bool SortamentFits(om::Object* sortament) const;

    om::Object* object_;
    om::Object* extra_;
    bool deleteMode_;
    std::vector<TLinkNode> roots_;
    std::vector<bool> keep_;
};

class TfrmCanDeleteObjectEx : public TManagedForm {
    Q_OBJECT
public:
    explicit TfrmCanDeleteObjectEx(TCanDeleteObjectLogic& logic, QWidget* parent = nullptr);

    TCanDeleteObjectLogic& Logic() { return logic_; }
    QTreeWidget* Tree() const { return tree_; }
    QAction* Action(const QString& name) const;
    // The node of an item of the tree.
    const TLinkNode* NodeOf(QTreeWidgetItem* item) const;
    // OK: the deletion with details; the window closes with its result true.
    void Ok();
    bool Deleted() const { return deleted_; }

private:
    void Fill(QTreeWidgetItem* parent, const std::vector<TLinkNode>& nodes);
    void UpdateActions();
    int LevelOf(QTreeWidgetItem* item) const;

    TCanDeleteObjectLogic& logic_;
    QTreeWidget* tree_ = nullptr;
    QList<QAction*> actions_;
    bool deleted_ = false;
};

// Shows the item of an object in bold when the object has links (none: as it is), as both deletion windows do.
void ShowLinksInBold(QTreeWidgetItem* item, om::Object* object);

// askMode 1: confirm before a deletion that needs no link window (with the question when given, else "Удалить
// объект" with the object's name); any other value deletes without asking. deleteMode false shows the links only.
// True when the object was deleted; a nil or deleted object answers false without a window.
bool DeleteObjectWithCheck(om::Object* object, om::Object* extraObject = nullptr, bool deleteMode = true,
                           const QString& question = {}, bool showWindow = true, int askMode = 1);

}  // namespace materials

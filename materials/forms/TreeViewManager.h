#pragma once
// What the catalog's trees share: the pictures of business objects, finding and showing an object in a tree (along
// its group path, from a node, along a path of object ids), the node path text, the warning that explains why an
// object cannot be shown, and the drag object that carries several objects.
//
// Trees are QTreeWidget: a node carries its business object in kTreeNodeObjectRole (SetTreeNodeObject); a tree that
// fills its levels on demand does so from QTreeWidget::itemExpanded, which every expansion here triggers.

#include "materials/model/ObjectImages.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <set>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace om {
class ClassInfo;
class Object;
}

namespace materials {

enum TTreeNodeRole : int {
    kTreeNodeObjectRole = 0x0100 + 40,   // the node's business object
    kTreeNodeEndRole,                    // for a sortament-material link: "Sortament" or "Material"
    kTreeNodeImageRole,                  // picture when not selected
    kTreeNodeSelectedImageRole,          // picture when selected
};

// A picture and the picture shown while the node is selected; -1 is no picture.
struct TTreeImages {
    int Image = -1;
    int Selected = -1;
    bool operator==(const TTreeImages&) const = default;
};

// The pictures of a node by the class of its object: groups show a folder (open when expanded).
TTreeImages TreeImagesOfClass(const om::ClassInfo& cls, bool expanded);
// The pictures of a node of the external-classifier tree.
TTreeImages ClassificationImagesOf(om::Object& object, bool expanded);
void SetTreeNodeObject(QTreeWidgetItem* node, om::Object* object);
om::Object* GetTreeNodeObject(const QTreeWidgetItem* node);
om::Object* GetTreeNodeElement(const QTreeWidgetItem* node);
// The node's object; for a sortament-material link the end the node stands for.
om::Object* GetTreeNodeSelectedObject(const QTreeWidgetItem* node);
QTreeWidgetItem* GetRootTreeNode(QTreeWidgetItem* node);

// The node's pictures by the class of its object; an assembly member shows the object it refers to. Failures
// leave the node as it was.
void SetTreeNodeImage(QTreeWidgetItem* node);
void SetTreeNodeImageByClass(QTreeWidgetItem* node, const om::ClassInfo& cls);
void SetClassificationNodeImage(QTreeWidgetItem* node);
TTreeImages TreeNodeImages(const QTreeWidgetItem* node);

// The first node in index order (depth first) showing the object, expanded one level; nullptr when none.
QTreeWidgetItem* FindTreeNode(QTreeWidget* tree, const om::Object* object);
// The node expanded, then its first direct child showing the object, expanded one level; nullptr when none.
QTreeWidgetItem* FindChildTreeNode(QTreeWidgetItem* node, const om::Object* object);

// The object's groups, from its direct parent up to the top group.
std::vector<om::Object*> ObjectParents(om::Object& object);

class TAbsTreeViewManager {
public:
    // The node of the object found along its group path; an object whose path is not shown is looked for in the
    // whole tree.
    static QTreeWidgetItem* FindObjectNode(QTreeWidget* tree, om::Object* object, bool flag = false);
    // Descends from a node that shows one of the object's groups; stops where a step fails.
    static QTreeWidgetItem* LocateFromNode(QTreeWidgetItem* node, om::Object* object);
};

// FindObjectNode, then the found node is focused, selected and scrolled into view.
QTreeWidgetItem* LocateInTreeView(QTreeWidget* tree, om::Object* object);

// A path of object ids separated by the character with code 2. The node of the deepest id found is selected and
// shown; false for an empty path or when the first id is not found. Raises EMaterialsError for an id that is not a
// decimal integer. The busy cursor shows meanwhile.
bool LocateByIdPath(QTreeWidget* tree, const QString& path);
bool LocateByIdPathFromNode(QTreeWidgetItem* node, const QString& path);

// The node texts from the top down joined with "\", after Prefix and "\" when one is given; empty for no node.
QString GetTreeNodePath(const QTreeWidgetItem* node, const QString& prefix = {});

// Why an object cannot be shown in a tree: 0 the applicability mode, 1 the category filter, 2 the composites mode,
// 3 the current mode.
enum TNotFoundReason : int { nfrAbility = 0, nfrCategories = 1, nfrComposites = 2, nfrMode = 3 };
// The reasons in the set that hold for the object, each as its text.
QStringList NotFoundReasons(om::Object& object, const std::set<int>& reasons);
// The warning text for the reasons in the set that hold for the object.
QString NotFoundReasonsText(om::Object& object, const std::set<int>& reasons);
// Shows that text as a warning.
void ShowNotFoundReasons(om::Object& object, const std::set<int>& reasons);
// The category filter of the current user (administration); without one every object passes.
void SetCategoryFilter(std::function<bool(om::Object&)> passes);

// Another leaf of the group with the same name (letter case ignored); nullptr when there is none or it is Except.
om::Object* FindOtherLeafByName(om::Object& group, const QString& name, const om::Object* except);

// The objects and their tree nodes carried by one drag; positions belong together. Owns neither.
class TMultiDragObject {
public:
    void Add(om::Object* object, QTreeWidgetItem* node) {
        Objects.push_back(object);
        Nodes.push_back(node);
    }
    std::vector<om::Object*> Objects;
    std::vector<QTreeWidgetItem*> Nodes;
};

}  // namespace materials

/*
 * Ties tree nodes to catalog objects through a pointer kept in item data, and builds the choice of
 * pictures, the searches and the messages on that link. Searches by object compare pointers and
 * follow the partOf chain from ObjectParents, while searches by id path compare dbId level by
 * level. Each step down from a node expands it before its children are examined, because a level
 * may be filled only then. NotFoundReasons also consults the category filter, one function shared
 * by all callers.
 */
#include "materials/forms/TreeViewManager.h"

#include "materials/forms/CommonUtils.h"
#include "materials/forms/FormManager.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"
#include "platform/objectmodel/Model.h"
#include "platform/objectmodel/Object.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>

namespace materials {

namespace {

// NotFoundReasonsText replaces the %s itself, so a translation has to keep that marker or the
// object's name is missing from the warning.
const TResourceString rsNotFound{"%s\n\nНе удается найти объект\nПричина:"};
const TResourceString rsReasonAbility{"включен режим \"Показать материалы с учетом применяемости\""};
const TResourceString rsReasonCategories{"используется фильтр по категориям"};
const TResourceString rsReasonComposites{"включен режим \"Показать материалы с учетом композитов\""};
const TResourceString rsReasonMode{"не удовлетворяет текущему режиму"};
const TResourceStringRegistration treeViewManagerTexts{
    "CommonUtils", {&rsNotFound, &rsReasonAbility, &rsReasonCategories, &rsReasonComposites, &rsReasonMode}};

// Rows tried in order: the first class the node's object is decides its pictures.
struct TClassImagesRow {
    const char* ClassName;
    TTreeImages Images;
};
constexpr TClassImagesRow kLeafImages[] = {
    {"GOST_Proxy", {5, 6}},  {"Material", {11, 12}}, {"Shape", {7, 8}},          {"Processing", {9, 10}},
    {"Sortament", {13, 14}}, {"SortamentMaterial", {13, 14}}, {"SortamentEx", {4, 4}}, {"Coating", {23, 22}},
    {"Supplier", {30, 29}},  {"AdmCategory", {35, 35}},
};
// Tested before kLeafImages, so an object that is both a group and one of the leaf classes gets
// the folder pictures.
constexpr const char* kGroupClasses[] = {"AbsTreeNode", "MeasurementEntity", "AdmCategoryGroup", "PropDefDomain"};

// The function-local static is created at the first call, so it is ready even during static
// initialisation. An empty function means no filter.
std::function<bool(om::Object&)>& CategoryFilter() {
    static std::function<bool(om::Object&)> filter;
    return filter;
}

bool ObjectIsA(const om::Object* object, const char* className) {
    return object && ClassIsA(object->classInfo(), QString::fromLatin1(className));
}

om::Object* LinkOf(om::Object& object, const char16_t* member) { return object.get(QStringView(member)).toObject(); }

// The picture numbers are stored even when there is no TdmCommonUtils to supply an icon, so
// TreeNodeImages can report them either way.
void ApplyImages(QTreeWidgetItem* node, const TTreeImages& images) {
    node->setData(0, kTreeNodeImageRole, images.Image);
    node->setData(0, kTreeNodeSelectedImageRole, images.Selected);
    if (TdmCommonUtils* utils = GetCommonUtils()) node->setIcon(0, utils->TreeIcon(images));
}

QString DisplayValueOf(om::Object& object) {
    try {
        return object.get(u"displayValue").toString();
    } catch (...) {
        // Without an expression evaluator the derived text is unknown; the object's name stands for it.
        const om::MemberInfo* name = object.classInfo().member(u"name");
        return name ? object.get(name->index).toString() : object.classInfo().name;
    }
}

// Compares dbId, not pointers, so a different in-memory object with the same id matches.
QTreeWidgetItem* ChildWithId(QTreeWidgetItem* node, qint64 id) {
    for (int i = 0; i < node->childCount(); ++i) {
        const om::Object* object = GetTreeNodeObject(node->child(i));
        if (object && object->dbId() == id) return node->child(i);
    }
    return nullptr;
}

// Empty pieces are dropped, so 5, separator, separator, 12 gives {5, 12}. One bad piece raises the
// error for the whole path.
std::vector<qint64> ParseIdPath(const QString& path) {
    std::vector<qint64> ids;
    for (const QString& piece : path.split(QChar(2), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = piece.toLongLong(&ok);
        if (!ok) throw EMaterialsError(QStringLiteral("'%1' is not a valid integer value").arg(piece));
        ids.push_back(id);
    }
    return ids;
}

// Descends below the node along ids[1..]; the first id has already been found.
QTreeWidgetItem* DescendIds(QTreeWidgetItem* node, const std::vector<qint64>& ids) {
    // With ids {5, 12, 40} the given node shows 5, and depths 1 and 2 look for 12 and 40. If 40 is
    // not found, the node for 12 is returned.
    for (size_t depth = 1; depth < ids.size(); ++depth) {
        // Must precede the child search: a tree filled on demand may have no children to compare
        // until itemExpanded has run.
        node->setExpanded(true);
        QTreeWidgetItem* child = ChildWithId(node, ids[depth]);
        if (!child) break;
        node = child;
    }
    return node;
}

void ShowLocatedNode(QTreeWidgetItem* node) {
    QTreeWidget* tree = node->treeWidget();
    if (!tree) return;
    tree->setCurrentItem(node);
    node->setSelected(true);
    tree->scrollToItem(node);
}

}  // namespace

// A collapsed group gives 0 and 1, an expanded one 2 and 3, so the pictures must be applied again
// after the state changes. A class in neither table gives -1 and -1.
TTreeImages TreeImagesOfClass(const om::ClassInfo& cls, bool expanded) {
    for (const char* group : kGroupClasses) {
        if (ClassIsA(cls, QString::fromLatin1(group))) return expanded ? TTreeImages{2, 3} : TTreeImages{0, 1};
    }
    for (const TClassImagesRow& row : kLeafImages) {
        if (ClassIsA(cls, QString::fromLatin1(row.ClassName))) return row.Images;
    }
    return {};
}

// A leaf's pictures depend on extClassID and on whether protoType is set: "material" gives 4 and 5
// with a prototype, 11 and 6 without. The numbers are chosen apart from kLeafImages, where
// Material has 11 and 12.
TTreeImages ClassificationImagesOf(om::Object& object, bool expanded) {
    if (ObjectIsA(&object, "ClassificationNode")) return expanded ? TTreeImages{2, 3} : TTreeImages{0, 1};
    if (!ObjectIsA(&object, "ClassificationLeaf")) return {};
    const QString extClass = object.get(u"extClassID").toString();
    const bool linked = LinkOf(object, u"protoType") != nullptr;
    if (extClass.compare(QLatin1String("MATERIAL"), Qt::CaseInsensitive) == 0) {
        return linked ? TTreeImages{4, 5} : TTreeImages{11, 6};
    }
    if (extClass.compare(QLatin1String("SORTAMENTEX"), Qt::CaseInsensitive) == 0) {
        return linked ? TTreeImages{7, 8} : TTreeImages{9, 10};
    }
    return {12, 12};
}

// Stores the bare address and takes no ownership, so the object has to outlive the node's use of
// it, or be replaced here first.
void SetTreeNodeObject(QTreeWidgetItem* node, om::Object* object) {
    node->setData(0, kTreeNodeObjectRole, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
}

// A node that never had an object holds an invalid QVariant, which converts to 0 and so to a null
// pointer.
om::Object* GetTreeNodeObject(const QTreeWidgetItem* node) {
    return node ? reinterpret_cast<om::Object*>(node->data(0, kTreeNodeObjectRole).value<quintptr>()) : nullptr;
}

om::Object* GetTreeNodeElement(const QTreeWidgetItem* node) { return GetTreeNodeObject(node); }

om::Object* GetTreeNodeSelectedObject(const QTreeWidgetItem* node) {
    om::Object* object = GetTreeNodeObject(node);
    if (!ObjectIsA(object, "SortamentMaterial")) return object;
    const QString end = node->data(0, kTreeNodeEndRole).toString();
    if (end == QLatin1String("Sortament")) return LinkOf(*object, u"sortament");
    if (end == QLatin1String("Material")) return LinkOf(*object, u"material");
    return object;
}

QTreeWidgetItem* GetRootTreeNode(QTreeWidgetItem* node) {
    while (node && node->parent()) node = node->parent();
    return node;
}

void SetTreeNodeImage(QTreeWidgetItem* node) {
    try {
        om::Object* object = GetTreeNodeObject(node);
        if (ObjectIsA(object, "AssemblyMember")) object = LinkOf(*object, u"refPHO");
        if (object) SetTreeNodeImageByClass(node, object->classInfo());
    } catch (...) {
        // A node whose object cannot be read keeps the picture it has.
    }
}

void SetTreeNodeImageByClass(QTreeWidgetItem* node, const om::ClassInfo& cls) {
    ApplyImages(node, {});
    ApplyImages(node, TreeImagesOfClass(cls, node->isExpanded()));
}

void SetClassificationNodeImage(QTreeWidgetItem* node) {
    om::Object* object = GetTreeNodeObject(node);
    if (object) ApplyImages(node, ClassificationImagesOf(*object, node->isExpanded()));
}

TTreeImages TreeNodeImages(const QTreeWidgetItem* node) {
    const QVariant image = node->data(0, kTreeNodeImageRole);
    const QVariant selected = node->data(0, kTreeNodeSelectedImageRole);
    // A missing role is reported as -1 because toInt would turn it into 0, a real picture number
    // used for collapsed groups.
    return {image.isValid() ? image.toInt() : -1, selected.isValid() ? selected.toInt() : -1};
}

// Visits only items that already exist, so an object below a level not yet filled is not found.
// The match is by pointer.
QTreeWidgetItem* FindTreeNode(QTreeWidget* tree, const om::Object* object) {
    if (!tree || !object) return nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (GetTreeNodeObject(*it) == object) {
            (*it)->setExpanded(true);
            return *it;
        }
    }
    return nullptr;
}

QTreeWidgetItem* FindChildTreeNode(QTreeWidgetItem* node, const om::Object* object) {
    if (!node) return nullptr;
    node->setExpanded(true);
    for (int i = 0; i < node->childCount(); ++i) {
        if (GetTreeNodeObject(node->child(i)) == object) {
            node->child(i)->setExpanded(true);
            return node->child(i);
        }
    }
    return nullptr;
}

// Follows partOf link by link: groups B, C and then B again give {B, C}. A class without a partOf
// member gives an empty list.
std::vector<om::Object*> ObjectParents(om::Object& object) {
    std::vector<om::Object*> parents;
    if (!object.classInfo().member(u"partOf")) return parents;
    for (om::Object* group = LinkOf(object, u"partOf"); group; group = LinkOf(*group, u"partOf")) {
        // A damaged catalog may hold a cycle of groups; the path ends where it repeats.
        if (std::find(parents.begin(), parents.end(), group) != parents.end()) break;
        parents.push_back(group);
    }
    return parents;
}

QTreeWidgetItem* TAbsTreeViewManager::FindObjectNode(QTreeWidget* tree, om::Object* object, bool flag) {
    Q_UNUSED(flag);
    if (!tree || !object) return nullptr;
    const std::vector<om::Object*> parents = ObjectParents(*object);
    QTreeWidgetItem* node = nullptr;
    // Runs from the top group down because each hit expands its node, which may create the level
    // holding the next group. Only the direct parent's result is kept; a miss higher up does not
    // stop the search.
    for (auto it = parents.rbegin(); it != parents.rend(); ++it) node = FindTreeNode(tree, *it);
    if (!node) return FindTreeNode(tree, object);
    node->setExpanded(true);
    return FindChildTreeNode(node, object);
}

QTreeWidgetItem* TAbsTreeViewManager::LocateFromNode(QTreeWidgetItem* node, om::Object* object) {
    if (!object || !node) return nullptr;
    const std::vector<om::Object*> parents = ObjectParents(*object);
    om::Object* current = GetTreeNodeObject(node);
    const om::Object* ownGroup = parents.empty() ? nullptr : parents.front();
    auto position = std::find(parents.begin(), parents.end(), current);
    // Parents run from the direct group upwards, so going down the tree counts i down. With
    // parents {A, B, C} and a node showing C, i starts at 2, the loop steps to B at 1 and A at 0,
    // then stops at the object's own group.
    qsizetype i = position == parents.end() ? -1 : position - parents.begin();
    while (current && current != ownGroup) {
        node->setExpanded(true);
        // For a start outside the group path i is -1 and becomes -2 here, so the object is then
        // sought among the start node's direct children.
        if (--i < 0 || i >= qsizetype(parents.size())) break;  // the node shows none of the object's groups
        node = FindChildTreeNode(node, parents[size_t(i)]);
        if (!node) return nullptr;
        current = GetTreeNodeObject(node);
    }
    node->setExpanded(true);
    return FindChildTreeNode(node, object);
}

QTreeWidgetItem* LocateInTreeView(QTreeWidget* tree, om::Object* object) {
    QTreeWidgetItem* node = TAbsTreeViewManager::FindObjectNode(tree, object);
    if (node) {
        tree->setFocus();
        ShowLocatedNode(node);
    }
    return node;
}

bool LocateByIdPath(QTreeWidget* tree, const QString& path) {
    TCursorScope busy;
    if (!tree) return false;
    // Parsed before any node is expanded or selected, so a malformed path raises with the tree
    // unchanged.
    const std::vector<qint64> ids = ParseIdPath(path);
    if (ids.empty()) return false;
    QTreeWidgetItem* node = nullptr;
    for (int i = 0; i < tree->topLevelItemCount() && !node; ++i) {
        const om::Object* object = GetTreeNodeObject(tree->topLevelItem(i));
        if (object && object->dbId() == ids.front()) node = tree->topLevelItem(i);
    }
    if (!node) return false;
    // The result is true even when only the first part of the path was found; the deepest node
    // reached is selected.
    ShowLocatedNode(DescendIds(node, ids));
    return true;
}

bool LocateByIdPathFromNode(QTreeWidgetItem* start, const QString& path) {
    TCursorScope busy;
    if (!start) return false;
    const std::vector<qint64> ids = ParseIdPath(path);
    if (ids.empty()) return false;
    start->setExpanded(true);
    // The first id is matched against the children of the start node; the start's own id does not
    // belong in the path.
    QTreeWidgetItem* node = ChildWithId(start, ids.front());
    if (!node) return false;
    ShowLocatedNode(DescendIds(node, ids));
    return true;
}

// Walks upwards and prepends: "Steel" under "Metals" with prefix "Catalog" gives
// Catalog\Metals\Steel. A null node gives an empty string even with a prefix.
QString GetTreeNodePath(const QTreeWidgetItem* node, const QString& prefix) {
    if (!node) return {};
    QStringList texts;
    for (const QTreeWidgetItem* n = node; n; n = n->parent()) texts.prepend(n->text(0));
    const QString path = texts.join(QLatin1Char('\\'));
    return prefix.isEmpty() ? path : prefix + QLatin1Char('\\') + path;
}

QStringList NotFoundReasons(om::Object& object, const std::set<int>& reasons) {
    QStringList found;
    if (reasons.count(nfrAbility)) {
        om::Object* config = LinkOf(object, u"currentConfig");
        if (config && config->get(u"abilityChecked").toBool() && !object.get(u"abilited").toBool())
            found << Tr(rsReasonAbility);
    }
    if (reasons.count(nfrCategories) && CategoryFilter() && !CategoryFilter()(object)) found << Tr(rsReasonCategories);
    if (reasons.count(nfrComposites) && !object.get(u"visibleAsComposite").toBool()) found << Tr(rsReasonComposites);
    // The mode is not examined here: having nfrMode in the set is enough for this reason to be
    // listed.
    if (reasons.count(nfrMode)) found << Tr(rsReasonMode);
    return found;
}

QString NotFoundReasonsText(om::Object& object, const std::set<int>& reasons) {
    QString text = Tr(rsNotFound).replace(QLatin1String("%s"), DisplayValueOf(object));
    for (const QString& reason : NotFoundReasons(object, reasons)) text += QStringLiteral("\n- ") + reason;
    return text;
}

void ShowNotFoundReasons(om::Object& object, const std::set<int>& reasons) {
    ShowWarningMessage(NotFoundReasonsText(object, reasons));
}

// Passing an empty function removes the filter, since NotFoundReasons tests for one before calling
// it.
void SetCategoryFilter(std::function<bool(om::Object&)> passes) { CategoryFilter() = std::move(passes); }

// Both sides are compared fully upper-cased: upper-casing only the Latin letters of the wanted name would let a
// second leaf with a lower-case Cyrillic name through, which is the common case in this catalog.
om::Object* FindOtherLeafByName(om::Object& group, const QString& name, const om::Object* except) {
    const QString wanted = name.toUpper();
    for (om::Object* part : group.list(u"parts")) {
        if (!ObjectIsA(part, "AbsTreeLeaf")) continue;
        if (part->get(u"name").toString().toUpper() != wanted) continue;
        return part == except ? nullptr : part;
    }
    return nullptr;
}

}  // namespace materials

// The category windows as a whole: the tree of groups and categories they show, what their windows share, and
// their places in the catalog's menus.
#include "materials/admin/AdminCategoryWindows.h"
#include "materials/admin/AdminCategoryWindowsShared.h"

#include "materials/admin/AdminCategoryAssign.h"

#include "materials/catalog/MainWindowLogic.h"
#include "materials/catalog/core/Extensions.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/forms/CommonImages.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/ManagedForm.h"
#include "materials/foundation/CommonDefs.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/AdminCategories.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/UndoManager.h"
#include "materials/properties/DescriptionEditor.h"
#include "materials/propdefs/PropDefManager.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace materials {

using admcategories::isCategory;
using admcategories::isGroup;
using admcategories::partsOf;

namespace {

// Names are compared by the rules of the user's locale, so the order can differ between machines.
// Two equal names compare as neither less, and std::sort then leaves their relative order open.
bool byName(om::Object* a, om::Object* b) { return AdmElementName(a).localeAwareCompare(AdmElementName(b)) < 0; }

}  // namespace

// Answers one kind of direct part per call: subgroups when `groups` is true, categories otherwise.
// Anything that is not a TAdmNode gives an empty list. The result is a separate vector, so sorting
// it leaves the order of the group's own parts alone.
std::vector<om::Object*> admcategories::partsOf(om::Object* group, bool groups) {
    std::vector<om::Object*> result;
    if (auto* node = ModelCast<TAdmNode>(group))
        for (TAdmElement* part : node->parts())
            if (!part->isDeleted() && (groups ? isGroup(part) : isCategory(part))) result.push_back(part);
    std::sort(result.begin(), result.end(), byName);
    return result;
}

namespace {

// Builds the subtree depth first and reports through `keep` whether the caller should attach it.
// Because children are settled before their parent, emptiness travels upwards: if A holds only B,
// and B only a category that `keepCategory` rejects, B ends without children and is not attached,
// so A is empty too and goes with it when `dropEmptyGroups` is set.
TAdmTreeNode admNodeOf(om::Object* group, const std::function<bool(om::Object*)>& keepGroup,
                       const std::function<bool(om::Object*)>& keepCategory, bool dropEmptyGroups, bool& keep) {
    TAdmTreeNode node{group, {}};
    for (om::Object* sub : partsOf(group, true)) {
        // A rejected group takes its whole subtree with it, including categories that
        // `keepCategory` would have accepted. A filter that wants a deep category shown must
        // therefore also pass every group above it.
        if (keepGroup && !keepGroup(sub)) continue;
        bool keepSub = true;
        TAdmTreeNode child = admNodeOf(sub, keepGroup, keepCategory, dropEmptyGroups, keepSub);
        if (keepSub) node.Children.push_back(std::move(child));
    }
    // Categories are appended after the loop over subgroups, which is what puts groups first among
    // the children. An empty `keepCategory` lets every category through.
    for (om::Object* category : partsOf(group, false))
        if (!keepCategory || keepCategory(category)) node.Children.push_back({category, {}});
    keep = !dropEmptyGroups || !node.Children.empty();
    return node;
}

}  // namespace

// Null for a top-level group, which is part of nothing, as well as for an object that is not a
// category element.
TAdmCategoryGroup* admcategories::parentGroupOf(om::Object* element) {
    auto* e = ModelCast<TAdmElement>(element);
    return e ? ModelCast<TAdmCategoryGroup>(e->partOf()) : nullptr;
}

QString AdmElementName(om::Object* element) { return TextOf(element, u"name"); }

// A name for which `action` answers null is skipped, so the list may name commands that a window
// does not have.
void SetAdmActionIcons(const std::function<QAction*(const QString&)>& action,
                       std::initializer_list<std::pair<const char*, int>> images) {
    for (const auto& [name, image] : images)
        if (QAction* a = action(QString::fromLatin1(name))) a->setIcon(CommonIcon(image));
}

// Only ever widens the window, and needs its layout to be set beforehand because the margins are
// read from it. On a screen 1920 wide the limit is 1920 * 9 / 10 = 1728: a bar needing 1800 gives
// 1728, while a window already 1750 wide keeps its width.
void FitWindowToToolBar(QWidget* window, QToolBar* bar) {
    int width = bar->sizeHint().width() + 2 * window->layout()->contentsMargins().left() + 8;
    if (QScreen* screen = window->screen()) width = std::min(width, screen->availableGeometry().width() * 9 / 10);
    if (width > window->width()) window->resize(width, window->height());
}

void SortByDisplayValue(std::vector<om::Object*>& objects) {
    std::sort(objects.begin(), objects.end(), [](om::Object* a, om::Object* b) {
        return TextOf(a, u"displayValue").localeAwareCompare(TextOf(b, u"displayValue")) < 0;
    });
}

// The owner deletes the action; the hash only finds it by name. A second action under the same
// name would replace the first in the hash, while the first lives on with its owner.
QAction* MakeAdmAction(QObject* owner, QHash<QString, QAction*>& actions, const QString& name, const QString& caption,
                       const QString& section, const QString& key, bool checkable) {
    auto* a = new QAction(Tr(caption, section), owner);
    a->setObjectName(name);
    // text() returns a copy, so removing '&' here leaves the mnemonic in the caption itself.
    a->setToolTip(a->text().remove(u'&'));
    if (!key.isEmpty()) a->setShortcut(QKeySequence(key));
    a->setCheckable(checkable);
    actions.insert(name, a);
    return a;
}

// The cast is valid because FillAdmTree stores the pointer as void* made from an om::Object*. The
// item does not own the object, so a tree must be refilled before its items are read once an
// object is gone.
om::Object* AdmTreeItemObject(const QTreeWidgetItem* item) {
    return item ? static_cast<om::Object*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// Appends without clearing, so a caller that refills a tree empties it first. A null `parent`
// makes top-level items; the recursion passes each new item as the parent of the next level.
void FillAdmTree(QTreeWidget* tree, QTreeWidgetItem* parent, const std::vector<TAdmTreeNode>& nodes, bool displayValue,
                 const std::function<void(QTreeWidgetItem*, om::Object*)>& decorate) {
    for (const TAdmTreeNode& node : nodes) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, displayValue ? TextOf(node.Element, u"displayValue") : AdmElementName(node.Element));
        item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(node.Element));
        item->setIcon(0, ObjectClassIcon(node.Element));
        // Runs after the text and icon are set, so it can override them, and before the item has
        // any children.
        if (decorate) decorate(item, node.Element);
        FillAdmTree(tree, item, node.Children, displayValue, decorate);
    }
}

// Walks the items depth first, collapsed branches included, and stops at the first match.
QTreeWidgetItem* FindAdmTreeItem(QTreeWidget* tree, const om::Object* object) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (AdmTreeItemObject(*it) == object) return *it;
    return nullptr;
}

std::vector<TAdmTreeNode> AdmCategoryTree(om::System& system, const std::function<bool(om::Object*)>& keepGroup,
                                          const std::function<bool(om::Object*)>& keepCategory, bool dropEmptyGroups) {
    std::vector<om::Object*> tops;
    // An unknown class leaves `tops` empty and the result is an empty tree. Only groups that are
    // part of nothing start a branch; the others are reached through their parents, which keeps
    // them from appearing twice.
    if (const om::ClassInfo* cls = system.typeSystem().classInfo(u"AdmCategoryGroup"))
        for (om::Object* group : system.allInstances(*cls))
            if (!group->isDeleted() && !ModelCast<TAdmElement>(group)->partOf()) tops.push_back(group);
    std::sort(tops.begin(), tops.end(), byName);
    std::vector<TAdmTreeNode> tree;
    for (om::Object* top : tops) {
        // The top level obeys the same two rules as the levels below: a rejected group hides its
        // subtree, and an emptied one is dropped on request.
        if (keepGroup && !keepGroup(top)) continue;
        bool keep = true;
        TAdmTreeNode node = admNodeOf(top, keepGroup, keepCategory, dropEmptyGroups, keep);
        if (keep) tree.push_back(std::move(node));
    }
    return tree;
}

void InstallAdminCategoryWindows(TExtensionSet& into) {
    const TMenuPlace categories{.Menu = mmService, .Order = 130, .Action = QStringLiteral("ActionAdminCategoryAll")};
    into.Add<TOpener>(
        extid::Categories, QStringLiteral("Категории объектов..."), categories,
        [](TOpenRequest& request) {
            // Opened with select mode off, so the returned category is of no use here and the
            // request counts as handled however the window was closed. The filter's opener below
            // instead passes on whether the user pressed OK.
            ExecuteAdmCategories(request.Space, request.Editable, false, request.ShowInCatalog);
            return true;
        },
        oeCategories);
    const TMenuPlace filter{
        .Menu = mmService, .Order = 310, .Action = QStringLiteral("ActionFilterCategories"), .Image = 6};
    into.Add<TOpener>(
        extid::CategoriesFilter, QStringLiteral("Фильтр по категориям..."), filter,
        [](TOpenRequest& request) { return ExecuteCategoryFilter(request.Space); }, oeCategories | oeTypoSizes);
    // The categories of the request's objects (a list) or of its start object; offered for the objects that may have
    // categories.
    into.Add<TOpener>(
        extid::CategoriesAssign,
        [](TOpenRequest& request) {
            // A non-empty object list takes precedence over the start object, which is used only
            // when the list is empty.
            if (!request.Objects.empty()) AssignAdmCategoriesToList(request.Space, request.Objects, request.Editable);
            else AssignAdmCategoriesToObject(request.Space, request.Start, request.Editable);
            return true;
        },
        [](const om::Object* object) { return !object || MayAssignAdmCategories(const_cast<om::Object*>(object)); });
}

}  // namespace materials

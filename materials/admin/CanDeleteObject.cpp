/*
 * Finds what refers to a catalog object, shows it as a tree of headed links, and deletes the
 * object once the user agrees. DeleteObjectWithCheck drives it: it creates the logic object, has
 * it build the tree only when a window may be needed, and then shows the window, asks a plain
 * question or deletes at once. Build must come before the window is created and must not run while
 * it is open, because the tree items hold raw pointers to the logic's nodes. The build steps share
 * one list of roots, and headers that stay empty drop out at the end. Before a deletion, the
 * objects whose applicability may change are collected while the links still exist.
 */
#include "materials/admin/CanDeleteObject.h"

#include "materials/admin/ApplyAbility.h"
#include "materials/admin/DeleteObjectForm.h"
#include "materials/admin/ObjectDetails.h"
#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/forms/FormManager.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/UndoManager.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace materials {

namespace {

const QString kCanDeleteSection = QStringLiteral("TfrmCanDeleteObjectEx");

QString linkTr(const char* text) { return Tr(QString::fromUtf8(text), kCanDeleteSection); }

// Reads a single-valued link by member name. A null object, an unknown or multi-valued member and
// a model error all give null, so calls can be chained, as in linkOf(linkOf(instance, pair),
// sortament), without a check at each step.
om::Object* linkOf(om::Object* object, QStringView member) {
    const om::MemberInfo* info = object ? object->classInfo().member(member) : nullptr;
    if (!info || info->isMulti()) return nullptr;
    try {
        return object->get(info->index).toObject();
    } catch (const om::Error&) {
        return nullptr;
    }
}

// Has the same tolerance as linkOf: whatever cannot be read counts as false, so the branch that
// depends on the flag is skipped.
bool flagOf(om::Object* object, QStringView member) {
    const om::MemberInfo* info = object ? object->classInfo().member(member) : nullptr;
    if (!info) return false;
    try {
        return object->get(info->index).toBool();
    } catch (const om::Error&) {
        return false;
    }
}

// The members of a derived list; empty when the model cannot derive it.
std::vector<om::Object*> derivedObjects(om::Object* object, QStringView member) {
    try {
        return ObjectsOf(object, member);
    } catch (const om::Error&) {
        return {};
    } catch (const std::exception&) {
        return {};
    }
}

// An empty text falls back to the object's standard deletion text, so callers can pass on a name
// that may turn out empty.
TLinkNode objectNode(om::Object* object, om::Object* standsFor = nullptr, const QString& text = {}) {
    TLinkNode node;
    node.Object = object;
    node.StandsFor = standsFor;
    node.Text = text.isEmpty() ? DeletionObjectText(object) : text;
    return node;
}

void sortNodes(std::vector<TLinkNode>& nodes) {
    // Texts are compared by the user's locale rather than by code point. The stable sort leaves
    // nodes with equal texts in the order in which the model listed them.
    std::stable_sort(nodes.begin(), nodes.end(), [](const TLinkNode& a, const TLinkNode& b) {
        return QString::localeAwareCompare(a.Text, b.Text) < 0;
    });
}

// A pair listing its instances by name.
TLinkNode pairWithInstances(om::Object* pair, om::Object* standsFor) {
    // The node holds the pair but carries the text of standsFor, the other side of the pair: under
    // a material the user reads the sortament, under a sortament the material.
    TLinkNode node = objectNode(pair, standsFor, DeletionObjectText(standsFor));
    for (om::Object* instance : ObjectsOf(pair, u"sortamentEx")) node.Children.push_back(objectNode(instance));
    sortNodes(node.Children);
    return node;
}

}  // namespace

// Only stores the arguments; Roots() stays empty until Build() runs. A non-null extraObject
// restricts several headers to links that go through that one sortament.
TCanDeleteObjectLogic::TCanDeleteObjectLogic(om::Object* object, om::Object* extraObject, bool deleteMode)
    : object_(object), extra_(extraObject), deleteMode_(deleteMode) {}

QString TCanDeleteObjectLogic::Caption() const {
    return (deleteMode_ ? linkTr("Удаление объекта \"%1\"") : linkTr("Связи объекта \"%1\"")).arg(DeletionObjectText(object_));
}

// Appends a root and its keep flag together, so roots_ and keep_ stay parallel. The returned
// reference points into roots_ and is valid only until the next Header call, which may reallocate
// the vector.
TLinkNode& TCanDeleteObjectLogic::Header(const char* text, bool keepEmpty) {
    TLinkNode header;
    header.Header = true;
    header.Text = linkTr(text);
    roots_.push_back(std::move(header));
    keep_.push_back(keepEmpty);
    return roots_.back();
}

// Without an extra object everything fits, even a null sortament; with one, only that same object
// does.
bool TCanDeleteObjectLogic::SortamentFits(om::Object* sortament) const { return !extra_ || sortament == extra_; }

QStringList TCanDeleteObjectLogic::HeaderTexts() const {
    QStringList texts;
    for (const TLinkNode& node : roots_) texts << node.Text;
    return texts;
}

void TCanDeleteObjectLogic::Build() {
    // Both lists start empty, so Build can be repeated, but each run destroys the nodes that
    // earlier callers may still point to.
    roots_.clear();
    keep_.clear();
    // A null or deleted object leaves the tree empty, which callers read as having no links.
    if (!object_ || object_->isDeleted()) return;
    // The order of these calls is the order of the headers on screen. Most steps add their header
    // first and return early when the object's class does not concern them; the filter below then
    // removes the empty header.
    BuildInstancesHeader();
    BuildSortamentsHeader();
    BuildPatternsHeader();
    BuildSubstitutesHeader();
    BuildMaterialsHeader();
    BuildCodificationHeader();
    BuildPairsHeader();
    BuildToolsHeader();
    BuildSupplierHeader();
    BuildEnumHeaders();
    std::vector<TLinkNode> kept;
    // A root survives if it has children or was added with keepEmpty. With roots A (2 children), B
    // (none, false) and C (none, true), A and C remain in that order.
    for (size_t i = 0; i < roots_.size(); ++i)
        if (!roots_[i].Children.empty() || keep_[i]) kept.push_back(std::move(roots_[i]));
    roots_ = std::move(kept);
    keep_.clear();
}

void TCanDeleteObjectLogic::BuildInstancesHeader() {
    TLinkNode& header = Header("Имеет экземпляры сортаментов, которые будут удалены");
    if (ModelCast<TSortament>(object_)) {
        // A pair without instances is left out here, since this header speaks only of instances
        // that go with the object.
        for (om::Object* pair : ObjectsOf(object_, u"sortamentMaterial"))
            if (!ObjectsOf(pair, u"sortamentEx").empty())
                header.Children.push_back(pairWithInstances(pair, linkOf(pair, u"material")));
    } else if (ModelCast<TMaterial>(object_)) {
        // Seen from a material the children are sortaments, so this is where the extra object can
        // narrow the list to one of them.
        for (om::Object* pair : ObjectsOf(object_, u"sortamentMaterial"))
            if (!ObjectsOf(pair, u"sortamentEx").empty() && SortamentFits(linkOf(pair, u"sortament")))
                header.Children.push_back(pairWithInstances(pair, linkOf(pair, u"sortament")));
    } else if (ModelCast<TGOST_TU>(object_)) {
        // Collects each sortament once, however many pairs under this document use it. Three pairs
        // with sortaments S1, S1 and S2 give two nodes, and the two S1 pairs become children of
        // the first. The linear search keeps the order of first appearance.
        std::vector<om::Object*> sortaments;
        for (om::Object* pair : ObjectsOf(object_, u"sortamentMaterial"))
            if (om::Object* sortament = linkOf(pair, u"sortament");
                sortament && !ObjectsOf(pair, u"sortamentEx").empty() &&
                std::find(sortaments.begin(), sortaments.end(), sortament) == sortaments.end())
                sortaments.push_back(sortament);
        for (om::Object* sortament : sortaments) {
            TLinkNode node = objectNode(sortament);
            // The sortament also has pairs under other documents, so they are filtered again by
            // this document before being listed.
            for (om::Object* pair : ObjectsOf(sortament, u"sortamentMaterial"))
                if (linkOf(pair, u"gost_TU") == object_ && !ObjectsOf(pair, u"sortamentEx").empty())
                    node.Children.push_back(pairWithInstances(pair, linkOf(pair, u"material")));
            header.Children.push_back(std::move(node));
        }
    }
    sortNodes(header.Children);
}

void TCanDeleteObjectLogic::BuildSortamentsHeader() {
    TLinkNode& header = Header("Имеет ссылки от сортаментов");
    // When the question is about one given sortament, a list of referring sortaments is not
    // wanted; the header stays empty and Build drops it.
    if (extra_) return;
    if (ModelCast<TShape>(object_) || ModelCast<TProcessing>(object_) || ModelCast<TGOST_SORT>(object_)) {
        for (om::Object* sortament : ObjectsOf(object_, u"sortament")) header.Children.push_back(objectNode(sortament));
    } else if (ModelCast<TMaterial>(object_)) {
        // A material reaches its sortaments only through pairs. They are not made unique here, so
        // a sortament joined to the material by two pairs appears twice.
        for (om::Object* pair : ObjectsOf(object_, u"sortamentMaterial"))
            if (om::Object* sortament = linkOf(pair, u"sortament"))
                header.Children.push_back(objectNode(sortament));
    }
    sortNodes(header.Children);
}

void TCanDeleteObjectLogic::BuildPatternsHeader() {
    TLinkNode& header = Header("Участвует в обозначениях экземпляров сортаментов");
    if (!ModelCast<TShape>(object_)) return;
    for (om::Object* pattern : derivedObjects(object_, u"memberOfDesignationPattern")) {
        // The pattern is shown under its owner's name, because the owner is what the user knows
        // and what can be opened.
        om::Object* owner = linkOf(pattern, u"owner");
        TLinkNode node = objectNode(pattern, owner, DeletionObjectText(owner));
        for (om::Object* instance : ObjectsOf(owner, u"sortamentEx")) {
            om::Object* pair = linkOf(instance, u"sortamentMaterial");
            om::Object* sortament = linkOf(pair, u"sortament");
            // The pair and sortament may be null here; with an extra object set such an instance
            // is skipped, otherwise it goes on to the test below.
            if (!SortamentFits(sortament)) continue;
            om::Object* material = linkOf(pair, u"material");
            // The owner's instances are listed only if they lead back to this object, through the
            // sortament's shape or document, the material's document, or the material or sortament
            // itself.
            if (linkOf(sortament, u"shape") == object_ || linkOf(sortament, u"gost_SORT") == object_ ||
                linkOf(material, u"gost_Mat") == object_ || material == object_ || sortament == object_)
                node.Children.push_back(objectNode(instance));
        }
        sortNodes(node.Children);
        // The pattern is added even when no instance matched, since the pattern itself already
        // refers to the object.
        header.Children.push_back(std::move(node));
    }
}

void TCanDeleteObjectLogic::BuildSubstitutesHeader() {
    TLinkNode& header = Header("Является заменителем для...");
    if (!ModelCast<TMaterial>(object_)) return;
    for (om::Object* material : ObjectsOf(object_, u"substitutedby")) {
        auto* m = ModelCast<TMaterial>(material);
        QString text;
        // Composing the name with its document can raise a model error. The text then stays empty
        // and objectNode uses the standard text, so one bad material does not stop the whole tree.
        try {
            text = m ? m->nameAndDocument() : QString();
        } catch (const om::Error&) {
        }
        header.Children.push_back(objectNode(material, nullptr, text));
    }
    sortNodes(header.Children);
}

void TCanDeleteObjectLogic::BuildMaterialsHeader() {
    TLinkNode& header = Header("Имеет ссылки от материалов");
    if (!ModelCast<TGOST_Mat>(object_)) return;
    // The plain name is used as the text instead of the standard one; an empty name still falls
    // back to it.
    for (om::Object* material : ObjectsOf(object_, u"material"))
        header.Children.push_back(objectNode(material, nullptr, TextOf(material, u"name")));
    sortNodes(header.Children);
}

void TCanDeleteObjectLogic::BuildCodificationHeader() {
    TLinkNode& header = Header("Участвует в кодификации объектов");
    // The flag is tested first, so the derived list of dependents is not evaluated for a shape
    // without codification links.
    if (!ModelCast<TShape>(object_) || !flagOf(object_, u"hasCodificationLinks")) return;
    std::vector<om::Object*> pairs;
    for (om::Object* dependent : derivedObjects(object_, u"dependedObjects")) {
        om::Object* pair = linkOf(dependent, u"sortamentMaterial");
        // Dependents that are not instances, have no pair or belong to another sortament than the
        // extra one are passed over.
        if (!ModelCast<TSortamentEx>(dependent) || !pair || !SortamentFits(linkOf(pair, u"sortament"))) continue;
        // Several dependent instances can share a pair. Keeping each pair once prevents the same
        // branch from being repeated, as the loop below lists all its coded instances anyway.
        if (std::find(pairs.begin(), pairs.end(), pair) == pairs.end()) pairs.push_back(pair);
    }
    for (om::Object* pair : pairs) {
        TLinkNode node = objectNode(pair, linkOf(pair, u"material"));
        // Goes through all instances of the pair, not just the dependents found above, and keeps
        // those that have a code.
        for (om::Object* instance : ObjectsOf(pair, u"sortamentEx"))
            if (!TextOf(instance, u"code").isEmpty()) node.Children.push_back(objectNode(instance));
        header.Children.push_back(std::move(node));
    }
}

void TCanDeleteObjectLogic::BuildPairsHeader() {
    if (!ModelCast<TGOST_TU>(object_)) return;
    std::vector<om::Object*> empty;
    // The complement of the instances header: a pair with instances is shown there, a pair without
    // any is shown here, so no pair of the document is in both.
    for (om::Object* pair : ObjectsOf(object_, u"sortamentMaterial"))
        if (ObjectsOf(pair, u"sortamentEx").empty()) empty.push_back(pair);
    if (empty.empty()) return;
    // Added only after an empty pair is known to exist, and kept even if none of those pairs has a
    // sortament and no child results.
    TLinkNode& header = Header("Определяет пару сортамент-материал", true);
    std::vector<om::Object*> sortaments;
    for (om::Object* pair : empty)
        if (om::Object* s = linkOf(pair, u"sortament"); s && std::find(sortaments.begin(), sortaments.end(), s) == sortaments.end())
            sortaments.push_back(s);
    for (om::Object* sortament : sortaments) {
        TLinkNode node = objectNode(sortament);
        for (om::Object* pair : empty)
            if (linkOf(pair, u"sortament") == sortament) {
                // The pair stays the node's object while the material supplies its text and is
                // what opens from it.
                om::Object* material = linkOf(pair, u"material");
                node.Children.push_back(objectNode(pair, material, DeletionObjectText(material)));
            }
        sortNodes(node.Children);
        header.Children.push_back(std::move(node));
    }
    sortNodes(header.Children);
}

void TCanDeleteObjectLogic::BuildToolsHeader() {
    // Either list may be empty because of the object's class; the header is created only if at
    // least one has entries. It is then kept even when every group below it turns out empty.
    const std::vector<om::Object*> members = ModelCast<TAbsTreeElement>(object_) ? ObjectsOf(object_, u"assemblyMember")
                                                                                  : std::vector<om::Object*>{};
    const std::vector<om::Object*> owners = ModelCast<TMaterial>(object_) ? ObjectsOf(object_, u"compositeOwners")
                                                                           : std::vector<om::Object*>{};
    if (members.empty() && owners.empty()) return;
    TLinkNode& header = Header("Инструменты", true);
    TCursorScope cursor(Qt::WaitCursor);
    TLinkNode glue, glued, shared, coatings, components;
    // The groups are built as local nodes and moved under the header at the end, so only those
    // with content are shown. Marking them as headers gives them no icon and nothing to open.
    for (TLinkNode* sub : {&glue, &glued, &shared, &coatings, &components}) sub->Header = true;
    glue.Text = linkTr("Является клеем для...");
    glued.Text = linkTr("Склеивается с...");
    shared.Text = linkTr("Имеет общие свойства с...");
    coatings.Text = linkTr("Имеет назначенные покрытия");
    components.Text = linkTr("Является компонентом для...");
    for (om::Object* member : members) {
        om::Object* assembly = linkOf(member, u"assembly");
        if (!assembly) continue;
        const std::vector<om::Object*> others = derivedObjects(assembly, u"childMembers");
        if (flagOf(assembly, u"isGluing")) {
            // The object's own status in the gluing decides the group for all the others. With
            // status 1 in an assembly of three members, the two others go under the glue group;
            // with another status they go under the glued group.
            const bool isGlue = IntOf(member, u"status") == 1;
            for (om::Object* other : others) {
                om::Object* target = linkOf(other, u"refPHO");
                // Skips the object's own membership, members with no target, and other memberships
                // that lead back to the same object.
                if (!target || other == member || target == object_) continue;
                (isGlue ? glue : glued).Children.push_back(objectNode(other, target, DeletionObjectText(target)));
            }
        } else if (flagOf(assembly, u"isPairProperties")) {
            for (om::Object* other : ObjectsOf(assembly, u"members")) {
                om::Object* target = linkOf(other, u"refPHO");
                if (other != member && target && target != object_)
                    shared.Children.push_back(objectNode(other, target, DeletionObjectText(target)));
            }
        } else if (flagOf(assembly, u"isCoating")) {
            // Here the node holds the object's own membership and stands for the coating, unlike
            // the groups above, which list the other members.
            if (om::Object* coating = linkOf(assembly, u"coating"))
                coatings.Children.push_back(objectNode(member, coating, DeletionObjectText(coating)));
        }
    }
    for (om::Object* owner : owners) components.Children.push_back(objectNode(owner, nullptr, TextOf(owner, u"name")));
    for (TLinkNode* sub : {&glue, &glued, &shared, &coatings, &components}) {
        // The groups are already emptied by the move afterwards, so sorting has to come first.
        if (sub->Children.empty()) continue;
        sortNodes(sub->Children);
        header.Children.push_back(std::move(*sub));
    }
}

void TCanDeleteObjectLogic::BuildSupplierHeader() {
    TLinkNode& header = Header("Производитель/поставщик для");
    if (!ModelCast<TSupplier>(object_)) return;
    // Each kind is sorted by itself and then appended, so materials come before sortament
    // instances instead of being mixed by name.
    for (const char16_t* member : {u"material", u"sortamentEx"}) {
        std::vector<TLinkNode> nodes;
        for (om::Object* o : ObjectsOf(object_, member)) nodes.push_back(objectNode(o));
        sortNodes(nodes);
        for (TLinkNode& node : nodes) header.Children.push_back(std::move(node));
    }
}

void TCanDeleteObjectLogic::BuildEnumHeaders() {
    Header("Участвует в обозначениях типоразмеров");
    // The index is remembered instead of a reference, because the next Header call may reallocate
    // roots_ and leave a reference to this first header dangling.
    const size_t sizesIndex = roots_.size() - 1;
    TLinkNode& instances = Header("Участвует в обозначениях экземпляров сортаментов");
    if (!ModelCast<TPropDefEnumItem>(object_)) return;
    std::vector<om::Object*> typoSizes, usedInstances;
    for (om::Object* value : ObjectsOf(object_, u"propValue")) {
        om::Object* holder = linkOf(value, u"propHavingObject");
        // Only values that take part in a designation matter here; a value that is merely stored
        // on its holder is not shown.
        if (!holder || !flagOf(value, u"presentAtDesignation")) continue;
        if (ModelCast<TTypoSizeValue>(holder)) typoSizes.push_back(holder);
        else if (ModelCast<TSortamentEx>(holder)) usedInstances.push_back(holder);
    }
    for (om::Object* instance : usedInstances) instances.Children.push_back(objectNode(instance));
    sortNodes(instances.Children);
    // No Header call follows, so from here on a reference into roots_ stays valid.
    TLinkNode& sizesHeader = roots_[sizesIndex];
    std::vector<om::Object*> sortaments;
    for (om::Object* size : typoSizes)
        if (om::Object* s = linkOf(size, u"sortament"); s && std::find(sortaments.begin(), sortaments.end(), s) == sortaments.end())
            sortaments.push_back(s);
    for (om::Object* sortament : sortaments) {
        TLinkNode node = objectNode(sortament);
        // Regroups the flat list by sortament, giving three levels: sortament, size, instances of
        // that size. Sizes Z1 and Z2 of S1 and Z3 of S2 give S1 with two children and S2 with one.
        // Sizes without a sortament get no place.
        for (om::Object* size : typoSizes) {
            if (linkOf(size, u"sortament") != sortament) continue;
            TLinkNode sizeNode = objectNode(size, nullptr, TextOf(size, u"itemValue"));
            for (om::Object* instance : ObjectsOf(size, u"sortamentEx")) sizeNode.Children.push_back(objectNode(instance));
            node.Children.push_back(std::move(sizeNode));
        }
        sizesHeader.Children.push_back(std::move(node));
    }
}

om::Object* TCanDeleteObjectLogic::InformTarget(const TLinkNode* node, int level) const {
    if (!node || node->Header) return nullptr;
    // The object the node stands for comes first. The next two steps then replace a pattern by its
    // owner and an assembly member by the object it refers to.
    om::Object* target = node->StandsFor ? node->StandsFor : node->Object;
    if (ModelCast<TDesignationPattern>(node->Object)) target = linkOf(node->Object, u"owner");
    if (ModelCast<TAssemblyMember>(target)) target = linkOf(target, u"refPHO");
    if (!target || target->isDeleted()) return nullptr;
    // The object being examined is not offered on the two top levels, but is from level 2 down,
    // where it appears inside the branch of another object.
    if (target == object_ && level < 2) return nullptr;
    // Other classes have nothing to open from here, unless the node itself is an assembly member,
    // whose target is accepted whatever its class.
    if (!ModelCast<TAbsTreeElement>(target) && !ModelCast<TSortamentEx>(target) && !ModelCast<TAssemblyMember>(node->Object))
        return nullptr;
    // The last word belongs to the window lookup: without a window for the target the action stays
    // disabled.
    return HasObjectWindow(target, false) ? target : nullptr;
}

void TCanDeleteObjectLogic::DeleteWithDetails() {
    // Must run before the deletion, because it follows the object's links, which are gone
    // afterwards.
    CollectAbilityDependents(object_, GetApplyAbilityList());
    DeleteObjectWithDetails(object_);
}

// ---- the window ----

TfrmCanDeleteObjectEx::TfrmCanDeleteObjectEx(TCanDeleteObjectLogic& logic, QWidget* parent)
    : TManagedForm(parent), logic_(logic) {
    setObjectName(QStringLiteral("frmCanDeleteObjectEx"));
    setWindowTitle(logic_.Caption());
    SetHelpContextOf(this, 10000);
    resize(560, 420);
    auto* layout = new QVBoxLayout(this);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("tvLinks"));
    tree_->setHeaderHidden(true);
    // The context menu is made of the actions added to the tree below, so menu, shortcuts and
    // button all run the same three actions.
    tree_->setContextMenuPolicy(Qt::ActionsContextMenu);
    layout->addWidget(tree_, 1);
    QAction* inform = MakeWindowAction(this, actions_, "ActionInform", QStringLiteral("Подробнее..."), kCanDeleteSection,
                                       QStringLiteral("F3"));
    connect(inform, &QAction::triggered, this, [this] {
        QTreeWidgetItem* item = tree_->currentItem();
        // Uses the same target lookup as UpdateActions, so the action is enabled exactly when
        // there is something to open.
        InformObjectByClass(logic_.InformTarget(NodeOf(item), LevelOf(item)));
    });
    QAction* collapse = MakeWindowAction(this, actions_, "ActionCollapse", QStringLiteral("Свернуть дерево"),
                                         kCanDeleteSection, QStringLiteral("F5"));
    connect(collapse, &QAction::triggered, tree_, &QTreeWidget::collapseAll);
    QAction* expand = MakeWindowAction(this, actions_, "ActionExpand", QStringLiteral("Развернуть дерево"),
                                       kCanDeleteSection, QStringLiteral("Ctrl+F5"));
    connect(expand, &QAction::triggered, tree_, &QTreeWidget::expandAll);
    for (QAction* a : {inform, collapse, expand}) tree_->addAction(a);

    auto* buttons = new QHBoxLayout;
    QPushButton* informButton = MakeNamedButton(inform->text(), this, "btnInform");
    BindButtonToAction(informButton, inform);
    buttons->addWidget(informButton);
    buttons->addStretch(1);
    if (logic_.DeleteMode()) {
        QPushButton* ok = MakeNamedButton(QStringLiteral("OK"), this, "btnOk");
        connect(ok, &QPushButton::clicked, this, [this] { Ok(); });
        buttons->addWidget(ok);
    }
    QPushButton* close =
        MakeNamedButton(logic_.DeleteMode() ? linkTr("О&тмена") : linkTr("&Закрыть"), this, "btnClose");
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    // What is linked to the object goes with it: Enter alone must not delete, OK is a choice of its own.
    close->setDefault(true);
    layout->addLayout(buttons);

    // Roots() must already be built; the items keep pointers to these very nodes. Expanding to
    // depth 0 then opens only the headers.
    Fill(nullptr, logic_.Roots());
    tree_->expandToDepth(0);
    // Connected after filling, so the selection set next is the first change to reach
    // UpdateActions. The explicit call at the end covers a tree without items.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { UpdateActions(); });
    if (tree_->topLevelItemCount() > 0) {
        tree_->setCurrentItem(tree_->topLevelItem(0));
        tree_->setFocus();
    }
    UpdateActions();
}

void TfrmCanDeleteObjectEx::Fill(QTreeWidgetItem* parent, const std::vector<TLinkNode>& nodes) {
    for (const TLinkNode& node : nodes) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
        item->setText(0, node.Text);
        // The node's address is stored, not a copy. It holds as long as the logic object lives and
        // its roots are not rebuilt.
        item->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(&node)));
        om::Object* shown = node.StandsFor ? node.StandsFor : node.Object;
        // Repeats the pattern rule of InformTarget, so the icon matches what would be opened.
        if (ModelCast<TDesignationPattern>(node.Object)) shown = linkOf(node.Object, u"owner");
        if (!node.Header) item->setIcon(0, ObjectClassIcon(shown));
        ShowLinksInBold(item, node.Object);
        Fill(item, node.Children);
    }
}

const TLinkNode* TfrmCanDeleteObjectEx::NodeOf(QTreeWidgetItem* item) const {
    // A null item gives a null node, which InformTarget accepts, so an empty selection needs no
    // special case.
    return item ? reinterpret_cast<const TLinkNode*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

int TfrmCanDeleteObjectEx::LevelOf(QTreeWidgetItem* item) const {
    int level = 0;
    // Counts the ancestors: a header is level 0, its child 1 and a grandchild 2, the numbering
    // InformTarget expects.
    for (QTreeWidgetItem* p = item ? item->parent() : nullptr; p; p = p->parent()) ++level;
    return level;
}

QAction* TfrmCanDeleteObjectEx::Action(const QString& name) const { return FindWindowAction(actions_, name); }

void TfrmCanDeleteObjectEx::UpdateActions() {
    QTreeWidgetItem* item = tree_->currentItem();
    Action(QStringLiteral("ActionInform"))->setEnabled(logic_.InformTarget(NodeOf(item), LevelOf(item)) != nullptr);
}

void TfrmCanDeleteObjectEx::Ok() {
    // In links mode there is no OK button, and this keeps a direct call from deleting as well.
    if (!logic_.DeleteMode()) return;
    tree_->clear();  // its items point into the plan the deletion empties
    logic_.DeleteWithDetails();
    // Set only after the deletion has returned, so an exception leaves it false. The caller reads
    // this flag rather than the dialog result.
    deleted_ = true;
    accept();
}

void ShowLinksInBold(QTreeWidgetItem* item, om::Object* object) {
    // Header nodes carry no object and so keep their normal font.
    if (!object || !ObjectHasLinks(object)) return;
    QFont bold = item->font(0);
    bold.setBold(true);
    item->setFont(0, bold);
}

// ---- the service ----

namespace {

bool confirmDeletion(om::Object* object, const QString& question, int askMode) {
    // A given question replaces the standard one instead of being asked in addition.
    if (askMode != 1) return true;
    if (!question.isEmpty()) return AskYesNo(question);
    return ConfirmDelete(DeletionObjectText(object));
}

void deleteDirectly(om::Object* object) {
    CollectAbilityDependents(object, GetApplyAbilityList());
    object->deleteObject();
}

}  // namespace

bool DeleteObjectWithCheck(om::Object* object, om::Object* extraObject, bool deleteMode, const QString& question,
                           bool showWindow, int askMode) {
    if (!object || object->isDeleted()) return false;
    TCanDeleteObjectLogic logic(object, extraObject, deleteMode);
    om::Object* document = nullptr;
    // The document has to be read now, since the proxy's link to it cannot be followed once the
    // proxy is deleted.
    if (auto* proxy = ModelCast<TGOST_Proxy>(object)) document = proxy->gost();
    // Also taken before the deletion, because it is looked up through the object.
    TUndoManager* undo = DeletionUndoManager(object);
    bool deleted = false;
    if (!deleteMode) {
        logic.Build();
        if (logic.Roots().empty()) {
            ShowInfoMessage(linkTr("Нет объектов для отображения."));
        } else {
            TfrmCanDeleteObjectEx window(logic);
            ExecModal(window);
        }
        return false;
    }
    // Only a fat object gets the link tree and the deletion with details; any other takes the
    // short path below, with at most a question.
    if (ObjectIsFat(object)) {
        if (!showWindow) {
            // Build is not needed without a window, as the deletion works on the object and not on
            // the tree.
            logic.DeleteWithDetails();
            deleted = true;
        } else {
            logic.Build();
            // With nothing to show, a plain question replaces the window. When there are links,
            // the window's OK is the confirmation and askMode is not consulted.
            if (logic.Roots().empty()) {
                if (confirmDeletion(object, question, askMode)) {
                    logic.DeleteWithDetails();
                    deleted = true;
                }
            } else {
                TfrmCanDeleteObjectEx window(logic);
                ExecModal(window);
                deleted = window.Deleted();
            }
        }
    } else if (!showWindow || confirmDeletion(object, question, askMode)) {
        deleteDirectly(object);
        deleted = true;
    }
    // The document goes along with its last proxy: if it had two and one was deleted, the list is
    // not empty and it stays. It is tested for deletion first, since it may already have gone with
    // the object.
    if (deleted && document && !document->isDeleted() && ObjectsOf(document, u"gost_Proxy").empty())
        document->deleteObject();
    // Saves at once only when no transaction is open; inside one, nothing is written here.
    if (deleted && undo && !undo->InTransaction()) undo->UpdateDatabase();
    return deleted;
}

}  // namespace materials

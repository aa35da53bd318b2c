// The commands of the main window's "Редактор" menu: new groups and objects through the wizards, a copy on
// the basis of an object, update and delete, cut and paste in a tree, the modules that show a material
// ("Показать в"), fast find in the active tree and the summary grid's own commands.
#include "materials/catalog/MainWindowLogic.h"

#include "materials/catalog/copy/CloneObject.h"
#include "materials/catalog/search/FastFind.h"
#include "materials/catalog/sortament/SortamentPropDefs.h"
#include "materials/catalog/wizards/TreeSelect.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/TreeViewManager.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/DeletionServices.h"
#include "materials/model/PresentationServices.h"

namespace materials {

// ---- cut and paste ----


bool TMainWindowLogic::BelongsToTree(om::Object* object, int kind) const {
    if (!object) return false;
    switch (kind) {
    case ackMaterialTree: return IsKindOf(object, u"MaterialGroup") || IsKindOf(object, u"Material");
    case ackGostTree:
        return IsKindOf(object, u"GostGroup") || IsKindOf(object, u"GOST_Proxy") || IsKindOf(object, u"GOST");
    case ackSortamentTree: return IsKindOf(object, u"SortamentGroup") || IsKindOf(object, u"Sortament");
    case ackShapeTree: return IsKindOf(object, u"ShapeGroup") || IsKindOf(object, u"Shape");
    case ackProcessingTree: return IsKindOf(object, u"ProcessingGroup") || IsKindOf(object, u"Processing");
    case ackLegacyTree: return IsKindOf(object, u"ClassificationNode") || IsKindOf(object, u"ClassificationLeaf");
    case ackSortamentEx: return IsKindOf(object, u"SortamentEx");
    default: return false;
    }
}

bool TMainWindowLogic::IsTopLevelDocumentGroup(om::Object* object) const {
    return IsKindOf(object, u"GostGroup") && !LinkOf(object, u"partOf");
}

om::Object* TMainWindowLogic::TargetGroupOf(om::Object* subject) const {
    if (IsKindOf(subject, u"AbsTreeNode")) return subject;
    return LinkOf(subject, u"partOf");
}

bool TMainWindowLogic::CanPaste() {
    const int kind = TabControlKind(activeTab_);
    om::Object* s = GetNodeSubject(activeTab_, selected_[size_t(activeTab_)]);
    if (!cutObject_ || cutObject_->isDeleted() || cutTree_ != activeTab_ || !s || !BelongsToTree(s, kind)) return false;
    om::Object* target = TargetGroupOf(s);
    if (!target) return false;
    // The target group takes members of the cut object's own tree, and never the object itself or its own members.
    if (TreeGroupClassOf(target) != TreeGroupClassOf(cutObject_)) return false;
    for (om::Object* g = target; g; g = LinkOf(g, u"partOf"))
        if (g == cutObject_) return false;
    if (IsKindOf(cutObject_, u"GostGroup")) return IntOf(cutObject_, u"groupType") == IntOf(target, u"groupType");
    if (IsKindOf(cutObject_, u"GOST_Proxy"))
        return IntOf(LinkOf(cutObject_, u"partOf"), u"groupType") == IntOf(target, u"groupType");
    const QString name = TextOf(cutObject_, u"name").toUpper();
    for (om::Object* part : target->list(u"parts"))
        if (part != cutObject_ && IsKindOf(part, u"AbsTreeLeaf") && TextOf(part, u"name").toUpper() == name)
            return false;
    return true;
}

void TMainWindowLogic::Cut() {
    cutObject_ = GetNodeSubject(activeTab_, selected_[size_t(activeTab_)]);
    cutTree_ = cutObject_ ? activeTab_ : -1;
    UpdateActionStates();
}

void TMainWindowLogic::Paste() {
    if (!CanPaste()) return;
    om::Object* target = TargetGroupOf(GetNodeSubject(activeTab_, selected_[size_t(activeTab_)]));
    if (!target) return;
    om::Object* moved = cutObject_;
    space_.RunEdit(QStringLiteral("Paste"), [&] { moved->set(u"partOf", target); });
    Tree(activeTab_).ApplyPendingChanges();
    cutObject_ = nullptr;
    cutTree_ = -1;
    const QModelIndex at = Tree(activeTab_).Locate(moved);
    if (OnSelectNode) OnSelectNode(activeTab_, at);
    SelectNode(activeTab_, at);
}


om::Object* TMainWindowLogic::ShowAtToolObject() {
    om::Object* subject = GetNodeSubject(activeTab_, selected_[size_t(activeTab_)]);
    return IsTypeOf(subject, u"Material") || IsTypeOf(subject, u"MaterialGroup") ? subject : nullptr;
}

// The active tree as the wizards see it: new groups go under the nearest group at or above the selected node, and
// what they made is selected in the tree.
class TMainWindowLogic::TActiveTree : public IWizardTree {
public:
    explicit TActiveTree(TMainWindowLogic& logic) : logic_(logic) {}
    om::Object* SelectedElement() override {
        TCatalogTreeModel& tree = logic_.Tree(logic_.activeTab_);
        for (QModelIndex node = logic_.selected_[size_t(logic_.activeTab_)]; node.isValid(); node = node.parent())
            if (IsKindOf(tree.ObjectAt(node), u"AbsTreeNode")) return tree.ObjectAt(node);
        return nullptr;
    }
    void ShowObject(om::Object* object) override {
        const int tab = logic_.activeTab_;
        TCatalogTreeModel& tree = logic_.Tree(tab);
        tree.ApplyPendingChanges();
        QModelIndex at = tree.Locate(object);
        // A filter of the tree hides what the wizard made (a new group has no applicable material yet): the tree
        // lists it all the same until it is built again, so that the selection and the next command stay on it, and
        // the status bar says which filter would hide it.
        const bool hidden = !at.isValid();
        if (hidden) {
            at = tree.KeepShown(object);
            // What the wizard made with it stays within reach: a new sortament's material pairs (no instance makes
            // them applicable yet) are listed under it, so that its typo-sizes and first instances can be seen.
            if (at.isValid() && (IsKindOf(object, u"Sortament") || IsKindOf(object, u"Material")))
                for (om::Object* pair : logic_.space_.ListOf(object, u"sortamentMaterial"))
                    if (IsLiving(pair) && !tree.ChildShowing(at, pair).isValid()) tree.KeepShown(pair, object);
        }
        if (logic_.OnSelectNode) logic_.OnSelectNode(tab, at);
        logic_.SelectNode(tab, at);
        if (hidden) logic_.NoticeHidden(object, at.isValid());
    }

private:
    TMainWindowLogic& logic_;
};

void TMainWindowLogic::FocusActiveTree() {
    if (OnFocusTree) OnFocusTree(activeTab_);
}

void TMainWindowLogic::NoticeHidden(om::Object* object, bool shownAnyway) {
    if (!IsLiving(object)) return;
    const QStringList reasons = NotFoundReasons(*object, {nfrAbility, nfrCategories});
    const QString name = TextOf(object, u"name");
    notice_ = shownAnyway ? TranslateModelText(QStringLiteral("Новый объект \"%1\" показан в дереве до его обновления, "
                                                              "хотя фильтр дерева его скрывает")).arg(name)
                          : TranslateModelText(QStringLiteral("Объект \"%1\" не показан в дереве")).arg(name);
    if (!reasons.isEmpty()) notice_ += QStringLiteral(": ") + reasons.join(QStringLiteral("; "));
    if (OnPanelsChanged) OnPanelsChanged();
}

bool TMainWindowLogic::CanCopySubject(om::Object* subject, int tab) const {
    return IsKindOf(subject, u"AbsTreeLeaf") && !IsKindOf(subject, u"GOST_Proxy") &&
           BelongsToTree(subject, TabControlKind(tab)) && bool(CloneWindow);
}

void TMainWindowLogic::NewOnBasis() {
    om::Object* subject = GetNodeSubject(activeTab_, selected_[size_t(activeTab_)]);
    if (!CanCopySubject(subject, activeTab_)) return;
    om::Object* copy = CloneWindow(space_, subject);
    if (IsLiving(copy)) TActiveTree(*this).ShowObject(copy);
    FocusActiveTree();
    UpdateActionStates();
}

QString TMainWindowLogic::GroupClassOfTab(int tab) {
    switch (tab) {
    case mtMaterial: return QStringLiteral("MaterialGroup");
    case mtSortament: return QStringLiteral("SortamentGroup");
    case mtProcessing: return QStringLiteral("ProcessingGroup");
    case mtShape: return QStringLiteral("ShapeGroup");
    case mtGost: return QStringLiteral("GostGroup");
    default: return {};
    }
}

void TMainWindowLogic::NewTreeNode() {
    const QString groupClass = GroupClassOfTab(activeTab_);
    if (groupClass.isEmpty() || !IsEditMode()) return;
    TActiveTree tree(*this);
    NewGroupInTree(space_, tree, groupClass, false, nullptr);
    FocusActiveTree();
    UpdateActionStates();
}

QString TMainWindowLogic::LeafWizardOfTab(int tab) {
    switch (tab) {
    case mtMaterial: return QStringLiteral("Material");
    case mtGost: return QStringLiteral("GOST_Proxy");
    case mtSortament: return QStringLiteral("Sortament");
    case mtShape:
    case mtProcessing: return QStringLiteral("SortamentMember");
    default: return {};
    }
}

void TMainWindowLogic::OrderPropDefSizes() {
    if (!IsEditMode()) return;
    om::Object* sortament = LinkOf(typoSizes_.GetFocused(), u"sortament");
    if (!sortament) return;
    OrderDefinedSizes(space_, sortament);
    definedSizes_.Refresh();
    UpdateActionStates();
}

void TMainWindowLogic::NewTreeLeaf() {
    const TLeafWizard wizard = RegisteredLeafWizard(space_, LeafWizardOfTab(activeTab_));
    if (!wizard || !IsEditMode()) return;
    TActiveTree tree(*this);
    NewLeafInTree(space_, tree, wizard, false);
    FocusActiveTree();
    UpdateActionStates();
}

int TMainWindowLogic::FastFindKindOfTab(int tab) {
    switch (tab) {
    case mtMaterial: return 0;
    case mtSortament: return 6;
    case mtProcessing: return 1;
    case mtShape: return 2;
    case mtGost: return 8;
    default: return -1;
    }
}

bool TMainWindowLogic::FastFind(TlxSearchBoxController& controller, TlxButtonType button) {
    const int tab = activeTab_;
    return FastFindInTree(space_, FastFindKindOfTab(tab), Tree(tab), selected_[size_t(tab)],
                          [this, tab](const QModelIndex& node) {
                              if (OnSelectNode) OnSelectNode(tab, node);
                              SelectNode(tab, node);
                          },
                          controller, button, ffVisible);
}

void TMainWindowLogic::SummaryUpdate() {
    om::Object* row = summaryRow_;
    if (!row || !IsEditMode()) return;
    const QString text = TextOf(row, u"displayValue");
    if (!EditObjectByClass(row)) return;
    // A renamed subject of the tree is shown again in its new place.
    if (row == GetNodeSubject(activeTab_, selected_[size_t(activeTab_)]) && TextOf(row, u"displayValue") != text &&
        currentObject_)
        Navigate(nullptr, TextOf(currentObject_, u"simpleLocation"));
    summary_.Refresh();
    summaryRow_ = row;
    if (OnFocusSummaryRow) OnFocusSummaryRow(row);
    UpdateActionStates();
}

void TMainWindowLogic::SummaryDoubleClick() {
    UpdateActionStates();
    if (QAction* update = Action(QStringLiteral("ActionSummaryUpdate")); update->isEnabled()) update->trigger();
    else if (QAction* inform = Action(QStringLiteral("ActionSummaryInform")); inform->isEnabled()) inform->trigger();
}

bool TMainWindowLogic::CanDeleteWithCheck(om::Object* subject) {
    if (IsKindOf(subject, u"AbsTreeNode")) return bool(DeletionServices::Installed().deleteTreeObjectWithCheck);
    if (IsKindOf(subject, u"AbsTreeLeaf")) return bool(DeletionServices::Installed().deleteObjectWithCheck);
    return false;
}

void TMainWindowLogic::DeleteSubject() {
    const int tab = activeTab_;
    if (tab == mtLegacy) return;
    om::Object* subject = GetNodeSubject(tab, selected_[size_t(tab)]);
    if (!subject || subject->isDeleted() || !CanDeleteWithCheck(subject)) return;
    // Copies: the deletion may reach windows that register or take away services.
    if (IsKindOf(subject, u"AbsTreeNode")) {
        const auto remove = DeletionServices::Installed().deleteTreeObjectWithCheck;
        remove(*subject, true);
    } else {
        const auto remove = DeletionServices::Installed().deleteObjectWithCheck;
        remove(*subject, nullptr, true, QString(), true, 1);
    }
    cutObject_ = nullptr;
    cutTree_ = -1;
    Tree(tab).ApplyPendingChanges();
    SelectNode(tab, selected_[size_t(tab)]);
}

void TMainWindowLogic::UpdateSubject() {
    const int tab = activeTab_;
    om::Object* subject = GetNodeSubject(tab, selected_[size_t(tab)]);
    if (!subject) return;
    EditObjectByClass(subject);
    FocusActiveTree();
    properties_.Refresh();
    // The object may have moved or been renamed: it is found again where it is now.
    Tree(tab).ApplyPendingChanges();
    if (IsKindOf(subject, u"AbsTreeElement")) {
        const QModelIndex at = Tree(tab).Locate(subject);
        if (at.isValid()) {
            if (OnSelectNode) OnSelectNode(tab, at);
            SelectNode(tab, at);
            return;
        }
    }
    SelectNode(tab, selected_[size_t(tab)]);
}

}  // namespace materials

/*
 * Lets the user pick sortament instances from a tree of groups, sortaments, pairs and instances,
 * and passes each picked one to a callback. The function at the end runs the window modally; the
 * window owns the logic object, whose actions it puts on its toolbar and select button. A pick
 * goes from the select action into Select, which expands pairs into their instances, runs the
 * callback inside one edit block, keeps the last instance as the result and tells by its return
 * value whether the window may close. The action states are worked out from the selection only
 * when UpdateActions runs.
 */
#include "materials/catalog/wizards/SortamentExSelect.h"

#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelHelpers.h"

#include <QCheckBox>
#include <QPushButton>

#include <algorithm>

namespace materials {

namespace {

const QString kSortamentExSelectSection = QStringLiteral("TfrmSortamentExSelect");
constexpr int kSortamentExSelectHelp = 943;
// Goes into both the tree description's Kind and the logic's FindKind, which keeps the two equal.
constexpr int kFindSortamentsWithPairs = 30;

// Each node class lists the expressions that yield its children, evaluated from the node's own
// object. A group has two parts, so its subgroups come before its sortaments; the root takes only
// groups without a parent, since the others appear below theirs. A pair is captioned by its
// material alone because its sortament is already the node above it. An instance has no parts and
// ends the branch.
TTreeDescription SortamentExSelectTree() {
    auto node = [](const char* cls, std::initializer_list<const char*> parts, const char* text) {
        TNodeDescription d;
        d.Name = d.ContextClass = QString::fromLatin1(cls);
        for (const char* p : parts) {
            TTreePart part;
            part.Expression = QString::fromLatin1(p);
            d.Parts.push_back(part);
        }
        d.Text = QString::fromLatin1(text);
        return d;
    };
    TTreeDescription t;
    t.Name = QStringLiteral("btv");
    t.Kind = kFindSortamentsWithPairs;
    t.RootExpression = QStringLiteral("SortamentGroup.allInstances->select(partOf=nil)->orderby(name)");
    t.Descriptions.push_back(node("SortamentGroup",
                                  {"parts->filterOnType(SortamentGroup)->orderby(name)",
                                   "parts->filterOnType(Sortament)->orderby(displayValue)"},
                                  "name"));
    t.Descriptions.push_back(node("Sortament", {"sortamentMaterial->orderby(material.displayValue)"}, "displayValue"));
    t.Descriptions.push_back(node("SortamentMaterial", {"sortamentEx->orderby(name)"}, "material.displayValue"));
    t.Descriptions.push_back(node("SortamentEx", {}, "displayValue"));
    return t;
}

}  // namespace

TSortamentExSelectLogic::TSortamentExSelectLogic(TCatalogSpace& space, std::function<void(om::Object*)> onPicked,
                                                 QObject* parent)
    : TTreeSelectLogic(space, SortamentExSelectTree(), parent), onPicked_(std::move(onPicked)) {
    FindKind = kFindSortamentsWithPairs;
    actionSelect_ = MakeAction("ActionSelect", QStringLiteral("Выбрать"), kSortamentExSelectSection,
                               QStringLiteral("Ctrl+Return"));
    actionInform_ = MakeAction("ActionInform", QStringLiteral("Подробнее..."), kSortamentExSelectSection,
                               QStringLiteral("F3"));
    actionFullCollapse_ =
        MakeAction("ActionFullCollapse", QStringLiteral("Свернуть дерево"), kSortamentExSelectSection, {});
    connect(actionSelect_, &QAction::triggered, this, [this] {
        // Select returns false both for a refused or failed pick and for continued input, so
        // OnAccept is reached only when the window should close.
        if (Select() && OnAccept) OnAccept();
    });
    connect(actionInform_, &QAction::triggered, this, [this] { Inform(); });
    connect(actionFullCollapse_, &QAction::triggered, this, [this] { FullCollapse(); });
    // UpdateActions dereferences all three actions, so it can run only after they are made.
    UpdateActions();
}

// The same expression as the pair's part in the tree description, so instances reach the callback
// in the order the tree lists them. Change both together.
std::vector<om::Object*> TSortamentExSelectLogic::InstancesOf(om::Object* pair) const {
    return space_.EvaluateList(QStringLiteral("sortamentEx->orderby(name)"), pair);
}

// One usable node is enough: groups and sortaments in a mixed selection are passed over. A pair
// counts only when it has instances, since it would otherwise add nothing to the pick.
bool TSortamentExSelectLogic::CanSelect() const {
    for (om::Object* o : SelectedElements()) {
        if (IsKindOf(o, u"SortamentEx")) return true;
        if (IsKindOf(o, u"SortamentMaterial") && !InstancesOf(o).empty()) return true;
    }
    return false;
}

void TSortamentExSelectLogic::UpdateActions() {
    actionSelect_->setEnabled(CanSelect());
    actionInform_->setEnabled(CurrentElement() != nullptr);
    actionFullCollapse_->setEnabled(true);
}

bool TSortamentExSelectLogic::Select() {
    if (!CanSelect()) return false;
    // The list is completed before the first callback, so edits made by the callback cannot
    // disturb the loop over the selection. A selected pair with instances A and B followed by a
    // selected instance C gives A, B, C, and C becomes the result.
    std::vector<om::Object*> picked;
    for (om::Object* o : SelectedElements()) {
        if (IsKindOf(o, u"SortamentEx")) picked.push_back(o);
        else if (IsKindOf(o, u"SortamentMaterial"))
            for (om::Object* instance : InstancesOf(o)) picked.push_back(instance);
    }
    // What the callback changes for one pick is one edit block: one undo step, saved in one transaction. A pick
    // that fails is rolled back whole, told, and leaves the window open.
    if (onPicked_) {
        try {
            Space().RunEdit(QStringLiteral("SortamentExSelect"), [&] {
                for (om::Object* instance : picked) onPicked_(instance);
            });
        } catch (const std::exception& error) {
            ShowErrorMessage(UserErrorText(error));
            // Leaves before the result is set, so a failed pick keeps the result of the previous
            // one.
            return false;
        }
    }
    if (!picked.empty()) result_ = picked.back();
    return !ContinuedSelect;
}

QModelIndex TSortamentExSelectLogic::LocateNode(om::Object* object) {
    // The search goes down from the sortament: an instance is first traced to its pair, the pair
    // to its sortament, and the base class finds that node. Groups and sortaments go straight to
    // the base class.
    om::Object* pair = IsKindOf(object, u"SortamentEx") ? LinkOf(object, u"sortamentMaterial") : object;
    if (!IsKindOf(pair, u"SortamentMaterial")) return TTreeSelectLogic::LocateNode(object);
    const QModelIndex sortament = TTreeSelectLogic::LocateNode(LinkOf(pair, u"sortament"));
    if (!sortament.isValid()) return {};
    const QModelIndex pairNode = tree_->ChildShowing(sortament, pair);
    // For a pair the search ends at the pair's node; for an instance it goes one level further. A
    // pair node that was not found is returned as the invalid index, so no child is looked up
    // below it.
    return pair == object || !pairNode.isValid() ? pairNode : tree_->ChildShowing(pairNode, object);
}

void TSortamentExSelectLogic::Inform() {
    om::Object* o = CurrentElement();
    // A pair is shown through its material; if that link is empty, nothing opens.
    if (IsKindOf(o, u"SortamentMaterial")) o = LinkOf(o, u"material");
    if (o) InformObjectByClass(o);
}

TfrmSortamentExSelect::TfrmSortamentExSelect(TCatalogSpace& space, std::function<void(om::Object*)> onPicked,
                                             QWidget* parent)
    : TfrmTreeSelect(std::make_unique<TSortamentExSelectLogic>(space, std::move(onPicked)),
                     QStringLiteral("frmSortamentExSelect"), kSortamentExSelectHelp, parent) {
    setWindowTitle(Tr(QStringLiteral("Выбор экземпляра сортамента"), kSortamentExSelectSection));
    resize(400, 340);
    TSortamentExSelectLogic& l = Logic();
    AddCommands({l.ActionSelect(), l.ActionInform(), nullptr, l.ActionFullCollapse()});
    SetSelectAction(l.ActionSelect());
    SetMultiSelect(true);
    // Shown before the width is measured, because a layout leaves hidden widgets out of its size
    // hint.
    ContinuedSelectBox()->setVisible(true);
    // No narrower than its button row with "Непрерывный ввод" (the font decides the width).
    setMinimumWidth(std::max(minimumWidth(), minimumSizeHint().width()));
    // With a minimum of 450 the starting width of 400 grows to 450; with 380 it stays 400.
    resize(std::max(width(), minimumWidth()), height());
}

om::Object* ExecuteSortamentExSelect(TCatalogSpace& space, std::function<void(om::Object*)> onPicked) {
    TfrmSortamentExSelect window(space, std::move(onPicked));
    const int result = ExecModal(window);
    return result == QDialog::Accepted ? window.Logic().Result() : nullptr;
}

}  // namespace materials

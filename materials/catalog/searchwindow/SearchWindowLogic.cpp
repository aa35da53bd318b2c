/*
 * Holds the state and rules of a search: the object type, up to two limiting groups, the
 * conditions and the two result lists, R (results_) and T (tree_). Setters write through to the
 * TSearchContext and report through OnChanged. Search() refills both lists from that context and
 * records the result view in treeView_, which later decides how a result is listed in the tree,
 * which object it stands for and what its details open. The tree is read on demand: TreeRoots()
 * first, then TreeChildren() for a node, each evaluating expressions over T.
 */
#include "materials/catalog/searchwindow/SearchWindowLogic.h"

#include "materials/catalog/search/SearchDefs.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/CellPainters.h"
#include "materials/model/ModelHelpers.h"

#include <algorithm>

namespace materials {

namespace {

constexpr TResourceString rsSearchSqlLikeChars{"Условие поиска в режиме SQL LIKE не должно содержать следующие символы:"};
constexpr TResourceString rsSearchWholeTree{"Все"};
// The %d is filled by a plain text replacement in HiddenResultsText(), so a translation has to
// keep it literally.
constexpr TResourceString rsSearchHidden{
    "Не показаны объекты, удовлетворяющие условиям (%d шт.): включен режим \"Показать объекты с учетом применяемости\""};
const TResourceStringRegistration searchWindowLogicTexts{"Search", {&rsSearchSqlLikeChars, &rsSearchWholeTree, &rsSearchHidden}};

// Indexed by context type. The two empty entries hold places 5 and 6, so that the external
// classifier lands on 7; NodeText() clamps to 0..7 and relies on all eight being here.
const char* const kContextCaptions[] = {"Материалы", "Сортаменты", "Обработки", "Формы", "Документы", "", "",
                                        "Внешний классификатор"};

}  // namespace

// Removal is detected by length: a'b\c has 5 characters and comes back as abc with 3, so removed
// becomes true. The flag is written on every call, so the caller need not clear it.
QString CleanSqlLikeText(const QString& text, bool& removed) {
    QString clean = text;
    clean.remove(u'\'').remove(u'\\');
    removed = clean.size() != text.size();
    return clean;
}

QString SqlLikeWarning() { return Tr(rsSearchSqlLikeChars) + QStringLiteral("\n'  \\"); }

int DefaultContextType(int objectType) {
    switch (objectType) {
    case sotSortaments: return 1;
    case sotProcessings: return 2;
    case sotShapes: return 3;
    case sotDocuments: return 4;
    case sotExternal: return 7;
    default: return 0;
    }
}

// The order is the order of the list returned. Each list has to contain what DefaultContextType()
// gives for the same object type, as documents do with 4, or the default tree would have no tab.
std::vector<int> ContextTypesOf(int objectType) {
    switch (objectType) {
    case sotSortaments: return {1};
    case sotDocuments: return {0, 2, 3, 4};
    case sotSortamentEx: return {0, 2, 3, 1};
    case sotMaterialPairs: return {0};
    case sotExternal: return {7};
    default: return {0, 2, 3};
    }
}

// Anything that matches none of the tested classes counts as a document group, so a new kind of
// group needs its own test above the last line.
int ContextTypeOfNode(om::Object* node) {
    if (IsKindOf(node, u"MaterialGroup")) return 0;
    if (IsKindOf(node, u"SortamentGroup")) return 1;
    if (IsKindOf(node, u"ProcessingGroup")) return 2;
    if (IsKindOf(node, u"ShapeGroup")) return 3;
    if (IsKindOf(node, u"ClassificationNode")) return 7;
    return 4;
}

TSearchWindowLogic::TSearchWindowLogic(TCatalogSpace& space, QObject* parent)
    : QObject(parent), space_(space), context_(std::make_unique<TSearchContext>(space)) {
    context_->RangeContext = true;
}

TSearchWindowLogic::~TSearchWindowLogic() = default;

void TSearchWindowLogic::SetObjectType(int objectType) {
    // One existing condition is enough to freeze the type. A refused call returns silently,
    // without Changed(), so a view that already shows the new choice has to reread the context.
    if (ObjectTypeLocked() || objectType < 0 || objectType > 7) return;
    context_->ObjectType = objectType;
    // The groups chosen for another kind of object do not fit: the search starts from the whole tree.
    node1_ = node2_ = nullptr;
    context_->ContextNode1 = context_->ContextNode2 = nullptr;
    context_->ContextType = DefaultContextType(objectType);
    Changed();
}

void TSearchWindowLogic::SetRangeContext(bool on) {
    context_->RangeContext = on;
    // The nodes are dropped here and not merely hidden from the context, so switching the limit on
    // again starts from the whole tree.
    if (!on) node1_ = node2_ = nullptr;
    context_->ContextNode1 = on ? node1_ : nullptr;
    context_->ContextNode2 = on ? node2_ : nullptr;
    Changed();
}

void TSearchWindowLogic::SetNode(int which, om::Object* node) {
    (which == 2 ? node2_ : node1_) = node;
    // Only the first node decides the context type. Clearing it returns to the default of the
    // object type: for shapes, a null node gives 3 again.
    if (which != 2) context_->ContextType = node ? ContextTypeOfNode(node) : DefaultContextType(context_->ObjectType);
    // With the range switched off the node is remembered in node1_ or node2_, but the context gets
    // null. Search() applies the same rule again before it runs.
    context_->ContextNode1 = context_->RangeContext ? node1_ : nullptr;
    context_->ContextNode2 = context_->RangeContext ? node2_ : nullptr;
    Changed();
}

QString TSearchWindowLogic::NodeText(int which) const {
    om::Object* node = Node(which);
    if (node) return TextOf(node, u"path");
    // The second node is always captioned as a material tree. With no group chosen and context
    // type 1, the first gives "Сортаменты.Все".
    const int type = which == 2 ? 0 : context_->ContextType;
    return QStringLiteral("%1.%2").arg(QString::fromUtf8(kContextCaptions[std::clamp(type, 0, 7)]), Tr(rsSearchWholeTree));
}

TSearchCondition* TSearchWindowLogic::NewCondition(int focusedRow) {
    // A row outside the list, such as -1 for no focus, means there is nothing to copy and the
    // defaults below apply. The range is checked before the new condition is added, so the new row
    // can't pass as the focused one.
    TSearchCondition* focused = focusedRow >= 0 && focusedRow < context_->Count() ? context_->Condition(focusedRow) : nullptr;
    TSearchCondition* c = context_->AddCondition();
    c->Enabled = true;
    if (focused) {
        c->Assign(*focused);
    } else if (context_->ObjectType == sotMaterialPairs) {
        c->SearchType = stPropValue;
    } else {
        c->SearchType = stName;
        c->Operation = toContain;
    }
    return c;
}

bool TSearchWindowLogic::DeleteConditions(std::vector<int> rows) {
    if (rows.empty()) return false;
    if (!AskYesNo(SearchText(rows.size() == 1 ? stxDeleteCondition : stxDeleteConditions))) return false;
    std::sort(rows.begin(), rows.end());
    // Deleting from the back keeps the remaining row numbers valid: for rows 3 and 1, row 3 goes
    // first, while deleting 1 first would turn row 3 into row 2. The rows have to be distinct for
    // the same reason.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) context_->DeleteCondition(*it);
    Changed();
    return true;
}

// The file is read into a separate context, so a failed load leaves the current one untouched.
// Only EMaterialsError becomes a message and false; other exceptions reach the caller.
bool TSearchWindowLogic::LoadConditions(const QString& fileName) {
    std::unique_ptr<TSearchContext> loaded;
    try {
        loaded = LoadSearchContext(space_, fileName);
    } catch (const EMaterialsError& e) {
        ShowErrorMessage(e.Message());
        return false;
    }
    loaded->Validate();
    // The old context is destroyed here, so a reference taken from Context() before the load must
    // not be used afterwards. The nodes are then taken from the new context to keep both in step.
    context_ = std::move(loaded);
    node1_ = context_->ContextNode1;
    node2_ = context_->ContextNode2;
    Changed();
    return true;
}

// Called by the loader during the search. Every code is forwarded to OnProgress first, so a stop
// pressed while the window handles events is seen in this same call; only code 3 can ask the
// question and return true.
bool TSearchWindowLogic::Progress(int code, int value) {
    if (OnProgress) OnProgress(code, value);
    if (code != 3 || !stopRequested_) return false;
    // Cleared before asking, so that after a "no" the search goes on and the question returns only
    // with a new request.
    stopRequested_ = false;
    return AskYesNo(SearchText(stxStopSearch));
}

void TSearchWindowLogic::Search() {
    // OnProgress may let window events through while a search runs, so a second start can arrive
    // here; it is ignored.
    if (searching_) return;
    searching_ = true;
    stopRequested_ = false;
    results_.clear();
    tree_.clear();
    // Reported with searching_ set and both lists empty, so the view drops the old results before
    // the long work starts.
    Changed();
    try {
        context_->ContextNode1 = context_->RangeContext ? node1_ : nullptr;
        context_->ContextNode2 = context_->RangeContext ? node2_ : nullptr;
        TSearchObjectListLoader loader(space_, 250, [this](int code, int value) { return Progress(code, value); },
                                       context_.get());
        // Only the low seven bits are the view number: 0x85 would give 5. The tree methods compare
        // treeView_ with plain numbers, so the high bit must not get through.
        treeView_ = context_->ResultView() & 0x7F;
        RunSearch(loader, results_, tree_);
    } catch (...) {
        // Without this reset a failed search would leave CanClose() false for good and block every
        // later Search().
        searching_ = false;
        Changed();
        throw;
    }
    searching_ = false;
    Changed();
    if (results_.empty()) ShowInfoMessage(SearchText(stxNoResults));
}

// A refused close only raises the stop flag; the question comes from the next Progress() call with
// code 3. The window does not close by itself afterwards, the caller has to try again.
bool TSearchWindowLogic::CanClose() {
    if (!searching_) return true;
    stopRequested_ = true;
    return false;
}

bool TSearchWindowLogic::ShowInCatalog(om::Object* result) {
    if (!result || !Locate) return false;
    om::Object* shown = IsKindOf(result, u"SortamentMaterial") ? LinkOf(result, u"sortament") : result;
    return Locate(TextOf(shown, u"simpleLocation"));
}

void TSearchWindowLogic::Inform(om::Object* result) {
    if (om::Object* target = InformTarget(result)) InformObjectByClass(target);
}

// Stricter than RelatedObject(): a sortament in a view not listed here gives null, so Inform()
// does nothing, while view 17 keeps the sortament itself. A sortament-material gives its material
// in every view.
om::Object* TSearchWindowLogic::InformTarget(om::Object* result) const {
    if (IsKindOf(result, u"SortamentMaterial")) {
        result = LinkOf(result, u"material");
    } else if (IsKindOf(result, u"Sortament")) {
        switch (treeView_) {
        case 5: case 6: result = LinkOf(result, u"shape"); break;
        case 8: case 9: result = LinkOf(result, u"processing"); break;
        case 11: case 12: result = LinkOf(result, u"gost_SORT"); break;
        case 17: break;
        default: result = nullptr; break;
        }
    }
    return result;
}

namespace {

// Appended to the tree expressions. With the mode off the first half is true for every object and
// nothing is filtered; with it on, only objects whose abilited is true remain.
const QString kAbility = QStringLiteral("->select((not varAbilityChecked) or abilited)");

// The lists of a material, shape or processing node for each result view: (view, expression on T, child text).
struct TViewList {
    const char16_t* NodeClass;
    int View;  // 0: every view
    const char16_t* Expression;
    const char16_t* Text;
};
// TreeChildren() adds the matching rows from top to bottom, so the row order is the order of the
// children. A shape in view 8 gets its instances from the view 0 row, then the sortaments sorted
// by processing; in view 2 the second list holds materials instead.
const TViewList kViewLists[] = {
    {u"Material", 0, u"self->filterOnType(SortamentEx)->select(sortamentMaterial.material=varNode)->orderby(name)", u"name"},
    {u"Material", 9, u"self->filterOnType(SortamentMaterial)->select(material=varNode).sortament->orderby(processing.name)",
     u"processing.name+' ('+nameAndDocument+')'"},
    {u"Material", 5, u"self->filterOnType(SortamentMaterial)->select(material=varNode).sortament->orderby(shape.name)",
     u"shape.name+' ('+displayValue+')'"},
    {u"Material", 10, u"self->filterOnType(Material)->select(self=varNode).gost_Mat->asSet->orderby(gost.name)",
     u"gost.nameAndTitle"},
    {u"Shape", 0, u"self->filterOnType(SortamentEx)->select(sortamentMaterial.sortament.shape=varNode)->orderby(name)", u"name"},
    {u"Shape", 2, u"self->filterOnType(SortamentMaterial)->select(sortament.shape=varNode)->orderby(material.name)",
     u"material.name+' ('+sortament.nameAndDocument+')'"},
    {u"Shape", 8, u"self->filterOnType(Sortament)->select(shape=varNode)->orderby(processing.name)",
     u"processing.name+' ('+nameAndDocument+')'"},
    {u"Shape", 11, u"self->filterOnType(Sortament)->select(shape=varNode).gost_Sort->asSet->orderby(gost.name)",
     u"gost.nameAndTitle"},
    {u"Processing", 0,
     u"self->filterOnType(SortamentEx)->select(sortamentMaterial.sortament.processing=varNode)->orderby(name)", u"name"},
    {u"Processing", 3, u"self->filterOnType(SortamentMaterial)->select(sortament.processing=varNode)->orderby(material.name)",
     u"material.name+' ('+sortament.nameAndDocument+')'"},
    {u"Processing", 6, u"self->filterOnType(Sortament)->select(processing=varNode)->orderby(shape.name)",
     u"shape.name+' ('+nameAndDocument+')'"},
    {u"Processing", 12, u"self->filterOnType(Sortament)->select(processing=varNode).gost_Sort->asSet->orderby(gost.name)",
     u"gost.nameAndTitle"},
};

}  // namespace

TSearchList TSearchWindowLogic::VisibleResults() {
    return abilityChecked_ ? ApplicableOnly(space_, results_) : results_;
}

QString TSearchWindowLogic::HiddenResultsText() {
    if (!abilityChecked_) return {};
    // The sizes are unsigned, so the min keeps the difference from wrapping below zero. Of 10
    // results with 7 visible, 3 are reported.
    const size_t hidden = results_.size() - std::min(results_.size(), VisibleResults().size());
    return hidden == 0 ? QString() : Tr(rsSearchHidden).replace(QLatin1String("%d"), QString::number(hidden));
}

std::vector<TSearchWindowLogic::TTreeNode> TSearchWindowLogic::TreeRoots() {
    std::vector<TTreeNode> roots;
    om::ocl::Variables vars;
    vars.set(QStringLiteral("varAbilityChecked"), om::ocl::Value(abilityChecked_));
    try {
        const om::ocl::Value tree = SearchListValue(tree_);
        for (om::Object* o : TCatalogSpace::ObjectsOf(space_.Interpreter().evaluate(
                 QStringLiteral("self->filterOnType(AbsTreeNode)->select(partOf=nil)") + kAbility +
                     QStringLiteral("->orderby(name)"),
                 tree, vars)))
            roots.push_back({o, TextOf(o, u"name")});
    } catch (const std::exception&) {
        // A tree that cannot be read shows nothing.
    }
    return roots;
}

// A group is expanded through its own parts, cut down to those in T; any other node is looked up
// in T through kViewLists. Nothing is cached, so each call reads the current T and applicability
// mode.
std::vector<TSearchWindowLogic::TTreeNode> TSearchWindowLogic::TreeChildren(om::Object* node) {
    std::vector<TTreeNode> children;
    if (!node) return children;
    om::ocl::Variables vars;
    vars.set(QStringLiteral("varAbilityChecked"), om::ocl::Value(abilityChecked_));
    vars.set(QStringLiteral("varResultsAsTree"), SearchListValue(tree_));
    vars.set(QStringLiteral("varNode"), TCatalogSpace::ValueOf(node));
    // With self given, the expression runs on that object, otherwise on the value in on. Each list
    // has its own try, so a failing one doesn't stop the next, and children added before the
    // failure stay.
    auto add = [&](const QString& expression, om::Object* self, const om::ocl::Value& on, const QString& text) {
        try {
            const std::vector<om::Object*> found =
                self ? space_.EvaluateList(expression, self, vars)
                     : TCatalogSpace::ObjectsOf(space_.Interpreter().evaluate(expression, on, vars));
            for (om::Object* o : found) children.push_back({o, space_.EvaluateText(text, o)});
        } catch (const std::exception&) {
            // A list that cannot be read stays empty.
        }
    };
    if (IsKindOf(node, u"AbsTreeNode")) {
        add(QStringLiteral("parts->intersection(varResultsAsTree)->filterOnType(AbsTreeNode)") + kAbility +
                QStringLiteral("->orderby(name)"),
            node, {}, QStringLiteral("name"));
        add(QStringLiteral("parts->intersection(varResultsAsTree)->filterOnType(AbsTreeLeaf)") + kAbility +
                QStringLiteral("->orderby(displayValue)"),
            node, {}, QStringLiteral("displayValue"));
        // Replaces the texts evaluated above, so leaves are named by the same rule as elsewhere: a
        // sortament with its document rather than by its display value.
        for (TTreeNode& child : children) child.Text = TreeNodeText(child.Object);
        return children;
    }
    const om::ocl::Value tree = SearchListValue(tree_);
    for (const TViewList& list : kViewLists) {
        if (!IsTypeOf(node, list.NodeClass) || (list.View != 0 && list.View != treeView_)) continue;
        add(QString::fromUtf16(list.Expression) + QStringLiteral("->filterOnType(SelectedAbleObject)") + kAbility,
            nullptr, tree, QString::fromUtf16(list.Text));
    }
    return children;
}

QString TSearchWindowLogic::TreeNodeText(om::Object* object) const {
    if (IsKindOf(object, u"AbsTreeNode") || IsKindOf(object, u"Shape") || IsKindOf(object, u"Processing") ||
        IsKindOf(object, u"SortamentEx"))
        return TextOf(object, u"name");
    if (IsKindOf(object, u"GOST_Proxy")) return TextOf(LinkOf(object, u"gost"), u"nameAndTitle");
    if (IsKindOf(object, u"Sortament")) return TextOf(object, u"nameAndDocument");
    return TextOf(object, u"displayValue");
}

// Falls back to the object itself where InformTarget() gives null: a sortament in view 17, or in
// any view not named here, is returned unchanged.
om::Object* TSearchWindowLogic::RelatedObject(om::Object* current) const {
    if (IsKindOf(current, u"SortamentMaterial") && (treeView_ == 2 || treeView_ == 3))
        return LinkOf(current, u"material");
    if (IsKindOf(current, u"Sortament")) {
        if (treeView_ == 5 || treeView_ == 6) return LinkOf(current, u"shape");
        if (treeView_ == 8 || treeView_ == 9) return LinkOf(current, u"processing");
        if (treeView_ == 11 || treeView_ == 12) return LinkOf(current, u"gost_SORT");
    }
    return current;
}

QString TSearchWindowLogic::DescriptionOf(om::Object* current) const {
    if (IsKindOf(current, u"GOST_Proxy")) current = LinkOf(current, u"gost");
    // Tested after the proxy step, so a proxy without a document also gives an empty text.
    return current ? GetDescriptionText(current) : QString();
}

int ObjectTypeImage(int objectType) {
    switch (objectType) {
    case 0: case 6: return 12;
    case 1: return 14;
    case 2: return 10;
    case 3: return 8;
    case 4: return 6;
    case 7: return 19;
    default: return 4;
    }
}

}  // namespace materials

/*
 * Holds the state behind a search window: one search context with its conditions, up to two tree
 * nodes that limit the range, and the results of the last run. The setters write into the context
 * and end in Changed(), so the window can redraw from one state. The chosen nodes live in node1_
 * and node2_ and reach the context only while the range is on; Search() copies them once more
 * before it runs. A running search calls back through Progress(), where a stop requested by
 * CanClose() becomes a question to the user.
 */
#include "materials/catalog/SearchWindowLogic.h"

#include "materials/catalog/SearchDefs.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelHelpers.h"

#include <algorithm>

namespace materials {

namespace {

constexpr TResourceString rsSearchSqlLikeChars{"Условие поиска в режиме SQL LIKE не должно содержать следующие символы:"};
constexpr TResourceString rsSearchWholeTree{"Все"};
const TResourceStringRegistration searchWindowLogicTexts{"Search", {&rsSearchSqlLikeChars, &rsSearchWholeTree}};

// Indexed by context type: the numbers given by the three functions below are positions here. The
// empty entries 5 and 6 keep the external classifier at 7, so moving an entry means changing those
// functions too.
const char* const kContextCaptions[] = {"Материалы", "Сортаменты", "Обработки", "Формы", "Документы", "", "",
                                        "Внешний классификатор"};

}  // namespace

// The flag comes from comparing lengths: "a'b\" has 4 characters and the cleaned "ab" has 2, so
// removed becomes true. It is overwritten on each call, never accumulated.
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

// The list for an object type contains what DefaultContextType gives for it: sotShapes takes the
// default list {0, 2, 3} and starts at 3. Keep the two in step.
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
    if (!on) node1_ = node2_ = nullptr;
    context_->ContextNode1 = on ? node1_ : nullptr;
    context_->ContextNode2 = on ? node2_ : nullptr;
    Changed();
}

void TSearchWindowLogic::SetNode(int which, om::Object* node) {
    (which == 2 ? node2_ : node1_) = node;
    // Only the first node decides the context type; clearing it returns to the default of the
    // object type.
    if (which != 2) context_->ContextType = node ? ContextTypeOfNode(node) : DefaultContextType(context_->ObjectType);
    context_->ContextNode1 = context_->RangeContext ? node1_ : nullptr;
    context_->ContextNode2 = context_->RangeContext ? node2_ : nullptr;
    Changed();
}

QString TSearchWindowLogic::NodeText(int which) const {
    om::Object* node = Node(which);
    if (node) return TextOf(node, u"path");
    // Without a node the text names a whole tree, for example "Формы.Все" for type 3. The second
    // node always falls back to type 0.
    const int type = which == 2 ? 0 : context_->ContextType;
    return QStringLiteral("%1.%2").arg(QString::fromUtf8(kContextCaptions[std::clamp(type, 0, 7)]), Tr(rsSearchWholeTree));
}

TSearchCondition* TSearchWindowLogic::NewCondition(int focusedRow) {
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
    // Deleting from the highest row down keeps the other numbers valid: with rows 1 and 3,
    // deleting 1 first would turn 3 into 2. Each row may be listed only once.
    std::sort(rows.begin(), rows.end());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) context_->DeleteCondition(*it);
    Changed();
    return true;
}

bool TSearchWindowLogic::LoadConditions(const QString& fileName) {
    std::unique_ptr<TSearchContext> loaded;
    try {
        // Loading goes into a local context, so a failed load leaves the current conditions and
        // nodes as they were.
        loaded = LoadSearchContext(space_, fileName);
    } catch (const EMaterialsError& e) {
        ShowErrorMessage(e.Message());
        return false;
    }
    loaded->Validate();
    context_ = std::move(loaded);
    // The nodes must follow the loaded context, or the next Search() would overwrite its range
    // with the old ones.
    node1_ = context_->ContextNode1;
    node2_ = context_->ContextNode2;
    Changed();
    return true;
}

// Reports of every code go to OnProgress, but only code 3 may ask about stopping. The request is
// cleared before the question, so after a "no" the search goes on without asking again until
// CanClose() sets a new one.
bool TSearchWindowLogic::Progress(int code, int value) {
    if (OnProgress) OnProgress(code, value);
    if (code != 3 || !stopRequested_) return false;
    stopRequested_ = false;
    return AskYesNo(SearchText(stxStopSearch));
}

void TSearchWindowLogic::Search() {
    if (searching_) return;
    searching_ = true;
    stopRequested_ = false;
    results_.clear();
    tree_.clear();
    Changed();
    try {
        context_->ContextNode1 = context_->RangeContext ? node1_ : nullptr;
        context_->ContextNode2 = context_->RangeContext ? node2_ : nullptr;
        TSearchObjectListLoader loader(space_, 250, [this](int code, int value) { return Progress(code, value); },
                                       context_.get());
        RunSearch(loader, results_, tree_);
    } catch (...) {
        // Without this reset CanClose() would go on refusing and every later search would be
        // dropped.
        searching_ = false;
        Changed();
        throw;
    }
    searching_ = false;
    Changed();
    if (results_.empty()) ShowInfoMessage(SearchText(stxNoResults));
}

bool TSearchWindowLogic::CanClose() {
    if (!searching_) return true;
    stopRequested_ = true;
    return false;
}

bool TSearchWindowLogic::ShowInCatalog(om::Object* result) {
    if (!result || !Locate) return false;
    // A sortament material is shown at its sortament, while Inform() opens its material.
    om::Object* shown = IsKindOf(result, u"SortamentMaterial") ? LinkOf(result, u"sortament") : result;
    return Locate(TextOf(shown, u"simpleLocation"));
}

void TSearchWindowLogic::Inform(om::Object* result) {
    if (IsKindOf(result, u"SortamentMaterial")) result = LinkOf(result, u"material");
    if (result) InformObjectByClass(result);
}

}  // namespace materials

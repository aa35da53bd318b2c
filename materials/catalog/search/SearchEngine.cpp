/*
 * Carries out a condition search and fills two lists: the objects found, and the tree of groups
 * and linked objects that lead to them. RunSearch hands both lists to a TSearchImpl, which
 * converts the numbers of the conditions and picks the steps by object type and context type. Most
 * steps set up the shared TSearchObjectListLoader, which walks the candidates in batches, loads
 * them ahead, tests them against the context and follows a navigation expression to linked
 * objects. Candidates come from the context node or from a whole class, narrowed by the database
 * where the name conditions allow it. A stop request is remembered in the loader, so the later
 * steps of the same search run no more batches.
 */
#include "materials/catalog/search/SearchEngine.h"

#include "materials/catalog/search/SearchDefs.h"
#include "materials/model/ModelServices.h"
#include "materials/services/DatabaseLink.h"

#include <QSet>

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace materials {

// Keeps the order of the list. Objects that are no SelectedAbleObject have no such mark to test
// and stay; so does an object whose "abilited" cannot be evaluated, which means a failure shows an
// object and never hides it.
TSearchList ApplicableOnly(TCatalogSpace& space, const TSearchList& list) {
    TSearchList shown;
    for (om::Object* o : list) {
        try {
            if (!IsKindOf(o, u"SelectedAbleObject") || space.Evaluate(QStringLiteral("abilited"), o).toBool())
                shown.push_back(o);
        } catch (const std::exception&) {
            shown.push_back(o);
        }
    }
    return shown;
}

// Wraps the objects in one collection value, so that an expression can take the list as its self
// or as a variable.
om::ocl::Value SearchListValue(const TSearchList& list) {
    om::ocl::ValueList values;
    values.reserve(list.size());
    for (om::Object* o : list) values.push_back(TCatalogSpace::ValueOf(o));
    return om::ocl::Value(std::move(values));
}

// The whole list is self here, so expressions begin with "self->" and are evaluated once, not once
// per object.
TSearchList EvaluateOnList(TCatalogSpace& space, const QString& expression, const TSearchList& list,
                           const om::ocl::Variables& vars) {
    return TCatalogSpace::ObjectsOf(space.Interpreter().evaluate(expression, SearchListValue(list), vars));
}

// Keeps the order of both lists and skips nulls: [a, b] with [b, null, c, c] becomes [a, b, c].
// Duplicates that the list already held stay.
void AddUnique(TSearchList& list, const TSearchList& items) {
    std::unordered_set<om::Object*> present(list.begin(), list.end());
    for (om::Object* o : items)
        if (o && present.insert(o).second) list.push_back(o);
}

namespace {

// The engine of one search: the steps by object type and context type.
class TSearchImpl {
public:
    // r_ (found objects) and t_ (tree) are references to the caller's lists, so each step works
    // directly on the result. The context is dereferenced here, which is why RunSearch checks it
    // before it builds this object.
    TSearchImpl(TSearchObjectListLoader& loader, TSearchList& r, TSearchList& t)
        : loader_(loader), space_(loader.Space()), context_(*loader.Context()), r_(r), t_(t) {}

    void Run();

private:
    // A null self serves expressions that start from a class, such as "Material.allInstances".
    TSearchList On(const QString& expression, om::Object* self, const om::ocl::Variables& vars = {}) {
        return space_.EvaluateList(expression, self, vars);
    }
    TSearchList OnList(const QString& expression, const TSearchList& list, const om::ocl::Variables& vars = {}) {
        return EvaluateOnList(space_, expression, list, vars);
    }
    // Runs the loader once with fresh settings. The candidates are taken by value because a caller
    // may pass r_ or t_, which the run itself may extend; the copy keeps the walk independent of
    // that. Target receives the candidates that pass, navigationTarget the objects reached from
    // them.
    void Step(TSearchList candidates, TSearchList* target, int flags, const QString& navigation = {},
              TSearchList* navigationTarget = nullptr, const QStringList& fetch = {}) {
        loader_.Reset();
        loader_.Candidates = std::move(candidates);
        loader_.Target = target;
        loader_.Flags = flags;
        loader_.Navigation = navigation;
        loader_.NavigationTarget = navigationTarget;
        loader_.FetchMembers = fetch;
        loader_.Run();
    }
    // Adds the parents of the groups in the tree, then those of its objects of the class. The
    // group class is the class name with "Group" appended, "Material" giving "MaterialGroup"; the
    // documents are the exception with "GostGroup".
    void AddParents(const QString& cls) {
        const QString group = cls == u"Gost_Proxy" ? QStringLiteral("GostGroup") : cls + QStringLiteral("Group");
        AddUnique(t_, OnList(QStringLiteral("self->filterOnType(%1).parents->asSet").arg(group), t_));
        AddUnique(t_, OnList(QStringLiteral("self->filterOnType(%1).parents->asSet").arg(cls), t_));
    }
    // Searches a tree for its own kind of object. Groups are candidates as well as members, so a
    // group that satisfies the conditions is a result too.
    void SearchInGroups(const QString& cls) {
        const QString group = cls == u"Gost_Proxy" ? QStringLiteral("GostGroup") : cls + QStringLiteral("Group");
        TSearchList candidates;
        // With a context node the candidates are the node itself, its members and its parents;
        // AddUnique keeps an object that comes from more than one of these from being tested
        // twice.
        if (om::Object* n = context_.ContextNode1) {
            candidates.push_back(n);
            AddUnique(candidates, On(QStringLiteral("allMembers"), n));
            AddUnique(candidates, On(QStringLiteral("parents"), n));
        } else {
            candidates = AllOf(group);
            AddUnique(candidates, AllOf(cls));
        }
        Step(std::move(candidates), &r_, TSearchObjectListLoader::lfTestCandidates);
        AddUnique(t_, r_);
        AddParents(cls);
    }
    TSearchList AllOf(const QString& className);
    std::optional<TSearchList> NarrowedByName(const om::ClassInfo& cls);
    void MaterialPairs();
    void InMaterialGroups();
    void InMemberGroups(bool processings);
    void InExternal();

    TSearchObjectListLoader& loader_;
    TCatalogSpace& space_;
    TSearchContext& context_;
    TSearchList& r_;
    TSearchList& t_;
};

// The candidates of a class: every object of it, or only those the name conditions may accept (below).
TSearchList TSearchImpl::AllOf(const QString& className) {
    // An empty narrowed list is a valid answer and is returned as it is: no stored name fits. The
    // full list is read when NarrowedByName gives nullopt or the class is unknown to the type
    // system.
    if (const om::ClassInfo* cls = space_.System().typeSystem().classInfo(className))
        if (std::optional<TSearchList> narrowed = NarrowedByName(*cls)) return std::move(*narrowed);
    return On(className + QStringLiteral(".allInstances"), nullptr);
}

// When the conditions test the name (the one condition where any may hold, one of them where all must), the objects
// whose stored name may satisfy them, narrowed by the database; every candidate is still matched in memory.
// None where a condition tests anything else, or the class holds objects whose tested name is not their own.
std::optional<TSearchList> TSearchImpl::NarrowedByName(const om::ClassInfo& cls) {
    const om::TypeSystem& types = space_.System().typeSystem();
    if (context_.ObjectType == sotExternal || context_.ObjectType == sotMaterialPairs) return std::nullopt;
    // Document proxies match by their document's name, pairs of materials by their members.
    for (const char16_t* other : {u"GOST_Proxy", u"Assembly"})
        if (const om::ClassInfo* c = types.classInfo(other); c && (cls.isA(c) || c->isA(&cls))) return std::nullopt;
    // A condition the database can help with: on the object's own name, without an external
    // definition, and with one of the four text operations. Whether it is enabled is checked in
    // the loop below.
    auto narrowable = [](const TSearchCondition* c) {
        return c->SearchType == stName && !c->ExternalPropDef &&
               (c->Operation == toFullHit || c->Operation == toBeginFrom || c->Operation == toContain ||
                c->Operation == toSQLLike);
    };
    // The one condition that decides, or, where all must hold, the first that tests the name.
    const TSearchCondition* used = nullptr;
    // Where all conditions must hold, each can only reduce the result, so any one of them may
    // choose the candidates. A single condition takes the other path, which comes to the same
    // thing.
    const bool all = context_.AsAnd && context_.Count() > 1;
    for (int i = 0; i < context_.Count(); ++i) {
        const TSearchCondition* c = context_.Condition(i);
        if (!c->Enabled) continue;
        if (all) {
            if (narrowable(c)) {
                used = c;
                break;
            }
        } else if (used || !narrowable(c)) {
            // Where one condition is enough, a second enabled one could accept an object the first
            // rejects. For "name contains X or status is Y", candidates chosen by the name would
            // lose the objects that have the status alone.
            return std::nullopt;
        } else {
            used = c;
        }
    }
    // Without an enabled name condition there is nothing to narrow by, and the whole class is
    // read.
    if (!used) return std::nullopt;
    TTextMatch match = TTextMatch::Like;
    QString text = used->Text;
    switch (used->Operation) {
    case toFullHit: match = TTextMatch::Equal; break;
    case toBeginFrom: match = TTextMatch::BeginsWith; break;
    case toContain: match = TTextMatch::Contains; break;
    // Just toSQLLike arrives here, since narrowable let no other operation through; match already
    // is Like. The wildcards are rewritten for SQL: "ст*3?" becomes "ст%3_".
    default: text.replace(u'*', u'%').replace(u'?', u'_'); break;
    }
    return TextCandidates(space_.System(), cls, u"name", match, text, TTextCase::Full);
}

// True for the node itself and for an object that has it among its "parents". A null on either
// side gives false, so a pair member without a linked object lies in no node.
bool LiesIn(TCatalogSpace& space, om::Object* object, om::Object* node) {
    if (!object || !node) return false;
    if (object == node) return true;
    const TSearchList parents = space.EvaluateList(QStringLiteral("parents"), object);
    return std::find(parents.begin(), parents.end(), node) != parents.end();
}

// Tests the pairs one by one without the loader's batches, and reports progress itself. Fills r_
// alone; the tree stays as it was.
void TSearchImpl::MaterialPairs() {
    TSearchList pairs = On(QStringLiteral("ExtApp.allInstances->select(options=1).assembly"), nullptr);
    loader_.Report(0, int(pairs.size()));
    TSearchList taken;
    om::Object* n1 = context_.ContextNode1;
    om::Object* n2 = context_.ContextNode2;
    // Runs from the last pair to the first, so taken ends up in reverse order; the removal of
    // duplicates below relies on that.
    for (int i = int(pairs.size()) - 1; i >= 0; --i) {
        om::Object* pair = pairs[size_t(i)];
        const TSearchList members = space_.ListOf(pair, u"members");
        // A pair with fewer than two members is left alone: a search may run where nothing may be written.
        if (members.size() >= 2 && context_.Matches(pair)) {
            om::Object* m1 = LinkOf(members[0], u"refPHO");
            om::Object* m2 = LinkOf(members[1], u"refPHO");
            bool ok = true;
            // With two nodes the order of the members does not matter: the first may lie in n1 and
            // the second in n2, or the other way round. With one node it is enough that either
            // member lies in it.
            if (n1 && n2) ok = (LiesIn(space_, m1, n1) && LiesIn(space_, m2, n2)) || (LiesIn(space_, m1, n2) && LiesIn(space_, m2, n1));
            else if (n1) ok = LiesIn(space_, m1, n1) || LiesIn(space_, m2, n1);
            else if (n2) ok = LiesIn(space_, m1, n2) || LiesIn(space_, m2, n2);
            if (ok) taken.push_back(pair);
        }
        // Counts upwards although the index runs down: of 5 pairs, i = 4 reports 1 and i = 0
        // reports 5.
        loader_.Report(1, int(pairs.size()) - i);
        // A true answer to report 3 stops the walk; the pairs taken so far still go to the result.
        if (loader_.Report(3, 0)) break;
    }
    loader_.Report(2, 0);
    // Of pairs with one derivedObjectID the one that comes last stays.
    TSearchList unique;
    QSet<QString> seen;
    // "Last" refers to taken, which is reversed, so the pair that stays is the first in the order
    // of the query. For pairs p1, p2, p3 where p1 and p3 share an id, taken is p3, p2, p1; the
    // walk from its end keeps p1 and p2 and skips p3. Inserting at the front gives p2, p1, the
    // order of taken again.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
        const QString id = TextOf(*it, u"derivedObjectID");
        if (!seen.contains(id)) {
            seen.insert(id);
            unique.insert(unique.begin(), *it);
        }
    }
    AddUnique(r_, unique);
}

// Searches from the material tree. With a context node the steps go from the materials below it to
// the objects wanted; without one they mostly start from the wanted objects and go back to the
// materials. AddParents at the end completes the tree with the groups.
void TSearchImpl::InMaterialGroups() {
    om::Object* n = context_.ContextNode1;
    const int type = context_.ObjectType;
    if (type == sotMaterials) {
        SearchInGroups(QStringLiteral("Material"));
        return;
    }
    // Sortaments are not searched from this tree; both lists stay unchanged.
    if (type == sotSortaments) return;
    if (type == sotSortamentEx) {
        if (n) {
            Step(On(QStringLiteral("allMembers->filterOnType(Material)"), n), &t_, TSearchObjectListLoader::lfTestReached,
                 QStringLiteral("sortamentMaterial.sortamentEx"), &r_, {QStringLiteral("sortament")});
            // The step also puts into t_ materials whose instances all failed the conditions,
            // because a candidate counts as soon as its navigation reaches anything. The tree is
            // therefore rebuilt backwards from the instances that passed.
            t_ = OnList(QStringLiteral("self->filterOnType(SortamentEx).sortamentMaterial.material->asSet"), r_);
            AddUnique(t_, r_);
            AddUnique(t_, {n});
        } else {
            // The instances are tested first, and materials are looked up just for those that
            // match.
            Step(AllOf(QStringLiteral("SortamentEx")), &r_, TSearchObjectListLoader::lfTestCandidates);
            AddUnique(t_, OnList(QStringLiteral("self->filterOnType(SortamentEx).sortamentMaterial.material->asSet"), r_));
            AddUnique(t_, r_);
        }
    } else if (type == sotDocuments) {
        if (n) {
            Step(On(QStringLiteral("allMembers->filterOnType(Material)"), n), &t_, TSearchObjectListLoader::lfTestReached,
                 QStringLiteral("gost_mat->asSequence"), &r_, {QStringLiteral("gost_mat")});
            om::ocl::Variables vars;
            // A document found below the node can belong to materials elsewhere too. The
            // intersection with the materials this step visited keeps those out of the tree.
            vars.set(QStringLiteral("varListA"), SearchListValue(t_));
            t_ = OnList(QStringLiteral("self->filterOnType(GOST_MAT).material->intersection(varListA)"), r_, vars);
            AddUnique(t_, {n});
        } else {
            // The documents are tested and then followed to their materials. One that matches but
            // leads to no material is not added to r_, since a navigating step drops candidates
            // that reach nothing.
            Step(On(QStringLiteral("GOST_Mat.allInstances"), nullptr), &r_, TSearchObjectListLoader::lfTestCandidates,
                 QStringLiteral("material"), &t_, {QStringLiteral("material")});
            AddUnique(t_, r_);
        }
    } else if (type == sotProcessings || type == sotShapes) {
        const QString member = type == sotProcessings ? QStringLiteral("Processing") : QStringLiteral("Shape");
        const QString link = type == sotProcessings ? QStringLiteral("processing") : QStringLiteral("shape");
        if (n) {
            // Kept in a variable because it serves twice: as the candidates of the step, and as
            // the set the tree is limited to afterwards.
            TSearchList candidates = On(QStringLiteral("allMembers->filterOnType(Material)"), n);
            Step(candidates, &t_, TSearchObjectListLoader::lfTestReached, QStringLiteral("sortament.") + link, &r_,
                 {QStringLiteral("sortament")});
            om::ocl::Variables vars;
            vars.set(QStringLiteral("varListA"), SearchListValue(candidates));
            t_ = OnList(QStringLiteral("self->filterOnType(%1).sortament.material->intersection(varListA)").arg(member), r_, vars);
            AddUnique(t_, OnList(QStringLiteral("self->filterOnType(%1).sortament.sortamentMaterial").arg(member), r_));
            AddUnique(t_, {n});
        } else {
            AddUnique(r_, On(member + QStringLiteral(".allInstances"), nullptr));
            AddUnique(r_, On(member + QStringLiteral("Group.allInstances"), nullptr));
            // r_ is tested here, so the step that follows runs with flags 0 and just navigates.
            // That step collects both the candidates and what they reach in t_, from which the
            // materials are then taken.
            loader_.FilterList(r_);
            Step(r_, &t_, 0, QStringLiteral("sortament.sortamentMaterial"), &t_, {QStringLiteral("sortament")});
            AddUnique(t_, OnList(QStringLiteral("self->filterOnType(SortamentMaterial).material"), t_));
        }
    } else {
        // Leaves before AddParents, so an object type this tree does not serve changes nothing.
        return;
    }
    AddParents(QStringLiteral("Material"));
}

// Serves the processing tree and the shape tree, which are mirror images: own and link name the
// tree's side, other and otherLink the opposite one. The expressions are put together from these
// names, so a change here applies to both trees.
void TSearchImpl::InMemberGroups(bool processings) {
    const QString own = processings ? QStringLiteral("Processing") : QStringLiteral("Shape");
    const QString other = processings ? QStringLiteral("Shape") : QStringLiteral("Processing");
    const QString link = processings ? QStringLiteral("processing") : QStringLiteral("shape");
    const QString otherLink = processings ? QStringLiteral("shape") : QStringLiteral("processing");
    om::Object* n = context_.ContextNode1;
    const int type = context_.ObjectType;
    if ((processings && type == sotProcessings) || (!processings && type == sotShapes)) {
        SearchInGroups(own);
        return;
    }
    // Gives the members to start from and, as a side effect, puts the context node into the tree.
    // It has to be called before the step that fills t_, which it is as that step's argument.
    auto members = [&] {
        if (n) {
            AddUnique(t_, {n});
            return On(QStringLiteral("allMembers->filterOnType(%1)").arg(own), n);
        }
        return On(own + QStringLiteral(".allInstances"), nullptr);
    };
    if (type == sotSortamentEx) {
        const QString back = QStringLiteral("self->filterOnType(SortamentEx).sortamentMaterial.sortament.%1->asSet").arg(link);
        if (n) {
            Step(On(QStringLiteral("allMembers->filterOnType(%1)").arg(own), n), &t_,
                 TSearchObjectListLoader::lfTestReached, QStringLiteral("sortament.sortamentMaterial.sortamentEx"), &r_,
                 {QStringLiteral("sortament")});
            // As in the material tree, t_ may hold members whose instances all failed, so it is
            // built again from r_.
            t_ = OnList(back, r_);
            AddUnique(t_, r_);
            AddUnique(t_, {n});
        } else {
            Step(AllOf(QStringLiteral("SortamentEx")), &r_, TSearchObjectListLoader::lfTestCandidates, {}, nullptr,
                 {QStringLiteral("sortamentMaterial")});
            AddUnique(t_, OnList(back, r_));
            AddUnique(t_, r_);
        }
    } else if (type == sotMaterials) {
        // Nothing is tested in this step: it gathers the links between sortaments and materials in
        // t_. The materials behind them are tested afterwards in r_, and the tree is rebuilt from
        // those that pass.
        Step(members(), &t_, 0, QStringLiteral("sortament.sortamentMaterial"), &t_, {QStringLiteral("sortament")});
        AddUnique(r_, OnList(QStringLiteral("self->filterOnType(SortamentMaterial).material"), t_));
        loader_.FilterList(r_);
        t_ = OnList(QStringLiteral("self->filterOnType(Material).sortamentMaterial.sortament.%1->asSet").arg(link), r_);
        AddUnique(t_, OnList(QStringLiteral("self->filterOnType(Material).sortamentMaterial->asSet"), r_));
    } else if ((processings && type == sotShapes) || (!processings && type == sotProcessings)) {
        // A sortament joins one processing with one shape, so it is the bridge between the two
        // trees. The select leaves out sortaments without the opposite side, which would otherwise
        // reach nothing useful.
        Step(members(), &t_, 0, QStringLiteral("sortament->select(%1 <> nil)").arg(otherLink), &t_,
             {QStringLiteral("sortament")});
        AddUnique(r_, OnList(QStringLiteral("self->filterOnType(Sortament).%1").arg(otherLink), t_));
        loader_.FilterList(r_);
        t_ = OnList(QStringLiteral("self->filterOnType(%1).sortament.%2->asSet").arg(other, link), r_);
        AddUnique(t_, OnList(QStringLiteral("self->filterOnType(%1).sortament->asSet").arg(other), r_));
    } else if (type == sotDocuments) {
        Step(On(QStringLiteral("GOST_Sort.allInstances"), nullptr), &r_, TSearchObjectListLoader::lfTestCandidates,
             QStringLiteral("sortament.") + link, &t_, {QStringLiteral("sortament")});
        if (om::Object* node = n) {
            om::ocl::Variables vars;
            // With a node the documents found everywhere are cut down in three moves: the members
            // their sortaments use, those of them below the node, then the documents of these
            // members. Intersecting the last set with r_ leaves the documents that both match and
            // belong to the node.
            vars.set(QStringLiteral("varListA"),
                     SearchListValue(OnList(QStringLiteral("self->filterOnType(GOST_Sort).sortament.%1").arg(link), r_)));
            t_ = OnList(QStringLiteral("self->intersection(varListA)"),
                        On(QStringLiteral("allMembers->filterOnType(%1)").arg(own), node), vars);
            vars.set(QStringLiteral("varListA"),
                     SearchListValue(OnList(QStringLiteral("self->filterOnType(%1).sortament.gost_SORT").arg(own), t_)));
            r_ = OnList(QStringLiteral("self->intersection(varListA)"), r_, vars);
            // The sortaments go into the tree between the members and the documents, so they are
            // taken after r_ has its final content.
            AddUnique(t_, OnList(QStringLiteral("self->filterOnType(GOST_Sort).sortament"), r_));
            loader_.FilterList(r_);
        } else {
            AddUnique(t_, OnList(QStringLiteral("self->filterOnType(GOST_Sort).sortament"), r_));
        }
    } else {
        return;
    }
    AddParents(own);
}

// Below a node the leaves are read in one go and filtered without progress reports; without a node
// all leaves pass through the loader in batches and the search can be stopped.
void TSearchImpl::InExternal() {
    if (om::Object* n = context_.ContextNode1) {
        AddUnique(r_, On(QStringLiteral("allLeafs"), n));
        loader_.FilterList(r_);
    } else {
        Step(On(QStringLiteral("ClassificationLeaf.allInstances"), nullptr), &r_, TSearchObjectListLoader::lfTestCandidates);
    }
    AddUnique(t_, r_);
    // The ancestors of each leaf found go into the tree, so that a result can be reached from the
    // top.
    for (om::Object* leaf : TSearchList(r_)) AddUnique(t_, On(QStringLiteral("allParentNodes"), leaf));
}

// Prepares the conditions and chooses the steps. The conversion must come first, because every
// match made later compares with CompareValue.
void TSearchImpl::Run() {
    // The numbers of the conditions compare in basic units.
    for (int i = 0; i < context_.Count(); ++i) {
        TSearchCondition* c = context_.Condition(i);
        // The entered number is the fallback: it stays when the condition has no unit or
        // ToBasicUnit reports failure. Disabled conditions are converted as well, which does no
        // harm as they match without a comparison.
        c->CompareValue = c->NumberValue;
        double basic = c->NumberValue;
        if (c->MUnit && ModelServicesOf(*c->MUnit).Units().ToBasicUnit(*c->MUnit, c->NumberValue, basic))
            c->CompareValue = basic;
    }
    // Pairs have no tree of their own, so the context type is not looked at for them.
    if (context_.ObjectType == sotMaterialPairs) {
        MaterialPairs();
        return;
    }
    // The context types use the numbers of the object types. 5 and 6, instances and pairs, are no
    // trees and fall to the default, which leaves both lists unchanged.
    switch (context_.ContextType) {
    case 0: InMaterialGroups(); break;
    case 1: SearchInGroups(QStringLiteral("Sortament")); break;
    case 2: InMemberGroups(true); break;
    case 3: InMemberGroups(false); break;
    case 4: SearchInGroups(QStringLiteral("Gost_Proxy")); break;
    case 7: InExternal(); break;
    default: break;
    }
}

}  // namespace

// A batch of at least 1 is needed: Run advances by the batch size, and with 0 its loop would never
// end.
TSearchObjectListLoader::TSearchObjectListLoader(TCatalogSpace& space, int maxBatch, TSearchProgress progress,
                                                 TSearchContext* context)
    : space_(space), maxBatch_(std::max(maxBatch, 1)), progress_(std::move(progress)), context_(context) {}

// With progress the batches are small, so that the display moves and a stop is noticed soon;
// without it nobody waits for reports and the full size is used. From 100 candidates on, a batch
// is about one percent: 100 gives 1, 2500 gives 25, limited by maxBatch_.
int TSearchObjectListLoader::BatchSize(int candidates) const {
    if (!progress_) return maxBatch_;
    if (candidates < 50) return 2;
    if (candidates < 100) return 5;
    return std::clamp(candidates / 100, 1, maxBatch_);
}

// Clears the settings of one step. stopped_ is left alone on purpose of the whole search: after a
// stop, the following steps find it set and their loops do not start.
void TSearchObjectListLoader::Reset() {
    Node = nullptr;
    Candidates.clear();
    Target = nullptr;
    Navigation.clear();
    NavigationTarget = nullptr;
    FetchMembers.clear();
    Flags = 0;
}

// Adds to the candidates already there; without a Node it does nothing.
void TSearchObjectListLoader::LoadFromNode(const QString& expression) {
    if (Node) AddUnique(Candidates, space_.EvaluateList(expression, Node));
}

// No context or an empty list of conditions accepts every object.
bool TSearchObjectListLoader::MatchesContext(om::Object* object) const {
    return !context_ || context_->Count() == 0 || context_->Matches(object);
}

void TSearchObjectListLoader::FilterList(TSearchList& list) const {
    // Going backwards keeps the indexes still to be visited valid after an erase, and the order of
    // the remaining objects does not change.
    for (int i = int(list.size()) - 1; i >= 0; --i)
        if (!MatchesContext(list[size_t(i)])) list.erase(list.begin() + i);
}

// False means that the expression failed or reached nothing, and reached must not be used then.
// True does not promise a match: with lfTestReached the filter may have emptied the list, and the
// candidate still counts as one that led somewhere.
bool TSearchObjectListLoader::NavigationStep(om::Object* candidate, TSearchList& reached) {
    try {
        reached = space_.EvaluateList(Navigation, candidate);
    } catch (const std::exception&) {
        return false;
    }
    if (reached.empty()) return false;
    FetchObjects(space_.System(), reached);
    if (Flags & lfTestReached) FilterList(reached);
    return true;
}

namespace {

// Appends objects to a list, each once; what the list holds is remembered, not searched for every object.
class TUniqueAppender {
public:
    // A null list is allowed and makes Add do nothing, so Run needs no checks for a missing
    // target.
    explicit TUniqueAppender(TSearchList* list) : list_(list) {
        if (list_) present_.insert(list_->begin(), list_->end());
    }
    void Add(om::Object* object) {
        if (list_ && object && present_.insert(object).second) list_->push_back(object);
    }

private:
    TSearchList* list_;
    std::unordered_set<om::Object*> present_;
};

}  // namespace

// Walks the candidates batch by batch until the end or a stop. Report gets 0 with the total at the
// start, 1 with the position before each batch and 2 at the end; 3 asks whether to stop.
void TSearchObjectListLoader::Run() {
    const int count = int(Candidates.size());
    const int batch = BatchSize(count);
    Report(0, count);
    const bool navigating = !Navigation.isEmpty();
    // The two targets may be one list.
    TUniqueAppender target(Target);
    // If both targets are one list they must share one appender: two would each remember their own
    // additions, and an object reached twice could be added twice.
    TUniqueAppender otherNavigationTarget(NavigationTarget == Target ? nullptr : NavigationTarget);
    TUniqueAppender& navigationTarget = NavigationTarget == Target ? target : otherNavigationTarget;
    TSearchList reached;
    // With 5 candidates and a batch of 2 the batches start at 0, 2 and 4, and std::min cuts the
    // last one to a single object.
    for (int start = 0; start < count && !stopped_; start += batch) {
        Report(1, start + batch - 1);
        const int end = std::min(start + batch, count);
        const TSearchList part(Candidates.begin() + start, Candidates.begin() + end);
        try {
            // Loads the objects and the links in FetchMembers for the whole batch at once, before
            // they are tested and navigated one by one.
            FetchObjects(space_.System(), part);
            for (const QString& member : FetchMembers) FetchLink(space_.System(), part, member);
        } catch (const std::exception&) {
            // Loading ahead is only an economy.
        }
        for (om::Object* candidate : part) {
            // Without lfTestCandidates each candidate passes, as in steps that test the reached
            // objects or whose caller filters later.
            const bool passes = !(Flags & lfTestCandidates) || MatchesContext(candidate);
            if (passes) {
                if (!navigating) {
                    target.Add(candidate);
                } else if (NavigationStep(candidate, reached)) {
                    for (om::Object* o : reached) navigationTarget.Add(o);
                    target.Add(candidate);
                }
            }
            // Navigation evaluates an expression per candidate, so a stop is asked for after each
            // one; plain testing asks once per batch.
            if (navigating && Report(3, 0)) {
                stopped_ = true;
                break;
            }
        }
        if (!stopped_ && Report(3, 0)) stopped_ = true;
    }
    Report(2, 0);
}

// Without a context both lists stay untouched. Neither is emptied beforehand, and some steps
// replace the content of the tree instead of adding to it.
void RunSearch(TSearchObjectListLoader& loader, TSearchList& results, TSearchList& tree) {
    if (!loader.Context()) return;
    TSearchImpl(loader, results, tree).Run();
}

}  // namespace materials

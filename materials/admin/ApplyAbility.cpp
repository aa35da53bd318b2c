/*
 * Keeps one bit, kAbilityBit, in the options of pairs, sortaments, materials, documents, shapes,
 * processings and groups in step with the statuses of the instances and the materials' own ability
 * flag. AddChanged and AddMaterial collect the objects whose value may have changed; Apply empties
 * that list and recomputes in passes from pairs up to groups, each pass feeding later ones.
 * AddChanged and ReviewMaterials look at members in the Modified state, so they must run while
 * that state still stands. ReviewMaterials also reads the list, so it has to come before Apply.
 * The confirmations ask the user and rewrite instance statuses to match a material's flag.
 */
#include "materials/admin/ApplyAbility.h"

#include "materials/admin/MaterialAbilityManager.h"
#include "materials/forms/FormManager.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/ProgressIndicator.h"
#include "materials/model/ModelCast.h"

#include <algorithm>
#include <unordered_set>

namespace materials {

namespace {

const QString kSection = QStringLiteral("UApplyAbility");

QString abilityTr(const char* text) { return Tr(QString::fromUtf8(text), kSection); }

// Zero for an object that has no options, so such an object reads as unmarked.
int optionsOf(om::Object* object) {
    auto* holder = ModelCast<TPropHavingObject>(object);
    return holder ? holder->options() : 0;
}

// The pairs of an object: a pair itself, else its `sortamentMaterial` list (materials, sortaments, TU documents).
std::vector<TSortamentMaterial*> pairsOf(om::Object* object) {
    std::vector<TSortamentMaterial*> pairs;
    if (!object) return pairs;
    // The first kind that matches decides. An object of another kind gives an empty list, which
    // callers read as having no instances.
    if (auto* pair = ModelCast<TSortamentMaterial>(object)) {
        pairs.push_back(pair);
    } else if (auto* material = ModelCast<TMaterial>(object)) {
        for (TSortamentMaterial* p : material->SortamentMaterial()) pairs.push_back(p);
    } else if (auto* sortament = ModelCast<TSortament>(object)) {
        for (TSortamentMaterial* p : sortament->SortamentMaterial()) pairs.push_back(p);
    } else if (auto* tu = ModelCast<TGOST_TU>(object)) {
        for (TSortamentMaterial* p : tu->sortamentMaterial()) pairs.push_back(p);
    }
    return pairs;
}

// The objects a dotted path of single or multi links reaches from an object.
std::vector<om::Object*> followPath(om::Object* object, const QString& path) {
    // The start object is the first level, and each step of the path replaces the level with what
    // it links to. Targets are not made unique: an object reached by two ways appears twice, and a
    // count through the path counts it twice.
    std::vector<om::Object*> current{object};
    for (const QString& step : path.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        std::vector<om::Object*> next;
        for (om::Object* o : current) {
            // The step is looked up by name in the class of each object, so a level may mix
            // classes. An object without that member drops out silently; a misspelt step therefore
            // ends in an empty result, not an error.
            const om::MemberInfo* member = o ? o->classInfo().member(step) : nullptr;
            if (!member) continue;
            if (member->isMulti()) {
                for (om::Object* target : o->list(member->index)) next.push_back(target);
            } else if (om::Object* target = o->get(member->index).toObject()) {
                next.push_back(target);
            }
        }
        current.swap(next);
    }
    return current;
}

// An empty path means the pairs of the object itself; otherwise the pairs of each object at the
// path's end are joined.
std::vector<TSortamentMaterial*> pairsThrough(om::Object* object, const QString& path) {
    if (path.isEmpty()) return pairsOf(object);
    std::vector<TSortamentMaterial*> pairs;
    for (om::Object* reached : followPath(object, path))
        for (TSortamentMaterial* pair : pairsOf(reached)) pairs.push_back(pair);
    return pairs;
}

// Deleted instances are skipped before the test, so they count neither as usable nor as forbidden.
template <class Test> int countInstances(om::Object* object, const QString& path, Test test) {
    int count = 0;
    for (TSortamentMaterial* pair : pairsThrough(object, path))
        for (TSortamentEx* instance : pair->sortamentEx())
            if (!instance->isDeleted() && test(instance->options())) ++count;
    return count;
}

// Usable means a status below sesForbidden, so the numeric order of the statuses matters: a new
// status placed below it would count as usable here and in the counts. A pair with no live
// instances is not usable.
bool pairHasUsable(TSortamentMaterial* pair) {
    for (TSortamentEx* instance : pair->sortamentEx())
        if (!instance->isDeleted() && instance->options() < sesForbidden) return true;
    return false;
}

// Null for an object outside the tree or at its top; this is what ends the climb through the
// parents in Apply.
om::Object* groupOf(om::Object* object) {
    auto* element = ModelCast<TAbsTreeElement>(object);
    return element ? element->partOf() : nullptr;
}

// The pass lists of one recomputation: each object once, in order of addition; additions grow the indicator.
class TPassList {
public:
    // True only when the object was really added, which lets the caller grow the indicator by
    // exact steps. The first addition fixes the forced flag; listed objects go in during
    // preparation, so a later unforced addition by a pass can't erase it.
    bool Add(om::Object* object, bool forced = false) {
        if (!object || object->isDeleted() || !seen_.insert(object).second) return false;
        items_.push_back({object, forced});
        return true;
    }
    struct TItem {
        om::Object* Object;
        bool Forced;
    };
    std::vector<TItem> items_;

private:
    std::unordered_set<om::Object*> seen_;
};

bool isDocumentShapeOrProcessing(om::Object* object) {
    return ModelCast<TGOST_Proxy>(object) || ModelCast<TShape>(object) || ModelCast<TProcessing>(object);
}

// The pairs through which a document, shape or processing is used.
bool leafHasUsable(om::Object* leaf) {
    // Shapes, processings and sortament documents have no pairs of their own and reach them
    // through their sortaments, material documents through their materials. TU documents hold
    // pairs directly and need no path.
    if (ModelCast<TShape>(leaf) || ModelCast<TProcessing>(leaf) || ModelCast<TGOST_SORT>(leaf))
        return HasUsableSortamentEx(leaf, QStringLiteral("sortament"));
    if (ModelCast<TGOST_Mat>(leaf)) return HasUsableSortamentEx(leaf, QStringLiteral("material"));
    if (ModelCast<TGOST_TU>(leaf)) return HasUsableSortamentEx(leaf);
    return false;
}

// Instances that already have the status are not written again, and deleted ones are left alone.
void setInstancesStatus(om::Object* material, int status) {
    for (TSortamentMaterial* pair : pairsOf(material))
        for (TSortamentEx* instance : pair->sortamentEx())
            if (!instance->isDeleted() && instance->options() != status) instance->setOptions(status);
}

}  // namespace

QString SortamentExStatusText(int status) {
    switch (status) {
    case sesAllowed: return abilityTr("Разрешен к применению");
    case sesRestricted: return abilityTr("Ограниченно разрешен");
    default: return abilityTr("Запрещен к применению");
    }
}

bool IsAbilityMarked(om::Object* object) { return (optionsOf(object) & kAbilityBit) != 0; }

// Changes one bit, leaves the others and writes only on a difference. With options 5 and bit 4,
// switching on gives 5 and writes nothing; switching off writes 1.
void SetOptionsBit(om::Object* object, int bit, bool on) {
    auto* holder = ModelCast<TPropHavingObject>(object);
    if (!holder || holder->isDeleted()) return;
    const int options = holder->options();
    const int wanted = on ? (options | bit) : (options & ~bit);
    if (wanted != options) holder->setOptions(wanted);
}

bool MemberModified(om::Object* object, const om::MemberInfo& member) {
    return object->memberState(member.index) == om::PersistenceState::Modified;
}

// With an empty path the object's own pairs are counted; a path such as "sortament" counts through
// the objects it reaches.
int CountUsableSortamentEx(om::Object* object, const QString& path) {
    return countInstances(object, path, [](int status) { return status < sesForbidden; });
}

int CountForbiddenSortamentEx(om::Object* object, const QString& path) {
    return countInstances(object, path, [](int status) { return status == sesForbidden; });
}

// Stops at the first usable instance, so it suits a yes or no question better than comparing a
// count with zero.
bool HasUsableSortamentEx(om::Object* object, const QString& path) {
    for (TSortamentMaterial* pair : pairsThrough(object, path))
        if (pairHasUsable(pair)) return true;
    return false;
}

// ---- the list ----

size_t TApplyAbilityList::TMarks::place(const om::Object* object) const {
    // Objects are apart by at least their size: the low bits say nothing; the rest is spread by a multiplication.
    const quint64 key = quint64(reinterpret_cast<quintptr>(object) >> 4) * 0x9E3779B97F4A7C15ull;
    // The mask works as a remainder only while the table size is a power of two: 64 slots give the
    // mask 63 and places 0 to 63. An empty table has no valid place, so callers must grow it or
    // check it first.
    return size_t(key >> 32) & (slots_.size() - 1);
}

// The place of an object depends on the table size, so every entry is placed anew. The number of
// entries stays the same and used_ is left as it is.
void TApplyAbilityList::TMarks::grow() {
    std::vector<TSlot> old = std::move(slots_);
    // Sizes run 0, 64, 128, 256 and so on, which keeps the power of two that place() relies on.
    slots_.assign(std::max<size_t>(64, old.size() * 2), TSlot{});
    for (const TSlot& slot : old)
        if (slot.Object) {
            size_t at = place(slot.Object);
            while (slots_[at].Object) at = (at + 1) & (slots_.size() - 1);
            slots_[at] = slot;
        }
}

// Finds the object's mark or takes a slot for it. The table is kept at most half full, so a probe
// always meets a free slot and ends: with 64 slots and 32 taken, (32 + 1) * 2 = 66 exceeds 64 and
// the table doubles first. Growing moves the slots, so a returned reference must not be kept
// across another call.
unsigned& TApplyAbilityList::TMarks::operator[](om::Object* object) {
    if ((used_ + 1) * 2 > slots_.size()) grow();
    size_t at = place(object);
    while (slots_[at].Object && slots_[at].Object != object) at = (at + 1) & (slots_.size() - 1);
    if (!slots_[at].Object) {
        slots_[at].Object = object;
        ++used_;
    }
    return slots_[at].Mark;
}

// Looks up without taking a slot, unlike the operator above. The empty table is answered first
// because place() would give an index into nothing.
unsigned TApplyAbilityList::TMarks::value(om::Object* object) const {
    if (slots_.empty()) return 0;
    for (size_t at = place(object); slots_[at].Object; at = (at + 1) & (slots_.size() - 1))
        if (slots_[at].Object == object) return slots_[at].Mark;
    return 0;
}

// The limit is one eighth: of 64 slots, 7 taken give 56 < 64 and the memory is released, while 8
// taken give 64 and the table is only wiped.
void TApplyAbilityList::TMarks::clear() {
    // A table about as big as what it held is kept for the next list (a save that lists every instance of a catalog
    // is followed by others like it); one far bigger is given back.
    if (used_ * 8 < slots_.size()) std::vector<TSlot>().swap(slots_);
    else std::fill(slots_.begin(), slots_.end(), TSlot{});
    used_ = 0;
}

// One list shared by all callers, built at the first call.
TApplyAbilityList& GetApplyAbilityList() {
    static TApplyAbilityList list;
    return list;
}

// Remembers the answers for the last class asked, since objects tend to come in runs of one class
// and the casts are then done once a run. The type system's serial is compared too, so a class
// description of another type system at the same address is not mistaken for the remembered one.
// The reference points at that single record and changes with the next class.
const TApplyAbilityList::TClassKind& TApplyAbilityList::KindOf(om::Object* object) {
    const quint64 types = object->objectSystem().typeSystem().serial();
    if (&object->classInfo() != kind_.Class || types != kind_.TypeSystem)
        kind_ = {types, &object->classInfo(), ModelCast<TPropHavingObject>(object) != nullptr,
                 ModelCast<TMaterial>(object) != nullptr};
    return kind_;
}

// Adding an object again never lists it twice and can only raise its mark to forced, never lower
// it. A material whose ability is 1 becomes forced by itself. Objects without options are passed
// over, as they have nowhere to keep the bit.
void TApplyAbilityList::AddMaterial(om::Object* object, bool forced) {
    if (!object || object->isDeleted()) return;
    const TClassKind& kind = KindOf(object);
    if (!kind.Holder) return;
    unsigned& mark = marks_[object];
    if (!mark) {
        list_.push_back(object);
        mark = kListed;
    }
    if (forced) mark |= kForced;
    else if (!(mark & kForced) && kind.Material && static_cast<TMaterial*>(object)->ability() == 1) mark |= kForced;
}

bool TApplyAbilityList::IsForced(om::Object* object) const { return marks_.value(object) & kForced; }

// The list and the marks must be emptied together: a mark left behind would keep its object from
// being listed again.
void TApplyAbilityList::Clear() {
    list_.clear();
    marks_.clear();
}

// The list holds bare pointers that Apply and ReviewMaterials follow, so an object must be taken
// out before it is destroyed.
void TApplyAbilityList::Remove(om::Object* object) {
    const auto at = std::find(list_.begin(), list_.end(), object);
    if (at == list_.end()) return;
    list_.erase(at);
    // The slot stays taken with a zero mark; freeing it would cut the probe run of objects placed
    // beyond it.
    marks_[object] = 0;  // unmarked: a new object at the freed address starts as one never listed
}

// Turns a change into the objects whose bit depends on it. A changed link lists the object it now
// points to, and a changed status lists the pair.
void TApplyAbilityList::AddChanged(om::Object* object) {
    if (!object || object->isDeleted()) return;
    if (auto* instance = ModelCast<TSortamentEx>(object)) {
        // One usable instance is enough for its pair, so the pair is forced without looking at the
        // other instances.
        if (MemberModified(instance, instance->M_options()) && instance->sortamentMaterial())
            AddMaterial(instance->sortamentMaterial(), instance->options() < sesForbidden);
    } else if (auto* sortament = ModelCast<TSortament>(object)) {
        if (MemberModified(sortament, sortament->M_partOf())) AddMaterial(sortament->partOf(), false);
        if (MemberModified(sortament, sortament->M_gost_SORT())) AddMaterial(sortament->gost_SORT(), false);
        if (MemberModified(sortament, sortament->M_shape())) AddMaterial(sortament->shape(), false);
        if (MemberModified(sortament, sortament->M_processing())) AddMaterial(sortament->processing(), false);
    } else if (auto* material = ModelCast<TMaterial>(object)) {
        // A changed ability affects the material, its group and its document; a move to another
        // group alone affects only the group.
        const bool ability = MemberModified(material, material->M_ability());
        if (ability) AddMaterial(material, false);
        if (ability || MemberModified(material, material->M_partOf())) AddMaterial(material->partOf(), false);
        if (ability && material->gost_Mat()) AddMaterial(material->gost_Mat(), false);
    } else if (auto* pair = ModelCast<TSortamentMaterial>(object)) {
        if (MemberModified(pair, pair->M_material())) AddMaterial(pair->material(), false);
        if (MemberModified(pair, pair->M_sortament())) AddMaterial(pair->sortament(), false);
        if (MemberModified(pair, pair->M_gost_TU())) AddMaterial(pair->gost_TU(), false);
    } else if (isDocumentShapeOrProcessing(object) || object->isA(u"SortamentGroup") || object->isA(u"MaterialGroup") ||
               object->isA(u"ShapeGroup") || object->isA(u"ProcessingGroup") || object->isA(u"GostGroup")) {
        auto* element = ModelCast<TAbsTreeElement>(object);
        if (MemberModified(element, element->M_partOf())) AddMaterial(element->partOf(), false);
    }
}

// With forceAll, listed objects and those the passes reach are marked whatever their instances
// say; switchOnMaterials adds to that setting the ability flag of the materials and has no effect
// without forceAll.
void TApplyAbilityList::Apply(TCustomProgressIndicator* indicator, bool forceAll, bool switchOnMaterials) {
    if (list_.empty()) return;
    TCursorScope cursor(Qt::WaitCursor);
    TPassList pairs, sortaments, materials, leaves, groups;
    // 1. Preparation.
    if (indicator) indicator->Start(int(list_.size()), abilityTr("Подготовка списков"));
    int position = 0;
    // Instances come in runs of one pair: its mark and its place in the pass are settled once a run. Their pair
    // and status are read by the members' places, found once for the class of the run (a list may hold every
    // instance of a catalog).
    TSortamentMaterial* lastPair = nullptr;
    // Once a run has marked its pair, the statuses of the remaining instances are not read. A pair
    // that returns in a later run is refused by the pass list as already seen.
    bool lastPairMarked = false;
    const om::ClassInfo* instanceClass = nullptr;
    int pairMember = -1, statusMember = -1;
    for (om::Object* object : list_) {
        if (indicator) indicator->Progress(++position);
        if (object->isDeleted()) continue;
        if (&object->classInfo() != instanceClass)
            if (auto* instance = ModelCast<TSortamentEx>(object)) {
                instanceClass = &object->classInfo();
                pairMember = instance->M_sortamentMaterial().index;
                statusMember = instance->M_options().index;
            }
        if (&object->classInfo() == instanceClass) {
            // The link only ever holds a pair: the model checks its target when it is set.
            if (auto* pair = static_cast<TSortamentMaterial*>(object->link(pairMember))) {
                if (pair != lastPair) {
                    pairs.Add(pair);
                    lastPair = pair;
                    lastPairMarked = false;
                }
                // An instance can only switch its pair's bit on here; a forbidden one leaves it
                // untouched.
                if (!lastPairMarked && object->get(statusMember).toInt() < sesForbidden) {
                    SetOptionsBit(pair, kAbilityBit, true);
                    lastPairMarked = true;
                }
            }
            continue;
        }
        const bool forced = IsForced(object);
        // The bit starts cleared unless forced, because the passes for pairs, sortaments and
        // leaves only ever switch it on.
        SetOptionsBit(object, kAbilityBit, forceAll || forced);
        // The first matching kind takes the object, so the particular kinds are tested before the
        // general leaf and node.
        if (ModelCast<TSortamentMaterial>(object)) pairs.Add(object, forced);
        else if (ModelCast<TSortament>(object)) sortaments.Add(object, forced);
        else if (ModelCast<TMaterial>(object)) materials.Add(object, forced);
        else if (ModelCast<TAbsTreeLeaf>(object)) leaves.Add(object, forced);
        else if (ModelCast<TAbsTreeNode>(object)) groups.Add(object, forced);
    }
    // The forced flags now live in the pass lists. Anything listed from here on waits for the next
    // Apply.
    Clear();
    if (indicator) indicator->Finish();

    // 2. One indicator over the passes; what a pass adds to a later one grows it.
    const auto total = [&] {
        return int(pairs.items_.size() + sortaments.items_.size() + materials.items_.size() + leaves.items_.size() +
                   groups.items_.size());
    };
    position = 0;
    if (indicator) indicator->Start(total());
    // The maximum grows only for objects really added, so it ends equal to the number of steps: 3
    // objects at the start and 2 added by passes make 5.
    const auto addTo = [&](TPassList& pass, om::Object* object) {
        if (pass.Add(object) && indicator) indicator->GrowMax(1);
    };
    // Copies the value into the object when it differs and lists the object for its pass.
    const auto follow = [&](om::Object* object, bool value, TPassList& pass) {
        // An object that already has the value stops the spread. A copied value is provisional: if
        // a pair goes off, its material's bit is cleared and the material listed, and the
        // materials pass marks it again if another pair is usable. This works because objects are
        // added only to passes still to come.
        if (!object || object->isDeleted() || IsAbilityMarked(object) == value) return;
        SetOptionsBit(object, kAbilityBit, value);
        addTo(pass, object);
    };
    const auto step = [&] {
        if (indicator) indicator->Progress(++position);
    };
    // Counts the pushed statuses so that exactly as many are popped at the end.
    int statuses = 0;
    const auto status = [&](const char* text) {
        if (!indicator) return;
        indicator->PushStatus(abilityTr(text), Qt::WaitCursor);
        ++statuses;
    };

    // 3. Pairs.
    status("Пересчет применяемости экземпляров сортаментов...");
    for (size_t i = 0; i < pairs.items_.size(); ++i) {
        auto* pair = static_cast<TSortamentMaterial*>(pairs.items_[i].Object);
        step();
        // A bit already on is accepted without looking at the instances; one that is off is
        // checked and may be switched on.
        if (!IsAbilityMarked(pair) && (forceAll || pairHasUsable(pair))) SetOptionsBit(pair, kAbilityBit, true);
        const bool value = IsAbilityMarked(pair);
        follow(pair->material(), value, materials);
        follow(pair->sortament(), value, sortaments);
        follow(pair->gost_TU(), value, leaves);
    }
    // 4. Sortaments.
    status("Пересчет применяемости сортаментов...");
    for (size_t i = 0; i < sortaments.items_.size(); ++i) {
        auto* sortament = static_cast<TSortament*>(sortaments.items_[i].Object);
        step();
        // Corrects a bit that one unusable pair has cleared while another pair of the sortament is
        // still usable.
        if (!IsAbilityMarked(sortament) && (forceAll || HasUsableSortamentEx(sortament)))
            SetOptionsBit(sortament, kAbilityBit, true);
        const bool value = IsAbilityMarked(sortament);
        follow(sortament->partOf(), value, groups);
        follow(sortament->gost_SORT(), value, leaves);
        follow(sortament->shape(), value, leaves);
        follow(sortament->processing(), value, leaves);
    }
    // 5. Materials.
    status("Пересчет применяемости материалов...");
    for (size_t i = 0; i < materials.items_.size(); ++i) {
        auto* material = static_cast<TMaterial*>(materials.items_[i].Object);
        step();
        // Must come before the bit is set, which is derived from the flag.
        if (forceAll && switchOnMaterials && material->ability() != 1) material->setAbility(1);
        // The material's own flag replaces whatever a pair copied in; the next check then lets
        // usable instances switch the bit on as well. Ability 1 with no instances gives on,
        // ability 0 with one usable instance gives on, ability 0 with none gives off.
        SetOptionsBit(material, kAbilityBit, material->ability() == 1);
        if (!IsAbilityMarked(material) && (forceAll || HasUsableSortamentEx(material)))
            SetOptionsBit(material, kAbilityBit, true);
        const bool value = IsAbilityMarked(material);
        follow(material->partOf(), value, groups);
        follow(material->gost_Mat(), value, leaves);
    }
    // 6. Documents, shapes, processings.
    status("Пересчет применяемости документов, форм, обработок...");
    for (size_t i = 0; i < leaves.items_.size(); ++i) {
        om::Object* leaf = leaves.items_[i].Object;
        step();
        // Leaves of other kinds keep the bit they came with and only hand it to their group.
        if (isDocumentShapeOrProcessing(leaf) && !IsAbilityMarked(leaf) && (forceAll || leafHasUsable(leaf)))
            SetOptionsBit(leaf, kAbilityBit, true);
        follow(groupOf(leaf), IsAbilityMarked(leaf), groups);
    }
    // 7. Groups, each with its parents up to the top.
    status("Пересчет применяемости групп...");
    // A group is marked when at least one live part is, be it a leaf or a subgroup; an empty group
    // is unmarked unless forced.
    const auto groupValue = [&](om::Object* group, bool forced) {
        if (forceAll || forced) return true;
        auto* node = ModelCast<TAbsTreeNode>(group);
        for (TAbsTreeElement* part : node->parts())
            if (!part->isDeleted() && IsAbilityMarked(part)) return true;
        return false;
    };
    for (size_t i = 0; i < groups.items_.size(); ++i) {
        step();
        om::Object* group = groups.items_[i].Object;
        bool forced = groups.items_[i].Forced;
        // Climbs from the listed group to the top, recomputing each parent after its child has its
        // new value. The depth limit ends the climb even if the parent links form a ring.
        for (int depth = 0; group && !group->isDeleted() && depth < 1000; ++depth) {
            SetOptionsBit(group, kAbilityBit, groupValue(group, forced));
            // The forced flag belongs to the listed group; its parents are judged by their parts.
            forced = false;
            group = groupOf(group);
        }
    }
    // 8. The statuses of the passes go.
    if (indicator) {
        for (; statuses > 0; --statuses) indicator->PopStatus();
        indicator->Finish();
    }
    // Called after the bits are written, and not at all when the list was empty.
    if (OnApplied) OnApplied();
}

// Gathers the materials touched by changed statuses or by the list, keeps those whose ability
// contradicts their instances and puts them before the user.
void TApplyAbilityList::ReviewMaterials(const std::vector<om::Object*>& dirtyObjects) {
    std::vector<om::Object*> found;
    std::unordered_set<om::Object*> seen;
    // Keeps each live material once, in the order found.
    const auto take = [&](om::Object* material) {
        if (material && !material->isDeleted() && seen.insert(material).second) found.push_back(material);
    };
    for (om::Object* object : dirtyObjects) {
        auto* instance = ModelCast<TSortamentEx>(object);
        if (!instance || instance->isDeleted() || !MemberModified(instance, instance->M_options())) continue;
        // A material made in this save has the flag its wizard gave it: it is not reviewed.
        if (TSortamentMaterial* pair = instance->sortamentMaterial(); pair && pair->material() && !pair->material()->isNew())
            take(pair->material());
    }
    for (om::Object* object : list_) {
        if (object->isDeleted()) continue;
        if (auto* material = ModelCast<TMaterial>(object)) {
            if (!material->isNew()) take(material);
        } else if (auto* pair = ModelCast<TSortamentMaterial>(object)) {
            take(pair->material());
        }
    }
    std::vector<om::Object*> kept;
    for (om::Object* object : found) {
        auto* material = static_cast<TMaterial*>(object);
        const bool usable = HasUsableSortamentEx(material);
        // Only the two contradictions stay: flag off with a usable instance, or flag on with none.
        if ((material->ability() == 0 && usable) || (material->ability() == 1 && !usable)) kept.push_back(material);
    }
    ReviewMaterialsAbility(kept);
}

// ---- confirmations ----

bool ConfirmMaterialAbilityOn(om::Object* object) {
    auto* material = ModelCast<TMaterial>(object);
    if (!material) return true;
    const int forbidden = CountForbiddenSortamentEx(material);
    const int usable = CountUsableSortamentEx(material);
    // The question arises only when live instances exist and all are forbidden: 3 forbidden and 0
    // usable asks, 3 forbidden and 1 usable does not, and neither does a material without
    // instances.
    if (forbidden == 0 || usable > 0) return true;
    QString text = abilityTr("Все экземпляры сортаментов материала %1 (%2 шт)\nимеют статус \"%3\".\n\nПоменять их статус на \"%4\"?");
    text = text.arg(material->name()).arg(forbidden).arg(SortamentExStatusText(sesForbidden), SortamentExStatusText(sesAllowed));
    if (!AskWarning(text)) return false;
    // Only the statuses change here; the ability flag is left to the caller, who goes by the
    // returned answer.
    setInstancesStatus(material, sesAllowed);
    return true;
}

// The reverse case: allowed and restricted instances are counted together, and consent forbids
// them all. A refusal changes nothing and returns false. An object that is not a material needs no
// consent.
bool ConfirmMaterialAbilityOff(om::Object* object) {
    auto* material = ModelCast<TMaterial>(object);
    if (!material) return true;
    const int usable = CountUsableSortamentEx(material);
    if (usable == 0) return true;
    const QString text =
        abilityTr("Материал %1 имеет экземпляры сортаментов со статусом\n\"%2\" или \"%3\" (%4 шт)\n\nВ результате "
                  "отключения у материала признака \"Применяемость\"\nих статус поменяется на \"%5\".\n\nПродолжить?")
            .arg(material->name(), SortamentExStatusText(sesAllowed), SortamentExStatusText(sesRestricted))
            .arg(usable)
            .arg(SortamentExStatusText(sesForbidden));
    if (!AskWarning(text)) return false;
    setInstancesStatus(material, sesForbidden);
    return true;
}

// Several materials go to the manager together, while a single one gets a plain question, and only
// if its flag is on. An empty list does nothing.
void ReviewMaterialsAbility(const std::vector<om::Object*>& materials) {
    if (materials.size() > 1) {
        RunMaterialAbilityManager(materials);
        return;
    }
    if (materials.size() != 1) return;
    auto* material = ModelCast<TMaterial>(materials.front());
    if (!material || material->ability() != 1) return;
    const QString text = abilityTr("Все экземпляры сортаментов материала %1 удалены\nлибо имеют статус \"%2\".\n\n"
                                   "Отключить у материала признак \"Применяемость\"?")
                             .arg(material->name(), SortamentExStatusText(sesForbidden));
    // A refusal leaves the flag on although no usable instance remains, so the material still
    // counts as marked in Apply.
    if (AskWarning(text)) material->setAbility(0);
}

}  // namespace materials

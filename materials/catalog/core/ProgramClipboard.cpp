/*
 * Keeps a list of borrowed model objects for copying and pasting inside the program, and makes the
 * copies a paste needs. The list follows one object system at a time: the clipboard observes it,
 * drops an object when the system reports it deleted, and empties itself when the system changes.
 * Windows share that system through Attach and Detach, which count users. Pasting sortament
 * instances works on the model directly and leaves the list alone.
 */
#include "materials/catalog/core/ProgramClipboard.h"

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/model/CellPainters.h"
#include "materials/model/ModelHelpers.h"

#include <QStringList>

#include <algorithm>

namespace materials {

// Stops observing the system, which would otherwise keep a pointer to a destroyed observer.
TProgramClipboard::~TProgramClipboard() { SetSystem(nullptr); }

void TProgramClipboard::Attach(om::System* system) {
    if (!system) return;
    // A different system takes over at once and the count starts again. With A attached twice,
    // Attach(B) leaves users_ at 1, and two later Detach(A) calls are ignored because A is no
    // longer system_.
    if (system != system_) {
        SetSystem(system);
        users_ = 0;
    }
    ++users_;
}

void TProgramClipboard::Detach(om::System* system) {
    if (!system || system != system_) return;
    if (--users_ > 0) return;
    users_ = 0;
    SetSystem(nullptr);
}

void TProgramClipboard::SetSystem(om::System* system) {
    if (system_ == system) return;
    users_ = 0;
    if (system_) system_->removeObserver(this);
    // system_ is switched before Clear, so a listener told of the emptied list already sees the
    // new system.
    system_ = system;
    if (system_) system_->addObserver(this);
    Clear();
}

void TProgramClipboard::objectDeleted(om::Object& object) { RemoveObject(&object); }

int TProgramClipboard::AddObject(om::Object* object) {
    if (!object) return cbpNone;
    if (std::find(objects_.begin(), objects_.end(), object) == objects_.end()) {
        objects_.push_back(object);
        Changed();
    }
    if (object->isA(u"PropValue")) return cbpPropValue;
    if (object->isA(u"SortamentEx")) return cbpSortamentEx;
    if (object->isA(u"DesignationPattern")) return cbpDesignationPattern;
    if (object->isA(u"PropDef")) return cbpPropDef;
    // An object of another class has been appended all the same; cbpNone only says that it has no
    // page.
    return cbpNone;
}

void TProgramClipboard::CopyObjects(const std::vector<om::Object*>& objects) {
    QStringList designations;
    for (om::Object* object : objects) {
        if (!object) continue;
        AddObject(object);
        // The text line is collected even when the object was already held, since AddObject skips
        // only the second entry in the list.
        if (object->isA(u"SortamentEx") && !object->isDeleted()) designations << TextOf(object, u"name");
    }
    if (!designations.isEmpty()) CopyTextToClipboard(designations.join(u'\n'));
}

void TProgramClipboard::RemoveObject(om::Object* object) {
    auto it = std::find(objects_.begin(), objects_.end(), object);
    // Deletions of objects that were not held arrive here too, so a miss is normal and notifies
    // nobody.
    if (it == objects_.end()) return;
    objects_.erase(it);
    Changed();
}

void TProgramClipboard::Clear() {
    if (objects_.empty()) return;
    objects_.clear();
    Changed();
}

void TProgramClipboard::Changed() {
    if (OnCountChanged) OnCountChanged(Count());
    emit CountChanged(Count());
}

int TProgramClipboard::CountOfClass(QStringView className) const {
    return int(std::count_if(objects_.begin(), objects_.end(), [&](om::Object* o) { return o->isA(className); }));
}

std::vector<om::Object*> TProgramClipboard::GetObjectsOfClass(QStringView className) const {
    std::vector<om::Object*> out;
    for (om::Object* o : objects_)
        if (o->isA(className)) out.push_back(o);
    return out;
}

int TProgramClipboard::CountAccepted(const std::function<bool(om::Object*)>& filter) const {
    if (!filter) return Count();
    return int(std::count_if(objects_.begin(), objects_.end(), filter));
}

bool TProgramClipboard::CanHold(om::Object* object) {
    if (!object) return false;
    if (object->isA(u"SelReference")) return CanHold(LinkOf(object, u"refObject"));
    return object->isA(u"PropValue") || object->isA(u"PropDef") || object->isA(u"SortamentEx") ||
           object->isA(u"DesignationPattern");
}

std::vector<int> TProgramClipboard::VisiblePages() const {
    std::vector<int> pages;
    if (CountOfClass(u"PropValue")) pages.push_back(cbpPropValue);
    if (CountOfClass(u"SortamentEx")) pages.push_back(cbpSortamentEx);
    if (CountOfClass(u"PropDef")) pages.push_back(cbpPropDef);
    if (CountOfClass(u"DesignationPattern")) pages.push_back(cbpDesignationPattern);
    return pages;
}

// The copy is created in the source's own system and with its class, so member indexes fit both
// objects. Attributes that are not stored are left out, and a link without a target is not set.
om::Object* CopyPropValue(om::Object* source, om::Object* owner) {
    om::System& system = source->objectSystem();
    om::Object* copy = system.create(source->classInfo());
    for (const om::MemberInfo* m : source->classInfo().members) {
        if (m->kind != om::MemberKind::Attribute || !m->stored()) continue;
        copy->set(m->index, source->get(m->index));
    }
    for (const char16_t* link : {u"propDef", u"enumItem", u"context"})
        if (om::Object* target = LinkOf(source, link)) copy->set(link, target);
    copy->set(u"propHavingObject", owner);
    return copy;
}

om::Object* FindEqualSortamentEx(om::Object* instance) {
    // Equal instances share their fingerprint: pair, typo-size and the values the designation shows.
    return FindDuplicateSortamentEx(dynamic_cast<TSortamentEx*>(instance));
}

int TProgramClipboard::PasteSortamentExToTypoSizes(om::Object* source, om::Object* sortamentMaterial,
                                                   const std::vector<om::Object*>& typoSizeValues) {
    if (!source || !sortamentMaterial || LinkOf(source, u"sortamentMaterial") != sortamentMaterial) return 0;
    om::System& system = source->objectSystem();
    int created = 0;
    for (om::Object* typoSize : typoSizeValues) {
        om::Object* e = system.create(u"SortamentEx");
        e->set(u"sortamentMaterial", sortamentMaterial);
        e->set(u"typoSizeValue", typoSize);
        e->set(u"options", qint32(IntOf(source, u"options")));
        // Until the designation is built again the name follows the new typo-size.
        QString name = TextOf(source, u"name");
        const QString from = TextOf(LinkOf(source, u"typoSizeValue"), u"itemValue");
        // Only the first occurrence changes: "Bar 20 x 200" with 20 replaced by 30 becomes "Bar 30
        // x 200". An empty or absent old size leaves the name as it was.
        if (const qsizetype at = from.isEmpty() ? -1 : name.indexOf(from); at >= 0)
            name.replace(at, from.size(), TextOf(typoSize, u"itemValue"));
        e->set(u"name", name);
        for (om::Object* v : std::vector<om::Object*>(source->list(u"propValue").items())) CopyPropValue(v, e);
        // The comparison needs the typo-size and the copied values, so it comes after both are
        // set. A duplicate goes before it can touch the material or the count: three sizes with
        // one already present answer 2.
        if (FindEqualSortamentEx(e)) {
            e->deleteObject();
            continue;
        }
        // An instance that may be used makes its material applicable.
        if (IntOf(e, u"options") != 2)
            if (om::Object* material = LinkOf(sortamentMaterial, u"material")) material->set(u"ability", qint32(1));
        ++created;
    }
    return created;
}

TProgramClipboard& GetClipBoard() {
    static TProgramClipboard clipboard;
    return clipboard;
}

}  // namespace materials

/*
 * Stores classes, members and objects in memory and answers the interpreter's model queries from
 * them. Classes come first, then members, then objects, since each step looks up the earlier one
 * by name and throws if it is not found. Each write changes the data and then calls the listeners
 * subscribed to that object and member, while creation and destruction notify the extents of the
 * class and its superclasses. Reads of derived members go to DerivedMembers, whose invalidations
 * come back through the same notification path.
 */
#include "FakeModel.h"

#include <stdexcept>

namespace om::ocl::testing {

FakeModel::FakeModel() : interpreter_(*this), derived_(interpreter_) {
    // Passes an invalidated derived member on as an ordinary member change, so subscribers need
    // not know whether a member is stored or derived.
    derived_.onInvalidated = [this](ObjectRef object, const QString& member) {
        const Object* o = obj(object);
        if (const Member* m = memberNamed(o->cls, member)) notifyMember(o, m);
    };
}

FakeModel::~FakeModel() = default;

FakeModel::Class* FakeModel::classNamed(const QString& name) const {
    for (const auto& c : classes_)
        if (c->name.compare(name, Qt::CaseInsensitive) == 0) return c.get();
    return nullptr;
}

// An exact match anywhere up the inheritance chain wins over a match that differs in case. If a
// class has "Name" and its superclass "name", asking for "name" gives the superclass member.
// Without an exact match the first loose one is returned, nearest class first. A null class gives
// null.
const FakeModel::Member* FakeModel::memberNamed(const Class* cls, const QString& name) const {
    const Member* loose = nullptr;
    for (const Class* c = cls; c; c = c->super)
        for (const auto& m : c->members) {
            if (m->name == name) return m.get();
            if (!loose && m->name.compare(name, Qt::CaseInsensitive) == 0) loose = m.get();
        }
    return loose;
}

FakeModel::Class& FakeModel::addClass(const QString& name, const QString& superName) {
    // Class names are compared without case, so adding "item" after "Item" returns the existing
    // class and ignores superName.
    if (Class* existing = classNamed(name)) return *existing;
    auto c = std::make_unique<Class>();
    c->name = name;
    if (!superName.isEmpty()) {
        c->super = classNamed(superName);
        if (!c->super) throw std::logic_error("unknown superclass");
    }
    classes_.push_back(std::move(c));
    return *classes_.back();
}

FakeModel::Member& FakeModel::addMember(const QString& className, const QString& name, MemberKind kind) {
    Class* c = classNamed(className);
    if (!c) throw std::logic_error("unknown class");
    // The member is allocated on its own, so its address stays the same as the vector grows. That
    // address is the key for stored values, links and subscriptions.
    c->members.push_back(std::make_unique<Member>(Member{name, kind, false}));
    return *c->members.back();
}

FakeModel::Member& FakeModel::addDerived(const QString& className, const QString& name, MemberKind kind,
                                         const QString& expression) {
    Class* c = classNamed(className);
    // The lookup includes superclasses. A member found there is reused with its own kind, and the
    // kind argument is ignored. An unknown class gives null here and then makes addMember throw.
    const Member* existing = memberNamed(c, name);
    Member* m = const_cast<Member*>(existing);
    if (!m) m = &addMember(className, name, kind);
    m->derived = true;
    derived_.define(ClassRef{c}, name, expression);
    return *m;
}

FakeModel::Object& FakeModel::create(const QString& className, const QString& id) {
    auto o = std::make_unique<Object>();
    o->cls = classNamed(className);
    if (!o->cls) throw std::logic_error("unknown class");
    o->id = id;
    o->identity = nextIdentity_++;
    // An object without a database id counts as not yet saved.
    if (id.isEmpty()) o->state = PersistenceState::Modified;
    objects_.push_back(std::move(o));
    // Extents include objects of subclasses, so each superclass is notified too. The object is
    // already stored, so a listener that queries the extent finds it.
    for (const Class* c = objects_.back()->cls; c; c = c->super) notifyExtent(c);
    return *objects_.back();
}

void FakeModel::set(Object& o, const QString& member, const Value& v) {
    const Member* m = memberNamed(o.cls, member);
    if (!m) throw std::logic_error("unknown member");
    // Listeners are called even when the new value equals the old one.
    o.attributes[m] = v;
    notifyMember(&o, m);
}

void FakeModel::setLink(Object& o, const QString& member, Object* target) {
    const Member* m = memberNamed(o.cls, member);
    if (!m) throw std::logic_error("unknown member");
    // Replaces whatever the link held; a null target leaves it empty. Only this end is written and
    // notified.
    o.links[m].clear();
    if (target) o.links[m].push_back(target);
    notifyMember(&o, m);
}

void FakeModel::addLink(Object& o, const QString& member, Object& target) {
    const Member* m = memberNamed(o.cls, member);
    if (!m) throw std::logic_error("unknown member");
    o.links[m].push_back(&target);
    notifyMember(&o, m);
}

void FakeModel::destroy(Object& o) {
    // The object stays in objects_, so pointers held by links remain valid. The flag is cleared
    // before the extents are notified, so a listener that queries them no longer gets the object.
    o.existing = false;
    derived_.forget(ref(o));
    for (const Class* c = o.cls; c; c = c->super) notifyExtent(c);
}

void FakeModel::notifyMember(const Object* o, const Member* m) {
    // Listeners are copied before any is called, because a listener may subscribe or unsubscribe
    // and so change the containers being walked. A listener removed by an earlier one in the same
    // round is still called from the copy.
    std::vector<Listener> listeners;
    for (auto it = byTarget_.constFind({o, m}); it != byTarget_.constEnd() && it.key() == qMakePair<const void*, const void*>(o, m); ++it) {
        auto s = subscriptions_.find(*it);
        if (s != subscriptions_.end()) listeners.push_back(s->second.listener);
    }
    for (auto& l : listeners) l();
}

// An extent shares the index with members under the key (null, class). The cast pointer serves
// only as an address and is never dereferenced; it has to match the key made in subscribeExtent.
void FakeModel::notifyExtent(const Class* cls) { notifyMember(nullptr, reinterpret_cast<const Member*>(cls)); }

ClassRef FakeModel::findClass(const QString& name) const { return ClassRef{classNamed(name)}; }
QString FakeModel::className(ClassRef cls) const { return cls ? static_cast<const Class*>(cls.p)->name : QString(); }
ClassRef FakeModel::superClass(ClassRef cls) const { return ClassRef{static_cast<const Class*>(cls.p)->super}; }
ClassRef FakeModel::classOf(ObjectRef object) const { return ClassRef{obj(object)->cls}; }

MemberRef FakeModel::findMember(ClassRef cls, const QString& name) const {
    const Member* m = memberNamed(static_cast<const Class*>(cls.p), name);
    return m ? MemberRef{m, m->kind} : MemberRef{};
}

QString FakeModel::memberName(MemberRef member) const { return static_cast<const Member*>(member.p)->name; }

Value FakeModel::readAttribute(ObjectRef object, MemberRef member) {
    const Member* m = static_cast<const Member*>(member.p);
    if (m->derived) return derived_.value(object, m->name);
    return obj(object)->attributes.value(m);
}

ObjectRef FakeModel::readSingleLink(ObjectRef object, MemberRef member) {
    const Member* m = static_cast<const Member*>(member.p);
    if (m->derived) {
        const Value v = derived_.value(object, m->name);
        // A derived expression may give a collection for a single link; its first element is
        // taken, or an empty reference if there is none.
        return v.isCollection() ? (v.count() ? v.elements().front().toObject() : ObjectRef{}) : v.toObject();
    }
    const auto& targets = obj(object)->links.value(m);
    return targets.empty() ? ObjectRef{} : ObjectRef{targets.front()};
}

void FakeModel::readMultiLink(ObjectRef object, MemberRef member, std::vector<ObjectRef>& out) {
    const Member* m = static_cast<const Member*>(member.p);
    if (m->derived) {
        const Value v = derived_.value(object, m->name);
        const Value all = v.asCollection();
        // Elements that are not objects are skipped. Results are appended, and out is not cleared
        // first.
        for (const Value& e : all.elements())
            if (e.isObject()) out.push_back(e.toObject());
        return;
    }
    for (Object* t : obj(object)->links.value(m))
        if (t->existing) out.push_back(ObjectRef{t});
}

void FakeModel::allInstances(ClassRef cls, std::vector<ObjectRef>& out) {
    ++allInstancesCalls;
    for (const auto& o : objects_) {
        if (!o->existing) continue;
        // Every existing object is marked loaded, whatever its class, so later allLoadedObjects
        // calls can return it.
        o->loaded = true;
        if (isKindOf(ClassRef{o->cls}, cls)) out.push_back(ObjectRef{o.get()});
    }
}

void FakeModel::allLoadedObjects(ClassRef cls, std::vector<ObjectRef>& out) {
    for (const auto& o : objects_)
        if (o->existing && o->loaded && isKindOf(ClassRef{o->cls}, cls)) out.push_back(ObjectRef{o.get()});
}

// Stands for the database query: it sees saved objects only, as a query would.
void FakeModel::findByAttribute(ClassRef cls, const QString& attribute, const Value& value, std::vector<ObjectRef>& out) {
    ++findByAttributeCalls;
    for (const auto& o : objects_) {
        if (!o->existing || o->id.isEmpty() || !isKindOf(ClassRef{o->cls}, cls)) continue;
        const Member* m = memberNamed(o->cls, attribute);
        // Compares stored values only, so a derived member is not computed here. An attribute that
        // was never set compares as a default Value.
        if (m && o->attributes.value(m) == value) out.push_back(ObjectRef{o.get()});
    }
}

QString FakeModel::objectIdText(ObjectRef object) const {
    const Object* o = obj(object);
    // An unsaved object has an internal identifier until it is saved.
    return o->id.isEmpty() ? QStringLiteral("-%1").arg(o->identity) : o->id;
}

PersistenceState FakeModel::persistenceState(ObjectRef object) const { return obj(object)->state; }
bool FakeModel::isExisting(ObjectRef object) const { return obj(object)->existing; }
qint64 FakeModel::identityNumber(ObjectRef object) const { return obj(object)->identity; }

ObjectRef FakeModel::objectByIdentity(qint64 number) const {
    for (const auto& o : objects_)
        if (o->existing && o->identity == number) return ObjectRef{o.get()};
    return {};
}

ObjectRef FakeModel::objectByDatabaseId(qint64 id) {
    // Ids are compared as text, so 7 finds "7" but not "07".
    const QString text = QString::number(id);
    for (const auto& o : objects_)
        if (o->existing && o->id == text) return ObjectRef{o.get()};
    return {};
}

// No id is passed, so the object starts in the Modified state.
ObjectRef FakeModel::createObject(ClassRef cls) { return ref(create(className(cls))); }

void FakeModel::writeMember(ObjectRef object, MemberRef member, const Value& value) {
    const Member* m = static_cast<const Member*>(member.p);
    // Both branches use the public setters, so listeners are notified. A multi link also goes
    // through setLink and ends up with at most one target.
    if (m->kind == MemberKind::Attribute) set(*obj(object), m->name, value);
    else setLink(*obj(object), m->name, obj(value.toObject()));
}

quint64 FakeModel::subscribeMember(ObjectRef object, MemberRef member, Listener listener) {
    // Ids start at 1 and are not reused, so 0 never names a subscription.
    const quint64 id = nextSubscription_++;
    subscriptions_[id] = Subscription{object.p, member.p, std::move(listener)};
    byTarget_.insert({object.p, member.p}, id);
    return id;
}

quint64 FakeModel::subscribeExtent(ClassRef cls, Listener listener) {
    const quint64 id = nextSubscription_++;
    subscriptions_[id] = Subscription{nullptr, cls.p, std::move(listener)};
    byTarget_.insert({nullptr, cls.p}, id);
    return id;
}

void FakeModel::unsubscribe(quint64 id) {
    auto it = subscriptions_.find(id);
    if (it == subscriptions_.end()) return;
    // The index entry goes first, because its key is read from the record erased on the next line.
    // An unknown id was already ignored above.
    byTarget_.remove({it->second.object, it->second.target}, id);
    subscriptions_.erase(it);
}

}  // namespace om::ocl::testing

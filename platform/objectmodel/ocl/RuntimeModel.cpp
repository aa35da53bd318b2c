/*
 * Bridges the expression interpreter and the object-model runtime in both directions. The
 * interpreter reaches classes, members and objects through opaque references that wrap the
 * runtime's own pointers, and values are converted as they cross. In the other direction, the
 * runtime hands a stale expression member to the evaluator, which looks up its parsed expression,
 * tries a shortcut for parent chains, otherwise interprets it, and writes the result into the
 * derivation. Lookups go to the persistence when one is attached and can answer, and to the
 * objects in memory otherwise. Listeners of members and of class extents share one sequence of
 * subscription numbers.
 */
#include "platform/objectmodel/ocl/RuntimeModel.h"

#include "platform/objectmodel/ocl/Semantics.h"

#include <limits>

namespace om::ocl {

// One subscription of an outside listener: the runtime's subscriptions are spent by their notification.
class RuntimeModel::OneShot : public om::Subscriber {
public:
    explicit OneShot(Listener listener) : listener_(std::move(listener)) {}
    void receive(om::Object&, const om::MemberInfo&) override {
        // Called through a copy because the listener may call unsubscribe, which erases this
        // object from subscriptions_ and would destroy listener_ while it is still running.
        const Listener copy = listener_;
        copy();
    }

private:
    Listener listener_;
};

// Observing the system is what feeds objectCreated and objectDeleted, and through them the extent
// listeners. The destructor calls the system again, so the system must outlive the model.
RuntimeModel::RuntimeModel(om::System& system) : system_(system) { system_.addObserver(this); }
RuntimeModel::~RuntimeModel() { system_.removeObserver(this); }

Value RuntimeModel::fromRuntime(const om::Value& v) {
    // The case numbers are positions in the om::Value variant, so they must follow the order of
    // its alternatives: std::get throws when the type asked for is not the one held. An index
    // without a case gives a default Value.
    switch (v.index()) {
    case 1:
        return Value(std::get<bool>(v));
    case 2:
        return Value(qint64(std::get<qint32>(v)));
    case 3:
        return Value(std::get<double>(v));
    case 4:
        return Value(std::get<QString>(v));
    case 5:
        // Bytes are read as UTF-8, the encoding toRuntime writes for a Blob. Bytes that are not
        // valid UTF-8 do not survive the round trip.
        return Value(QString::fromUtf8(std::get<QByteArray>(v)));
    case 6:
        return Value(ref(std::get<om::Object*>(v)));
    default:
        return {};
    }
}

om::Value RuntimeModel::toRuntime(const Value& v0, const om::MemberInfo& member) {
    Value v = v0;
    // A collection stands for its first element, so a collection of 7 and 8 written to an Integer
    // member stores 7. An empty one becomes a default Value.
    if (v.isCollection()) v = v.count() ? v.elements().front() : Value();
    if (v.isNil()) return {};
    // The kind is tested before the type because the types below describe attributes, while a link
    // takes an object.
    if (member.kind == om::MemberKind::SingleLink) return om::Value(object(v.toObject()));
    switch (member.type) {
    case om::AttributeType::Integer:
        if (v.isNumber()) return om::Value(qint32(v.toInteger()));
        if (v.isBoolean()) return om::Value(qint32(v.toBool()));
        break;
    case om::AttributeType::Double:
        if (v.isNumber()) return om::Value(v.toReal());
        break;
    case om::AttributeType::Boolean:
        if (v.isBoolean()) return om::Value(v.toBool());
        break;
    case om::AttributeType::Blob:
        if (v.isString()) return om::Value(v.toText().toUtf8());
        break;
    case om::AttributeType::String:
    // Text accepts numbers and Booleans too: 42 becomes "42", true becomes "True", and a real is
    // written with a point whatever the locale.
    case om::AttributeType::ShortString:
        if (v.isString()) return om::Value(v.toText());
        if (v.isInteger()) return om::Value(QString::number(v.toInteger()));
        if (v.isReal()) return om::Value(FormatReal(v.toReal(), QLatin1Char('.')));
        if (v.isBoolean()) return om::Value(v.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
        break;
    }
    // Reached by each break above, when the value's kind does not fit the member's type.
    // findByAttribute relies on this exception to fall back to a scan.
    throw om::Error(QStringLiteral("%1.%2 cannot hold %3").arg(member.owner->name, member.name, v.debugText()));
}

ClassRef RuntimeModel::findClass(const QString& name) const { return ClassRef{system_.typeSystem().classInfo(name)}; }
QString RuntimeModel::className(ClassRef cls) const { return cls ? classInfo(cls)->name : QString(); }
ClassRef RuntimeModel::superClass(ClassRef cls) const { return ClassRef{classInfo(cls)->superclass}; }
ClassRef RuntimeModel::classOf(ObjectRef o) const { return ClassRef{&object(o)->classInfo()}; }

MemberRef RuntimeModel::findMember(ClassRef cls, const QString& name) const {
    const om::ClassInfo* c = classInfo(cls);
    const om::MemberInfo* found = nullptr;
    // An exact match of the name takes precedence over what the class's own lookup returns. The
    // loop does not stop at a match, so the last of several members with the same name is taken.
    for (const om::MemberInfo* m : c->members)
        if (m->name == name) found = m;
    if (!found) found = c->member(name);
    if (!found) return {};
    const MemberKind kind = found->kind == om::MemberKind::Attribute    ? MemberKind::Attribute
                            : found->kind == om::MemberKind::SingleLink ? MemberKind::SingleLink
                                                                        : MemberKind::MultiLink;
    return MemberRef{found, kind};
}

QString RuntimeModel::memberName(MemberRef member) const { return memberInfo(member)->name; }

Value RuntimeModel::readAttribute(ObjectRef o, MemberRef member) {
    return fromRuntime(object(o)->get(memberInfo(member)->index));
}

ObjectRef RuntimeModel::readSingleLink(ObjectRef o, MemberRef member) {
    return ref(object(o)->get(memberInfo(member)->index).toObject());
}

void RuntimeModel::readMultiLink(ObjectRef o, MemberRef member, std::vector<ObjectRef>& out) {
    const auto& items = object(o)->list(memberInfo(member)->index).items();
    // The links are appended to what the caller already has in out. Null items are skipped, so
    // fewer may be added than were reserved.
    out.reserve(out.size() + items.size());
    for (om::Object* t : items)
        if (t) out.push_back(ref(t));
}

void RuntimeModel::allInstances(ClassRef cls, std::vector<ObjectRef>& out) {
    // Loading must come first: the loop below sees just what memory holds and would miss stored
    // objects not yet loaded.
    if (om::PersistenceController* persistence = system_.persistence()) persistence->loadExtent(*classInfo(cls));
    for (om::Object* o : system_.allInstances(*classInfo(cls))) out.push_back(ref(o));
}

bool RuntimeModel::queriesAttribute(ClassRef cls, MemberRef attribute, const Value& value) const {
    const om::PersistenceController* persistence = system_.persistence();
    if (!persistence || !cls || attribute.kind != MemberKind::Attribute) return false;
    const om::MemberInfo& m = *memberInfo(attribute);
    if (m.isDerived() || !persistence->queriesAttribute(*classInfo(cls), m)) return false;
    // Only a value of the attribute's own kind: the query compares as the expression would, with no conversion.
    switch (m.type) {
    case om::AttributeType::String:
    case om::AttributeType::ShortString:
        return value.isString();
    case om::AttributeType::Integer:
        // The range check is needed because toRuntime narrows to qint32: 2147483648 would reach a
        // query as a different number, so it is refused here.
        return value.isInteger() && value.toInteger() >= std::numeric_limits<qint32>::min() &&
               value.toInteger() <= std::numeric_limits<qint32>::max();
    case om::AttributeType::Double:
        return value.isNumber();
    case om::AttributeType::Boolean:
        return value.isBoolean();
    case om::AttributeType::Blob:
        break;
    }
    return false;
}

void RuntimeModel::findByAttribute(ClassRef cls, const QString& attribute, const Value& value,
                                   std::vector<ObjectRef>& out) {
    om::PersistenceController* persistence = system_.persistence();
    const MemberRef member = findMember(cls, attribute);
    const om::MemberInfo* m = member ? memberInfo(member) : nullptr;
    om::Value wanted;
    bool query = persistence && member.kind == MemberKind::Attribute && !m->isDerived() &&
                 persistence->queriesAttribute(*classInfo(cls), *m);
    if (query) {
        try {
            wanted = toRuntime(value, *m);
        } catch (const om::Error&) {
            query = false;  // a value the attribute cannot hold: the scan finds what equals it, if anything
        }
    }
    if (!query) {
        // The qualified name runs the base class's version. A plain call would dispatch back to
        // this method and recurse without end.
        ObjectModel::findByAttribute(cls, attribute, value, out);
        return;
    }
    for (om::Object* o : persistence->findByAttribute(*classInfo(cls), *m, wanted)) out.push_back(ref(o));
    // A derivation running now depends on the objects in memory (created, deleted, loaded) and on the compared
    // attribute of each: a change may make another object match. Stored objects not loaded cannot change.
    for (om::Object* o : system_.allInstances(*classInfo(cls))) system_.subscribeToMember(*o, *m);
}

// Only what memory holds, whatever a subclass makes of allInstances: a lookup falls back on these objects when its
// query failed, and a derivation watches them, and neither may load the whole extent from the database instead.
void RuntimeModel::allLoadedObjects(ClassRef cls, std::vector<ObjectRef>& out) {
    for (om::Object* o : system_.allInstances(*classInfo(cls))) out.push_back(ref(o));
}

// A stored object with database number 17 gives "17", and an unsaved one with serial 5 gives "-5".
QString RuntimeModel::objectIdText(ObjectRef o) const {
    const om::Object* obj = object(o);
    // An object not stored yet has an internal identifier, negative, until it is saved.
    return obj->dbId() >= 0 ? QString::number(obj->dbId()) : QStringLiteral("-%1").arg(obj->serial());
}

PersistenceState RuntimeModel::persistenceState(ObjectRef o) const {
    switch (object(o)->persistenceState()) {
    case om::PersistenceState::Current:
        return PersistenceState::Current;
    case om::PersistenceState::Modified:
        return PersistenceState::Modified;
    case om::PersistenceState::Invalid:
        return PersistenceState::Invalid;
    case om::PersistenceState::Transient:
        return PersistenceState::Transient;
    case om::PersistenceState::Deleted:
        break;
    }
    return PersistenceState::Other;
}

bool RuntimeModel::isExisting(ObjectRef o) const { return !object(o)->isDeleted(); }
qint64 RuntimeModel::identityNumber(ObjectRef o) const { return qint64(object(o)->serial()); }

// Takes the number identityNumber hands out and builds the runtime's key from it, so 12 is looked
// up as "M12". A negative number gives an empty reference without a lookup.
ObjectRef RuntimeModel::objectByIdentity(qint64 number) const {
    return number < 0 ? ObjectRef{} : ref(system_.objectByKey(QStringLiteral("M%1").arg(number)));
}

ObjectRef RuntimeModel::objectByDatabaseId(qint64 id) { return ref(system_.objectByDbId(id)); }

ObjectRef RuntimeModel::createObject(ClassRef cls) { return ref(system_.create(*classInfo(cls))); }

void RuntimeModel::writeMember(ObjectRef o, MemberRef member, const Value& v) {
    const om::MemberInfo& m = *memberInfo(member);
    // The conversion runs before set is called, so a value the member cannot hold throws and
    // leaves the object as it was.
    object(o)->set(m.index, toRuntime(v, m));
}

quint64 RuntimeModel::subscribeMember(ObjectRef o, MemberRef member, Listener listener) {
    const quint64 id = nextSubscription_++;
    auto sub = std::make_unique<OneShot>(std::move(listener));
    system_.subscribe(*object(o), *memberInfo(member), *sub);
    // The map owns the subscriber while the system was given a reference to it. Moving the
    // unique_ptr leaves the subscriber at the same address. The entry stays after its
    // notification, until unsubscribe or the end of the model.
    subscriptions_[id] = std::move(sub);
    return id;
}

quint64 RuntimeModel::subscribeExtent(ClassRef cls, Listener listener) {
    const quint64 id = nextSubscription_++;
    // Unlike a member subscription, this one is not spent by a notification: the listener is told
    // again at later creations and deletions until it is unsubscribed.
    extentListeners_[id] = {classInfo(cls), std::move(listener)};
    return id;
}

void RuntimeModel::unsubscribe(quint64 id) {
    // Both kinds draw their numbers from nextSubscription_, so a number is in at most one of the
    // two maps and the other erase does nothing. An unknown number is ignored.
    subscriptions_.erase(id);
    extentListeners_.erase(id);
}

void RuntimeModel::objectCreated(om::Object& object) { extentChanged(&object.classInfo()); }
void RuntimeModel::objectDeleted(om::Object& object) { extentChanged(&object.classInfo()); }

void RuntimeModel::extentChanged(const om::ClassInfo* cls) {
    // Listeners are collected before the first is called, since one may subscribe or unsubscribe
    // and so change the map during the walk. As a result, a listener removed by an earlier one in
    // the same round is still told.
    std::vector<Listener> told;
    for (const auto& [id, entry] : extentListeners_)
        if (cls->isA(entry.first)) told.push_back(entry.second);
    for (const Listener& l : told) l();
}

// ---- RuntimeEvaluator ----

Interpreter* InterpreterOf(const om::System& system) {
    // The evaluator interface and InterpreterHost are unrelated types, so the cast has to look at
    // the actual object. It gives null for another kind of evaluator and also when none is
    // installed.
    auto* host = dynamic_cast<InterpreterHost*>(system.expressionEvaluator());
    return host ? &host->interpreter() : nullptr;
}

RuntimeEvaluator::RuntimeEvaluator(om::System& system) : RuntimeEvaluator(std::make_unique<RuntimeModel>(system)) {}

// The interpreter keeps to the model passed in, so model_ must stay declared before interpreter_,
// and interpreter_ before derivations_. The model must not be null.
RuntimeEvaluator::RuntimeEvaluator(std::unique_ptr<RuntimeModel> model)
    : model_(std::move(model)), interpreter_(*model_) {
    model_->system().setExpressionEvaluator(this);
}

// The body runs before the members are destroyed, so the system lets go of this evaluator while
// its model and interpreter still exist.
RuntimeEvaluator::~RuntimeEvaluator() { model_->system().setExpressionEvaluator(nullptr); }

namespace {

// The name of a link read from the object itself ("partOf", "self.partOf"); empty for anything else.
QString OwnLinkName(const Node& n) {
    if (n.kind == Node::Kind::Name && !n.receiver) return n.name;
    // Accepts a single step from self without arrow, parentheses or arguments.
    // "self.partOf.partOf" gives an empty name because its receiver is another call, not self.
    if (n.kind == Node::Kind::Call && !n.arrow && !n.parens && n.args.empty() && n.receiver &&
        n.receiver->kind == Node::Kind::Self)
        return n.name;
    return {};
}

// The link of a multi link derived as "link->union(link.member)" where member is the derived member itself.
const om::MemberInfo* ChainLinkOf(const Expression& expression, const om::MemberInfo& member) {
    const Node& root = expression.root();
    if (root.kind != Node::Kind::Call || !root.arrow || root.lowerName != u"union" || root.args.size() != 1 ||
        !root.receiver || !member.isMulti() || !member.owner)
        return nullptr;
    // Both forms of the link reduce to the same name, so "self.partOf->union(partOf.allParents)"
    // also qualifies for a member allParents. The two link names must agree in case, while the
    // member's name need not; an expression that fails here is simply interpreted.
    const QString link = OwnLinkName(*root.receiver);
    const Node& arg = *root.args.front();
    if (link.isEmpty() || arg.kind != Node::Kind::Call || arg.arrow || arg.parens || !arg.args.empty() || !arg.receiver ||
        arg.name.compare(member.name, Qt::CaseInsensitive) != 0 || OwnLinkName(*arg.receiver) != link)
        return nullptr;
    const om::MemberInfo* l = member.owner->member(link);
    // A link with link objects is read through the persistence, which the interpreter asks for them.
    return l && l->kind == om::MemberKind::SingleLink && !l->isLinkObjects ? l : nullptr;
}

}  // namespace

ExpressionDerivations::Derived& ExpressionDerivations::derivedOf(const om::MemberInfo& member) {
    // Derivations come in runs of one member (a chain, a column of a list): the last one is kept at hand.
    if (&member == lastMember_) return *last_;
    // The entry is keyed by the member's address and exists before the parse. If the parse throws,
    // the expression stays null and the next call tries again. References into a std::map survive
    // later insertions, which keeps last_ valid.
    Derived& derived = parsed_[&member];
    if (!derived.expression) {
        derived.expression = interpreter_.parse(member.expression);
        derived.chainLink = ChainLinkOf(*derived.expression, member);
    }
    lastMember_ = &member;
    last_ = &derived;
    return derived;
}

void ExpressionDerivations::derive(om::Derivation& d) {
    const Derived* derived = nullptr;
    try {
        derived = &derivedOf(d.member);
    } catch (const Error& e) {
        throw om::Error(QStringLiteral("%1.%2: %3").arg(d.self.classInfo().name, d.member.name, e.message()));
    }
    // When deriveChain returns false the member is interpreted like any other, so the shortcut may
    // decline without losing the result.
    if (derived->chainLink && d.deriveChain(*derived->chainLink)) return;
    Value result;
    try {
        result = interpreter_.evaluate(*derived->expression, RuntimeModel::value(&d.self));
    } catch (const Error& e) {
        throw om::Error(QStringLiteral("%1.%2: %3").arg(d.self.classInfo().name, d.member.name, e.message()));
    }
    if (d.member.isMulti()) {
        d.list.clear();
        // A single object is treated as a collection of one. Elements that are not objects are
        // dropped without an error, and the others keep their order.
        const Value all = result.asCollection();
        for (const Value& e : all.elements())
            if (e.isObject()) d.list.push_back(RuntimeModel::object(e.toObject()));
        return;
    }
    // Outside the try because toRuntime already throws om::Error naming the class and member.
    d.value = RuntimeModel::toRuntime(result, d.member);
}

void RuntimeEvaluator::evaluate(om::Derivation& d) {
    // Counted before deriving, so a derivation that throws is counted too. The levels are added
    // afterwards from what the derivation then holds: with levelsAbove at 3, one call adds 4.
    ++evaluations_;
    derivations_.derive(d);
    evaluations_ += int(d.levelsAbove);
}

QStringList RuntimeEvaluator::checkExpressions() {
    QStringList errors;
    for (const auto& cls : model_->system().typeSystem().classes()) {
        // Going through own members reports a faulty expression once, under the class that
        // declares it, and not again for subclasses. Nothing is evaluated, so a member that parses
        // can still fail when derived.
        for (const auto& m : cls->ownMembers) {
            if (m->derivation != om::DerivationKind::Expression) continue;
            try {
                interpreter_.parse(m->expression);
            } catch (const Error& e) {
                errors << QStringLiteral("%1.%2: %3").arg(cls->name, m->name, e.message());
            }
        }
    }
    return errors;
}

}  // namespace om::ocl

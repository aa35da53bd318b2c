#pragma once

// The object-model runtime (om::System) seen by the interpreter, and the interpreter installed as the runtime's
// evaluator of expression-derived members.
//
//   om::System system(types);
//   om::ocl::RuntimeEvaluator ocl(system);   // installs itself; removes itself when destroyed
//   object->get("nameAndDocument");          // derived by its model expression
//   ocl.interpreter().evaluate("parts->select(visible)", om::ocl::RuntimeModel::ref(group));

#include "platform/objectmodel/Object.h"
#include "platform/objectmodel/System.h"
#include "platform/objectmodel/ocl/Interpreter.h"

#include <map>
#include <memory>

namespace om::ocl {

class RuntimeModel : public ObjectModel, private om::SystemObserver {
public:
    explicit RuntimeModel(om::System& system);
    ~RuntimeModel() override;

    om::System& system() const { return system_; }
    static ObjectRef ref(const om::Object* object) { return ObjectRef{object}; }
    static Value value(const om::Object* object) { return Value(ref(object)); }
    static om::Object* object(ObjectRef r) { return const_cast<om::Object*>(static_cast<const om::Object*>(r.p)); }
    static const om::ClassInfo* classInfo(ClassRef c) { return static_cast<const om::ClassInfo*>(c.p); }
    static const om::MemberInfo* memberInfo(MemberRef m) { return static_cast<const om::MemberInfo*>(m.p); }

    // Conversions between the runtime's member values and expression values.
    static Value fromRuntime(const om::Value& v);
    static om::Value toRuntime(const Value& v, const om::MemberInfo& member);

    ClassRef findClass(const QString& name) const override;
    QString className(ClassRef cls) const override;
    ClassRef superClass(ClassRef cls) const override;
    ClassRef classOf(ObjectRef object) const override;
    MemberRef findMember(ClassRef cls, const QString& name) const override;
    QString memberName(MemberRef member) const override;
    Value readAttribute(ObjectRef object, MemberRef member) override;
    ObjectRef readSingleLink(ObjectRef object, MemberRef member) override;
    void readMultiLink(ObjectRef object, MemberRef member, std::vector<ObjectRef>& out) override;
    // With a persistence attached, allInstances first has it load the stored objects of the class (once per class);
    // and findByAttribute over a stored attribute runs as its query with the value bound.
    void allInstances(ClassRef cls, std::vector<ObjectRef>& out) override;
    void allLoadedObjects(ClassRef cls, std::vector<ObjectRef>& out) override;
    void findByAttribute(ClassRef cls, const QString& attribute, const Value& value,
                         std::vector<ObjectRef>& out) override;
    bool queriesAttribute(ClassRef cls, MemberRef attribute, const Value& value) const override;
    QString objectIdText(ObjectRef object) const override;
    PersistenceState persistenceState(ObjectRef object) const override;
    bool isExisting(ObjectRef object) const override;
    qint64 identityNumber(ObjectRef object) const override;
    ObjectRef objectByIdentity(qint64 number) const override;
    ObjectRef objectByDatabaseId(qint64 id) override;
    ObjectRef createObject(ClassRef cls) override;
    void writeMember(ObjectRef object, MemberRef member, const Value& value) override;
    quint64 subscribeMember(ObjectRef object, MemberRef member, Listener listener) override;
    quint64 subscribeExtent(ClassRef cls, Listener listener) override;
    void unsubscribe(quint64 id) override;

private:
    class OneShot;
    void objectCreated(om::Object& object) override;
    void objectDeleted(om::Object& object) override;
    void extentChanged(const om::ClassInfo* cls);

    om::System& system_;
    quint64 nextSubscription_ = 1;
    std::map<quint64, std::unique_ptr<OneShot>> subscriptions_;
    // Listeners of class extents, told when an object of the class or a subclass is created or deleted.
    std::map<quint64, std::pair<const om::ClassInfo*, Listener>> extentListeners_;
};

// An evaluator of expression-derived members that evaluates with an interpreter of its own. Code that evaluates
// expressions of its own over a system (designation fields, automation requests) uses that interpreter, so that
// it reads the objects the way the system's derived members read them (a database behind it included).
class InterpreterHost {
public:
    virtual ~InterpreterHost() = default;
    virtual Interpreter& interpreter() = 0;
};

// The interpreter of the evaluator installed in the system; none when the system has no such evaluator.
Interpreter* InterpreterOf(const om::System& system);

// Derives expression members with an interpreter, each member's text parsed once. A member derived as
// "link->union(link.member)" (the chain of parents of a tree: "partOf->union(partOf.allParents)") is derived without
// the interpreter: the object at the link followed by that object's own list, shared rather than copied
// (om::ObjectChain), so that a chain of N stale lists costs N steps. Every evaluator of the runtime derives through it.
class ExpressionDerivations {
public:
    explicit ExpressionDerivations(Interpreter& interpreter) : interpreter_(interpreter) {}
    // Failures reach the runtime's callers as om::Error carrying the interpreter's message.
    void derive(om::Derivation& derivation);

private:
    struct Derived {
        std::shared_ptr<const Expression> expression;
        const om::MemberInfo* chainLink = nullptr;  // the link of a chain member
    };
    Derived& derivedOf(const om::MemberInfo& member);

    Interpreter& interpreter_;
    // Parsed derivations by member: the text of a member is hashed once, not at every derivation.
    std::map<const om::MemberInfo*, Derived> parsed_;
    const om::MemberInfo* lastMember_ = nullptr;
    Derived* last_ = nullptr;
};

// Derives the runtime's expression members with the interpreter. Members and extents an evaluation reads are
// subscribed by the runtime itself, so a derived value is computed again only after what it read changed.
// Installs itself as the system's evaluator of expression-derived members while it lives.
class RuntimeEvaluator : public om::ExpressionEvaluator, public InterpreterHost {
public:
    explicit RuntimeEvaluator(om::System& system);
    // Over a model of the caller's kind (one that reads extents and lookups its own way).
    explicit RuntimeEvaluator(std::unique_ptr<RuntimeModel> model);
    ~RuntimeEvaluator() override;
    RuntimeEvaluator(const RuntimeEvaluator&) = delete;
    RuntimeEvaluator& operator=(const RuntimeEvaluator&) = delete;

    RuntimeModel& model() { return *model_; }
    const RuntimeModel& model() const { return *model_; }
    Interpreter& interpreter() override { return interpreter_; }

    // Failures reach the runtime's callers as om::Error carrying the interpreter's message.
    void evaluate(om::Derivation& derivation) override;

    // Parses every expression-derived member of the type system; "Class.member: message" for each that
    // does not parse (none for a sound model).
    QStringList checkExpressions();

    // Number of derivations so far (what a test of "computed again only when needed" counts).
    int evaluations() const { return evaluations_; }

private:
    int evaluations_ = 0;
    std::unique_ptr<RuntimeModel> model_;
    Interpreter interpreter_;
    ExpressionDerivations derivations_{interpreter_};
};

}  // namespace om::ocl

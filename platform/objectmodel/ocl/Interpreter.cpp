/*
 * Evaluates parsed expressions by walking their syntax tree over an object model.
 * Interpreter::evaluate() builds one Evaluator per call, and eval() dispatches on the node kind
 * and recurses, passing a chain of Frames that says what a bare name refers to. Names and calls
 * end in a model read, which is reported to the observer, or in an operation from the registry.
 * Lookups are kept in the nodes themselves, so trees shared between interpreters check model and
 * registry before reusing them. Depth and step counters belong to the thread and therefore span
 * nested evaluations.
 */
#include "platform/objectmodel/ocl/Interpreter.h"

#include "platform/objectmodel/ocl/OwnOperations.h"
#include "platform/objectmodel/ocl/Semantics.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <numeric>

namespace om::ocl {

// Variables -------------------------------------------------------------------------------------------------

Variables::Variables(std::initializer_list<std::pair<QString, Value>> values) {
    // Names go through set(), so two that differ only in case are one variable, and the later
    // value wins.
    for (const auto& [name, value] : values) set(name, value);
}

void Variables::set(const QString& name, const Value& value) { values_.insert(name.toLower(), value); }
void Variables::remove(const QString& name) { values_.remove(name.toLower()); }

// The pointer refers to the stored value, so it must not be used after the variables change. Names
// are folded to lower case here as in set(): a value set as "Total" is found as "TOTAL".
const Value* Variables::find(const QString& name) const {
    if (values_.isEmpty()) return nullptr;
    auto it = values_.constFind(name.toLower());
    return it == values_.constEnd() ? nullptr : &*it;
}

// Registry --------------------------------------------------------------------------------------------------

quint64 OperationRegistry::NextGeneration() {
    // One counter serves all registries. A new registry at the address of a destroyed one
    // therefore gets numbers not handed out before, and a NodeCache filled from the old one is not
    // taken for current.
    static std::atomic<quint64> last{0};
    return ++last;
}

void OperationRegistry::add(Operation operation) {
    // A new generation makes every NodeCache look its operations up again, so no node goes on
    // using a pointer found before this change.
    generation_ = NextGeneration();
    const QString key = operation.name.toLower();
    auto& index = operation.onCollection ? collectionOps_ : valueOps_;
    auto it = index.constFind(key);
    if (it != index.constEnd()) {
        // An operation of the same name and receiver kind is replaced in its slot, which leaves
        // the indexes of the others intact. Adding "Size" for collections replaces a collection
        // "size" but not a value operation "size".
        operations_[size_t(*it)] = std::move(operation);
        return;
    }
    index.insert(key, int(operations_.size()));
    operations_.push_back(std::move(operation));
}

// The name must already be in lower case, as Node::lowerName is; it is not folded here.
const Operation* OperationRegistry::find(const QString& lowerName, bool onCollection) const {
    const auto& index = onCollection ? collectionOps_ : valueOps_;
    auto it = index.constFind(lowerName);
    return it == index.constEnd() ? nullptr : &operations_[size_t(*it)];
}

// Names come in the order of first registration. One registered for both values and collections
// appears twice.
QStringList OperationRegistry::names() const {
    QStringList out;
    for (const Operation& op : operations_) out << op.name;
    return out;
}

// Context ---------------------------------------------------------------------------------------------------

ObjectModel& EvalContext::model() const { return interpreter_.model(); }
const Environment& EvalContext::environment() const { return interpreter_.environment(); }

// The position is 0-based inside the evaluator and 1-based in the error: a node at index 4 is
// reported at position 5.
void EvalContext::fail(const QString& message) const {
    throw EvalError(QStringLiteral("Error in expression \"%1\" at position %2: %3")
                        .arg(expression_.text())
                        .arg(position + 1)
                        .arg(message),
                    expression_.text(), position + 1);
}

bool IsKindOf(const ObjectModel& model, const Value& value, ClassRef cls) {
    return value.isObject() && cls && model.isKindOf(model.classOf(value.toObject()), cls);
}

// Evaluator -------------------------------------------------------------------------------------------------

namespace {

// Nesting of node evaluations on this thread, across the evaluations that derived members start inside
// one another: a cycle in the data (a tree whose parent chain loops) ends in an error, not a crash.
thread_local int evalDepth = 0;
constexpr int kMaxEvalDepth = 2500;
// The bound of StepLimit on this thread.
thread_local bool stepLimitActive = false;
thread_local qint64 stepLimitRemaining = 0;

// Expects a lower-case name. A name listed here also needs its branch in iterate(), since whatever
// no branch there handles is treated as an ordering.
bool IsIteratorOperation(const QString& n) {
    return n == u"select" || n == u"reject" || n == u"collect" || n == u"exists" || n == u"forall" ||
           n == u"orderby" || n == u"orderdescending" || n == u"sortedby" || n == u"any" || n == u"one" ||
           n == u"isunique" || n == u"collectnested";
}

// Frames live on the C++ stack and point to the frame of the enclosing evaluation, so a frame must
// not be kept after the eval() it was made for. The outermost one has self as its subject and no
// variable.
struct Frame {
    Value subject;            // the implicit object: self, or the element of the innermost iterator
    const QString* variable;  // the iterator's declared variable, if any
    const Frame* outer;
};

class Evaluator {
public:
    Evaluator(Interpreter& interpreter, const Expression& expression, const Variables& variables, ReadObserver* observer)
        : ctx_(interpreter, expression, observer), model_(interpreter.model()), ops_(interpreter.operations()),
          variables_(variables), observer_(observer) {}

    Value run(const Value& self) {
        self_ = self;
        Frame root{self, nullptr, nullptr};
        return eval(ctx_.expression().root(), root);
    }

private:
    struct DepthGuard {
        Evaluator& e;
        DepthGuard(Evaluator& ev, const Node& n) : e(ev) {
            // Each node evaluation costs one step: with a limit of 3 the counter goes 2, 1, 0 and
            // the fourth node fails at -1. The counter then stays negative, so if selectByQuery()
            // swallows the error, the next node raises it again.
            if (stepLimitActive && --stepLimitRemaining < 0) {
                e.ctx_.position = n.position;
                e.ctx_.fail(QStringLiteral("evaluation step limit reached"));
            }
            if (++evalDepth > kMaxEvalDepth) {
                // The destructor does not run for a guard whose constructor throws, so the
                // increment is undone here. The step check above throws before the increment and
                // has nothing to undo.
                --evalDepth;
                e.ctx_.position = n.position;
                e.ctx_.fail(QStringLiteral("evaluation nested too deeply (a derivation that depends on itself?)"));
            }
        }
        ~DepthGuard() { --evalDepth; }
    };

    [[noreturn]] void fail(const Node& n, const QString& message) {
        ctx_.position = n.position;
        ctx_.fail(message);
    }

    Value eval(const Node& n, const Frame& frame) {
        DepthGuard guard(*this, n);
        switch (n.kind) {
        case Node::Kind::Literal:
            return n.value;
        case Node::Kind::Self:
            return self_;
        case Node::Kind::Name:
            return evalName(n, frame);
        case Node::Kind::Call:
            return evalCall(n, frame);
        case Node::Kind::Unary:
            return evalUnary(n, frame);
        case Node::Kind::Binary:
            return evalBinary(n, frame);
        case Node::Kind::If:
            // Only the chosen branch is evaluated, so errors and reads of the other one do not
            // occur. A nil condition takes the else branch.
            return truth(n.args[0].get(), eval(*n.args[0], frame)) ? eval(*n.args[1], frame) : eval(*n.args[2], frame);
        }
        return {};
    }

    // A condition: nil counts as false; anything but a Boolean or nil is an error.
    bool truth(const Node* n, const Value& v) {
        if (v.isBoolean()) return v.toBool();
        if (v.isNil()) return false;
        fail(*n, QStringLiteral("a Boolean value expected, found %1").arg(v.debugText()));
    }

    // The value operation, collection operation and iterator the node's name denotes.
    const NodeCache& resolveOperations(const Node& n) {
        NodeCache& c = n.cached();
        // Both address and generation must match: the tree may have been evaluated last by an
        // interpreter with another registry, or this registry may have gained an operation since.
        if (c.registry == &ops_ && c.generation == ops_.generation()) return c;
        c.valueOp = ops_.find(n.lowerName, false);
        c.collectionOp = ops_.find(n.lowerName, true);
        c.iterator = IsIteratorOperation(n.lowerName);
        c.registry = &ops_;
        c.generation = ops_.generation();
        return c;
    }
    const Operation* valueOp(const Node& n) { return resolveOperations(n).valueOp; }
    const Operation* collectionOp(const Node& n) { return resolveOperations(n).collectionOp; }
    bool isIterator(const Node& n) { return resolveOperations(n).iterator; }

    // Finds the node's member in the object's class, remembering the last class only. A failed
    // lookup is remembered as well, so a class without the member is not searched again for each
    // of its objects. The model's serial guards against a class found in another model.
    MemberRef memberOf(const Node& n, ObjectRef object) {
        const ClassRef cls = model_.classOf(object);
        NodeCache& c = n.cached();
        if (!(c.cls == cls) || !c.cls || c.model != model_.serial()) {
            c.member = model_.findMember(cls, n.name);
            c.exact = c.member && model_.memberName(c.member) == n.name;
            c.cls = cls;
            c.model = model_.serial();
        }
        return c.member;
    }

    Value readMember(ObjectRef object, MemberRef member) {
        // The read is reported before it happens, so the observer knows of it even when the model
        // throws.
        if (observer_) observer_->memberRead(object, member);
        switch (member.kind) {
        case MemberKind::Attribute:
            return model_.readAttribute(object, member);
        case MemberKind::SingleLink:
            return Value(model_.readSingleLink(object, member));
        case MemberKind::MultiLink: {
            std::vector<ObjectRef> targets;
            model_.readMultiLink(object, member, targets);
            ValueList list;
            list.reserve(targets.size());
            for (ObjectRef t : targets) list.emplace_back(t);
            return Value(std::move(list));
        }
        case MemberKind::None:
            break;
        }
        return {};
    }

    Value evalName(const Node& n, const Frame& frame) {
        // Iterator variables come first, from the innermost outwards, then the variables of the
        // evaluation; both hide members and classes of the same name. isVariableName() relies on
        // the same precedence and has to change together with this.
        for (const Frame* f = &frame; f; f = f->outer)
            if (f->variable && f->variable->compare(n.name, Qt::CaseInsensitive) == 0) return f->subject;
        if (const Value* v = variables_.find(n.name)) return *v;
        if (n.preferType) {
            if (ClassRef cls = model_.findClass(n.name)) return Value(cls);
        }
        // A member of the implicit object, searched from the innermost iterator outwards. A name written
        // exactly as a member is that member; one written exactly as a class ("Material" where the object
        // has a member "material") is the class; otherwise the member is preferred.
        ObjectRef owner;
        MemberRef member;
        for (const Frame* f = &frame; f && !member; f = f->outer) {
            // Subjects that are not objects are skipped. Inside an iteration over numbers, a bare
            // name can therefore still reach a member of the enclosing object.
            if (!f->subject.isObject()) continue;
            owner = f->subject.toObject();
            member = memberOf(n, owner);
        }
        // A member found means memberOf() has run, so the cache exists, and its exact flag belongs
        // to the owner's class because the search stopped there.
        if (member && n.cache->exact) return readMember(owner, member);
        const ClassRef cls = model_.findClass(n.name);
        if (cls && (!member || model_.className(cls) == n.name)) return Value(cls);
        if (member) return readMember(owner, member);
        if (cls) return Value(cls);
        // An operation without arguments on the implicit object ("innerBoldID").
        if (const Operation* op = valueOp(n); op && op->minArgs == 0 && !frame.subject.isNil())
            return dotCall(n, frame.subject, {});
        // Nothing to navigate from: nil has no members, and its members are nil.
        if (frame.subject.isNil() && !frame.outer) return {};
        fail(n, QStringLiteral("unknown name '%1'").arg(n.name));
    }

    ValueList evalArgs(const Node& n, const Frame& frame) {
        ValueList args;
        args.reserve(n.args.size());
        for (const auto& a : n.args) args.push_back(eval(*a, frame));
        return args;
    }

    // An operation accepting 1 to 2 arguments and given 3 fails with "takes 1 to 2 argument(s), 3
    // given"; with equal bounds a single number is shown.
    void checkArity(const Node& n, const Operation& op, size_t count) {
        if (int(count) < op.minArgs || int(count) > op.maxArgs)
            fail(n, QStringLiteral("operation %1 takes %2 argument(s), %3 given")
                        .arg(op.name)
                        .arg(op.minArgs == op.maxArgs ? QString::number(op.minArgs)
                                                      : QStringLiteral("%1 to %2").arg(op.minArgs).arg(op.maxArgs))
                        .arg(count));
    }

    Value evalCall(const Node& n, const Frame& frame) {
        // Tried before the receiver is evaluated, because evaluating "Class.allInstances" would
        // already load the extent that the query is meant to spare.
        if (n.arrow && n.receiver && n.lowerName == u"select") {
            if (Value v; selectByQuery(n, frame, v)) return v;
        }
        Value receiver = n.receiver ? eval(*n.receiver, frame) : frame.subject;
        // An operation written without a receiver, "select(...)", applies to the implicit object.
        const bool collectionCall =
            n.arrow || (!n.receiver && (isIterator(n) || (collectionOp(n) && !valueOp(n))));
        // A class answers a few names itself. For any other name typeCall() returns false and the
        // class goes on as an ordinary receiver.
        if (receiver.isType()) {
            if (Value v; typeCall(n, receiver.toType(), v)) return v;
        }
        if (collectionCall) return arrowCall(n, receiver, frame);
        // Arguments are evaluated once, in the frame of the call. When the receiver is a
        // collection, names in them refer to the implicit object of the call, not to the element
        // being navigated.
        const ValueList args = evalArgs(n, frame);
        if (receiver.isCollection()) {
            // Navigation over a collection collects: the results of every element, flattened, nil left out.
            // Elements of a class without the member contribute nothing (a list of tree elements holds
            // groups and leaves); a member that no element has is an error.
            ValueList out;
            size_t without = 0;
            const bool isOperation = valueOp(n) != nullptr;
            for (const Value& e : receiver.elements()) {
                if (!isOperation && !n.parens && e.isObject() && !memberOf(n, e.toObject())) {
                    ++without;
                    continue;
                }
                Value r = dotCall(n, e, args);
                // Flattening goes one level deep: results 1, nil and {2, 3} give {1, 2, 3}.
                if (r.isCollection()) out.insert(out.end(), r.elements().begin(), r.elements().end());
                else if (!r.isNil()) out.push_back(std::move(r));
            }
            // With five elements of which two lack the member, the other three supply the result.
            // When all five lack it, this call is made for the error it raises on the first
            // element. An empty collection has no misses and gives an empty result.
            if (without && without == receiver.elements().size()) dotCall(n, receiver.elements().front(), args);
            return Value(std::move(out));
        }
        return dotCall(n, receiver, args);
    }

    // "Class.allInstances->select(attribute = value)", the value a literal, a variable or a navigation from self
    // or a variable: when the model finds objects by that attribute with a query (a database attached), the
    // select is that query, with the value bound, and the extent is not loaded. Anything else, or a model without
    // queries, is evaluated as written.
    bool selectByQuery(const Node& n, const Frame& frame, Value& out) {
        const Node& source = *n.receiver;
        // Requires exactly one argument and a plain "Name.allInstances" as the source. Returning
        // false at any point leaves the out value unset, and evalCall() carries on with the
        // ordinary evaluation.
        if (n.args.size() != 1 || source.kind != Node::Kind::Call || source.arrow || source.lowerName != u"allinstances" ||
            !source.args.empty() || !source.receiver || source.receiver->kind != Node::Kind::Name)
            return false;
        const Node& body = *n.args[0];
        if (body.kind != Node::Kind::Binary || body.lowerName != u"=") return false;
        // The name is resolved like any other, so a variable holding a class works here, and one
        // holding something else falls back.
        const Value type = evalName(*source.receiver, frame);
        if (!type.isType()) return false;
        const ClassRef cls = type.toType();
        // Either side may be the attribute. In "'x' = name" the left side yields none, so the
        // right one is tried and the literal on the left becomes the value.
        MemberRef attribute = elementAttribute(*body.args[0], n, frame, cls);
        const Node* valueNode = body.args[1].get();
        if (!attribute) {
            attribute = elementAttribute(*body.args[1], n, frame, cls);
            valueNode = body.args[0].get();
        }
        // Comparing two attributes, as in "name = code", ends here: code is read from each element
        // and is no single value to bind.
        if (!attribute || !isFixedValue(*valueNode, n, frame)) return false;
        Value value;
        try {
            value = eval(*valueNode, frame);
        } catch (const Error&) {
            return false;  // evaluated as written, the value is reached only when the extent has an element
        }
        if (value.isNil() || !model_.queriesAttribute(cls, attribute, value)) return false;
        if (observer_) {
            // What a kept value depends on: the extent, and the compared attribute of every object in memory.
            observer_->extentRead(cls);
            // Objects that do not match now are included, since a change of their attribute can
            // make them match and the kept result would then be wrong.
            std::vector<ObjectRef> loaded;
            model_.allLoadedObjects(cls, loaded);
            for (ObjectRef o : loaded) observer_->memberRead(o, attribute);
        }
        std::vector<ObjectRef> found;
        ctx_.position = n.position;
        // Passes the model's own spelling of the attribute, which may differ in case from the one
        // in the expression.
        model_.findByAttribute(cls, model_.memberName(attribute), value, found);
        ValueList list;
        list.reserve(found.size());
        for (ObjectRef o : found) list.emplace_back(o);
        out = Value(std::move(list));
        return true;
    }

    bool isVariableName(const QString& name, const Node& select, const Frame& frame) const {
        // The select's own variable has to be tested separately, because no frame exists for it
        // before the iteration starts.
        if (!select.iteratorVariable.isEmpty() && select.iteratorVariable.compare(name, Qt::CaseInsensitive) == 0)
            return true;
        for (const Frame* f = &frame; f; f = f->outer)
            if (f->variable && f->variable->compare(name, Qt::CaseInsensitive) == 0) return true;
        return variables_.find(name) != nullptr;
    }

    // The attribute of the selected element a side of the comparison reads ("name", or "m.name" with the
    // select's own variable m); none for anything else.
    MemberRef elementAttribute(const Node& side, const Node& select, const Frame& frame, ClassRef cls) {
        QString name;
        if (side.kind == Node::Kind::Name) {
            // A variable of this name would win over the member in evalName(), so the side is not
            // an attribute of the element.
            if (isVariableName(side.name, select, frame)) return {};
            name = side.name;
        } else if (side.kind == Node::Kind::Call && !side.arrow && !side.parens && side.args.empty() && side.receiver &&
                   side.receiver->kind == Node::Kind::Name && !select.iteratorVariable.isEmpty() &&
                   side.receiver->name.compare(select.iteratorVariable, Qt::CaseInsensitive) == 0) {
            name = side.name;
        } else {
            return {};
        }
        const MemberRef member = model_.findMember(cls, name);
        // Links do not qualify; a select comparing one is evaluated as written.
        if (member.kind != MemberKind::Attribute) return {};
        // A name that is no exact member but exactly a class denotes the class.
        if (side.kind == Node::Kind::Name && model_.memberName(member) != name) {
            const ClassRef named = model_.findClass(name);
            if (named && model_.className(named) == name) return {};
        }
        return member;
    }

    // A value the same for every element: a literal, a variable that is not the select's own, or a navigation
    // from one of these or from self ("self.objectID").
    bool isFixedValue(const Node& side, const Node& select, const Frame& frame) const {
        switch (side.kind) {
        case Node::Kind::Literal:
        case Node::Kind::Self:
            return true;
        case Node::Kind::Unary:
            return side.lowerName == u"-" && side.args[0]->kind == Node::Kind::Literal;
        case Node::Kind::Name:
            if (!select.iteratorVariable.isEmpty() &&
                select.iteratorVariable.compare(side.name, Qt::CaseInsensitive) == 0)
                return false;
            // A bare name that is no variable would be looked up on the element first, so it may
            // differ from element to element.
            return isVariableName(side.name, select, frame);
        case Node::Kind::Call:
            // Checks a navigation from its end back to its start: "self.owner.code" passes through
            // two calls and reaches Self, while "m.code" with the select's own m is refused at the
            // name.
            return !side.arrow && side.args.empty() && side.receiver && isFixedValue(*side.receiver, select, frame);
        default:
            return false;
        }
    }

    bool typeCall(const Node& n, ClassRef cls, Value& out) {
        if (n.lowerName == u"allinstances" || n.lowerName == u"allloadedobjects") {
            // The extent is reported even if it turns out empty, so a kept result becomes stale
            // when the first object of the class appears.
            if (observer_) observer_->extentRead(cls);
            std::vector<ObjectRef> objects;
            if (n.lowerName == u"allinstances") model_.allInstances(cls, objects);
            else model_.allLoadedObjects(cls, objects);
            ValueList list;
            list.reserve(objects.size());
            for (ObjectRef o : objects) list.emplace_back(o);
            out = Value(std::move(list));
            return true;
        }
        if (n.lowerName == u"emptylist") {
            out = Value::emptyCollection();
            return true;
        }
        // These answer only to the dot; after an arrow the same names go on to arrowCall().
        if (!n.arrow && (n.lowerName == u"typename" || n.lowerName == u"name" || n.lowerName == u"asstring")) {
            out = model_.className(cls);
            return true;
        }
        return false;
    }

    Value dotCall(const Node& n, const Value& receiver, const ValueList& args) {
        // Without parentheses a member hides an operation of the same name; "x.size()" skips the
        // member and calls the operation.
        if (receiver.isObject() && !n.parens) {
            const ObjectRef object = receiver.toObject();
            if (MemberRef m = memberOf(n, object)) return readMember(object, m);
        }
        const Operation* op = valueOp(n);
        if (!op) {
            // Navigation from nil gives nil even for a name that is no operation, so a chain of
            // links may end early without an error.
            if (receiver.isNil()) return {};
            if (receiver.isObject())
                fail(n, QStringLiteral("class %1 has no member or operation '%2'")
                            .arg(model_.className(model_.classOf(receiver.toObject())), n.name));
            fail(n, QStringLiteral("unknown operation '%1'").arg(n.name));
        }
        // Checked before nil is handled, so a wrong number of arguments is an error for a nil
        // receiver too.
        checkArity(n, *op, args.size());
        // Set after the arguments have been evaluated, since evaluating them can move the position
        // to an inner node, and errors from the operation should name this one.
        ctx_.position = n.position;
        if (receiver.isNil()) {
            switch (op->nilReceiver) {
            case NilReceiver::GivesNil:
                return {};
            case NilReceiver::AsEmptyText:
                return op->function(ctx_, Value(QString()), args);
            case NilReceiver::Passed:
                break;
            }
        }
        return op->function(ctx_, receiver, args);
    }

    Value arrowCall(const Node& n, const Value& receiver, const Frame& frame) {
        const Value collection = receiver.asCollection();
        // An iterator's argument is not evaluated here but handed over as a tree, to be run once
        // per element.
        if (isIterator(n)) {
            if (n.args.size() != 1) fail(n, QStringLiteral("operation %1 takes 1 argument(s), %2 given").arg(n.name).arg(n.args.size()));
            return iterate(n, collection, frame);
        }
        const Operation* op = collectionOp(n);
        if (!op) fail(n, QStringLiteral("unknown collection operation '%1'").arg(n.name));
        const ValueList args = evalArgs(n, frame);
        checkArity(n, *op, args.size());
        ctx_.position = n.position;
        return op->function(ctx_, collection, args);
    }

    Value iterate(const Node& n, const Value& collection, const Frame& frame) {
        const Node& body = *n.args[0];
        const QString* variable = n.iteratorVariable.isEmpty() ? nullptr : &n.iteratorVariable;
        const ValueList& items = collection.elements();
        auto bodyOf = [&](const Value& e) {
            // The element becomes the implicit object and, if a variable is declared, that
            // variable's value too. The link to the enclosing frame keeps outer names within
            // reach.
            Frame inner{e, variable, &frame};
            return eval(body, inner);
        };
        const QString& name = n.lowerName;
        if (name == u"select" || name == u"reject") {
            const bool keep = name == u"select";
            ValueList out;
            // A nil condition counts as false, so for results true, nil and false select keeps the
            // first element and reject the other two.
            for (const Value& e : items)
                if (truth(&body, bodyOf(e)) == keep) out.push_back(e);
            return Value(std::move(out));
        }
        if (name == u"collect" || name == u"collectnested") {
            ValueList out;
            out.reserve(items.size());
            for (const Value& e : items) {
                Value r = bodyOf(e);
                // For results {1, 2}, nil and 3, collect gives {1, 2, 3} and collectnested gives
                // {{1, 2}, 3}; nil results are dropped by both.
                if (r.isCollection() && name == u"collect") out.insert(out.end(), r.elements().begin(), r.elements().end());
                else if (!r.isNil()) out.push_back(std::move(r));
            }
            return Value(std::move(out));
        }
        if (name == u"exists") {
            // Stops at the first hit, so later elements are neither evaluated nor reported as
            // read. An empty collection gives false.
            for (const Value& e : items)
                if (truth(&body, bodyOf(e))) return true;
            return false;
        }
        if (name == u"forall") {
            // Stops at the first element that fails, nil included. An empty collection gives true.
            for (const Value& e : items)
                if (!truth(&body, bodyOf(e))) return false;
            return true;
        }
        if (name == u"any") {
            for (const Value& e : items)
                if (truth(&body, bodyOf(e))) return e;
            return {};
        }
        if (name == u"one") {
            int hits = 0;
            // Runs through all elements, even after a second hit.
            for (const Value& e : items) hits += truth(&body, bodyOf(e)) ? 1 : 0;
            return hits == 1;
        }
        if (name == u"isunique") {
            ValueList keys;
            for (const Value& e : items) keys.push_back(bodyOf(e));
            // Keys a, b, a leave a set of 2 against 3 keys, which gives false. An empty collection
            // is unique.
            return Value(AsSet(keys)).count() == qsizetype(keys.size());
        }
        // orderby, orderBy, sortedBy, orderdescending
        ValueList keys;
        keys.reserve(items.size());
        // Nil keys are kept, unlike in collect, because keys[i] has to stay the key of items[i].
        for (const Value& e : items) keys.push_back(bodyOf(e));
        return Value(OrderBy(items, keys, name == u"orderdescending"));
    }

    Value evalUnary(const Node& n, const Frame& frame) {
        const Value v = eval(*n.args[0], frame);
        // Nil counts as false here, so "not nil" is true, whereas a minus before nil gives nil.
        if (n.lowerName == u"not") return !truth(n.args[0].get(), v);
        if (v.isNil()) return {};
        if (v.isInteger()) return -v.toInteger();
        if (v.isReal()) return -v.toReal();
        fail(n, QStringLiteral("a number expected after '-', found %1").arg(v.debugText()));
    }

    Value evalBinary(const Node& n, const Frame& frame) {
        const QString& op = n.lowerName;
        const Node& ln = *n.args[0];
        const Node& rn = *n.args[1];
        // The right side is evaluated only when the left one does not decide the result, so "x <>
        // nil and x.size > 2" does not reach the second part for a nil x. With implies, a false or
        // nil left side gives true at once.
        if (op == u"and") return truth(&ln, eval(ln, frame)) && truth(&rn, eval(rn, frame));
        if (op == u"or") return truth(&ln, eval(ln, frame)) || truth(&rn, eval(rn, frame));
        if (op == u"implies") return !truth(&ln, eval(ln, frame)) || truth(&rn, eval(rn, frame));
        const Value a = eval(ln, frame);
        const Value b = eval(rn, frame);
        if (op == u"xor") return truth(&ln, a) != truth(&rn, b);
        if (op == u"=") return OclEquals(a, b);
        if (op == u"<>") return !OclEquals(a, b);
        if (op == u"<" || op == u">" || op == u"<=" || op == u">=") {
            const std::optional<int> c = OclCompare(a, b);
            if (!c) {
                // Where no order exists and a side is nil, all four comparisons are false, so "not
                // (a < b)" does not mean "a >= b" for nil.
                if (a.isNil() || b.isNil()) return false;
                fail(n, QStringLiteral("%1 and %2 cannot be compared").arg(a.debugText(), b.debugText()));
            }
            if (op == u"<") return *c < 0;
            if (op == u">") return *c > 0;
            if (op == u"<=") return *c <= 0;
            return *c >= 0;
        }
        QString error;
        Value r = Arithmetic(op, a, b, error);
        // Arithmetic() hands back its failure as text, which becomes an error at the operator's
        // node.
        if (!error.isEmpty()) fail(n, error);
        return r;
    }

    EvalContext ctx_;
    ObjectModel& model_;
    const OperationRegistry& ops_;
    const Variables& variables_;
    ReadObserver* observer_;
    Value self_;
};

}  // namespace

// StepLimit -------------------------------------------------------------------------------------------------

StepLimit::StepLimit(qint64 steps) : outerActive_(stepLimitActive), outerRemaining_(stepLimitRemaining) {
    // Limits nest: the inner one replaces the outer until it is destroyed. With 100 steps left
    // outside, an inner limit of 10 that uses 7 leaves the outer at 100. Since the state belongs
    // to the thread, a limit must be destroyed on the thread that made it, in reverse order of
    // creation.
    stepLimitActive = true;
    stepLimitRemaining = steps;
}

StepLimit::~StepLimit() {
    stepLimitActive = outerActive_;
    stepLimitRemaining = outerRemaining_;
}

// Goes negative once the limit has been exceeded, and is 0 on a thread with no limit set.
qint64 StepLimit::Remaining() { return stepLimitRemaining; }

// Interpreter -----------------------------------------------------------------------------------------------

Environment& DefaultEnvironment() {
    // Created on the first call and shared by all callers in the process.
    static Environment environment;
    return environment;
}

Interpreter::Interpreter(ObjectModel& model) : model_(model), environment_(DefaultEnvironment()) {
    // The order matters: an own operation registered with the name and receiver kind of a standard
    // one replaces it.
    RegisterStandardOperations(operations_);
    RegisterOwnOperations(operations_);
}

std::shared_ptr<const Expression> Interpreter::parse(const QString& text) {
    auto it = cache_.constFind(text);
    if (it != cache_.constEnd()) return *it;
    // The trees of the thread's interpreters are shared: a catalog opened again (a new model and interpreter) does
    // not parse the model's expressions again. A tree keeps what it found with the model and the registry it was
    // found in, so another interpreter finds its own.
    thread_local QHash<QString, std::shared_ptr<const Expression>> shared;
    // Evaluation fills the NodeCache of a tree without locking, so a tree must stay on the thread
    // that parsed it; a map per thread keeps this one from handing trees across. When Parse()
    // throws, neither cache is changed.
    auto known = shared.constFind(text);
    std::shared_ptr<const Expression> parsed = known != shared.constEnd() ? *known : Parse(text);
    // Clients may send any number of distinct expressions; the caches must not grow without end.
    if (known == shared.constEnd()) {
        if (shared.size() >= 4096) shared.clear();
        shared.insert(text, parsed);
    }
    // The whole cache is emptied at 4096 entries rather than the oldest one dropped. Trees still
    // in use survive through their shared pointers and are merely looked up or parsed again next
    // time.
    if (cache_.size() >= 4096) cache_.clear();
    cache_.insert(text, parsed);
    return parsed;
}

Value Interpreter::evaluate(const QString& text, const Value& self, const Variables& variables, ReadObserver* observer) {
    // Holding the pointer keeps the tree alive during the evaluation, even if a nested evaluation
    // empties the caches.
    const auto expression = parse(text);
    return evaluate(*expression, self, variables, observer);
}

Value Interpreter::evaluate(const Expression& expression, const Value& self, const Variables& variables,
                            ReadObserver* observer) {
    Evaluator evaluator(*this, expression, variables, observer);
    try {
        return evaluator.run(self);
    } catch (const Error&) {
        // Passed on unchanged, so an error from a nested derivation still names the inner
        // expression and its position. Errors wrapped below carry position 0, which fail() does
        // not produce, as its positions start at 1.
        throw;
    } catch (const std::exception& e) {
        // A failure of the model (a database error, a missing object) reaches the caller as the
        // expression's error.
        throw EvalError(QStringLiteral("Error in expression \"%1\": %2").arg(expression.text(), QString::fromUtf8(e.what())),
                        expression.text(), 0);
    }
}

}  // namespace om::ocl

// The standard operations of the expression language: those the model's expressions use and those that
// clients sending their own expressions will expect.
#include "platform/objectmodel/ocl/Interpreter.h"
#include "platform/objectmodel/ocl/Semantics.h"
#include "platform/objectmodel/ocl/TextMatch.h"

#include <QRegularExpression>

#include <cmath>

namespace om::ocl {

namespace {

// Gives the text both ValueAsText overloads answer with. A collection is joined from the texts of
// its elements by calling itself for each one. Nothing is quoted, so the elements 1, nil and True
// give "1,,True", and a comma inside a text cannot be told from a separator; CommaText keeps the
// parts apart.
QString TextOfValue(ObjectModel& model, const Environment& environment, const Value& value) {
    switch (value.kind()) {
    case Value::Kind::Nil:
        return {};
    case Value::Kind::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case Value::Kind::Integer:
        return QString::number(value.toInteger());
    case Value::Kind::Real:
        return FormatReal(value.toReal(), environment.decimalSeparator ? environment.decimalSeparator() : QLatin1Char('.'));
    case Value::Kind::String:
        return value.toText();
    case Value::Kind::Object:
        return model.objectText(value.toObject(), 1);
    case Value::Kind::Type:
        return model.className(value.toType());
    case Value::Kind::Collection: {
        QStringList parts;
        // A collection inside a collection is flattened in the text: (1, 2) and 3 give "1,2,3".
        for (const Value& e : value.elements()) parts << TextOfValue(model, environment, e);
        return parts.join(QLatin1Char(','));
    }
    }
    return {};
}

}  // namespace

QString ValueAsText(EvalContext& ctx, const Value& value) { return TextOfValue(ctx.model(), ctx.environment(), value); }

QString ValueAsText(Interpreter& interpreter, const Value& value) {
    return TextOfValue(interpreter.model(), interpreter.environment(), value);
}

namespace {

// Accepts a class or a text naming one, so both oclIsKindOf(T) and oclIsKindOf('T') work. Nothing
// is returned after the last fail, so the code relies on fail not returning; the same holds for
// ReceiverText below.
ClassRef TypeArgument(EvalContext& ctx, const Value& arg) {
    if (arg.isType()) return arg.toType();
    if (arg.isString()) {
        if (ClassRef c = ctx.model().findClass(arg.toText())) return c;
        ctx.fail(QStringLiteral("unknown class '%1'").arg(arg.toText()));
    }
    ctx.fail(QStringLiteral("a class expected, found %1").arg(arg.debugText()));
}

// Nil counts as an empty text, so concat(nil) gives the receiver's text alone. Numbers are not
// converted; an expression has to call asString on them first.
QString TextArgument(EvalContext& ctx, const Value& arg) {
    if (arg.isNil()) return {};
    if (!arg.isString()) ctx.fail(QStringLiteral("a text expected, found %1").arg(arg.debugText()));
    return arg.toText();
}

qint64 IntegerArgument(EvalContext& ctx, const Value& arg) {
    if (!arg.isInteger()) ctx.fail(QStringLiteral("an integer expected, found %1").arg(arg.debugText()));
    return arg.toInteger();
}

// A real already rounded, as the integer the operation gives; one beyond the integer range is an error.
Value IntegerResult(EvalContext& ctx, double rounded) {
    const std::optional<qint64> integer = IntegerOfReal(rounded);
    if (!integer) ctx.fail(QStringLiteral("%1 is beyond the range of integers").arg(rounded));
    return Value(*integer);
}

// Lets nil through beside texts and refuses everything else, so the length of 12 needs
// 12.asString.length, which gives 2.
QString ReceiverText(EvalContext& ctx, const Value& receiver) {
    if (receiver.isString() || receiver.isNil()) return receiver.toText();
    ctx.fail(QStringLiteral("a text expected, found %1").arg(receiver.debugText()));
}

// Gives integers as doubles too. Some callers drop the result and call this just for its check:
// max, min and sum, which go on with the original Value so that it keeps its kind.
double ReceiverNumber(EvalContext& ctx, const Value& receiver) {
    if (!receiver.isNumber()) ctx.fail(QStringLiteral("a number expected, found %1").arg(receiver.debugText()));
    return receiver.toReal();
}

// The false marks an operation on a single value where AddCollectionOp passes true; this is what
// lets "size" be registered both for texts and for collections. Handlers index their arguments
// without testing the count, so minArgs must cover every a[i] they read.
void AddValueOp(OperationRegistry& r, const char* name, int minArgs, int maxArgs, NilReceiver nil, OperationFunction f) {
    r.add(Operation{QString::fromLatin1(name), minArgs, maxArgs, false, nil, std::move(f)});
}

// Nil handling is fixed to Passed for collection operations. The handlers call c.elements() and
// c.count() directly, so they rely on the receiver arriving as a collection.
void AddCollectionOp(OperationRegistry& r, const char* name, int minArgs, int maxArgs, OperationFunction f) {
    r.add(Operation{QString::fromLatin1(name), minArgs, maxArgs, true, NilReceiver::Passed, std::move(f)});
}

void RegisterTextOperations(OperationRegistry& r) {
    const auto text = NilReceiver::AsEmptyText;
    AddValueOp(r, "asString", 0, 0, text, [](EvalContext& ctx, const Value& v, const ValueList&) { return Value(ValueAsText(ctx, v)); });
    AddValueOp(r, "length", 0, 0, text, [](EvalContext& ctx, const Value& v, const ValueList&) {
        // Counts UTF-16 units, as QString does: a character outside the Basic Multilingual Plane
        // counts as two.
        return Value(qint64(ReceiverText(ctx, v).size()));
    });
    AddValueOp(r, "size", 0, 0, text, [](EvalContext& ctx, const Value& v, const ValueList&) {
        return Value(qint64(ReceiverText(ctx, v).size()));
    });
    AddValueOp(r, "toUpper", 0, 0, text, [](EvalContext& ctx, const Value& v, const ValueList&) { return Value(ReceiverText(ctx, v).toUpper()); });
    AddValueOp(r, "toLower", 0, 0, text, [](EvalContext& ctx, const Value& v, const ValueList&) { return Value(ReceiverText(ctx, v).toLower()); });
    AddValueOp(r, "concat", 1, 1, text, [](EvalContext& ctx, const Value& v, const ValueList& a) {
        return Value(ReceiverText(ctx, v) + TextArgument(ctx, a[0]));
    });
    // subString(from, to): characters from..to counted from 1, both ends included, clamped to the text.
    AddValueOp(r, "subString", 2, 2, text, [](EvalContext& ctx, const Value& v, const ValueList& a) {
        const QString s = ReceiverText(ctx, v);
        // Both ends are clamped before anything is cut. For 'abcdef', subString(0,3) becomes 1..3
        // and mid(0, 3) gives "abc"; subString(5,99) becomes 5..6 and mid(4, 2) gives "ef".
        const qint64 from = std::max<qint64>(1, IntegerArgument(ctx, a[0]));
        const qint64 to = std::min<qint64>(s.size(), IntegerArgument(ctx, a[1]));
        // Catches reversed ends and a start behind the text: subString(9,12) on six characters
        // becomes 9..6 and gives an empty text instead of a negative length for mid.
        if (to < from) return Value(QString());
        return Value(s.mid(qsizetype(from - 1), qsizetype(to - from + 1)));
    });
    // The callers upper-case the pattern only, so the match ignores case. A pattern that is not a valid
    // regular expression matches nothing.
    AddValueOp(r, "regExpMatch", 1, 1, text, [](EvalContext& ctx, const Value& v, const ValueList& a) {
        return Value(RegExpMatch(ReceiverText(ctx, v), TextArgument(ctx, a[0])));
    });
    AddValueOp(r, "sqlLikeCaseInsensitive", 1, 1, text, [](EvalContext& ctx, const Value& v, const ValueList& a) {
        return Value(SqlLike(ReceiverText(ctx, v), TextArgument(ctx, a[0]), Qt::CaseInsensitive));
    });
    AddValueOp(r, "sqlLike", 1, 1, text, [](EvalContext& ctx, const Value& v, const ValueList& a) {
        return Value(SqlLike(ReceiverText(ctx, v), TextArgument(ctx, a[0]), Qt::CaseSensitive));
    });
}

void RegisterNumberOperations(OperationRegistry& r) {
    AddValueOp(r, "abs", 0, 0, NilReceiver::GivesNil, [](EvalContext& ctx, const Value& v, const ValueList&) {
        if (v.isInteger()) return Value(v.toInteger() < 0 ? -v.toInteger() : v.toInteger());
        return Value(std::fabs(ReceiverNumber(ctx, v)));
    });
    AddValueOp(r, "round", 0, 0, NilReceiver::GivesNil, [](EvalContext& ctx, const Value& v, const ValueList&) {
        // Already whole, so it is returned untouched; a detour through double would lose digits
        // beyond 2^53.
        if (v.isInteger()) return v;
        // std::round takes halves away from zero: 2.5 gives 3 and -2.5 gives -3.
        return IntegerResult(ctx, std::round(ReceiverNumber(ctx, v)));
    });
    AddValueOp(r, "floor", 0, 0, NilReceiver::GivesNil, [](EvalContext& ctx, const Value& v, const ValueList&) {
        if (v.isInteger()) return v;
        return IntegerResult(ctx, std::floor(ReceiverNumber(ctx, v)));
    });
    AddValueOp(r, "max", 1, 1, NilReceiver::GivesNil, [](EvalContext& ctx, const Value& v, const ValueList& a) {
        ReceiverNumber(ctx, a[0]);
        // The answer is one of the two original values, not a converted copy, so an integer stays
        // an integer beside a real. On a tie, or when OclCompare finds no order, the receiver
        // wins; min keeps the same rule.
        return OclCompare(v, a[0]).value_or(0) >= 0 ? v : a[0];
    });
    AddValueOp(r, "min", 1, 1, NilReceiver::GivesNil, [](EvalContext& ctx, const Value& v, const ValueList& a) {
        ReceiverNumber(ctx, a[0]);
        return OclCompare(v, a[0]).value_or(0) <= 0 ? v : a[0];
    });
}

void RegisterTypeOperations(OperationRegistry& r) {
    const auto passed = NilReceiver::Passed;
    AddValueOp(r, "oclIsTypeOf", 1, 1, passed, [](EvalContext& ctx, const Value& v, const ValueList& a) {
        // Resolved before the receiver is looked at, so an unknown class name fails even when the
        // receiver is nil.
        const ClassRef cls = TypeArgument(ctx, a[0]);
        // Compares the object's own class, so an object of a subclass answers False here;
        // oclIsKindOf leaves the decision to IsKindOf instead.
        return Value(v.isObject() && ctx.model().classOf(v.toObject()) == cls);
    });
    AddValueOp(r, "oclIsKindOf", 1, 1, passed, [](EvalContext& ctx, const Value& v, const ValueList& a) {
        return Value(IsKindOf(ctx.model(), v, TypeArgument(ctx, a[0])));
    });
    // oclAsType and safeCast give nil for an object of another class: the model's expressions cast
    // after a type test that an "and" or an "if" does not always keep apart from the cast.
    AddValueOp(r, "oclAsType", 1, 1, passed, [](EvalContext& ctx, const Value& v, const ValueList& a) {
        return IsKindOf(ctx.model(), v, TypeArgument(ctx, a[0])) ? v : Value();
    });
    AddValueOp(r, "safeCast", 1, 1, passed, [](EvalContext& ctx, const Value& v, const ValueList& a) {
        return IsKindOf(ctx.model(), v, TypeArgument(ctx, a[0])) ? v : Value();
    });
    AddValueOp(r, "oclType", 0, 0, NilReceiver::GivesNil, [](EvalContext& ctx, const Value& v, const ValueList&) {
        if (!v.isObject()) ctx.fail(QStringLiteral("oclType needs an object, found %1").arg(v.debugText()));
        return Value(ctx.model().classOf(v.toObject()));
    });
    AddValueOp(r, "typename", 0, 0, NilReceiver::GivesNil, [](EvalContext& ctx, const Value& v, const ValueList&) {
        if (v.isObject()) return Value(ctx.model().className(ctx.model().classOf(v.toObject())));
        ctx.fail(QStringLiteral("typename needs a class or an object, found %1").arg(v.debugText()));
    });
    // Needs the nil passed on: with GivesNil the answer for nil would be nil and not True.
    AddValueOp(r, "isNil", 0, 0, passed, [](EvalContext&, const Value& v, const ValueList&) { return Value(v.isNil()); });
}

// The handlers leave the receiver as it is and build a new list where the elements change. Value
// has one collection kind, so a set differs from a bag only in that AsSet has dropped its
// duplicates; a later including can bring duplicates back.
void RegisterCollectionOperations(OperationRegistry& r) {
    AddCollectionOp(r, "size", 0, 0, [](EvalContext&, const Value& c, const ValueList&) { return Value(qint64(c.count())); });
    AddCollectionOp(r, "count", 1, 1, [](EvalContext&, const Value& c, const ValueList& a) {
        return Value(qint64(std::count_if(c.elements().begin(), c.elements().end(), [&](const Value& e) { return OclEquals(e, a[0]); })));
    });
    AddCollectionOp(r, "isEmpty", 0, 0, [](EvalContext&, const Value& c, const ValueList&) { return Value(c.count() == 0); });
    AddCollectionOp(r, "notEmpty", 0, 0, [](EvalContext&, const Value& c, const ValueList&) { return Value(c.count() != 0); });
    AddCollectionOp(r, "first", 0, 0, [](EvalContext&, const Value& c, const ValueList&) {
        return c.count() ? c.elements().front() : Value();
    });
    AddCollectionOp(r, "last", 0, 0, [](EvalContext&, const Value& c, const ValueList&) {
        return c.count() ? c.elements().back() : Value();
    });
    // at(n) counts from 1; a position outside the collection gives nil.
    AddCollectionOp(r, "at", 1, 1, [](EvalContext& ctx, const Value& c, const ValueList& a) {
        const qint64 n = IntegerArgument(ctx, a[0]);
        // The range is tested before the cast: for n = 0 the cast of n - 1 to size_t would wrap
        // round to a huge index.
        return n >= 1 && n <= c.count() ? c.elements()[size_t(n - 1)] : Value();
    });
    AddCollectionOp(r, "includes", 1, 1, [](EvalContext&, const Value& c, const ValueList& a) {
        return Value(std::any_of(c.elements().begin(), c.elements().end(), [&](const Value& e) { return OclEquals(e, a[0]); }));
    });
    AddCollectionOp(r, "excludes", 1, 1, [](EvalContext&, const Value& c, const ValueList& a) {
        return Value(std::none_of(c.elements().begin(), c.elements().end(), [&](const Value& e) { return OclEquals(e, a[0]); }));
    });
    AddCollectionOp(r, "includesAll", 1, 1, [](EvalContext&, const Value& c, const ValueList& a) {
        // Takes the receiver's elements out of the argument's and tests that none is left: for
        // (1,2,3) and the argument (2,4) the 4 remains, so the answer is False. An empty argument
        // gives True.
        return Value(Difference(a[0].asCollection().elements(), c.elements()).empty());
    });
    AddCollectionOp(r, "excludesAll", 1, 1, [](EvalContext&, const Value& c, const ValueList& a) {
        return Value(Intersection(a[0].asCollection().elements(), c.elements()).empty());
    });
    AddCollectionOp(r, "including", 1, 1, [](EvalContext&, const Value& c, const ValueList& a) {
        ValueList out = c.elements();
        // Nil is not added, so including(nil) gives the elements unchanged. There is no test for
        // duplicates: including(2) on (1,2) gives (1,2,2).
        if (!a[0].isNil()) out.push_back(a[0]);
        return Value(std::move(out));
    });
    // excluding removes every occurrence.
    AddCollectionOp(r, "excluding", 1, 1, [](EvalContext&, const Value& c, const ValueList& a) {
        ValueList out;
        // Compares with Value's own ==, where count, includes and excludes go through OclEquals.
        for (const Value& e : c.elements())
            if (!(e == a[0])) out.push_back(e);
        return Value(std::move(out));
    });
    AddCollectionOp(r, "union", 1, 1, [](EvalContext&, const Value& c, const ValueList& a) {
        return Value(Union(c.elements(), a[0].asCollection().elements()));
    });
    AddCollectionOp(r, "intersection", 1, 1, [](EvalContext&, const Value& c, const ValueList& a) {
        return Value(Intersection(c.elements(), a[0].asCollection().elements()));
    });
    AddCollectionOp(r, "difference", 1, 1, [](EvalContext&, const Value& c, const ValueList& a) {
        return Value(Difference(c.elements(), a[0].asCollection().elements()));
    });
    for (const char* name : {"asSet", "asOrderedSet"})
        AddCollectionOp(r, name, 0, 0, [](EvalContext&, const Value& c, const ValueList&) { return Value(AsSet(c.elements())); });
    for (const char* name : {"asSequence", "asBag"})
        AddCollectionOp(r, name, 0, 0, [](EvalContext&, const Value& c, const ValueList&) { return c; });
    AddCollectionOp(r, "filterOnType", 1, 1, [](EvalContext& ctx, const Value& c, const ValueList& a) {
        // Looked up once before the loop, so a wrong class name fails for an empty collection too.
        const ClassRef cls = TypeArgument(ctx, a[0]);
        ValueList out;
        for (const Value& e : c.elements())
            if (IsKindOf(ctx.model(), e, cls)) out.push_back(e);
        return Value(std::move(out));
    });
    AddCollectionOp(r, "emptyList", 0, 0, [](EvalContext&, const Value&, const ValueList&) { return Value::emptyCollection(); });
    AddCollectionOp(r, "reverse", 0, 0, [](EvalContext&, const Value& c, const ValueList&) {
        return Value(ValueList(c.elements().rbegin(), c.elements().rend()));
    });
    AddCollectionOp(r, "sum", 0, 0, [](EvalContext& ctx, const Value& c, const ValueList&) {
        // Starting from the integer 0 makes the sum of an empty collection, or of one holding only
        // nil, 0 and not nil.
        Value total = qint64(0);
        for (const Value& e : c.elements()) {
            if (e.isNil()) continue;
            // Checked here so that a text or an object among the elements fails the sum before it
            // reaches Arithmetic.
            ReceiverNumber(ctx, e);
            QString error;
            total = Arithmetic(QStringLiteral("+"), total, e, error);
        }
        return total;
    });
}

}  // namespace

void RegisterStandardOperations(OperationRegistry& registry) {
    RegisterTextOperations(registry);
    RegisterNumberOperations(registry);
    RegisterTypeOperations(registry);
    RegisterCollectionOperations(registry);
}

}  // namespace om::ocl

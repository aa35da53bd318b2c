/*
 * Adds the program's own operations to the expression language and supplies the comma text and the
 * persistence state names that two of them answer with. RegisterOwnOperations hands the registry
 * one function per operation, each with a fixed number of arguments and a rule for a nil receiver.
 * When an expression calls an operation, its function works on the values alone or asks the model
 * or the environment through the EvalContext, and refuses a value it cannot use through ctx.fail.
 * The functions keep no state between calls.
 */
#include "platform/objectmodel/ocl/OwnOperations.h"

#include "platform/objectmodel/ocl/Semantics.h"

namespace om::ocl {

QString CommaText(const QStringList& texts) {
    // Without this a list of one empty text would give the same result as an empty list. Two empty
    // texts need no quotes, as they give ",".
    if (texts.size() == 1 && texts.front().isEmpty()) return QStringLiteral("\"\"");
    QStringList parts;
    parts.reserve(texts.size());
    for (const QString& t : texts) {
        const bool quote = std::any_of(t.begin(), t.end(), [](QChar c) {
            return c.unicode() <= u' ' || c == u',' || c == u'"';
        });
        if (!quote) {
            parts << t;
            continue;
        }
        QString q = t;
        // Inner quotes are doubled before the outer pair is added, or that pair would be doubled
        // too: x"y becomes "x""y".
        q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        parts << QLatin1Char('"') + q + QLatin1Char('"');
    }
    return parts.join(QLatin1Char(','));
}

QString PersistenceStateName(PersistenceState state) {
    switch (state) {
    case PersistenceState::Current:
        return QStringLiteral("bvpsCurrent");
    case PersistenceState::Modified:
        return QStringLiteral("bvpsModified");
    case PersistenceState::Invalid:
        return QStringLiteral("bvpsInvalid");
    case PersistenceState::Transient:
        return QStringLiteral("bvpsTransient");
    case PersistenceState::Other:
        break;
    }
    return {};
}

namespace {

ObjectRef ObjectReceiver(EvalContext& ctx, const Value& v, const char* operation) {
    if (!v.isObject()) ctx.fail(QStringLiteral("%1 needs an object, found %2").arg(QLatin1String(operation), v.debugText()));
    return v.toObject();
}

// Decimal integer text as the program's conversion reads it: leading blanks, an optional sign, digits and
// nothing after them.
bool ReadDecimal(const QString& input, qint64& out) {
    qsizetype start = 0;
    while (start < input.size() && input[start] == u' ') ++start;
    const QString text = input.mid(start);
    // The longest qint64 takes 19 digits and a sign, so 20 characters are enough; longer text is
    // refused even if it starts with zeros. toLongLong reports what is still out of range.
    if (text.isEmpty() || text.size() > 20) return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A sign counts in first place only and needs something after it: "-5" passes, while "-",
        // "5-" and "5 " do not.
        if (!(c >= u'0' && c <= u'9') && !(i == 0 && (c == u'-' || c == u'+') && text.size() > 1)) return false;
    }
    bool ok = false;
    out = text.toLongLong(&ok);
    return ok;
}

void Add(OperationRegistry& r, const char* name, int args, bool onCollection, NilReceiver nil, OperationFunction f) {
    r.add(Operation{QString::fromLatin1(name), args, args, onCollection, nil, std::move(f)});
}

}  // namespace

void RegisterOwnOperations(OperationRegistry& r) {
    Add(r, "innerBoldID", 0, false, NilReceiver::GivesNil, [](EvalContext& ctx, const Value& v, const ValueList&) {
        const QString id = ctx.model().objectIdText(ObjectReceiver(ctx, v, "innerBoldID"));
        qint64 n = 0;
        if (!ReadDecimal(id, n)) ctx.fail(QStringLiteral("'%1' is not a valid integer value").arg(id));
        return Value(n);
    });
    Add(r, "strToIntDef", 1, false, NilReceiver::AsEmptyText, [](EvalContext& ctx, const Value& v, const ValueList& a) {
        if (!a[0].isInteger()) ctx.fail(QStringLiteral("strToIntDef needs an integer default, found %1").arg(a[0].debugText()));
        qint64 n = 0;
        // ' 12' gives 12; '12a', an empty text and a number too large for qint64 give the default.
        return ReadDecimal(v.toText(), n) ? Value(n) : a[0];
    });
    Add(r, "trim", 0, false, NilReceiver::AsEmptyText, [](EvalContext& ctx, const Value& v, const ValueList&) {
        if (!v.isString()) ctx.fail(QStringLiteral("trim needs a text, found %1").arg(v.debugText()));
        // Blanks and control characters, as the program's own trimming treats them.
        const QString s = v.toText();
        // The two ends cannot cross, so a text of blanks alone gives an empty text; for '  a '
        // they stop at 2 and 3.
        qsizetype from = 0, to = s.size();
        while (from < to && s[from].unicode() <= u' ') ++from;
        while (to > from && s[to - 1].unicode() <= u' ') --to;
        return Value(s.mid(from, to - from));
    });
    Add(r, "asCommaList", 1, true, NilReceiver::Passed, [](EvalContext& ctx, const Value& c, const ValueList& a) {
        if (!a[0].isInteger()) ctx.fail(QStringLiteral("asCommaList needs an integer representation, found %1").arg(a[0].debugText()));
        // Clamped as 64-bit numbers before the cast, since a large value cast first could turn
        // into a different int. 0 becomes 1 and 5000 becomes 1000.
        const int representation = int(std::max<qint64>(1, std::min<qint64>(a[0].toInteger(), 1000)));
        QStringList texts;
        for (const Value& e : c.elements())
            texts << (e.isObject() ? ctx.model().objectText(e.toObject(), representation) : ValueAsText(ctx, e));
        return Value(CommaText(texts));
    });
    Add(r, "indexOf", 1, true, NilReceiver::Passed, [](EvalContext&, const Value& c, const ValueList& a) {
        // Positions count from 0 here but from 1 in at, so the element found is at(indexOf(x) +
        // 1).
        const ValueList& items = c.elements();
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i] == a[0]) return Value(qint64(i));
        return Value(qint64(-1));
    });
    Add(r, "indexofString", 1, true, NilReceiver::Passed, [](EvalContext& ctx, const Value& c, const ValueList& a) {
        // Nil looks for an empty text and so also finds a nil element. Elements are compared by
        // their text without regard to case, so '12' finds the integer 12.
        const QString wanted = a[0].isNil() ? QString() : a[0].toText();
        const ValueList& items = c.elements();
        for (size_t i = 0; i < items.size(); ++i)
            if (ValueAsText(ctx, items[i]).compare(wanted, Qt::CaseInsensitive) == 0) return Value(qint64(i));
        return Value(qint64(-1));
    });
    Add(r, "addrAsInteger", 0, false, NilReceiver::GivesNil, [](EvalContext& ctx, const Value& v, const ValueList&) {
        return Value(ctx.model().identityNumber(ObjectReceiver(ctx, v, "addrAsInteger")));
    });
    // New: created and not yet saved (existing, persistence state modified), or transient.
    Add(r, "boldObjectIsNew", 0, false, NilReceiver::GivesNil, [](EvalContext& ctx, const Value& v, const ValueList&) {
        const ObjectRef o = ObjectReceiver(ctx, v, "boldObjectIsNew");
        const PersistenceState s = ctx.model().persistenceState(o);
        return Value((ctx.model().isExisting(o) && s == PersistenceState::Modified) || s == PersistenceState::Transient);
    });
    Add(r, "flagged", 1, false, NilReceiver::GivesNil, [](EvalContext& ctx, const Value& v, const ValueList& a) {
        if (!v.isInteger() || !a[0].isInteger())
            ctx.fail(QStringLiteral("flagged needs two integers, found %1 and %2").arg(v.debugText(), a[0].debugText()));
        // One shared bit is enough: 6 and 2 share 2, giving True; 4 and 3 share none, giving
        // False.
        return Value((v.toInteger() & a[0].toInteger()) != 0);
    });
    Add(r, "translate", 0, false, NilReceiver::AsEmptyText, [](EvalContext& ctx, const Value& v, const ValueList&) {
        if (!v.isString()) ctx.fail(QStringLiteral("translate needs a text, found %1").arg(v.debugText()));
        const auto& translator = ctx.environment().translate;
        if (!translator) return v;
        const QString t = translator(QStringLiteral("OCLadds"), v.toText());
        // An empty translation of a text that is not empty counts as missing, and the text itself
        // is returned.
        return t.isEmpty() && !v.toText().isEmpty() ? v : Value(t);
    });
    Add(r, "persistenceState", 0, false, NilReceiver::GivesNil, [](EvalContext& ctx, const Value& v, const ValueList&) {
        return Value(PersistenceStateName(ctx.model().persistenceState(ObjectReceiver(ctx, v, "persistenceState"))));
    });
}

}  // namespace om::ocl

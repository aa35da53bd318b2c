/*
 * Rules for comparing, computing with, combining and sorting Values. OclEquals and OclCompare
 * first turn a nil that faces a text into the empty text, while the collection functions use
 * Value's own == and hash, so AsSet keeps both nil and '' although OclEquals calls them equal.
 * Short lists are scanned and longer ones hashed, with the same elements in the same order either
 * way. OrderBy ranks the kinds, then compares within a kind: texts by collation keys, numbers and
 * Booleans through OclCompare.
 */
#include "platform/objectmodel/ocl/Semantics.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_set>

namespace om::ocl {

namespace {

// nil as the empty text where a text is expected on the other side.
const Value& TextOrNil(const Value& v, const Value& other, const Value& empty) {
    // Returns one of its arguments by reference, so the caller's empty value must outlive the
    // result; the callers keep it static.
    return v.isNil() && other.isString() ? empty : v;
}

int Sign(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

// A set of values for membership tests; small collections are scanned, large ones hashed.
class Membership {
public:
    explicit Membership(const ValueList& items) : items_(items) {
        // The threshold must match the one in contains(): a longer list is looked up in the set
        // alone, which would be empty if it were not filled here.
        if (items.size() > 16) set_.insert(items.begin(), items.end());
    }
    bool contains(const Value& v) const {
        if (items_.size() > 16) return set_.count(v) != 0;
        return std::find(items_.begin(), items_.end(), v) != items_.end();
    }

private:
    // Held by reference, so the list must outlive this object.
    const ValueList& items_;
    std::unordered_set<Value, ValueHash> set_;
};

const QCollator& RussianCollator() {
    // One collator per thread, built on first use and then reused.
    thread_local QCollator collator = [] {
        QCollator c(QLocale(QLocale::Russian, QLocale::Russia));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

int Rank(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Nil:
        return 0;
    case Value::Kind::Boolean:
        return 1;
    case Value::Kind::Integer:
    case Value::Kind::Real:
        // Integers and reals share a rank, so that 1, 1.5 and 2 sort by value among each other.
        return 2;
    case Value::Kind::String:
        return 3;
    default:
        // Objects, types and collections tie with one another, so OrderBy leaves them in their
        // input order.
        return 4;
    }
}

}  // namespace

bool OclEquals(const Value& a, const Value& b) {
    static const Value empty{QString()};
    // Must come before the last line, since Value's == never finds a collection equal to nil.
    if (a.isCollection() && b.isNil()) return a.count() == 0;
    if (b.isCollection() && a.isNil()) return b.count() == 0;
    return TextOrNil(a, b, empty) == TextOrNil(b, a, empty);
}

std::optional<int> OclCompare(const Value& a0, const Value& b0) {
    static const Value empty{QString()};
    const Value& a = TextOrNil(a0, b0, empty);
    const Value& b = TextOrNil(b0, a0, empty);
    // Integers are compared as they are: as doubles, 9007199254740992 and 9007199254740993 would
    // become the same number.
    if (a.isInteger() && b.isInteger()) return a.toInteger() < b.toInteger() ? -1 : (a.toInteger() > b.toInteger() ? 1 : 0);
    // Two equal infinities subtract to not-a-number, for which Sign gives 0, so they still compare
    // as equal.
    if (a.isNumber() && b.isNumber()) return Sign(a.toReal() - b.toReal());
    // Texts compare by character codes, as identifiers and keys are compared.
    if (a.isString() && b.isString()) return Sign(a.toText().compare(b.toText()));
    if (a.isBoolean() && b.isBoolean()) return int(a.toBool()) - int(b.toBool());
    return std::nullopt;
}

Value Arithmetic(const QString& op, const Value& a, const Value& b, QString& error) {
    // Joining texts comes before the nil check, which would otherwise turn 'AB' + nil into nil
    // instead of 'AB'. A text with a number does not pass here and ends in the error below.
    if (op == u"+" && (a.isString() || b.isString()) && (a.isString() || a.isNil()) && (b.isString() || b.isNil()))
        return a.toText() + b.toText();
    if (a.isNil() || b.isNil()) return {};
    if (!a.isNumber() || !b.isNumber()) {
        error = QStringLiteral("operator %1 cannot take %2 and %3").arg(op, a.debugText(), b.debugText());
        return {};
    }
    const bool integers = a.isInteger() && b.isInteger();
    // Reals are never converted here: a real beyond the integer range would have no integer to become.
    const qint64 x = integers ? a.toInteger() : 0, y = integers ? b.toInteger() : 0;
    qint64 r = 0;
    if (op == u"+") {
        // On overflow the sum is made in reals instead: 9223372036854775807 + 1 gives the real
        // 9223372036854775808. Subtraction and multiplication fall back the same way.
        if (integers && !__builtin_add_overflow(x, y, &r)) return r;
        return a.toReal() + b.toReal();
    }
    if (op == u"-") {
        if (integers && !__builtin_sub_overflow(x, y, &r)) return r;
        return a.toReal() - b.toReal();
    }
    if (op == u"*") {
        if (integers && !__builtin_mul_overflow(x, y, &r)) return r;
        return a.toReal() * b.toReal();
    }
    if (op == u"/") {
        if (b.toReal() == 0.0) {
            error = QStringLiteral("division by zero");
            return {};
        }
        // The quotient is a real even for two integers: 7 / 2 is 3.5 and 6 / 2 is the real 3.
        return a.toReal() / b.toReal();
    }
    if (op == u"div" || op == u"mod") {
        if (!integers) {
            error = QStringLiteral("operator %1 takes integers").arg(op);
            return {};
        }
        // The smallest integer divided by -1 has no 64-bit result and is undefined in C++, for the
        // remainder too, so it is refused along with a zero divisor.
        if (y == 0 || (x == std::numeric_limits<qint64>::min() && y == -1)) {
            error = QStringLiteral("division by zero");
            return {};
        }
        // Division cuts toward zero and the remainder takes the sign of x: -7 div 2 is -3 and -7
        // mod 2 is -1.
        return op == u"div" ? x / y : x % y;
    }
    error = QStringLiteral("unknown operator %1").arg(op);
    return {};
}

ValueList AsSet(const ValueList& items) {
    // An integer and a real of the same value count as duplicates, so {1, 1.0} becomes {1}.
    if (items.size() <= 16) {
        ValueList out;
        for (const Value& v : items)
            if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
        return out;
    }
    ValueList out;
    out.reserve(items.size());
    std::unordered_set<Value, ValueHash> seen;
    for (const Value& v : items)
        if (seen.insert(v).second) out.push_back(v);
    return out;
}

namespace {

// The union of lists that hold objects only (the lists of navigation, such as a chain of parents): objects are
// equal when they are the same, so a flat table of their addresses serves, without an allocation per element.
// False when either list holds anything else.
bool UnionOfObjects(const ValueList& a, const ValueList& b, ValueList& out) {
    const auto isObject = [](const Value& v) { return v.isObject(); };
    // Checked before out is touched, so a false result leaves it as it was.
    if (!std::all_of(a.begin(), a.end(), isObject) || !std::all_of(b.begin(), b.end(), isObject)) return false;
    // The capacity is a power of two at least twice the element count, so probing always meets a
    // free slot; bits is its logarithm. 40 elements need 80 slots, which gives 128 and 7 bits.
    size_t capacity = 64;
    int bits = 6;
    for (; capacity < 2 * (a.size() + b.size()); capacity *= 2) ++bits;
    std::vector<const void*> table(capacity, nullptr);
    // True when the address was not in the table yet.
    const auto insert = [&](const void* p) {
        // The top bits of the product give an index below the capacity. A null entry marks a free
        // slot, which works because a Value made from a null handle is nil and never an object.
        size_t at = size_t((quint64(quintptr(p)) * 0x9E3779B97F4A7C15ull) >> (64 - bits));
        for (; table[at]; at = (at + 1) & (capacity - 1))
            if (table[at] == p) return false;
        table[at] = p;
        return true;
    };
    out.reserve(a.size() + b.size());
    out = a;
    // The result is ignored here: the addresses of a are only recorded, and its duplicates stay in
    // out.
    for (const Value& v : a) insert(v.toObject().p);
    for (const Value& v : b)
        if (insert(v.toObject().p)) out.push_back(v);
    return true;
}

}  // namespace

ValueList Union(const ValueList& a, const ValueList& b) {
    if (a.size() + b.size() > 32) {
        ValueList out;
        if (UnionOfObjects(a, b, out)) return out;
    }
    if (a.size() + b.size() <= 32) {
        // Small lists, the usual case of navigation: a scan costs less than a hash set.
        ValueList out;
        out.reserve(a.size() + b.size());
        out = a;
        // Searching out rather than a also drops repeats within b: {1, 1} with {1, 2, 2} gives {1,
        // 1, 2}.
        for (const Value& v : b)
            if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
        return out;
    }
    ValueList out = a;
    std::unordered_set<Value, ValueHash> seen(a.begin(), a.end());
    for (const Value& v : b)
        if (seen.insert(v).second) out.push_back(v);
    return out;
}

ValueList Intersection(const ValueList& a, const ValueList& b) {
    const Membership inB(b);
    ValueList out;
    for (const Value& v : a)
        if (inB.contains(v)) out.push_back(v);
    return out;
}

ValueList Difference(const ValueList& a, const ValueList& b) {
    const Membership inB(b);
    ValueList out;
    for (const Value& v : a)
        if (!inB.contains(v)) out.push_back(v);
    return out;
}

// Sorts positions, not items: keys[i] belongs to items[i], so there must be at least as many keys
// as items.
ValueList OrderBy(const ValueList& items, const ValueList& keys, bool descending) {
    // Texts are compared through collation keys made once per element.
    std::vector<QCollatorSortKey> textKeys;
    // Position of each element's collation key in textKeys, or -1 if its key is no text: the keys
    // 'b', 2, 'a' give 0, -1, 1.
    std::vector<int> textIndex(keys.size(), -1);
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].isString()) {
            textIndex[i] = int(textKeys.size());
            textKeys.push_back(RussianCollator().sortKey(keys[i].toText()));
        }
    }
    std::vector<size_t> order(items.size());
    std::iota(order.begin(), order.end(), size_t(0));
    auto compare = [&](size_t i, size_t j) -> int {
        const Value& a = keys[i];
        const Value& b = keys[j];
        const int ra = Rank(a), rb = Rank(b);
        if (ra != rb) return ra < rb ? -1 : 1;
        if (ra == 3) return textKeys[size_t(textIndex[i])].compare(textKeys[size_t(textIndex[j])]);
        if (ra == 1 || ra == 2) return OclCompare(a, b).value_or(0);
        return 0;
    };
    std::stable_sort(order.begin(), order.end(), [&](size_t i, size_t j) {
        const int c = compare(i, j);
        // Descending order flips the test instead of reversing the result, so ties keep their
        // input order: A, B, C with keys 1, 2, 1 become B, A, C. Nil then comes last.
        return descending ? c > 0 : c < 0;
    });
    ValueList out;
    out.reserve(items.size());
    for (size_t i : order) out.push_back(items[i]);
    return out;
}

QString FormatReal(double value, QChar decimalSeparator) {
    // The bound keeps the conversion to qint64 in range; larger integral values take the general
    // path, where 1e15 is written with an exponent.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    // Fifteen digits hide binary rounding noise: 0.1 + 0.2 becomes 0.3.
    QString text = QString::number(value, 'g', 15);
    if (decimalSeparator != u'.') text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}

}  // namespace om::ocl

/*
 * Conversions, equality, hashing and debug text of Value, chosen by the kind it holds. The kind is
 * the index of the variant's alternative, so the Kind enumerators and the variant's types must
 * stay in the same order. Conversions do not fail on another kind but give 0 or an empty list.
 * Equality and hash belong together: values that compare equal must hash alike, or hashed sets
 * would keep duplicates.
 */
#include "platform/objectmodel/ocl/Value.h"

#include <QHash>

#include <cmath>
#include <limits>

namespace om::ocl {

std::optional<qint64> IntegerOfReal(double value) {
    // 2^63 is exact as a double; every double below it and at or above -2^63 converts.
    constexpr double limit = 9223372036854775808.0;
    // Written as a negated range test so that not-a-number, which fails every comparison, also
    // gives nothing. The upper end is excluded because the largest integer is 2^63 - 1.
    if (!(value >= -limit && value < limit)) return std::nullopt;
    return qint64(value);
}

qint64 Value::toInteger() const {
    if (isInteger()) return std::get<qint64>(v_);
    if (!isReal()) return 0;
    const double real = std::get<double>(v_);
    // Without this check not-a-number would reach the last line and become the largest integer.
    if (std::isnan(real)) return 0;
    // 2.9 gives 2 and -2.9 gives -2; 1e300 does not fit and falls through to the largest integer.
    if (const std::optional<qint64> integer = IntegerOfReal(std::trunc(real))) return *integer;
    return real < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

double Value::toReal() const {
    if (isReal()) return std::get<double>(v_);
    // Integers beyond 2^53 in size may be rounded here.
    if (isInteger()) return double(std::get<qint64>(v_));
    return 0.0;
}

// The reference points into the shared list and is valid only while some Value still holds that
// list; other kinds get one static empty list.
const ValueList& Value::elements() const {
    static const ValueList empty;
    if (isCollection()) return *std::get<std::shared_ptr<const ValueList>>(v_);
    return empty;
}

Value Value::asCollection() const {
    // The copy shares the elements rather than duplicating them.
    if (isCollection()) return *this;
    if (isNil()) return emptyCollection();
    return Value(ValueList{*this});
}

bool operator==(const Value& a, const Value& b) {
    if (a.v_.index() != b.v_.index()) {
        // An integer equals a real of the same value.
        return a.isNumber() && b.isNumber() && a.toReal() == b.toReal();
    }
    switch (a.kind()) {
    case Value::Kind::Nil:
        return true;
    case Value::Kind::Boolean:
        return std::get<bool>(a.v_) == std::get<bool>(b.v_);
    case Value::Kind::Integer:
        return std::get<qint64>(a.v_) == std::get<qint64>(b.v_);
    case Value::Kind::Real:
        return std::get<double>(a.v_) == std::get<double>(b.v_);
    case Value::Kind::String:
        return std::get<QString>(a.v_) == std::get<QString>(b.v_);
    case Value::Kind::Object:
        return std::get<ObjectRef>(a.v_) == std::get<ObjectRef>(b.v_);
    case Value::Kind::Type:
        return std::get<ClassRef>(a.v_) == std::get<ClassRef>(b.v_);
    case Value::Kind::Collection:
        // Compares element by element in order, so {1, 2} differs from {2, 1}, while {1} equals
        // {1.0}.
        return a.elements() == b.elements();
    }
    return false;
}

size_t Value::hash() const {
    switch (kind()) {
    case Kind::Nil:
        return 0;
    case Kind::Boolean:
        return toBool() ? 1 : 2;
    case Kind::Integer:
    case Kind::Real:
        // Equal numbers hash alike whether they are held as integers or reals.
        return std::hash<double>()(toReal());
    case Kind::String:
        return qHash(toText());
    case Kind::Object:
        return std::hash<const void*>()(toObject().p);
    case Kind::Type:
        // The constant keeps a type and an object with the same address from hashing alike.
        return std::hash<const void*>()(toType().p) ^ 0x5bd1e995u;
    case Kind::Collection:
        // Only the length counts, so collections of equal length collide and are told apart by ==.
        return elements().size() * 31u + 7u;
    }
    return 0;
}

QString Value::debugText() const {
    switch (kind()) {
    case Kind::Nil:
        return QStringLiteral("nil");
    case Kind::Boolean:
        return toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Integer:
        return QString::number(toInteger());
    case Kind::Real:
        // Seventeen digits identify a double exactly, so 0.1 shows as 0.10000000000000001.
        return QString::number(toReal(), 'g', 17);
    case Kind::String:
        return QLatin1Char('\'') + toText() + QLatin1Char('\'');
    case Kind::Object:
        return QStringLiteral("<object %1>").arg(quintptr(toObject().p), 0, 16);
    case Kind::Type:
        return QStringLiteral("<type %1>").arg(quintptr(toType().p), 0, 16);
    case Kind::Collection: {
        QStringList parts;
        // Nested collections are written by recursion: {1,{nil,'a'}}.
        for (const Value& e : elements()) parts << e.debugText();
        return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    }
    return {};
}

}  // namespace om::ocl

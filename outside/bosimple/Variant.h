#pragma once

#include <QByteArray>
#include <QString>

#include <concepts>
#include <cstdint>
#include <memory>
#include <variant>

namespace outside::bosimple {

// Base of everything a variant can hold by reference: the business objects of this library and, in the
// layers built on it, any object handed across a late-bound call. Objects are shared: whoever holds a
// reference sees the changes made through any other. They are not locked: one thread uses an object at a
// time, as the calling thread of a host or server does.
class Referable {
public:
    virtual ~Referable() = default;
};

using Reference = std::shared_ptr<Referable>;

// The value that crosses every boundary of the business-object library: empty, Boolean, 32-bit integer,
// double, text, byte array or object reference.
//
// Conversions follow one rule set, used by attribute values and by callers alike:
// - empty reads as 0, 0.0, false, "" and an empty byte array;
// - text reads as a number when, trimmed, it is empty (0) or a number with "." or "," as decimal separator;
//   as a Boolean when it is "True"/"False" (any case) or a number (non-zero is true); "True" and "False"
//   read as numbers give 1 and 0, as the Booleans themselves do;
// - numbers are written as text with "." and no exponent loss (shortest round-trip form); Booleans as
//   "True" and "False";
// - a double read as an integer is rounded half to even and must fit in 32 bits;
// - anything else (bad text, a byte array or object read as a number, text read from an object) raises
//   ConversionError.
class Variant {
public:
    enum class Type { Empty, Bool, Int, Double, String, Bytes, Object };

    Variant() = default;
    Variant(bool value) : value_(value) {}
    Variant(std::int32_t value) : value_(value) {}
    Variant(double value) : value_(value) {}
    Variant(const QString& value) : value_(value) {}
    Variant(const char* value) : value_(QString::fromUtf8(value)) {}
    Variant(const QByteArray& value) : value_(value) {}
    Variant(Reference value) : value_(std::move(value)) {}
    // Any business object (or other Referable) converts directly: Variant(response).
    template <typename T>
        requires(std::derived_from<T, Referable> && !std::same_as<T, Referable>)
    Variant(std::shared_ptr<T> value) : value_(Reference(std::move(value))) {}

    Type type() const { return static_cast<Type>(value_.index()); }
    bool isEmpty() const { return type() == Type::Empty; }

    bool toBool() const;
    std::int32_t toInt() const;
    double toDouble() const;
    QString toString() const;
    QByteArray toBytes() const;
    // The object held; null for an empty variant. Any other type raises ConversionError.
    Reference toObject() const;

    // Same type and same value (object references compare by identity).
    bool operator==(const Variant& other) const { return value_ == other.value_; }

private:
    std::variant<std::monostate, bool, std::int32_t, double, QString, QByteArray, Reference> value_;
};

// The text of a number as this library writes it: C locale, shortest form that reads back exactly.
QString FormatDouble(double value);
// Reads a number written with "." or "," as decimal separator; false when the text is not a finite number (also
// "inf", "nan" and numbers past the range of doubles).
bool ParseDouble(const QString& text, double& value);

}  // namespace outside::bosimple

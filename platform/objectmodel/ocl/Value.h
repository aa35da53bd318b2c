#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace om::ocl {

// Opaque handles of the object model an expression runs over. The model behind them decides what the
// pointer designates (a runtime object, a class description); the interpreter only compares them.
struct ObjectRef {
    const void* p = nullptr;
    explicit operator bool() const { return p != nullptr; }
    friend bool operator==(ObjectRef a, ObjectRef b) { return a.p == b.p; }
};

struct ClassRef {
    const void* p = nullptr;
    explicit operator bool() const { return p != nullptr; }
    friend bool operator==(ClassRef a, ClassRef b) { return a.p == b.p; }
};

class Value;
using ValueList = std::vector<Value>;

// A value of an expression: nil, a Boolean, an integer, a real, a text, a model object, a type (a class
// named in the expression) or a collection. Collections share their elements; they are never changed
// after they are built.
class Value {
public:
    enum class Kind { Nil, Boolean, Integer, Real, String, Object, Type, Collection };

    Value() = default;
    Value(bool b) : v_(b) {}
    Value(int i) : v_(qint64(i)) {}
    Value(qint64 i) : v_(i) {}
    Value(double d) : v_(d) {}
    Value(const QString& s) : v_(s) {}
    Value(const char16_t* s) : v_(QString::fromUtf16(s)) {}
    Value(const char* utf8) : v_(QString::fromUtf8(utf8)) {}  // else a literal would become a Boolean
    Value(ObjectRef o) {
        if (o) v_ = o;
    }
    Value(ClassRef c) {
        if (c) v_ = c;
    }
    Value(ValueList list) : v_(std::make_shared<const ValueList>(std::move(list))) {}
    static Value emptyCollection() { return Value(ValueList{}); }

    Kind kind() const { return Kind(v_.index()); }
    bool isNil() const { return kind() == Kind::Nil; }
    bool isBoolean() const { return kind() == Kind::Boolean; }
    bool isInteger() const { return kind() == Kind::Integer; }
    bool isReal() const { return kind() == Kind::Real; }
    bool isNumber() const { return isInteger() || isReal(); }
    bool isString() const { return kind() == Kind::String; }
    bool isObject() const { return kind() == Kind::Object; }
    bool isType() const { return kind() == Kind::Type; }
    bool isCollection() const { return kind() == Kind::Collection; }

    bool toBool() const { return isBoolean() && std::get<bool>(v_); }
    // A real is cut toward zero; a real beyond the integer range (or not a number) gives the nearest end of the
    // range (0 for not a number), never an undefined conversion.
    qint64 toInteger() const;
    double toReal() const;
    QString toText() const { return isString() ? std::get<QString>(v_) : QString(); }
    ObjectRef toObject() const {
        const ObjectRef* o = std::get_if<ObjectRef>(&v_);
        return o ? *o : ObjectRef{};
    }
    ClassRef toType() const { return isType() ? std::get<ClassRef>(v_) : ClassRef{}; }
    // The elements of a collection (empty for any other value).
    const ValueList& elements() const;
    // The value used as a collection: nil is the empty collection and any other single value a
    // collection of one.
    Value asCollection() const;
    qsizetype count() const { return qsizetype(elements().size()); }

    // Equality as the expression's "=" sees it, except that nil only equals nil here.
    friend bool operator==(const Value& a, const Value& b);
    size_t hash() const;

    // A short description for messages and test output.
    QString debugText() const;

private:
    std::variant<std::monostate, bool, qint64, double, QString, ObjectRef, ClassRef,
                 std::shared_ptr<const ValueList>>
        v_;
};

struct ValueHash {
    size_t operator()(const Value& v) const { return v.hash(); }
};

// The integer of a real already rounded (floor, round), or nothing when it lies outside the 64-bit range or is
// not a number.
std::optional<qint64> IntegerOfReal(double value);

}  // namespace om::ocl

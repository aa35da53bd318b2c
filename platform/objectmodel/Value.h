#pragma once
// Values of object-model members and the errors of the runtime.

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <variant>

namespace om {

class Object;

// The error of the object-model runtime; carries the system's own message text.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// A failed consistency check of generated code; `unit()` names the generated unit that made it.
class AssertionFailed : public Error {
public:
    AssertionFailed(const QString& message, const QString& unit) : Error(message), m_unit(unit) {}
    const QString& unit() const { return m_unit; }

private:
    QString m_unit;
};

// The value of one attribute or single link. Empty (std::monostate) is the null value; Boolean, Integer,
// Double, String/ShortString and Blob attributes hold bool, qint32, double, QString and QByteArray; a single
// link holds the linked object (nullptr for none).
class Value : public std::variant<std::monostate, bool, qint32, double, QString, QByteArray, Object*> {
public:
    using Base = std::variant<std::monostate, bool, qint32, double, QString, QByteArray, Object*>;
    using Base::Base;
    Value() = default;
    Value(const char* text) : Base(QString::fromUtf8(text)) {}

    bool isNull() const { return index() == 0 || (index() == 6 && std::get<6>(*this) == nullptr); }
    // Conversions read any kind the way a model expression would: null gives the empty value of the kind.
    bool toBool() const;
    qint32 toInt() const;
    double toDouble() const;
    QString toString() const;
    QByteArray toBytes() const;
    Object* toObject() const { return index() == 6 ? std::get<6>(*this) : nullptr; }
};

bool operator==(const Value& a, const Value& b);
inline bool operator!=(const Value& a, const Value& b) { return !(a == b); }

}  // namespace om

#pragma once
// Requests and answers of the business-object library on D-Bus in a flat form, so that answers of any depth stay
// within the bus's limits on nested containers:
//   attribute   (i parent, s name, v value)                 a(isv): the parent is the index of an earlier entry
//                                                            of the same list, or -1 for a top-level attribute
//   object      (i parent, s classID, s objectID, s name, a(isv) attributes)
//                                                            a(isssa(isv)): the parent is the index of an earlier
//                                                            object of the same list, or -1
// Lists keep the order of the collections and their duplicate names. Values are s, i, x, d, b (bytes ay); an empty
// value travels as the empty text. An entry lies at most kMaxFlatDepth levels deep (a top-level entry is level 1):
// what is rebuilt from a list is copied, walked and freed level by level on the call stack, and a client's chain
// of a few ten thousand levels would overflow it.

#include "outside/bosimple/RequestResponse.h"
#include "platform/bus/Limits.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QString>

#include <memory>

namespace bus {

struct FlatAttribute {
    int parent = -1;
    QString name;
    QDBusVariant value;
};

struct FlatObject {
    int parent = -1;
    QString classId;
    QString objectId;
    QString name;
    QList<FlatAttribute> attributes;
};

inline constexpr int kMaxFlatDepth = 1000;

using FlatAttributes = QList<FlatAttribute>;
using FlatObjects = QList<FlatObject>;

// An answer's objects or attributes written straight from their collection into a reply: on the bus the very
// entries FlattenObjects and FlattenAttributes make (a(isssa(isv)), a(isv)), without the flat lists between, so
// that an answer of hundreds of attributes is not copied once more and freed. The collection is held until the
// reply is marshalled, which QDBusConnection::send does at once. Read from a message, the entries are rebuilt into a
// new collection as UnflattenObjects and UnflattenAttributes rebuild them.
struct ObjectsAnswer {
    std::shared_ptr<const outside::bosimple::ObjectCollection> objects;
};
struct AttributesAnswer {
    std::shared_ptr<const outside::bosimple::AttributeCollection> attributes;
};

QDBusArgument& operator<<(QDBusArgument& argument, const FlatAttribute& attribute);
const QDBusArgument& operator>>(const QDBusArgument& argument, FlatAttribute& attribute);
QDBusArgument& operator<<(QDBusArgument& argument, const FlatObject& object);
const QDBusArgument& operator>>(const QDBusArgument& argument, FlatObject& object);
QDBusArgument& operator<<(QDBusArgument& argument, const ObjectsAnswer& answer);
const QDBusArgument& operator>>(const QDBusArgument& argument, ObjectsAnswer& answer);
QDBusArgument& operator<<(QDBusArgument& argument, const AttributesAnswer& answer);
const QDBusArgument& operator>>(const QDBusArgument& argument, AttributesAnswer& answer);

// Registers the flat types with QtDBus (once per process; later calls do nothing).
void RegisterFlatTypes();

FlatAttributes FlattenAttributes(const outside::bosimple::AttributeCollection& attributes);
FlatObjects FlattenObjects(const outside::bosimple::ObjectCollection& objects);
// One object (first, parent -1) with its child objects after it.
FlatObjects FlattenObject(const outside::bosimple::Object& object);

// Rebuild collections from the flat lists (appended to `into`). A parent index that is out of range or not before
// its entry, or a value of another type, raises CallError org.freedesktop.DBus.Error.InvalidArgs naming the
// attribute; an entry deeper than kMaxFlatDepth raises org.freedesktop.DBus.Error.LimitsExceeded before anything
// is built.
void UnflattenAttributes(const FlatAttributes& flat, outside::bosimple::AttributeCollection& into);
void UnflattenObjects(const FlatObjects& flat, outside::bosimple::ObjectCollection& into);

QDBusVariant ToDBusValue(const outside::bosimple::Variant& value);

}  // namespace bus

Q_DECLARE_METATYPE(bus::FlatAttribute)
Q_DECLARE_METATYPE(bus::FlatObject)
Q_DECLARE_METATYPE(bus::ObjectsAnswer)
Q_DECLARE_METATYPE(bus::AttributesAnswer)

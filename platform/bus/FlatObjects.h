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

QDBusArgument& operator<<(QDBusArgument& argument, const FlatAttribute& attribute);
const QDBusArgument& operator>>(const QDBusArgument& argument, FlatAttribute& attribute);
QDBusArgument& operator<<(QDBusArgument& argument, const FlatObject& object);
const QDBusArgument& operator>>(const QDBusArgument& argument, FlatObject& object);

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

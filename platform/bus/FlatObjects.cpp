/*
 * Carries trees of attributes and objects over D-Bus as flat lists and rebuilds the trees on
 * arrival. Outgoing trees are walked depth first, a parent before its children, so that an entry
 * can name its parent by an index already given out. The Flatten functions collect the entries in
 * lists, while the operators of the answer types write the same entries directly into the message.
 * On the way in, checkParents vets a list's indexes and depth before its first entry is added to a
 * collection. RegisterFlatTypes has to run before QtDBus can marshal these types.
 */
#include "platform/bus/FlatObjects.h"

#include "platform/bus/ObjectService.h"

#include <QDBusMetaType>

#include <cmath>
#include <limits>
#include <vector>

namespace bus {

namespace bo = outside::bosimple;

// The order of the three fields fixes the signature (isv), which QtDBus learns by streaming a
// default-made value. The reading operator and writeAttributes have to keep the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const FlatAttribute& attribute) {
    argument.beginStructure();
    argument << attribute.parent << attribute.name << attribute.value;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, FlatAttribute& attribute) {
    argument.beginStructure();
    argument >> attribute.parent >> attribute.name >> attribute.value;
    argument.endStructure();
    return argument;
}

// The attributes go in as a nested array, which gives (isssa(isv)). writeObject writes these
// fields by hand, so a change here is needed there as well.
QDBusArgument& operator<<(QDBusArgument& argument, const FlatObject& object) {
    argument.beginStructure();
    argument << object.parent << object.classId << object.objectId << object.name << object.attributes;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, FlatObject& object) {
    argument.beginStructure();
    argument >> object.parent >> object.classId >> object.objectId >> object.name >> object.attributes;
    argument.endStructure();
    return argument;
}

namespace {

// The entries of FlattenAttributes and FlattenObjects, written as they are met; `next` is the index the next entry
// of the list takes.
void writeAttributes(QDBusArgument& argument, const bo::AttributeCollection& attributes, int parent, int& next) {
    // Children follow their parent in the same array, after its structure is closed, so depth adds
    // no nesting on the bus. An attribute a with a child b, followed by a sibling c, gives (-1,
    // a), (0, b), (-1, c).
    for (const bo::AttributePtr& attribute : attributes.items()) {
        const int index = next++;
        argument.beginStructure();
        argument << parent << attribute->Name() << ToDBusValue(attribute->Value());
        argument.endStructure();
        writeAttributes(argument, *attribute->Attributes(), index, next);
    }
}

// Numbering starts at 0 for each list, so an attribute's parent index counts only within its own
// object. A null collection is written as an empty array, for which the element type must still be
// given.
void writeAttributeList(QDBusArgument& argument, const bo::AttributeCollection* attributes) {
    argument.beginArray(QMetaType::fromType<FlatAttribute>());
    int next = 0;
    if (attributes) writeAttributes(argument, *attributes, -1, next);
    argument.endArray();
}

// The index is taken before the children are visited, because they need it as their parent.
// Attributes lie inside the object's structure, whereas child objects become further entries of
// the outer array.
void writeObject(QDBusArgument& argument, const bo::Object& object, int parent, int& next) {
    const int index = next++;
    argument.beginStructure();
    argument << parent << object.ClassID() << object.ObjectID() << object.Name();
    writeAttributeList(argument, object.Attributes().get());
    argument.endStructure();
    for (const bo::ObjectPtr& child : object.Objects()->items()) writeObject(argument, *child, index, next);
}

}  // namespace

// `next` runs on across all top-level objects, since they share one array. Null objects still
// yield an empty array of the right type; QtDBus depends on that when it streams a default-made
// answer to find the signature.
QDBusArgument& operator<<(QDBusArgument& argument, const ObjectsAnswer& answer) {
    argument.beginArray(QMetaType::fromType<FlatObject>());
    int next = 0;
    if (answer.objects)
        for (const bo::ObjectPtr& object : answer.objects->items()) writeObject(argument, *object, -1, next);
    argument.endArray();
    return argument;
}

namespace {

// A flat list read from a message and rebuilt into a collection of its own.
template <class Flat, class Collection>
std::shared_ptr<const Collection> readRebuilt(const QDBusArgument& argument,
                                              void (*unflatten)(const Flat&, Collection&)) {
    // The whole list is read first and then rebuilt into a fresh collection. When unflatten throws
    // CallError, that collection is dropped and the answer being read keeps its former pointer.
    Flat flat;
    argument >> flat;
    auto built = std::make_shared<Collection>();
    unflatten(flat, *built);
    return built;
}

}  // namespace

const QDBusArgument& operator>>(const QDBusArgument& argument, ObjectsAnswer& answer) {
    answer.objects = readRebuilt(argument, &UnflattenObjects);
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const AttributesAnswer& answer) {
    writeAttributeList(argument, answer.attributes.get());
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, AttributesAnswer& answer) {
    answer.attributes = readRebuilt(argument, &UnflattenAttributes);
    return argument;
}

void RegisterFlatTypes() {
    // The initialisation of a local static runs once even when several threads arrive together, so
    // callers need no lock or order among themselves.
    static const bool registered = [] {
        qDBusRegisterMetaType<FlatAttribute>();
        qDBusRegisterMetaType<FlatAttributes>();
        qDBusRegisterMetaType<FlatObject>();
        qDBusRegisterMetaType<FlatObjects>();
        // After the flat types: their signatures are the element signatures of these.
        qDBusRegisterMetaType<ObjectsAnswer>();
        qDBusRegisterMetaType<AttributesAnswer>();
        return true;
    }();
    Q_UNUSED(registered);
}

// A D-Bus variant cannot be without a value, so an empty value, like any other type not listed, is
// sent as the empty text. It therefore comes back as a String, not as empty.
QDBusVariant ToDBusValue(const bo::Variant& value) {
    switch (value.type()) {
    case bo::Variant::Type::Bool: return QDBusVariant(value.toBool());
    case bo::Variant::Type::Int: return QDBusVariant(int(value.toInt()));
    case bo::Variant::Type::Double: return QDBusVariant(value.toDouble());
    case bo::Variant::Type::String: return QDBusVariant(value.toString());
    case bo::Variant::Type::Bytes: return QDBusVariant(value.toBytes());
    default: return QDBusVariant(QString());
    }
}

namespace {

[[noreturn]] void invalid(const QString& text) { throw CallError(QString::fromLatin1(kInvalidArgsError), text); }

// Types are compared exactly and nothing is converted, so a number sent as text stays text, and an
// unlisted type such as an unsigned integer is refused. `name` serves only the error text.
bo::Variant fromDBusValue(const QVariant& value, const QString& name) {
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<QString>()) return bo::Variant(value.toString());
    if (type == QMetaType::fromType<int>()) return bo::Variant(std::int32_t(value.toInt()));
    if (type == QMetaType::fromType<bool>()) return bo::Variant(value.toBool());
    if (type == QMetaType::fromType<double>()) return bo::Variant(value.toDouble());
    if (type == QMetaType::fromType<QByteArray>()) return bo::Variant(value.toByteArray());
    if (type == QMetaType::fromType<qlonglong>()) {
        const qlonglong n = value.toLongLong();
        // 2147483647 stays an integer, 2147483648 becomes the double 2147483648.0, and
        // 9007199254740993 (2^53 + 1) is refused because a double cannot hold it exactly.
        if (n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max())
            return bo::Variant(std::int32_t(n));
        // Beyond 32 bits a number is kept as a real while it is exact.
        if (std::llabs(n) <= (qlonglong(1) << 53)) return bo::Variant(double(n));
        invalid(QStringLiteral("The value of the attribute \"%1\" is too large").arg(name));
    }
    invalid(QStringLiteral("The value of the attribute \"%1\" is not of type s, i, x, d, b or ay").arg(name));
}

// The parents of a flat list checked before anything is built: each an earlier entry, no entry deeper than
// kMaxFlatDepth. `what` names the kind of entry in the error ("attribute", "object").
template <class Entry, class NameOf>
void checkParents(const QList<Entry>& flat, const char* what, NameOf nameOf) {
    // The depth of each entry already passed, so that a new one needs a single lookup instead of a
    // walk up its chain. Parents -1, 0, 1, 0 give the depths 1, 2, 3, 2.
    std::vector<int> depth(size_t(flat.size()));
    for (qsizetype i = 0; i < flat.size(); ++i) {
        const int parent = flat[i].parent;
        // Demanding an earlier entry rules out cycles and an entry that is its own parent, and it
        // lets the rebuilding loops index `made` without a further check. The first entry can only
        // have the parent -1.
        if (parent < -1 || parent >= i)
            invalid(QStringLiteral("The parent %1 of the %2 \"%3\" (entry %4) is not an earlier entry")
                        .arg(parent)
                        .arg(QLatin1String(what), nameOf(flat[i]))
                        .arg(i));
        depth[size_t(i)] = parent < 0 ? 1 : depth[size_t(parent)] + 1;
        // Level 1000 is still accepted and level 1001 is refused.
        if (depth[size_t(i)] > kMaxFlatDepth)
            throw CallError(QString::fromLatin1(kLimitsExceededError),
                            QStringLiteral("The %1 \"%2\" (entry %3) lies deeper than %4 levels")
                                .arg(QLatin1String(what), nameOf(flat[i]))
                                .arg(i)
                                .arg(kMaxFlatDepth));
    }
}

void flattenInto(const bo::AttributeCollection& attributes, int parent, FlatAttributes& out) {
    for (const bo::AttributePtr& attribute : attributes.items()) {
        // The size before the append is the position the entry is about to take, which its
        // children then name as their parent.
        const int index = int(out.size());
        out.append(FlatAttribute{parent, attribute->Name(), ToDBusValue(attribute->Value())});
        flattenInto(*attribute->Attributes(), index, out);
    }
}

void flattenObjectInto(const bo::Object& object, int parent, FlatObjects& out) {
    const int index = int(out.size());
    // The attributes form a list of their own with indexes from 0, independent of `index`, which
    // counts objects.
    out.append(FlatObject{parent, object.ClassID(), object.ObjectID(), object.Name(), FlattenAttributes(*object.Attributes())});
    for (const bo::ObjectPtr& child : object.Objects()->items()) flattenObjectInto(*child, index, out);
}

}  // namespace

FlatAttributes FlattenAttributes(const bo::AttributeCollection& attributes) {
    FlatAttributes out;
    flattenInto(attributes, -1, out);
    return out;
}

FlatObjects FlattenObjects(const bo::ObjectCollection& objects) {
    FlatObjects out;
    for (const bo::ObjectPtr& object : objects.items()) flattenObjectInto(*object, -1, out);
    return out;
}

FlatObjects FlattenObject(const bo::Object& object) {
    FlatObjects out;
    // The object takes index 0, so its direct children carry the parent 0.
    flattenObjectInto(object, -1, out);
    return out;
}

void UnflattenAttributes(const FlatAttributes& flat, bo::AttributeCollection& into) {
    // Each entry's attribute by its index, so that a later entry finds its parent without a walk.
    checkParents(flat, "attribute", [](const FlatAttribute& entry) { return entry.name; });
    std::vector<bo::AttributePtr> made;
    made.reserve(size_t(flat.size()));
    for (const FlatAttribute& entry : flat) {
        // The value is converted before Add, so a refused value leaves no half-made attribute; the
        // entries before it have already been added to `into`.
        const bo::Variant value = fromDBusValue(entry.value.variant(), entry.name);
        bo::AttributeCollection& collection = entry.parent < 0 ? into : *made[size_t(entry.parent)]->Attributes();
        made.push_back(collection.Add(entry.name, value));
    }
}

void UnflattenObjects(const FlatObjects& flat, bo::ObjectCollection& into) {
    // Objects are named by their class in the error text, unlike attributes, which are named by
    // their own name.
    checkParents(flat, "object", [](const FlatObject& entry) { return entry.classId; });
    std::vector<bo::ObjectPtr> made;
    made.reserve(size_t(flat.size()));
    for (const FlatObject& entry : flat) {
        bo::ObjectCollection& collection = entry.parent < 0 ? into : *made[size_t(entry.parent)]->Objects();
        bo::ObjectPtr object = collection.Add(entry.classId, entry.objectId, entry.name);
        // The object already hangs in its parent's collection when its attributes are filled in,
        // and their list gets its own check of parents and depth here.
        UnflattenAttributes(entry.attributes, *object->Attributes());
        made.push_back(object);
    }
}

}  // namespace bus

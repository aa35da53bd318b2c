/*
 * Gives models without a query, object creation or change notification their fallback behaviour,
 * along with the serial numbers and the superclass walk that all models share.
 */
#include "platform/objectmodel/ocl/ObjectModel.h"

#include <atomic>
#include <stdexcept>

namespace om::ocl {

quint64 ObjectModel::NextSerial() {
    static std::atomic<quint64> last{0};
    // Numbering starts at 1, so 0 can mark an unused entry, as in RecentLookups; the atomic
    // increment keeps serials distinct across threads.
    return ++last;
}

bool ObjectModel::isKindOf(ClassRef cls, ClassRef ancestor) const {
    // The walk starts at cls itself, so a class is a kind of itself; a null cls gives false.
    for (ClassRef c = cls; c; c = superClass(c))
        if (c == ancestor) return true;
    return false;
}

void ObjectModel::findByAttribute(ClassRef cls, const QString& attribute, const Value& value,
                                  std::vector<ObjectRef>& out) {
    std::vector<ObjectRef> all;
    allInstances(cls, all);
    for (ObjectRef o : all) {
        // Resolved per object because the extent includes subclasses; a missing member has kind
        // None and is skipped unread.
        MemberRef m = findMember(classOf(o), attribute);
        if (m.kind == MemberKind::Attribute && readAttribute(o, m) == value) out.push_back(o);
    }
}

bool ObjectModel::queriesAttribute(ClassRef, MemberRef, const Value&) const { return false; }

ObjectRef ObjectModel::createObject(ClassRef cls) {
    // FindOrCreateExtApp lets this exception through to its caller.
    throw std::runtime_error(QStringLiteral("Objects of class %1 cannot be created here").arg(className(cls)).toStdString());
}

void ObjectModel::writeMember(ObjectRef object, MemberRef member, const Value&) {
    throw std::runtime_error(QStringLiteral("%1.%2 cannot be assigned here")
                                 .arg(className(classOf(object)), memberName(member))
                                 .toStdString());
}

QString ObjectModel::objectText(ObjectRef object, int) const { return objectIdText(object); }

quint64 ObjectModel::subscribeMember(ObjectRef, MemberRef, Listener) { return 0; }
quint64 ObjectModel::subscribeExtent(ClassRef, Listener) { return 0; }
void ObjectModel::unsubscribe(quint64) {}

}  // namespace om::ocl

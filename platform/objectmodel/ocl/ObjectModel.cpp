#include "platform/objectmodel/ocl/ObjectModel.h"

namespace om::ocl {

bool ObjectModel::isKindOf(ClassRef cls, ClassRef ancestor) const {
    for (ClassRef c = cls; c; c = superClass(c))
        if (c == ancestor) return true;
    return false;
}

void ObjectModel::findByAttribute(ClassRef cls, const QString& attribute, const Value& value,
                                  std::vector<ObjectRef>& out) {
    std::vector<ObjectRef> all;
    allInstances(cls, all);
    for (ObjectRef o : all) {
        MemberRef m = findMember(classOf(o), attribute);
        if (m.kind == MemberKind::Attribute && readAttribute(o, m) == value) out.push_back(o);
    }
}

QString ObjectModel::objectText(ObjectRef object, int) const { return objectIdText(object); }

quint64 ObjectModel::subscribeMember(ObjectRef, MemberRef, Listener) { return 0; }
quint64 ObjectModel::subscribeExtent(ClassRef, Listener) { return 0; }
void ObjectModel::unsubscribe(quint64) {}

}  // namespace om::ocl

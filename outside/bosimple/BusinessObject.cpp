/*
 * Constructs objects with empty attribute and child collections of their own, and gives child
 * lists checked access by position and appending.
 */
#include "outside/bosimple/BusinessObject.h"

#include "outside/bosimple/Error.h"

namespace outside::bosimple {

Object::Object(QString classId, QString objectId, QString name)
    : classId_(std::move(classId)), objectId_(std::move(objectId)), name_(std::move(name)),
      attributes_(std::make_shared<AttributeCollection>()), objects_(std::make_shared<ObjectCollection>()) {}

ObjectPtr ObjectCollection::Item(int index) const {
    if (index < 0 || index >= Count())
        throw Error(IndexOutOfBoundsMessage(index));
    return items_[static_cast<std::size_t>(index)];
}

// Nothing checks for duplicates: adding the same objectId twice yields two separate objects at
// consecutive positions.
ObjectPtr ObjectCollection::Add(const QString& classId, const QString& objectId, const QString& name) {
    items_.push_back(std::make_shared<Object>(classId, objectId, name));
    return items_.back();
}

}  // namespace outside::bosimple

#pragma once

#include "outside/bosimple/Attribute.h"

#include <QString>

#include <memory>
#include <vector>

namespace outside::bosimple {

class ObjectCollection;

// An answer object: class identifier, object identifier, display name, attributes and child objects.
class Object : public Referable {
public:
    Object(QString classId, QString objectId, QString name);

    const QString& ClassID() const { return classId_; }
    void SetClassID(const QString& value) { classId_ = value; }
    const QString& ObjectID() const { return objectId_; }
    void SetObjectID(const QString& value) { objectId_ = value; }
    // The display name is given when the object is added and read afterwards.
    const QString& Name() const { return name_; }

    const AttributeCollectionPtr& Attributes() const { return attributes_; }
    std::shared_ptr<Attribute> AttributeByName(const QString& name) { return attributes_->AttributeByName(name); }
    const std::shared_ptr<ObjectCollection>& Objects() const { return objects_; }

private:
    QString classId_;
    QString objectId_;
    QString name_;
    AttributeCollectionPtr attributes_;
    std::shared_ptr<ObjectCollection> objects_;
};

using ObjectPtr = std::shared_ptr<Object>;

// An ordered list of answer objects.
class ObjectCollection : public Referable {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    // Position from 0; any other index raises Error.
    ObjectPtr Item(int index) const;
    void Clear() { items_.clear(); }
    // Exchanges the objects of the two collections.
    void Swap(ObjectCollection& other) { items_.swap(other.items_); }
    // Appends a new object and returns it.
    ObjectPtr Add(const QString& classId, const QString& objectId, const QString& name);

    const std::vector<ObjectPtr>& items() const { return items_; }

private:
    std::vector<ObjectPtr> items_;
};

using ObjectCollectionPtr = std::shared_ptr<ObjectCollection>;

}  // namespace outside::bosimple

#pragma once

#include "outside/bosimple/Variant.h"

#include <QString>

#include <memory>
#include <vector>

namespace outside::bosimple {

class AttributeCollection;

// A named value with sub-attributes of its own. The value is a Variant; the typed accessors convert it by
// the rules of Variant (an empty value reads as 0, a failed conversion raises ConversionError).
class Attribute : public Referable {
public:
    explicit Attribute(QString name, Variant value = {});

    const QString& Name() const { return name_; }

    const Variant& Value() const { return value_; }
    void SetValue(const Variant& value) { value_ = value; }

    QString AsString() const { return value_.toString(); }
    void SetAsString(const QString& value) { value_ = value; }
    std::int32_t AsInteger() const { return value_.toInt(); }
    void SetAsInteger(std::int32_t value) { value_ = value; }
    double AsFloat() const { return value_.toDouble(); }
    void SetAsFloat(double value) { value_ = value; }
    bool AsBoolean() const { return value_.toBool(); }
    void SetAsBoolean(bool value) { value_ = value; }

    // Sub-attributes; the collection lives as long as the attribute.
    const std::shared_ptr<AttributeCollection>& Attributes() const { return attributes_; }
    // The sub-attribute of that name, created empty when missing.
    std::shared_ptr<Attribute> AttributeByName(const QString& name);

private:
    QString name_;
    Variant value_;
    std::shared_ptr<AttributeCollection> attributes_;
};

using AttributePtr = std::shared_ptr<Attribute>;

// An ordered list of attributes. Names are not unique: Add appends even when the name exists, and the
// by-name lookups find the first attribute of that name (names compare without regard to case).
class AttributeCollection : public Referable {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    // Position from 0; any other index raises Error.
    AttributePtr Item(int index) const;
    void Clear() { items_.clear(); }

    // Appends a new attribute and returns it.
    AttributePtr Add(const QString& name, const Variant& value = {});
    // The first attribute of that name; when there is none, an empty one is appended and returned.
    AttributePtr AttributeByName(const QString& name);
    // The first attribute of that name, or null; never creates.
    AttributePtr Find(const QString& name) const;
    bool Exists(const QString& name) const { return Find(name) != nullptr; }
    // Removes that attribute (the very object, not one of the same name); false when it is not in the list.
    bool Remove(const AttributePtr& attribute);

    // Two switches that automation answers set before listing enumeration items and typed values. They are
    // kept so that callers can set and read them; this library's behaviour does not depend on them.
    bool ItemsOrdered() const { return itemsOrdered_; }
    void SetItemsOrdered(bool value) { itemsOrdered_ = value; }
    bool ValuesTyped() const { return valuesTyped_; }
    void SetValuesTyped(bool value) { valuesTyped_ = value; }

    const std::vector<AttributePtr>& items() const { return items_; }

private:
    std::vector<AttributePtr> items_;
    bool itemsOrdered_ = false;
    bool valuesTyped_ = false;
};

using AttributeCollectionPtr = std::shared_ptr<AttributeCollection>;

// The message raised for a position outside a collection.
QString IndexOutOfBoundsMessage(int index);

}  // namespace outside::bosimple

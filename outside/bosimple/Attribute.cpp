/*
 * Builds a tree of named values: each attribute creates its own collection of sub-attributes on
 * construction and passes name lookups to it. Lookups scan the list in insertion order, and the
 * get-or-create variant falls back to appending.
 */
#include "outside/bosimple/Attribute.h"

#include "outside/bosimple/Error.h"

#include <algorithm>

namespace outside::bosimple {

QString IndexOutOfBoundsMessage(int index) {
    return QStringLiteral("List index out of bounds (%1)").arg(index);
}

Attribute::Attribute(QString name, Variant value)
    : name_(std::move(name)), value_(std::move(value)), attributes_(std::make_shared<AttributeCollection>()) {}

AttributePtr Attribute::AttributeByName(const QString& name) {
    return attributes_->AttributeByName(name);
}

AttributePtr AttributeCollection::Item(int index) const {
    // Negative indexes must be stopped before the cast to size_t, which would make them huge. With
    // 3 items, 0 to 2 pass and 3 raises the error.
    if (index < 0 || index >= Count())
        throw Error(IndexOutOfBoundsMessage(index));
    return items_[static_cast<std::size_t>(index)];
}

AttributePtr AttributeCollection::Add(const QString& name, const Variant& value) {
    items_.push_back(std::make_shared<Attribute>(name, value));
    return items_.back();
}

AttributePtr AttributeCollection::AttributeByName(const QString& name) {
    if (AttributePtr found = Find(name))
        return found;
    return Add(name);
}

AttributePtr AttributeCollection::Find(const QString& name) const {
    const auto it = std::find_if(items_.begin(), items_.end(), [&](const AttributePtr& item) {
        return item->Name().compare(name, Qt::CaseInsensitive) == 0;
    });
    return it == items_.end() ? nullptr : *it;
}

bool AttributeCollection::Remove(const AttributePtr& attribute) {
    // Comparing shared pointers compares addresses, so an equal name or value does not match.
    const auto it = std::find(items_.begin(), items_.end(), attribute);
    if (it == items_.end())
        return false;
    items_.erase(it);
    return true;
}

}  // namespace outside::bosimple

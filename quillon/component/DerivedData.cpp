/*
 * Appends derived attributes and rewrites them by index; each has its own allocation, so
 * references from AddAttr outlast later growth of the list.
 */
#include "quillon/component/DerivedData.h"

namespace quillon {

Attribute& DerivedData::AddAttr(const QString& name) {
    FAttributes.push_back(std::make_unique<Attribute>(name));
    return *FAttributes.back();
}

void DerivedData::SetIndexAttrProps(int attrIndex, const QString& name, const QString& code, const QString& value) {
    FAttributes[std::size_t(attrIndex)]->SetIndexProps(name, code, value);
}

}  // namespace quillon

#pragma once
// The attributes the server derives for the typo-size the user chose, kept with the location they belong to.

#include "quillon/component/Attribute.h"

#include <QString>

#include <memory>
#include <vector>

namespace quillon {

// The attributes the server derives for a chosen typo-size (mass, document designation and the like), with
// the big location they were computed for.
class DerivedData {
public:
    int AttrCount() const { return int(FAttributes.size()); }
    // By 0-based index (the caller keeps it in range).
    Attribute& GetAttr(int index) const { return *FAttributes[std::size_t(index)]; }
    // Appends an unbound attribute of the name.
    Attribute& AddAttr(const QString& name);
    void SetIndexAttrProps(int attrIndex, const QString& name, const QString& code, const QString& value);

    const QString& DerLocation() const { return FThisDataIsForLocation; }
    void SetDerLocation(const QString& location) { FThisDataIsForLocation = location; }

private:
    std::vector<std::unique_ptr<Attribute>> FAttributes;
    QString FThisDataIsForLocation;
};

}  // namespace quillon

#pragma once
// Visibility of suppliers and supplier groups while the user's configuration checks applicability: a supplier
// is visible when a material or sortament instance it supplies is, a group when one of its members is. Both
// read only; the business classes derive the member `visible` of Supplier and SupplierGroup from them.

#include "platform/objectmodel/Object.h"

namespace materials {

bool IsSupplierVisible(om::Object& supplier);
bool IsSupplierGroupVisible(om::Object& supplierGroup);

}  // namespace materials

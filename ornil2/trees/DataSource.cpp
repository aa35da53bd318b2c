/*
 * Implements the empty source's interface lookup, which adds a reference on success, and its
 * counted self-deletion.
 */
#include "ornil2/trees/DataSource.h"

namespace ornil2 {

IfSomething* EmptyDataSource::QueryInterface(unsigned number) {
    if (number != kDataSourceInterface) return nullptr;
    AddRef();
    return this;
}

unsigned EmptyDataSource::Release() {
    if (refs_ <= 1) {
        delete this;
        return 0;
    }
    return --refs_;
}

} // namespace ornil2

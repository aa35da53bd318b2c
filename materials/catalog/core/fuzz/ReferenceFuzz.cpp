// Any text read as a saved-object reference: parsing never fails, and what it reads is written back in the same
// form and read again to the same parts.
#include "materials/catalog/core/CatalogReference.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const materials::TCatalogReference first = materials::TCatalogReference::FromText(text);
    const QString written = first.Text();
    const materials::TCatalogReference second = materials::TCatalogReference::FromText(written);
    if (first.IsEmpty() != written.isEmpty()) std::abort();
    if (!first.IsEmpty() && (second.Kind() != first.Kind() || second.Parts().size() != first.Parts().size()))
        std::abort();
    return 0;
}

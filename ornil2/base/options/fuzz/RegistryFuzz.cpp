// Any bytes as a registry export: parsed without harm, and every value found has its type's size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ornil2/base/options/OptionStorages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const ornil2::RegistryExport reg = ornil2::RegistryExport::Parse(bytes);
    if (const ornil2::RegistryExport::Value* v = reg.Find(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Zorvan", u"ProductVersion")) {
        if (v->type == 4 && v->data.size() != 4) std::abort();
        if (v->type == 1 && v->data.size() % 2 != 0) std::abort();
    }
    return 0;
}

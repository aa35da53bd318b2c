// Reads automation values from arbitrary bytes, in streams of the old version (no dimension count) and of
// the current one, and writes back what was read. Nothing may crash, read past the bytes or allocate
// beyond what the bytes can describe.
#include <cstddef>
#include <cstdint>

#include "ornil2/base/automation/VariantStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    namespace o1 = outside::ornil1;
    // The first byte picks the stream's version.
    const std::int32_t version = data[0] & 1 ? o1::defaultVersion() : ornil2::kVariantDimensionsVersion;
    o1::membuf buf(data + 1, size - 1);
    o1::reader in(buf, version);
    o1::membuf copy;
    o1::writer out(copy, version);
    for (int i = 0; i < 64 && in.good() && in.bytesLeft() > 0; ++i) {
        ornil2::Variant v;
        if (ornil2::ReadVariant(in, v)) ornil2::WriteVariant(out, v);
    }
    return 0;
}

// Reads arbitrary bytes as the stream record of a smart file name (relative name, absolute name), with a
// main file, with a base folder and alias, and with neither, and writes back what was read. Nothing may
// crash, overflow or leak; no file is looked for (the names are not checked).
#include <cstddef>
#include <cstdint>

#include "ornil2/documents/SmartFileName.h"
#include "outside/ornil1/Stream.h"

namespace {

namespace o1 = outside::ornil1;

void decode(const std::uint8_t* data, std::size_t size) {
    o1::membuf buf(data, size);
    o1::reader in(buf, o1::defaultVersion());
    ornil2::OpSmartFileName name(u"12", false);
    in >> name;
    if (!in.good()) return;
    o1::membuf out;
    o1::writer w(out, o1::defaultVersion());
    w << name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    decode(data, size);
    ornil2::OpSmartFileName::SetMainFileName(u"/work/project/doc.vnt");
    decode(data, size);
    ornil2::OpSmartFileName::SetMainFileName(nullptr);
    ornil2::OpSmartFileName::SetBaseEquipment(u"/opt/vantrel/libs", u"$LIBS$");
    decode(data, size);
    ornil2::OpSmartFileName::SetBaseEquipment(nullptr, nullptr);
    return 0;
}

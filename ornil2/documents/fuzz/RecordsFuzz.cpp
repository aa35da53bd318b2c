// Reads arbitrary bytes as the document records' streams: a list of reading regimes, a password holder
// and a hyperlink, at the newest version and at an old one, and writes back what was read. Nothing may
// crash, overflow or leak; an owner loop must not hang the ownership rule.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ornil2/base/Runtime.h"
#include "ornil2/documents/HyperLink.h"
#include "ornil2/documents/PasswordHolder.h"
#include "ornil2/documents/ReadingRegime.h"
#include "outside/ornil1/Spool.h"

namespace {

namespace o1 = outside::ornil1;

void decode(const std::uint8_t* data, std::size_t size, std::int32_t version) {
    const std::uint8_t kind = size ? data[0] % 3 : 0;
    o1::membuf buf(size ? data + 1 : data, size ? size - 1 : 0);
    o1::reader in(buf, version);
    o1::membuf out;
    o1::writer w(out, version);
    if (kind == 0) {
        ornil2::ReadingRegimes list;
        if (list.Read(in)) list.Write(w);
        ornil2::ReadingRegimes copy = list;
        (void)(copy == list);
    } else if (kind == 1) {
        ornil2::PasswordHolder holder;
        holder.Read(in);
        for (const auto& link : holder.Links()) {
            holder.CanChange(link.key, false);
            holder.Login(link.key);
        }
        holder.Write(w);
    } else {
        std::unique_ptr<ornil2::HyperLink> link(o1::readOwnedPointer<ornil2::HyperLink>(in));
        if (link) o1::writeObjectPointer(w, link.get());
    }
}

struct Library {
    Library() { ornil2::init(); }
    ~Library() { ornil2::shutdown(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Library library;
    decode(data, size, o1::defaultVersion());
    decode(data, size, 0x0C00003C);
    return 0;
}

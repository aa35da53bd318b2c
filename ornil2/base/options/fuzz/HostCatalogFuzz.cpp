// A configuration and project catalog whose every option entry holds arbitrary bytes, read by
// every container, plainly and strictly; the sheet containers read the bytes as their stream form.
// Nothing may crash, and every value read stays within what the items allow.
#include <QDir>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "ornil2/base/Runtime.h"
#include "ornil2/base/SysUtils.h"
#include "ornil2/base/options/HostFunctions.h"
#include "ornil2/base/options/HostSystem.h"
#include "ornil2/base/options/tests/ProgramWorld.h"

namespace {

using namespace ornil2;
namespace o1 = outside::ornil1;

struct World : testing::ProgramWorld {
    // Builds the containers up front, so that the observer already lists them when the loops below
    // walk it.
    World() : ProgramWorld(u"fuzz") { ContainerCreater::CreateAllContainers(); }
};

// Gives each item's entry a piece of the input. The byte at `at % size` sets the length, 1 to 24,
// cut short at the end of the input, and is itself written as the first byte. With size 10, at 8
// and data[8] 30, the length is min(2, 7) = 2 and `at` becomes 11, so the next piece starts at
// byte 1. The caller keeps `at` across containers.
void fill(o1::Catalog& catalog, ItOptionContainer& c, const std::uint8_t* data, std::size_t size, std::size_t& at) {
    for (ItOptionItem* item : c.OptItemArray()) {
        // The previous item left the catalog inside its own group directory.
        catalog.SetRoot();
        const o1::EntryName dir(std::uint16_t(OptionEntryNumber(item->GetGroup())));
        if (!catalog.cd(dir) && !(catalog.md(dir) && catalog.cd(dir))) continue;
        const o1::EntryName name(std::uint16_t(OptionEntryNumber(item->GetItem())));
        o1::FileEntry* e = catalog.current()->findFile(name);
        if (!e) e = catalog.create(name, 0, o1::defaultVersion());
        if (o1::writer* out = e ? catalog.openw(e) : nullptr) {
            // An empty input gives n = 0 without reaching the modulo, and the entry gets no bytes.
            const std::size_t n = size ? std::min<std::size_t>(size - at % size, 1 + data[at % size] % 24) : 0;
            if (n) out->putln(data + at % size, n);
            at += n + 1;
            catalog.close();
        }
    }
    catalog.SetRoot();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built by the first call and kept for later inputs, so the containers carry their state from
    // one input to the next.
    static World world;
    o1::membuf bytes;
    std::size_t at = 0;
    {
        // The block ends the writing catalog before a reading one is opened on the same bytes.
        o1::Catalog catalog(bytes, o1::Catalog::kReadWrite);
        for (ItOptionContainer* c : GetItOptionsObserver())
            if (c->IsConfig() || c->IsProject()) fill(catalog, *c, data, size, at);
    }
    o1::Catalog catalog(bytes, o1::Catalog::kRead);
    for (ItOptionContainer* c : GetItOptionsObserver()) {
        if (!c->IsConfig() && !c->IsProject()) continue;
        // Containers still loaded from an earlier input would skip the plain read.
        c->SetLoaded(false);
        c->ReadOptions(&catalog, false, nullptr);
        SSArray<int> changed;
        c->ReadOptions(&catalog, true, &changed);
    }
    if (int(GetEnvDrawOpt().undoStepsCount) < 0 || int(GetEnvDrawOpt().undoStepsCount) > 100) std::abort();
    for (unsigned i = 0; i < 24; ++i)
        if (GetOptSystemPen(i).width < 1 || GetOptSystemPen(i).width > 100) std::abort();

    o1::membuf raw(data, size);
    o1::reader in(raw, o1::defaultVersion());
    MdLayoutZoneOptions zones(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23);
    zones.SimpleRead(in);
    OpFormOptions form(1, 2, 3, 1, 1);
    form.SimpleRead(in);
    return 0;
}

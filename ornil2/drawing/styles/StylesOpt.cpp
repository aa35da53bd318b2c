#include "ornil2/drawing/styles/StylesOpt.h"

#include <memory>

#include "ornil2/base/Runtime.h"

namespace ornil2 {

namespace o1 = outside::ornil1;

ItStylesCfg::ItStylesCfg(const char16_t* name, unsigned group, unsigned item, unsigned defaultId, bool loadAtStart,
                         ModuleHandle module)
    : ItProjectItem(true, name, group, item, defaultId, loadAtStart, module) {}

ItStylesCfg::ItStylesCfg(const ItStylesCfg& other) : ItProjectItem(other), container_(other.container_) {}

// The entry holds the container as one object under its class name, so that other readers of the
// catalog know what it is.
void ItStylesCfg::Read(o1::reader& in) {
    // The catalog entry is a file of its own: its objects are numbered apart.
    o1::spool::Reg::Scope registry;
    std::unique_ptr<GrLocalCurveStylesContainer> read(o1::readOwnedPointer<GrLocalCurveStylesContainer>(in));
    if (read && in.good()) container_.Assign(*read);
    o1::spool::Reg::DeleteUnclaimed();
}

void ItStylesCfg::Write(o1::writer& out) {
    o1::spool::Reg::Scope registry;
    o1::writeObjectPointer(out, &container_);
}

void ItStylesCfg::SetContainer(const GrLocalCurveStylesContainer& styles) {
    SetModified(true);
    container_.Assign(styles);
}

ItStylesOpt::ItStylesOpt()
    : ItOptionContainer(u"CurveStylesOpt", 1),
      CurveStyles(u"CurveStyles", kCurveStylesGroup, kCurveStylesItem, 0, false, LibraryModule()) {}

ItStylesOpt::ItStylesOpt(const ItStylesOpt& other) : ItOptionContainer(other), CurveStyles(other.CurveStyles) {}

ItStylesOpt& GetStylesOpt() { return OptionSingleton<ItStylesOpt>::Get(); }

namespace {
void createStylesOpt() { GetStylesOpt(); }
const StartupPart kStylesOptCreator(StartupStep::OptionContainers, 12, "CurveStylesOpt",
                                    ContainerCreatorPart<&createStylesOpt>::Make,
                                    ContainerCreatorPart<&createStylesOpt>::Drop);
} // namespace

} // namespace ornil2

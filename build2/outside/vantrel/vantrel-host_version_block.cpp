// Written by the build: the version block of vantrel-host (layout in ornil2/documents/VersionBlock.h).
#include <array>
#include <cstdint>

#include "ornil2/documents/VersionBlock.h"

namespace {
constexpr ornil2::version_block::Block kVersionBlock = ornil2::version_block::MakeVersionBlock(
    1, 0, 0, 1, 0,
    {u"Vantrel host", u"1.0.0", u"vantrel-host", u"", u"vantrel-host", u"Engineering suite",
     u"1.0.0"});
} // namespace

// Internal to this file and kept by the linker: one block per library or program.
[[gnu::section(".suite_version"), gnu::used]] const std::array<std::uint8_t, ornil2::version_block::kMaxSize>
    suite_version_block_vantrel_host = kVersionBlock.bytes;

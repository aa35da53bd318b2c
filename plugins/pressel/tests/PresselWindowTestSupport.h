#pragma once

// The compression spring's whole plug-in and core over the spring tests' tables, for the windows' tests.

#include "plugins/pressel/tests/PresselTestSupport.h"
#include "plugins/spring/tests/SpringWindowTestSupport.h"

namespace plugins::pressel::testing {

class PresselFixture : public PresselFixtureOf<spring::SpringPlugin> {
public:
    PresselFixture() { spring::testing::UseWindowFolders(*this, plugin); }
};

}  // namespace plugins::pressel::testing

#pragma once

// The extension spring's whole plug-in and core over the spring tests' tables, for the windows' tests.

#include "plugins/spring/tests/SpringWindowTestSupport.h"
#include "plugins/tensel/tests/TenselTestSupport.h"

namespace plugins::tensel::testing {

class TenselFixture : public TenselFixtureOf<spring::SpringPlugin> {
public:
    TenselFixture() { spring::testing::UseWindowFolders(*this, plugin); }
};

}  // namespace plugins::tensel::testing

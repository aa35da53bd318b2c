#pragma once

// The compression spring's plug-in and core over the spring tests' tables: the plug-in-wide values for the logic's
// tests (PresselLogicFixture); the windows' tests take the whole plug-in (PresselWindowTestSupport.h).

#include "plugins/pressel/CompressionCalc.h"
#include "plugins/pressel/PresselPlugin.h"
#include "plugins/spring/tests/SpringTestSupport.h"

namespace plugins::pressel::testing {

using spring::testing::ResultFileLines;
using spring::testing::ScreenshotPath;

template <class Plugin>
class PresselFixtureOf : public spring::testing::SpringFixture {
public:
    PresselFixtureOf() : plugin(PresselDefinition()), core(TableAccess(QStringLiteral("Pressel"))) { UseFolders(plugin); }
    // Copies the plug-in's report templates into its folder ("Forms/Report/").
    void InstallReportTemplates() {
        SpringFixture::InstallReportTemplates(QStringLiteral("plugins/pressel/reports"),
                                              {QStringLiteral("Pressel_pr.frf"), QStringLiteral("Pressel_ts.frf")});
    }

    Plugin plugin;
    CompressionCore core;
};

using PresselLogicFixture = PresselFixtureOf<spring::SpringPluginState>;

}  // namespace plugins::pressel::testing

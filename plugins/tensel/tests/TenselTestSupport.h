#pragma once

// The extension spring's plug-in and core over the spring tests' tables: the plug-in-wide values for the logic's
// tests (TenselLogicFixture); the windows' tests take the whole plug-in (TenselWindowTestSupport.h).

#include "plugins/spring/tests/SpringTestSupport.h"
#include "plugins/tensel/ExtensionCalc.h"
#include "plugins/tensel/TenselPlugin.h"

namespace plugins::tensel::testing {

using spring::testing::ResultFileLines;
using spring::testing::ScreenshotPath;

// A "*.ces" file of the given lines (Windows-1251, CR LF) at the path.
QString WriteCesFile(const QString& path, const QStringList& lines);

template <class Plugin>
class TenselFixtureOf : public spring::testing::SpringFixture {
public:
    TenselFixtureOf() : plugin(TenselDefinition()), core(TableAccess(QStringLiteral("Tensel"))) { UseFolders(plugin); }
    // Copies the plug-in's report templates into its folder ("Forms/Report/").
    void InstallReportTemplates() {
        SpringFixture::InstallReportTemplates(QStringLiteral("plugins/tensel/reports"),
                                              {QStringLiteral("Tensel_pr.frf"), QStringLiteral("Tensel_ts.frf")});
    }
    // A "*.ces" file of the given lines in the data folder.
    QString WriteInputFile(const QString& name, const QStringList& lines) { return WriteCesFile(DataFolder() + name, lines); }

    Plugin plugin;
    ExtensionCore core;
};

using TenselLogicFixture = TenselFixtureOf<spring::SpringPluginState>;

// The state of the worked example: d 2, D1 20, n 10, F0 0, F1 0, F2 100, F3 111.11, hooks 30 and 30.
void SetWorkedExample(SpringState& s);

}  // namespace plugins::tensel::testing

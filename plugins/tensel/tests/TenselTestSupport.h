#pragma once

// The extension spring's plug-in and core over the spring tests' tables.

#include "plugins/spring/tests/SpringTestSupport.h"
#include "plugins/tensel/ExtensionCalc.h"

namespace plugins::tensel::testing {

using spring::testing::ResultFileLines;
using spring::testing::ScreenshotPath;

class TenselFixture : public spring::testing::SpringFixture {
public:
    TenselFixture();
    // Copies the plug-in's report templates into its folder ("Forms/Report/").
    void InstallReportTemplates();
    // A "*.ces" file of the given lines in the data folder.
    QString WriteInputFile(const QString& name, const QStringList& lines);

    spring::SpringPlugin plugin;
    ExtensionCore core;
};

// The state of the worked example: d 2, D1 20, n 10, F0 0, F1 0, F2 100, F3 111.11, hooks 30 and 30.
void SetWorkedExample(SpringState& s);

}  // namespace plugins::tensel::testing

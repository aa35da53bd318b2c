#pragma once

// The compression spring's plug-in and core over the spring tests' tables.

#include "plugins/pressel/CompressionCalc.h"
#include "plugins/spring/tests/SpringTestSupport.h"

namespace plugins::pressel::testing {

using spring::testing::ResultFileLines;
using spring::testing::ScreenshotPath;

class PresselFixture : public spring::testing::SpringFixture {
public:
    PresselFixture();
    // Copies the plug-in's report templates into its folder ("Forms/Report/").
    void InstallReportTemplates();

    spring::SpringPlugin plugin;
    CompressionCore core;
};

}  // namespace plugins::pressel::testing

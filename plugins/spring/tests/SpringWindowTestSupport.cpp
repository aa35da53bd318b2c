#include "plugins/spring/tests/SpringWindowTestSupport.h"

#include "plugins/common/tests/TestApplication.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace plugins::spring::testing {

QApplication& SpringTestApplication() {
    return plugins::testing::TestApplication(program_invocation_short_name);
}

void UseWindowFolders(const SpringFixture& fixture, SpringPlugin& plugin) {
    fixture.UseFolders(plugin);
    plugin.printerLayer.folder.clear();
}

namespace {

// The windows' tests have their widget application before any fixture of theirs makes one without widgets.
class WidgetApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { SpringTestApplication(); }
};

const ::testing::Environment* const widgetApplication =
    ::testing::AddGlobalTestEnvironment(new WidgetApplicationEnvironment);

}  // namespace

}  // namespace plugins::spring::testing

#pragma once

// What the windows' tests of the spring library and of both spring plug-ins add to SpringTestSupport.h: the widget
// application, made before the first test of the program (offscreen, named after it), and the whole plug-in without
// a capability exchange with a print utility (tests run side by side).

#include "plugins/spring/SpringPlugin.h"
#include "plugins/spring/tests/SpringTestSupport.h"

#include <QApplication>

namespace plugins::spring::testing {

// The widget application of the test program, named after it.
QApplication& SpringTestApplication();

// Points the whole plug-in at the fixture's folders, with no capability exchange with a print utility.
void UseWindowFolders(const SpringFixture& fixture, SpringPlugin& plugin);

}  // namespace plugins::spring::testing

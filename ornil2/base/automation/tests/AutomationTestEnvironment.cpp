// The application the bus needs, and the library started once (the DDE command lists are made at start-up).
#include <QGuiApplication>

#include <gtest/gtest.h>

#include "ornil2/base/Runtime.h"

namespace {

class AutomationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "ornil2_automation_tests";
        static char* argv[] = {name, nullptr};
        app_ = new QGuiApplication(argc, argv);
        ornil2::init();
    }
    void TearDown() override { ornil2::shutdown(); }

private:
    QGuiApplication* app_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new AutomationEnvironment);

} // namespace

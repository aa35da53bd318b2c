// The application the windows and fonts need, and the library started once in a private world (its
// settings in a temporary folder).
#include <QApplication>

#include <gtest/gtest.h>

#include "ornil2/base/options/tests/ProgramWorld.h"

namespace {

class GdiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "ornil2_gdi_tests";
        static char* argv[] = {name, nullptr};
        // The application stays to the end of the process: it must outlive every window and font,
        // which static objects may still hold when the test framework goes.
        app_ = new QApplication(argc, argv);
        world_ = new ornil2::testing::ProgramWorld(u"ornil2_gdi_tests");
    }
    void TearDown() override {
        ornil2::shutdown();
        delete world_;
        world_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
    ornil2::testing::ProgramWorld* world_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new GdiEnvironment);

} // namespace

// The application the windows and fonts need, and the library started once in a private world (its
// settings in a temporary folder).
#include <QApplication>

#include <gtest/gtest.h>
#include <memory>

#include "ornil2/base/options/tests/ProgramWorld.h"

namespace {

class GdiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "ornil2_gdi_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        world_ = std::make_unique<ornil2::testing::ProgramWorld>(u"ornil2_gdi_tests");
    }
    void TearDown() override { ornil2::shutdown(); }

private:
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<ornil2::testing::ProgramWorld> world_;
};

[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new GdiEnvironment);

} // namespace

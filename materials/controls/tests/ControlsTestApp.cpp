// Every test of the controls runs with one application object, made before the first test.
#include <QApplication>

#include <gtest/gtest.h>

namespace {

class ControlsApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (QApplication::instance()) return;
        static int argc = 1;
        static char name[] = "materials_controls_tests";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const controlsApplication =
    ::testing::AddGlobalTestEnvironment(new ControlsApplicationEnvironment);

}  // namespace

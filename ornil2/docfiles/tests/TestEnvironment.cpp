// The application and the library, started once for every test.
#include <QApplication>
#include <gtest/gtest.h>

#include "ornil2/base/Runtime.h"

namespace {

class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        // QApplication keeps referring to argc and argv for its whole life, so they are static and
        // outlive this call.
        static int argc = 1;
        static char name[] = "ornil2_docfiles_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        ornil2::init();
    }
    void TearDown() override { ornil2::shutdown(); }
};

// Registered during static initialisation, before the tests run; the framework takes ownership of
// the object.
[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new Environment);

} // namespace

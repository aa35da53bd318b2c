#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// Qt's socket and D-Bus classes want an application object; the tests make one for the whole run.
class BusApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "bus_tests";
        static char* argv[] = {name, nullptr};
        // Left alive to the end of the process: Qt's own globals go after it.
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
};

[[maybe_unused]] ::testing::Environment* const busEnvironment =
    ::testing::AddGlobalTestEnvironment(new BusApplicationEnvironment);

}  // namespace


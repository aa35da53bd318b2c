// The application the file services' timers and watchers need, and the library started once.
#include <QApplication>

#include <gtest/gtest.h>

#include "ornil2/base/Runtime.h"

namespace {

class DocumentsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "ornil2_documents_tests";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
        ornil2::init();
    }
    void TearDown() override { ornil2::shutdown(); }

private:
    QApplication* app_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new DocumentsEnvironment);

} // namespace

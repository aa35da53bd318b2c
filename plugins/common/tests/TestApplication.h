#pragma once

#include <QApplication>

#include <string>

namespace plugins::testing {

// One widget application for the tests that show forms (offscreen), named as the first call of the test
// program asks: the plug-ins' test programs each give their own name.
inline QApplication& TestApplication(const char* programName = "plugins_common_tests") {
    static int argc = 1;
    static std::string name = programName;
    static char* argv[] = {name.data(), nullptr};
    static QApplication* app = QApplication::instance() ? qobject_cast<QApplication*>(QApplication::instance())
                                                        : new QApplication(argc, argv);
    return *app;
}

}  // namespace plugins::testing

#pragma once

#include <QApplication>

namespace plugins::testing {

// One widget application for the tests that show forms (offscreen).
inline QApplication& TestApplication() {
    static int argc = 1;
    static char name[] = "plugins_common_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? qobject_cast<QApplication*>(QApplication::instance())
                                                        : new QApplication(argc, argv);
    return *app;
}

}  // namespace plugins::testing

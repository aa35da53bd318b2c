#pragma once

#include <QApplication>

namespace ornil2::testing {

// The widget application of the base tests: the one already running, or one made for them on first use.
inline QApplication& TestApplication() {
    static int argc = 1;
    static char name[] = "ornil2_base_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance())
                                   ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                   : new QApplication(argc, argv);
    return *app;
}

} // namespace ornil2::testing

#pragma once

// The widget application of the foundation widgets' tests that make widgets (offscreen): made by the first test that
// needs one, unless the test program already has an application.
#include <QApplication>

inline void WidgetTestApplication() {
    static int argc = 1;
    static char name[] = "materials_foundation_widgets_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

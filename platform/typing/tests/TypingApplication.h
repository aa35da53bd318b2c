#pragma once

// The one widget application of the typing tests, made by the first test that asks for it.

#include <QApplication>

namespace suite::typing {

inline QApplication& TypingApplication() {
    static int argc = 1;
    static char name[] = "suite_typing_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? qobject_cast<QApplication*>(QApplication::instance())
                                                        : new QApplication(argc, argv);
    return *app;
}

}  // namespace suite::typing

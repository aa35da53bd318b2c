#pragma once
// The one application of the program's test executable: the program's own application class, so that an error
// escaping an event handler meets the program's handling of it.

#include "materials/app/MaterialsApplication.h"

namespace materials {

inline QApplication& AppTestApplication() {
    static int argc = 1;
    static char name[] = "materials_app_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the SQL plugin's clean-up at exit must not meet a destroyed application.
    static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance())
                                   ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                   : new TMaterialsApplication(argc, argv);
    return *app;
}

}  // namespace materials

#pragma once
// One QApplication for the window tests of this folder (offscreen under the test runner).

#include "materials/foundation/RegistryXML.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

namespace materials::formstest {

inline QApplication& EnsureApplication() {
    static int argc = 1;
    static char name[] = "materials_forms_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    return app ? *app : *qobject_cast<QApplication*>(QApplication::instance());
}

// The process-wide configuration pointed at a file of the test's own.
class TTestConfiguration {
public:
    TTestConfiguration() { GetRegistryXML().LoadFromFile(FileName()); }
    QString FileName() const { return QDir(dir_.path()).filePath(QStringLiteral("config.xml")); }

private:
    QTemporaryDir dir_;
};

}  // namespace materials::formstest

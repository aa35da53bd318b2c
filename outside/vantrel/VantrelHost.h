#pragma once
// The host stand-in's commands. The host names its application and product before the library
// starts, starts it, owns the main window the library's messages go to, runs one command and stops
// the library again.
#include <QMainWindow>
#include <QStringList>
#include <QTextStream>

#include "ornil2/base/HostApplication.h"

namespace outside::vantrel {

class VantrelHost {
public:
    VantrelHost(QTextStream& out, QTextStream& err) : out_(out), err_(err) {}

    // The exit code: 0 done, 1 the command failed, 2 a usage error.
    int Run(const QStringList& arguments);

    static constexpr const char16_t* kApplicationName = u"vantrel";
    static constexpr const char16_t* kProductPath = u"Zorvan\\Vantrel\\13";

private:
    int paths();
    int apiLog(const QStringList& words);
    int options(const QStringList& words);
    int watch(const QStringList& words);
    int fileDialog(const QStringList& words);
    int version(const QStringList& words);
    int styleLibrary(const QStringList& words);
    int drawStyles(const QStringList& words);
    int dde(const QStringList& words);
    int stylesWindow(bool gl);
    int drawRaster(const QStringList& words);
    int document(const QStringList& words);
    int tree(const QStringList& words);
    int usage();

    QTextStream& out_;
    QTextStream& err_;
    QMainWindow mainWindow_;
    ornil2::ApplicationRecentFiles recentFiles_;
};

} // namespace outside::vantrel

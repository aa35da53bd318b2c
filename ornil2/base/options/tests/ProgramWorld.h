#pragma once
// A private world for fuzz targets and benchmarks: the XDG folders, HOME and the runtime folder in a
// temporary folder, the application named with the host's product path, the library started.
#include <QDir>
#include <QTemporaryDir>
#include <string>
#include <utility>

#include "ornil2/base/Runtime.h"
#include "ornil2/base/SysUtils.h"
#include "ornil2/base/options/HostSystem.h"

namespace ornil2::testing {

struct ProgramWorld {
    QTemporaryDir dir;
    std::u16string application;
    explicit ProgramWorld(std::u16string name) : application(std::move(name)) {
        QDir().mkpath(dir.path() + "/XDG_RUNTIME_DIR");
        enter();
        init();
    }
    // The process's names, folders and environment are one per process: a program holding several worlds (a
    // benchmark program running its benchmarks interleaved) enters the one it is about to use.
    void enter() const {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "HOME", "XDG_RUNTIME_DIR"})
            qputenv(name, (dir.path() + "/" + name).toLocal8Bit());
        SetApplicationName(application);
        SetProductPath(u"Zorvan\\Vantrel\\13");
        SetInstallationFolder((dir.path() + "/").toStdU16String());
    }
};

} // namespace ornil2::testing

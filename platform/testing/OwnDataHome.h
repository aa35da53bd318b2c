#pragma once

// A data folder (XDG_DATA_HOME) of the test process's own. The cases of one test program run at once as processes of
// their own on one suite folder (the Russian-locale copy of a case beside the case), so a file of a fixed name below
// it, such as a program's trace log, which each process replaces when it first writes, is shared by all of them. A
// case that reads such a file back calls this before anything of the process has found the file's place.

#include <QTemporaryDir>
#include <QtGlobal>

namespace suite::testing {

// Once per process: later calls do nothing. The folder goes when the process ends.
inline void UseOwnDataHome() {
    static QTemporaryDir data;
    static const bool set = data.isValid() && qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    Q_UNUSED(set);
}

}  // namespace suite::testing

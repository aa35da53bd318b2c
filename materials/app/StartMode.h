#pragma once
// How the program was started: as a desktop program, by the session bus for an automation client, or to install
// or remove its bus activation file.

#include <QString>
#include <QStringList>

namespace materials {

enum TStartMode : int { smStandalone = 0, smAutomation = 1, smRegServer = 2, smUnregServer = 3 };

struct TStartOptions {
    TStartMode Mode = smStandalone;
    QString Database;  // a connection string given with --database; empty: the configured one
    bool Demo = false;  // --demo: an empty catalog gets the demo catalog
};

// Switches start with "-", "--" or "/" and are compared without regard to case. "automation" (or "embedding")
// wins over "regserver", which wins over "unregserver"; "--database <connection>" names the catalog;
// "--demo" loads the demo catalog into an empty catalog. Unknown
// arguments are left to Qt.
TStartOptions ParseStartOptions(const QStringList& arguments);

}  // namespace materials

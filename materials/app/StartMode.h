#pragma once
// How the program was started: as a desktop program, by the session bus for an automation client, or to install
// or remove its bus activation file.

#include <QString>
#include <QStringList>

namespace materials {

enum TStartMode : int { smStandalone = 0, smAutomation = 1, smRegServer = 2, smUnregServer = 3 };

struct TStartOptions {
    TStartMode Mode = smStandalone;
    QString Database;      // a connection string given with --database; empty: the configured one
    QString DatabaseFile;  // --database-file: a file (the user's own, mode 0600) holding the connection string
    bool Demo = false;     // --demo: an empty catalog gets the demo catalog
    bool Help = false;     // --help (-h, -?): the options are printed and the program ends
    QStringList Unknown;   // arguments the program does not know (Qt's own options are not among them)
};

// Switches start with "-", "--" or "/" and are compared without regard to case. "automation" (or "embedding")
// wins over "regserver", which wins over "unregserver"; "--database <connection>" names the catalog by a
// string without a password (the command line is readable by every local user), "--database-file <file>" by
// a file holding the string; "--demo" loads the demo catalog into an empty catalog. Both forms "--name value"
// and "--name=value" are read. Qt's own options ("-platform xcb", "-style", "-display", ...) are left to Qt; any
// other argument is listed as unknown.
TStartOptions ParseStartOptions(const QStringList& arguments);

// The text of --help: the options, with an example of each kind of connection string.
QString StartOptionsHelp(const QString& program);
// The text for unknown arguments: what was not understood and where the options are listed.
QString UnknownOptionsText(const QString& program, const QStringList& unknown);

}  // namespace materials

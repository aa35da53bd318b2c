// vantrel-host <command> [arguments]: the host program's stand-in (see VantrelHost.h).
#include <QApplication>
#include <QTextStream>
#include <csignal>
#include <cstdio>

#include "outside/vantrel/VantrelHost.h"
#include "platform/pictures/Pictures.h"
#include "platform/pictures/widgets/TextsAsWritten.h"
#include "platform/qttexts/QtTexts.h"

int main(int argc, char** argv) {
    // A file grown past the size limit fails its write, which the command reports, instead of ending the program
    // half-way through its work.
    std::signal(SIGXFSZ, SIG_IGN);
    // A command run from a terminal needs no screen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The host's own windows name files and paths of containers in their boxes and status lines: shown as written.
    suite::pictures::ShowTextsAsWritten();
    // Qt's own dialogs speak the host's language, as the host program's do.
    qttexts::InstallQtRussianTexts();
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    outside::vantrel::VantrelHost host(out, err);
    return host.Run(arguments);
}

// The program materials: a desktop program, an automation server started by the session bus, or the tool that
// installs and removes its bus activation file.

#include "materials/app/DeferredStyleIcons.h"
#include "materials/app/DesktopStartup.h"
#include "materials/app/FatalSignals.h"
#include "materials/app/MaterialsApplication.h"
#include "materials/app/PlatformTexts.h"
#include "platform/pictures/Pictures.h"
#include "platform/pictures/widgets/TextsAsWritten.h"
#include "materials/app/StartWarmUp.h"
#include "materials/app/Startup.h"
#include "materials/forms/CommonUtils.h"
#include "materials/forms/MessageDialogs.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/widgets/DefaultLocalizer.h"
#include "materials/services/widgets/LongUpdatesWindow.h"
#include "materials/foundation/Tracer.h"

#include <QApplication>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <memory>

int main(int argc, char* argv[]) {
    using namespace materials;
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const TStartOptions options = ParseStartOptions(arguments);
    // Asked for the options, or given one the program does not know: no catalog opens.
    const QString program = QFileInfo(arguments.value(0, QStringLiteral("materials"))).fileName();
    if (options.Help) {
        std::fputs(StartOptionsHelp(program).toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!options.Unknown.isEmpty()) {
        std::fputs(UnknownOptionsText(program, options.Unknown).toLocal8Bit().constData(), stderr);
        return 2;
    }

    // Registration needs no windows and may run where there is no display.
    const bool registration = options.Mode == smRegServer || options.Mode == smUnregServer;
    if (!registration) SayFatalSignals();
    std::unique_ptr<QCoreApplication> application;
    if (registration) {
        application = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        application = std::make_unique<TMaterialsApplication>(argc, argv);
        DeferStyleIcons();
    }
    QCoreApplication::setApplicationVersion(QStringLiteral(MATERIALS_VERSION));
    // A start that opens windows builds the model's types and reads the fonts beside the start itself.
    std::unique_ptr<TStartWarmUp> warmUp;
    if (!registration) warmUp = std::make_unique<TStartWarmUp>();
    InstallDefaultLocalizer();
    if (!registration) {
        InstallPlatformTexts(*application);
        // The catalog's names, values and descriptions reach tooltips and labels: shown as written, never as HTML.
        suite::pictures::ShowTextsAsWritten();
        InstallMessageDialogs();
        InstallLongUpdatesWindow();
        KeepReadOnlyFieldsAtTheirStart(*application);
    }

    TDesktopStartupServices services(options);
    TApplicationStartup startup(services, GetTracer());
    const int exitCode = startup.Run(options);
    warmUp.reset();
    return exitCode;
}

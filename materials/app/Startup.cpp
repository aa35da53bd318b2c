#include "materials/app/Startup.h"

#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/Tracer.h"

#include <QtDebug>

namespace materials {

QString TranslatedDialogCaption() {
    return GetLocalizer()->TranslateString(QStringLiteral("Велмира"), QStringLiteral("application.title"));
}

QString TranslatedApplicationTitle() {
    return GetLocalizer()->TranslateString(QStringLiteral("Библиотека Велмира"), QStringLiteral("application.title"));
}

int TApplicationStartup::Run(const TStartOptions& options) {
    if (options.Mode == smRegServer || options.Mode == smUnregServer) return RunRegistration(options.Mode == smRegServer);

    const bool automation = options.Mode == smAutomation;
    services_.SetAutomation(automation);
    refused_ = !services_.CheckSingleInstance();
    failed_ = refused_;
    if (!failed_) {
        // The object space refers to the model and its type information, so they come first.
        services_.CreateDataModules();
        failed_ = !services_.Connect();
    }
    if (!failed_) services_.CreateConnectedModules();
    // Boxes shown from here on, also those of a failed start, carry the program's name.
    services_.SetTitles(TranslatedDialogCaption(), TranslatedApplicationTitle());
    if (automation) services_.CreatePlaceholderWindow();
    if (!failed_) services_.CreateMainWindow(!automation);
    // A refused second instance leaves the bus name to the instance that runs: trying to take it would fail and
    // the failure, written to the trace log, would replace the running instance's log.
    // Under automation the bus name is the program's whole purpose: without it no client reaches this instance, so
    // a start that could not take it has failed (the standalone window goes on, as its user needs no bus).
    if (!refused_ && !InitializeGuarded(automation) && automation) failed_ = true;
    // A start that failed (and said so, where it may show a box) ends with a failure code.
    int exitCode = 1;
    if (!failed_) exitCode = services_.RunMessageLoop();
    else if (automation && !refused_) services_.AnswerFailedStart();
    services_.ReleaseSingleInstance();
    return exitCode;
}

int TApplicationStartup::RunRegistration(bool install) {
    try {
        services_.RegisterServer(install);
        return 0;
    } catch (const EMaterialsError& error) {
        // Registration runs without windows, from a terminal or an installer: the message goes to its output.
        qCritical().noquote() << error.Message();
        return 1;
    }
}

bool TApplicationStartup::InitializeGuarded(bool automation) {
    try {
        services_.InitializeApplication();
        return true;
    } catch (const EMaterialsError& error) {
        // A log that cannot be written either leaves the failure on the error output. A start for automation
        // ends on it, and whoever started it by hand reads why there too.
        tracer_.WriteFailureOrWarn(QStringLiteral("Application.Initialize"), error.Message());
        if (automation) qCritical().noquote() << error.Message();
        return false;
    }
}

}  // namespace materials

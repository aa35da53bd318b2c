/*
 * Serves the component's automation API under a bus name until the process is told to end. Run
 * reads the options, loads the library, looks up its entry points, creates a provider, has it
 * serve the name and then stays in Qt's event loop. Once the provider exists, each way out of Run
 * releases it.
 */
#include "outside/vantrel/QuillonApi.h"

#include "outside/vantrel/QuillonLibrary.h"

#include "platform/bus/EndSignals.h"

#include <QCoreApplication>

#include <string>

namespace outside::vantrel {

QString QuillonApi::Usage() {
    return QStringLiteral(
        "       vantrel-host serve-api [--library <absolute path of libQuillon.so>] [--connection <string>] <bus name>");
}

int QuillonApi::Run(const QStringList& arguments) {
    QString library = QStringLiteral(VANTREL_QUILLON_LIBRARY);
    QString connection;
    QStringList rest;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& option = arguments[i];
        // An option that stands last has no value and falls through to rest, where the check for a
        // leading dash or for more than one name turns it into a usage error.
        if ((option == QLatin1String("--library") || option == QLatin1String("--connection")) && i + 1 < arguments.size())
            (option == QLatin1String("--library") ? library : connection) = arguments[++i];
        else
            rest.append(option);
    }
    if (rest.size() != 1 || rest.front().startsWith(QLatin1Char('-'))) {
        err_ << "usage:\n" << Usage() << Qt::endl;
        return 2;
    }
    QLibrary component;
    // A path that is not absolute counts as a usage error (2), a library that fails to load as a
    // failure (1).
    if (const ComponentLoad loaded = LoadComponent(component, library, err_); loaded != ComponentLoad::Loaded)
        return loaded == ComponentLoad::NotAbsolute ? 2 : 1;
    // decltype only borrows the type of the declared function, so the program needs no link to the
    // component; resolve gives null for a missing export, which is why all five are tested before
    // the first call.
    const auto create = reinterpret_cast<decltype(&QuillonCreate)>(component.resolve("QuillonCreate"));
    const auto release = reinterpret_cast<decltype(&QuillonRelease)>(component.resolve("QuillonRelease"));
    const auto serve = reinterpret_cast<decltype(&QuillonServeApi)>(component.resolve("QuillonServeApi"));
    const auto errorInfo = reinterpret_cast<decltype(&QuillonErrorInfo)>(component.resolve("QuillonErrorInfo"));
    const auto freeString = reinterpret_cast<decltype(&QuillonFreeString)>(component.resolve("QuillonFreeString"));
    if (!create || !release || !serve || !errorInfo || !freeString) {
        err_ << library << " is not the standard-parts component" << Qt::endl;
        return 1;
    }
    const std::u16string connectionText = connection.toStdU16String();
    // Without --connection the component gets null, not an empty string.
    QuillonProvider* provider = create(connection.isEmpty() ? nullptr : connectionText.c_str());
    if (!provider) {
        err_ << "the component did not start: " << LastComponentError(errorInfo, freeString) << Qt::endl;
        return 1;
    }
    const std::u16string name = rest.front().toStdU16String();
    if (serve(provider, name.c_str()) < 0) {
        err_ << "the API is not served: " << LastComponentError(errorInfo, freeString) << Qt::endl;
        release(provider);
        return 3;
    }
    {
        // The block ends the watch before the provider is released. It is set up before "serving"
        // is printed, so whoever waits for that line can send an end signal at once.
        const bus::EndSignalWatch endSignals;
        if (!endSignals.Watching()) {
            err_ << "cannot watch for the end signals" << Qt::endl;
            release(provider);
            return 1;
        }
        // Qt::endl flushes, so the line gets out before exec blocks.
        out_ << "serving " << rest.front() << Qt::endl;
        QCoreApplication::exec();
    }
    release(provider);
    out_ << "ended" << Qt::endl;
    return 0;
}

}  // namespace outside::vantrel

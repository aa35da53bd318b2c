#include "outside/vantrel/QuillonApi.h"

#include "outside/vantrel/QuillonLibrary.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace outside::vantrel {

namespace {

// SIGINT and SIGTERM end the event loop: the handler writes to a socket the loop watches.
int signalSockets[2] = {-1, -1};

void onEndSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
}

}  // namespace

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
    if (const ComponentLoad loaded = LoadComponent(component, library, err_); loaded != ComponentLoad::Loaded)
        return loaded == ComponentLoad::NotAbsolute ? 2 : 1;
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
    if (signalSockets[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalSockets) != 0) {
        err_ << "cannot watch for the end signals" << Qt::endl;
        release(provider);
        return 1;
    }
    QSocketNotifier ending(signalSockets[1], QSocketNotifier::Read);
    QObject::connect(&ending, &QSocketNotifier::activated, qApp, [] { QCoreApplication::quit(); });
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    out_ << "serving " << rest.front() << Qt::endl;
    QCoreApplication::exec();
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    release(provider);
    out_ << "ended" << Qt::endl;
    return 0;
}

}  // namespace outside::vantrel

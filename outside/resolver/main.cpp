// The reference system's resolver stand-in: registers on the session bus as com.zorvan.Rexnal.Resolver (the bus
// starts it through its activation file) and answers until the bus goes or it is told to end.
//
//   rexnal-resolver [--map FILE] [--users FILE] [--cards FILE] [--page-size N] [--error METHOD=CODE[:TEXT]]...
//                   [--search-error-page N] [--fail-first-login] [--missing-document]
//
// The user file holds "login<TAB>password" lines; without it any login gets in. The card file holds the document
// cards the search finds (README).
//
// Prints "ready" once it holds its name; exits 3 when the name is taken.

#include "outside/resolver/Resolver.h"

#include "platform/bus/BusLoss.h"
#include "platform/bus/EndSignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <cstdio>

// Settles all options and input files before touching the bus. Bad input or an absent bus ends
// with 2, a failed registration with 3.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("rexnal-resolver"));
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("map"), QStringLiteral("Designations and document addresses."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("users"), QStringLiteral("Logins and passwords that get in."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("fail-first-login"), QStringLiteral("The first login fails.")});
    parser.addOption({QStringLiteral("missing-document"), QStringLiteral("No designation has a document.")});
    parser.addOption({QStringLiteral("cards"), QStringLiteral("The document cards the search finds."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("page-size"), QStringLiteral("Cards on one page of a search answer."), QStringLiteral("n")});
    parser.addOption({QStringLiteral("error"),
                      QStringLiteral("A method (login, resolve, search, logout) answers this error code."),
                      QStringLiteral("method=code[:text]")});
    parser.addOption({QStringLiteral("search-error-page"), QStringLiteral("The search error starts at this page."),
                      QStringLiteral("n")});
    // Handles --help and unknown options itself by ending the process, so the code below sees only
    // options that parsed.
    parser.process(app);

    outside::resolver::ResolverOptions options;
    options.failFirstLogin = parser.isSet(QStringLiteral("fail-first-login"));
    options.missingDocument = parser.isSet(QStringLiteral("missing-document"));
    // RESOLVER_DATA_DIR must be a string literal, as it is joined with the file name at compile
    // time. Without --map the file from that folder is used, and it has to be readable just like a
    // given one.
    const QString map = parser.isSet(QStringLiteral("map")) ? parser.value(QStringLiteral("map"))
                                                             : QStringLiteral(RESOLVER_DATA_DIR "/documents.tsv");
    if (!outside::resolver::ReadTabSeparated(map, options.documents)) {
        std::fprintf(stderr, "rexnal-resolver: cannot read %s\n", qPrintable(map));
        return 2;
    }
    // There is no default user file: without the switch options.users stays empty, which the login
    // handler takes as no restriction.
    if (parser.isSet(QStringLiteral("users")) &&
        !outside::resolver::ReadTabSeparated(parser.value(QStringLiteral("users")), options.users)) {
        std::fprintf(stderr, "rexnal-resolver: cannot read %s\n", qPrintable(parser.value(QStringLiteral("users"))));
        return 2;
    }
    const QString cards = parser.isSet(QStringLiteral("cards")) ? parser.value(QStringLiteral("cards"))
                                                                 : QStringLiteral(RESOLVER_DATA_DIR "/cards.tsv");
    if (!outside::resolver::ReadCards(cards, options.cards)) {
        std::fprintf(stderr, "rexnal-resolver: cannot read %s\n", qPrintable(cards));
        return 2;
    }
    // An absent switch counts as good and leaves the default in place. A given one is stored even
    // when it is refused, which does no harm because the program then ends. "0", "-3" and "x" are
    // refused.
    const auto positive = [&parser](const char* name, int& value) {
        if (!parser.isSet(QLatin1String(name)))
            return true;
        bool ok = false;
        value = parser.value(QLatin1String(name)).toInt(&ok);
        return ok && value > 0;
    };
    if (!positive("page-size", options.pageSize) || !positive("search-error-page", options.searchErrorPage)) {
        std::fprintf(stderr, "rexnal-resolver: --page-size and --search-error-page take a number above 0\n");
        return 2;
    }
    // Values come in command-line order, so a second --error for the same method replaces the
    // first, while errors for different methods add up.
    for (const QString& value : parser.values(QStringLiteral("error"))) {
        outside::resolver::Method method{};
        outside::resolver::ForcedError error;
        if (!outside::resolver::ParseForcedError(value, method, error)) {
            std::fprintf(stderr, "rexnal-resolver: --error %s: expected method=code[:text]\n", qPrintable(value));
            return 2;
        }
        options.errors[method] = error;
    }
    QDBusConnection connection = QDBusConnection::sessionBus();
    // A failed connection is reported here as an absent bus; further down it would come out as a
    // name that is taken.
    if (!connection.isConnected()) {
        std::fprintf(stderr, "rexnal-resolver: no session bus\n");
        return 2;
    }
    outside::resolver::ResolverService service(connection, options);
    // The object goes first and the name second, so a client that waits for the name finds the
    // object already there. If the object fails, the name is not requested.
    if (!service.Register() || !connection.registerService(QLatin1String(outside::resolver::kServiceName))) {
        std::fprintf(stderr, "rexnal-resolver: %s is taken\n", outside::resolver::kServiceName);
        return 3;
    }
    // Both watches are locals of main and so last until the event loop has returned.
    const bus::EndSignalWatch endSignals;
    // The program ends with its bus, saying why.
    const bus::BusLossWatch busLoss(connection, [] {
        std::fprintf(stderr, "rexnal-resolver: the session bus is lost: no client can reach the resolver any more, it ends\n");
        // Leaves the event loop, so main returns 0 and the process counts as ended normally rather
        // than crashed.
        QCoreApplication::quit();
    });
    // Printed only once object and name are held, because whoever waits for the line may call at
    // once. The flush is needed since stdout is buffered when it goes to a pipe, and the line
    // would otherwise stay in the program.
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}

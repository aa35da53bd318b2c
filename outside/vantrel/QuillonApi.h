#pragma once
// vantrel-host serve-api: the automation API of the standard-parts component for clients on the session bus.
// Loads Quillon by absolute path, connects a session and publishes its ICommonData under a bus name; runs until
// it is ended (SIGINT, SIGTERM).

#include <QStringList>
#include <QTextStream>

namespace outside::vantrel {

class QuillonApi {
public:
    QuillonApi(QTextStream& out, QTextStream& err) : out_(out), err_(err) {}
    // The exit code: 0 ended, 1 the component could not be loaded or started, 2 a usage error, 3 the name could
    // not be had.
    int Run(const QStringList& arguments);
    static QString Usage();

private:
    QTextStream& out_;
    QTextStream& err_;
};

}  // namespace outside::vantrel

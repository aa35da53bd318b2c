#pragma once
// vantrel-host index: the index exports of the standard-parts component. Loads Quillon by absolute path and
// creates the index of a storage (no element) or indexes elements of it (a code, or codes each between "[" and
// "]"); prints the code the export gave back.

#include <QStringList>
#include <QTextStream>

namespace outside::vantrel {

class QuillonIndex {
public:
    QuillonIndex(QTextStream& out, QTextStream& err) : out_(out), err_(err) {}
    // The exit code: the export's code (0 done, 1 the run failed, 2 it could not start), 3 the component could
    // not be loaded, 4 a usage error.
    int Run(const QStringList& arguments);
    static QString Usage();

private:
    QTextStream& out_;
    QTextStream& err_;
};

}  // namespace outside::vantrel

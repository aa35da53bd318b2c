// dbf-from-csv: writes a catalogue table from its CSV source (header cells "NAME,C,40", "DPR,N,8,3";
// "#" lines name where the values come from).
//   dbf-from-csv [--oem] [--date YYYY-MM-DD] SOURCE.csv TABLE.DBF
#include "plugins/common/DbfWriter.h"
#include "plugins/common/PluginError.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QStringList args = application.arguments().mid(1);
    plugins::DbfCodePage page = plugins::DbfCodePage::Windows1251;
    // A fixed date keeps generated tables the same from build to build.
    QDate date(2000, 1, 1);
    while (!args.isEmpty() && args.first().startsWith(QStringLiteral("--"))) {
        const QString option = args.takeFirst();
        if (option == QStringLiteral("--oem")) {
            page = plugins::DbfCodePage::Oem866;
        } else if (option == QStringLiteral("--date") && !args.isEmpty()) {
            date = QDate::fromString(args.takeFirst(), Qt::ISODate);
        } else {
            args.clear();
        }
    }
    if (args.size() != 2 || !date.isValid()) {
        std::fprintf(stderr, "usage: dbf-from-csv [--oem] [--date YYYY-MM-DD] SOURCE.csv TABLE.DBF\n");
        return 2;
    }
    QFile source(args[0]);
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", args[0].toLocal8Bit().constData());
        return 1;
    }
    try {
        const plugins::DbfTableData table = plugins::DbfTableFromCsv(QString::fromUtf8(source.readAll()));
        plugins::DbfWriteTable(args[1], table, page, date);
    } catch (const plugins::PluginError& e) {
        std::fprintf(stderr, "%s: %s\n", args[0].toLocal8Bit().constData(), e.Message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}

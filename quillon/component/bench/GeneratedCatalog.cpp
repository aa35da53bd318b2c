/*
 * Makes up a catalog as row-set XML and serves it by member number. The constructor builds the
 * folder and class texts once, and Invoke hands out those stored texts, so repeated calls do not
 * generate them again.
 */
#include "quillon/component/bench/GeneratedCatalog.h"

namespace quillon::bench {

namespace {

QString folderRows(int count) {
    std::vector<QStringList> rows;
    for (int i = count; i >= 1; --i) {
        // 2 + i % 49 stays within 2 to 50: folder 500 gives 500 % 49 = 10 and so parent F12.
        // Counting down puts that child ahead of its parent.
        const QString parent = i == 1 ? QString() : i <= 50 ? QStringLiteral("rxFMPack") : QStringLiteral("F%1").arg(2 + i % 49);
        rows.push_back({QString::number(i), i == 1 ? QStringLiteral("rxFMPack") : QStringLiteral("F%1").arg(i),
                        QStringLiteral("Папка %1").arg(i), parent, QStringLiteral("Папка %1").arg(i)});
    }
    return RowSet(rows);
}

// The folder index 2 + i % (folders - 1) runs from 2 to the folder count, so the root gets no
// class. At least two folders are needed, or the modulus is zero.
QString classRows(int count, int folders) {
    std::vector<QStringList> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({QString::number(1000 + i), QString::number(1 + i % 20), QStringLiteral("CLS_%1").arg(i),
                        QStringLiteral("Класс %1").arg(i), QStringLiteral("Болт ГОСТ %1-70").arg(i),
                        QString::number(2 + i % (folders - 1)), QStringLiteral("M2D_%1").arg(i), QStringLiteral("M3D_%1").arg(i),
                        QStringLiteral("Pictures\\bolt%1.jpg").arg(i % 7), QStringLiteral("1"), QStringLiteral("0")});
    return RowSet(rows);
}

}  // namespace

// Values are written as they are, so they must hold no quotes, ampersands or angle brackets.
QString RowSet(const std::vector<QStringList>& rows) {
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><DATAPACKET Version=\"2.0\"><METADATA/><ROWDATA>");
    for (const QStringList& row : rows) {
        xml += QLatin1String("<ROW");
        for (qsizetype i = 0; i < row.size(); ++i)
            xml += QStringLiteral(" c%1=\"%2\"").arg(i).arg(row[i]);
        xml += QLatin1String("/>");
    }
    return xml + QLatin1String("</ROWDATA></DATAPACKET>");
}

CatalogServer::CatalogServer(int folderCount_, int classCount_)
    : folderCount(folderCount_), classCount(classCount_), folders(folderRows(folderCount_)),
      classes(classRows(classCount_, folderCount_)) {}

bus::Variant CatalogServer::Invoke(int dispid, bus::CallKind, bus::Arguments&) {
    switch (dispid) {
    case 18: return QStringLiteral("/srv/norvex");
    case 311: return folders;
    case 326: return classes;
    // A well-formed row set without rows, unlike the empty value that unknown members get.
    case 327: return RowSet({});
    default: return {};
    }
}

}  // namespace quillon::bench

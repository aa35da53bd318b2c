/*
 * Builds one XML document from rows of text: each row becomes one element and each cell an escaped
 * attribute.
 */
#include "outside/partsserver/RowSet.h"

namespace outside::partsserver {

namespace {

QString escaped(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        // Tabs and line breaks go out as character references, because an XML parser turns literal
        // ones inside an attribute value into spaces.
        case '\t': out += QLatin1String("&#9;"); break;
        case '\n': out += QLatin1String("&#10;"); break;
        case '\r': out += QLatin1String("&#13;"); break;
        default:
            if (c.unicode() >= 0x20)
                out += c;
        }
    }
    return out;
}

}  // namespace

QString RowSetXml(const std::vector<QStringList>& rows) {
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><DATAPACKET Version=\"2.0\"><METADATA/><ROWDATA>");
    for (const QStringList& row : rows) {
        xml += QLatin1String("<ROW");
        // The cell text is filled in last, so a percent sequence inside it is not taken for a
        // placeholder.
        for (qsizetype i = 0; i < row.size(); ++i)
            xml += QStringLiteral(" c%1=\"%2\"").arg(i).arg(escaped(row[i]));
        xml += QLatin1String("/>");
    }
    return xml + QLatin1String("</ROWDATA></DATAPACKET>");
}

}  // namespace outside::partsserver

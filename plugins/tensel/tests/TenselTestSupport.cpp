/*
 * Writes spring input files and fills a spring state with fixed numbers for tests to start from.
 */
#include "plugins/tensel/tests/TenselTestSupport.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

namespace plugins::tensel::testing {

QString WriteCesFile(const QString& path, const QStringList& lines) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QStringEncoder encoder("windows-1251");
    // The join puts CR LF between the lines and the added one ends the last line, so an empty list
    // still writes one CR LF.
    file.write(encoder.encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    return path;
}

void SetWorkedExample(SpringState& s) {
    s.Klass = 2;
    s.Typ = 2;
    s.materialName = QStringLiteral("Проволока Б-2");
    s.d = 2;
    s.D1 = 20;
    s.n = 10;
    s.F0 = 0;
    s.F1 = 0;
    s.F2 = 100;
    s.F3 = 111.11;
    s.L_Left_Hook = 30;
    s.L_Right_Hook = 30;
    s.G = 78500;
    s.targetH = 35;
    s.targetL2 = 125;
}

}  // namespace plugins::tensel::testing

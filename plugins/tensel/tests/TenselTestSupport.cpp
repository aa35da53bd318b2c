#include "plugins/tensel/tests/TenselTestSupport.h"

#include "plugins/common/TextRoutines.h"
#include "plugins/tensel/TenselPlugin.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

namespace plugins::tensel::testing {

TenselFixture::TenselFixture()
    : tensel(TenselDefinition(), nullptr),
      ext(pressel::SpringTableAccess{[this](int n) { return TablePath(n); },
                                     [this](const QString& name) {
                                         prompter.ShowMessage(nullptr, QStringLiteral("Tensel"),
                                                              QStringLiteral("База %1 не доступна").arg(name),
                                                              MessageIcon::Exclamation);
                                     }}) {
    tensel.pluginFolder = tables.path() + u'/';
    tensel.dataFolder = DataFolder();
    tensel.printerLayer.folder.clear();
}

void TenselFixture::InstallTenselTemplates() {
    QDir().mkpath(tables.path() + QStringLiteral("/Forms/Report"));
    for (const char* name : {"Tensel_pr.frf", "Tensel_ts.frf"}) {
        QFile::copy(QStringLiteral(SUITE_SOURCE_DIR "/plugins/tensel/reports/") + QString::fromLatin1(name),
                    tables.path() + QStringLiteral("/Forms/Report/") + QString::fromLatin1(name));
    }
}

QString TenselFixture::WriteInputFile(const QString& name, const QStringList& lines) {
    const QString path = DataFolder() + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QStringEncoder encoder("windows-1251");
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

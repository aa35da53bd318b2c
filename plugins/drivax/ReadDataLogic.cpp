/*
 * Turns the text of an input-data file into rows for a two-column preview. FileNameChanged reads
 * and splits the file, PreviewLines drops the results section and swaps keys for translated
 * descriptions, and PreviewRecords cuts the remaining lines into names and values. Records and the
 * enabled flag are rebuilt on each change of the name, so they describe the last name passed in.
 */
#include "plugins/drivax/ReadDataLogic.h"

#include "plugins/common/TextRoutines.h"
#include "plugins/common/Translator.h"
#include "plugins/drivax/IniFile.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

namespace plugins::drivax {

QStringList PreviewLines(const QStringList& fileLines) {
    QStringList kept;
    bool removing = false;
    for (const QString& line : fileLines) {
        // Each section line decides anew, so a section that follows [CalcData] is kept again.
        if (line.startsWith(u'[')) {
            removing = line == QStringLiteral("[CalcData]");
        }
        if (!removing) {
            kept.push_back(line);
        }
    }
    QString text = kept.join(u'\n');
    const auto described = [](const char* russian) { return TranslateText(QString::fromUtf8(russian)); };
    const std::pair<QString, QString> replacements[] = {
        {QStringLiteral("IniData"), QStringLiteral("---") + described("Исходные данные для проектного расчета") + QStringLiteral("---")},
        {QStringLiteral("U_="), described("Предварительное передаточное отношение") + u'='},
        {QStringLiteral("A_="), described("Предварительное межцентровое расстояние, мм") + u'='},
        {QStringLiteral("N="), described("Передаваемая мощность, кВт") + u'='},
        {QStringLiteral("N1="), described("Частота вращения ведущего шкива, об/мин") + u'='},
        {QStringLiteral("Kf="), described("Коэффициент динамичности нагрузки и режима работы") + u'='},
        {QStringLiteral("Zmax="), described("Максимальное количество ремней") + u'='},
        {QStringLiteral("TypeBelt="), described("Тип ремня") + u'='},
        {QStringLiteral("tbCordCord"), described("кордшнуровой")},
        {QStringLiteral("tbCordFabric"), described("кордтканевой")},
        {QStringLiteral("D1="), described("Диаметр ведущего шкива, мм") + u'='},
        {QStringLiteral("SubjectCalc"), QStringLiteral("---") + described("Предмет расчета") + QStringLiteral("---")},
    };
    // The replacement runs over the joined text and not key by key, so values such as tbCordCord
    // turn into words too.
    for (const auto& [from, to] : replacements) {
        text.replace(from, to);
    }
    // Subject lines lose their key: "S12=Pump" becomes "Pump". The "=" in the pattern keeps S1
    // from matching inside "S12=".
    for (int n = 1; n <= 100; ++n) {
        text.replace(u'S' + QString::number(n) + u'=', QString());
    }
    // Splitting an empty text would give one empty line, hence the explicit empty list.
    return kept.isEmpty() ? QStringList{} : text.split(u'\n');
}

QList<PreviewRecord> PreviewRecords(const QStringList& lines) {
    QList<PreviewRecord> records;
    for (const QString& line : lines) {
        PreviewRecord r;
        if (line.startsWith(u'[')) {
            r.TYPE = 0;
            r.NAME = line;
        } else {
            const QStringList words = line.split(u'=');
            // A missing part reads as an empty string, so a line without "=", such as a subject
            // line, becomes a name with no value.
            r.NAME = words.value(0);
            // A number of the file shows as the windows show numbers.
            bool number = false;
            StrToFloatOk(words.value(1), number);
            r.VALUE = number ? ShownNumbers(words.value(1)) : words.value(1);
        }
        records.push_back(r);
    }
    return records;
}

ReadDataLogic::ReadDataLogic(const QString& moduleFolder) : moduleFolder_(moduleFolder) {}

QString ReadDataLogic::InitialFileName(const QString& lastDataFileName) const {
    // The folder is put before the name as it is, so it has to end with its separator.
    return lastDataFileName.contains(u'/') ? lastDataFileName : moduleFolder_ + lastDataFileName;
}

void ReadDataLogic::FileNameChanged(const QString& fileName) {
    records_.clear();
    okEnabled_ = QFileInfo(fileName).isFile();
    if (!okEnabled_) {
        return;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    QString text = DataFileText(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Without this the final line break would show as an empty last record.
    if (text.endsWith(u'\n')) {
        text.chop(1);
    }
    const QStringList lines = text.isEmpty() ? QStringList{} : text.split(u'\n');
    records_ = PreviewRecords(PreviewLines(lines));
}

}  // namespace plugins::drivax

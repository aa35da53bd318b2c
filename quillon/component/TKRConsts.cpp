/*
 * Loads the thread and clearance-hole tables from resources on first use and answers lookups
 * between diameters, pitches, holes, views and joint types. The loaded tables sit in
 * function-local statics, so the references handed out stay valid while the process runs. Lookups
 * in them scan in row order and stop at the first match or run of matches, so the order of the
 * data rows is part of the result. The joint types are an array in the code instead, indexed by
 * the enum value.
 */
#include "quillon/component/TKRConsts.h"

#include "quillon/core/Errors.h"
#include "quillon/core/StringUtils.h"

#include <QFile>

namespace quillon {
namespace {

// The rows of a shipped tab-separated table (lines starting with "#" are comments), each of `columns` fields.
std::vector<QStringList> readTable(const QString& resource, int columns) {
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Can't read the table ") + resource);
    std::vector<QStringList> rows;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        // Trimming removes the CR of a CRLF file, but also tabs at either end, so a row whose
        // first or last field is empty fails the field count below.
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() != columns)
            throw Error(QStringLiteral("Bad row in ") + resource + QStringLiteral(": ") + line);
        rows.push_back(fields);
    }
    return rows;
}

// Indexed by TJoiningType, so the rows have to stay in enum order. Row 0 is what jtUnknown and
// values outside the enum get.
const JoiningTypeInfo kJoiningTypes[] = {
    {"", "", "", 0, ""},
    {"A259_9F066DC33FC24FFC", "BOLT_JOIN_DEFAULT_CONFIG", "Болтовое соединение (по умолчанию)", 1024,
     "Pictures\\Tkr\\Norvex_Bolt_Connection.jpg"},
    {"A259_3A46F059F284433A", "BOLTAPR_JOIN_DEFAULT_CONFIG", "Болтовое соединение с отверстием (по умолчанию)", 768,
     "Pictures\\Tkr\\Norvex_Bolt_Connection.jpg"},
    {"A259_F4D238A4931D4C02", "SCREW_JOIN_DEFAULT_CONFIG", "Винтовое соединение (по умолчанию)", 1280,
     "Pictures\\Tkr\\Norvex_Screw_Connection.jpg"},
    {"A259_6DCF7C3500054692", "SCREWAPR_JOIN_DEFAULT_CONFIG", "Винтовое соединение с отверстием (по умолчанию)", 768,
     "Pictures\\Tkr\\Norvex_Screw_Connection.jpg"},
    {"A259_839C6856C6D54DC4", "STUD_JOIN_DEFAULT_CONFIG", "Шпилечное соединение (по умолчанию)", 1280,
     "Pictures\\Tkr\\Norvex_Stud_Connection.jpg"},
    {"A259_3CB139A5195440D1", "STUDAPR_JOIN_DEFAULT_CONFIG", "Шпилечное соединение с отверстием (по умолчанию)", 768,
     "Pictures\\Tkr\\Norvex_Stud_Connection.jpg"},
    {"A259_9A2B707D7A8344E4", "EYEBOLT_JOIN_DEFAULT_CONFIG", "Рым-болтовое соединение (по умолчанию)", 1024,
     "Pictures\\Tkr\\Norvex_Eye_Bolt_Connection.jpg"},
    {"A259_F5B7986EB22E4B73", "EYEBOLTAPR_JOIN_DEFAULT_CONFIG",
     "Рым-болтовое соединение с отверстием (по умолчанию)", 768, "Pictures\\Tkr\\Norvex_Eye_Bolt_Connection.jpg"},
};

}  // namespace

const std::vector<ThreadRow>& ThreadTable() {
    // If readTable throws, the static stays uninitialised and the next call tries to read the file
    // again.
    static const std::vector<ThreadRow> table = [] {
        std::vector<ThreadRow> rows;
        for (const QStringList& fields : readTable(QStringLiteral(":/quillon/tkr/ThreadTable.tsv"), 3))
            rows.push_back({fields[0], fields[1], fields[2]});
        return rows;
    }();
    return table;
}

const std::vector<ClearanceHoleRow>& ClearanceHoleTable() {
    static const std::vector<ClearanceHoleRow> table = [] {
        std::vector<ClearanceHoleRow> rows;
        for (const QStringList& fields : readTable(QStringLiteral(":/quillon/tkr/ClearanceHoleTable.tsv"), 3))
            rows.push_back({fields[0].toDouble(), fields[1].toDouble(), fields[2].toDouble()});
        return rows;
    }();
    return table;
}

const QStringList& ThreadDiameters() {
    static const QStringList diameters = [] {
        QStringList list;
        // Compares with the last diameter taken, which gives distinct values as long as equal
        // diameters stand in adjacent rows: 6, 6, 8 gives 6, 8, but 6, 8, 6 would give 6 twice.
        for (const ThreadRow& row : ThreadTable())
            if (list.isEmpty() || list.back() != row.diameter)
                list.push_back(row.diameter);
        return list;
    }();
    return diameters;
}

void GetStepsForDiameter(const QString& diameter, QStringList* firstSteps, QStringList* secondSteps) {
    if (!firstSteps && !secondSteps)
        return;
    if (firstSteps)
        firstSteps->clear();
    if (secondSteps)
        secondSteps->clear();
    bool matched = false;
    for (const ThreadRow& row : ThreadTable()) {
        if (row.diameter != diameter) {
            // The rows of one diameter are taken as one run, so the first different row after it
            // ends the scan.
            if (matched)
                break;
            continue;
        }
        matched = true;
        if (firstSteps)
            firstSteps->push_back(row.firstPitch);
        if (secondSteps)
            secondSteps->push_back(row.secondPitch);
    }
    if (!matched) {
        if (firstSteps)
            firstSteps->push_back(QStringLiteral("0"));
        if (secondSteps)
            secondSteps->push_back(QStringLiteral("0"));
    }
}

double ThreadDiameterForHole(double holeDiameter) {
    for (const ClearanceHoleRow& row : ClearanceHoleTable())
        if (row.lower <= holeDiameter && row.upper > holeDiameter)
            return row.thread;
    return -1;
}

double ClearanceHoleDiameter(double threadDiameter) {
    // The doubles are compared exactly, so threadDiameter has to be the very number that the
    // table's text gives, not a computed value close to it.
    for (const ClearanceHoleRow& row : ClearanceHoleTable())
        if (row.thread == threadDiameter)
            return row.upper;
    return 0;
}

const QString& ViewName(int view) {
    static const QString names[kViewCount] = {QStringLiteral("Спереди"), QStringLiteral("Сверху"),
                                              QStringLiteral("Слева")};
    // Static, so that an unknown view can also be answered with a reference that stays valid.
    static const QString none;
    return view >= 0 && view < kViewCount ? names[view] : none;
}

int ViewByName(const QString& name) {
    for (int view = 0; view < kViewCount; ++view)
        if (ViewName(view) == name)
            return view;
    return -1;
}

const JoiningTypeInfo& JoiningTypeData(TJoiningType type) {
    const int index = int(type);
    return kJoiningTypes[index >= 0 && index <= int(jtEyeBoltAperture) ? index : 0];
}

TJoiningType JoiningTypeByOID(const QString& oid) {
    if (oid.isEmpty())
        return jtUnknown;
    // Starts after row 0, whose empty oid stands for no joint type.
    for (int type = jtBolt; type <= jtEyeBoltAperture; ++type)
        if (oid == QLatin1String(kJoiningTypes[type].oid))
            return TJoiningType(type);
    return jtUnknown;
}

bool IsApertureJoint(TJoiningType type) {
    return type == jtBoltAperture || type == jtScrewAperture || type == jtStudAperture || type == jtEyeBoltAperture;
}

bool IsStudJoint(TJoiningType type) {
    return type == jtStud || type == jtStudAperture;
}

bool IsEyeBoltJoint(TJoiningType type) {
    return type == jtEyeBolt || type == jtEyeBoltAperture;
}

QString FloatToTextSep(QChar separator, double value) {
    // Fifteen digits hide binary rounding, so 0.1 + 0.2 gives "0.3". The general form drops
    // trailing zeros: 12.0 gives "12", and 12.5 with a comma gives "12,5". From 1e15 on the text
    // has an exponent.
    QString text = QString::number(value, 'g', 15);
    if (separator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), separator);
    return text;
}

QString DotText(double value) {
    return FloatToTextSep(QLatin1Char('.'), value);
}

double TextToFloat(const QString& text) {
    return StrToFloatAnySep(text);
}

}  // namespace quillon

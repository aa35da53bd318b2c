/*
 * Turns a calculated spring state into an ordered list of text lines and writes them as
 * Windows-1251 files for the host. DesignResultLines is the base list; the extension and check
 * variants copy it and overwrite entries by index, so inserting or moving a line there shifts the
 * meaning of those overrides. The writers end in WriteResultLines, which throws PluginError when a
 * file cannot be written. Folder and file name are joined without a separator, so dataFolder must
 * already end with one.
 */
#include "plugins/spring/ResultFiles.h"

#include "platform/files/ReplacingFile.h"
#include "plugins/common/MessageBoxes.h"
#include "plugins/common/PluginError.h"
#include "plugins/common/TextRoutines.h"

#include <QStringEncoder>

namespace plugins::spring {

namespace {

// Letters, digits and signs of Windows-1251: the printable ASCII and the Cyrillic А..я (192..255).
bool keptAtNameEnds(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 33 && u <= 126) || (u >= 0x0410 && u <= 0x044F);
}

QString fixedLine(int decimals, double value) {
    return FormatFixed(8, decimals, value);
}

// What a checked spring's file writes with two decimals where a designed one has more: the wire in the
// material's name, the clearance, the wire diameter and the mass.
void checkedSpringLines(QStringList& lines, const SpringState& s) {
    // The indexes are those of DesignResultLines, so the list must already hold at least 20
    // entries.
    lines[0] = MaterialWithWire(s, 2);
    lines[3] = fixedLine(2, s.Clearance);
    lines[5] = fixedLine(2, s.d);
    lines[19] = fixedLine(2, s.Mass);
}

}  // namespace

// Two indexes move inwards from the ends, so blanks inside the name stay. A name with no kept
// character lets first run up to last and gives an empty string.
QString TrimMaterialName(const QString& name) {
    qsizetype first = 0;
    qsizetype last = name.size();
    while (first < last && !keptAtNameEnds(name[first])) {
        ++first;
    }
    while (last > first && !keptAtNameEnds(name[last - 1])) {
        --last;
    }
    return name.mid(first, last - first);
}

QString CompactNumber(const QString& fixedText) {
    QString s = fixedText;
    // Trailing blanks go first, otherwise the zeros behind them would not be at the end of the
    // text.
    while (s.endsWith(u' ')) {
        s.chop(1);
    }
    // Zeros are dropped only behind a decimal point, so "100" stays "100". With one, "  1.6000"
    // becomes "1.6" and then "1,6", while "  2.0000" passes through "2." and "2," to "2".
    if (s.contains(u'.')) {
        while (s.endsWith(u'0')) {
            s.chop(1);
        }
        s.replace(u'.', u',');
        if (s.endsWith(u',')) {
            s.chop(1);
        }
    }
    while (s.startsWith(u' ')) {
        s.remove(0, 1);
    }
    return s;
}

QString MaterialWithWire(const SpringState& s, int decimals) {
    return TrimMaterialName(s.materialName) + u'-' + CompactNumber(FormatFixed(8, decimals, s.d));
}

QStringList DesignResultLines(const SpringState& s) {
    return {
        MaterialWithWire(s, 4),
        QString::number(s.Klass),
        QString::number(s.Typ),
        fixedLine(3, s.Clearance),
        fixedLine(2, s.D1),
        fixedLine(4, s.d),
        fixedLine(2, s.n),
        fixedLine(2, s.n1),
        fixedLine(2, 2 * s.n2),
        fixedLine(2, 2 * s.n3),
        fixedLine(2, s.H),
        fixedLine(2, s.L0),
        fixedLine(2, s.L1),
        fixedLine(2, s.L2),
        fixedLine(2, s.L3),
        fixedLine(2, s.F1),
        fixedLine(2, s.F2),
        fixedLine(2, s.F3),
        fixedLine(2, s.Tau),
        fixedLine(3, s.Mass),
        fixedLine(1, s.Lr),
        fixedLine(0, s.G),
        fixedLine(0, s.Ro),
        s.otherMaterial ? QStringLiteral("1") : QStringLiteral("0"),
        fixedLine(2, s.rTau),
        fixedLine(3, s.C),
    };
}

QStringList ExtensionDesignResultLines(const SpringState& s) {
    QStringList lines = DesignResultLines(s);
    // From here the layout leaves the compression one: H moves up to index 7, so the lengths sit
    // one place earlier (L2 at 12, not 13) and index 14 is free for F0. Entries from 15 on keep
    // their base meaning.
    lines[6] = fixedLine(1, s.n);
    lines[7] = fixedLine(1, s.H);
    lines[8] = fixedLine(1, s.L_Right_Hook);
    lines[9] = fixedLine(1, s.L_Left_Hook);
    lines[10] = fixedLine(2, s.L0);
    lines[11] = fixedLine(2, s.L1);
    lines[12] = fixedLine(2, s.L2);
    lines[13] = fixedLine(2, s.L3);
    lines[14] = fixedLine(2, s.F0);
    return lines;
}

QStringList ExtensionCheckResultLines(const SpringState& s) {
    QStringList lines = ExtensionDesignResultLines(s);
    checkedSpringLines(lines, s);
    // The changed coil count: n = 10 with deltaN = 0.5 is written as 10.5.
    lines[6] = fixedLine(1, s.n + s.deltaN);
    lines[7] = fixedLine(1, s.targetH);
    lines[12] = fixedLine(2, s.targetL2);
    return lines;
}

QStringList CheckResultLines(const SpringState& s) {
    QStringList lines = DesignResultLines(s);
    checkedSpringLines(lines, s);
    lines[10] = fixedLine(2, s.targetH);
    // Free length after the coil change, each added coil lengthening the spring by t: L0 = 50,
    // deltaN = 2 and t = 4 give 58.
    lines[11] = fixedLine(2, s.L0 + s.deltaN * s.t);
    lines[13] = fixedLine(2, s.targetL2);
    return lines;
}

void WriteResultLines(const QString& path, const QStringList& lines) {
    QStringEncoder encoder("windows-1251");
    // The whole content is built in memory and handed over in one call. The last line gets its CR
    // LF too.
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += QByteArray(encoder.encode(line));
        bytes += "\r\n";
    }
    QString error;
    if (!suite::files::WriteFileWhole(path, bytes, &error)) {
        throw PluginError(FileNotWrittenText(path, error));
    }
}

void WriteModeFile(const QString& dataFolder, const QString& modeText) {
    WriteResultLines(dataFolder + ModeFileName, {modeText});
}

void WriteCheckResultFiles(const SpringState& s, const QString& dataFolder) {
    WriteModeFile(dataFolder, QStringLiteral("prov"));
    WriteResultLines(dataFolder + SpringFileName, CheckResultLines(s));
    WriteModeFile(dataFolder, QStringLiteral("prov"));
}

void WriteExtensionCheckResultFiles(const SpringState& s, const QString& dataFolder) {
    // If this write throws, the mode file has not been touched yet.
    WriteResultLines(dataFolder + ExtensionSpringFileName, ExtensionCheckResultLines(s));
    WriteModeFile(dataFolder, QStringLiteral("prov"));
}

QString SpringFileNameOf(SpringKind kind) {
    return kind == SpringKind::Extension ? ExtensionSpringFileName : SpringFileName;
}

void WriteDesignResultFile(SpringCore& core, const QString& dataFolder, double d, double n) {
    // d and n must be in the state before CalcSpring, and the lines are taken after it, so that
    // the derived values belong to this pair.
    core.state.d = d;
    core.state.n = n;
    core.CalcSpring();
    WriteResultLines(dataFolder + SpringFileNameOf(core.kind), core.kind == SpringKind::Extension
                                                                   ? ExtensionDesignResultLines(core.state)
                                                                   : DesignResultLines(core.state));
}

}  // namespace plugins::spring

/*
 * Turns CSV text into a DBF table and writes it to disk. DbfTableFromCsv takes the field specs
 * from the first line that is neither blank nor a "#" line and keeps later rows as text; their
 * values are checked and converted only when DbfTableBytes lays out header and records.
 * DbfWriteTable builds all the bytes before it writes. Bad input and failed writes end in a
 * PluginError, so no partial result is returned.
 */
#include "plugins/common/DbfWriter.h"

#include "plugins/common/PluginError.h"
#include "platform/files/ReplacingFile.h"

#include <QStringEncoder>

#include <algorithm>
#include <cmath>

namespace plugins {

namespace {

// Low byte first: 97 is stored as 0x61, 0x00. The bytes at the offset must already exist, which
// the zero-filled header provides.
void writerPutUInt16(QByteArray& b, int at, int v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

void writerPutUInt32(QByteArray& b, int at, quint32 v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = char((v >> (8 * i)) & 0xFF);
    }
}

// CSV cells of one line; quotes may hold commas and doubled quotes.
QStringList csvCells(const QString& line) {
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            // A doubled quote inside quotes is one literal quote, so the second is skipped:
            // "a""b",c gives the cells a"b and c.
            if (c == u'"' && i + 1 < line.size() && line.at(i + 1) == u'"') {
                cell += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell += c;
        }
    }
    // Lines are split before they get here, so a quoted cell cannot run on to the next line.
    if (quoted) {
        throw PluginError(QStringLiteral("Unclosed quote in: %1").arg(line));
    }
    // The last cell has no comma after it; a line ending in a comma thus gets an empty last cell.
    cells.push_back(cell);
    return cells;
}

// The header cell is itself a comma list, so it has to be quoted in the CSV: "DPR,N,8,3" arrives
// here whole and is split a second time. C and N take their length from the cell; D and L have
// fixed widths, and a length given for them is ignored.
DbfFieldSpec fieldFromHeader(const QString& cell) {
    const QStringList parts = cell.split(u',');
    DbfFieldSpec f;
    f.name = parts.value(0).trimmed();
    const QString type = parts.value(1).trimmed().toUpper();
    bool ok = true;
    if (type == QStringLiteral("C")) {
        f.type = 'C';
        f.length = parts.value(2).toInt(&ok);
    } else if (type == QStringLiteral("N")) {
        f.type = 'N';
        f.length = parts.value(2).toInt(&ok);
        f.decimals = parts.size() > 3 ? parts.value(3).toInt(&ok) : 0;
    } else if (type == QStringLiteral("D")) {
        f.type = 'D';
        f.length = 8;
    } else if (type == QStringLiteral("L")) {
        f.type = 'L';
        f.length = 1;
    } else {
        ok = false;
    }
    if (!ok) {
        throw PluginError(QStringLiteral("Bad field header: %1").arg(cell));
    }
    return f;
}

void checkField(const DbfFieldSpec& f) {
    // Ten characters at most leave a zero byte after the name, as the type stands 11 bytes into
    // the descriptor. The ASCII test comes before the narrowing to char, which would otherwise
    // turn other letters into unrelated ones.
    const bool nameOk = !f.name.isEmpty() && f.name.size() <= 10
                        && std::all_of(f.name.begin(), f.name.end(),
                                       [](QChar c) { return c.unicode() < 128 && DbfNameChar(char(c.unicode())); });
    // The length is stored in one byte. Decimals need room for the point and a digit before it:
    // with 2 decimals, a length of 4 can hold 1.25, while 3 is refused.
    const bool sizeOk = f.length >= 1 && f.length <= 254 && f.decimals >= 0
                        && (f.type != 'N' || f.decimals == 0 || f.decimals + 2 <= f.length);
    if (!nameOk || !sizeOk) {
        throw PluginError(QStringLiteral("Bad field: %1").arg(f.name));
    }
}

// Gives one cell as bytes filling the field's width, since records have no separators and a short
// value would shift the fields after it. A blank cell becomes spaces whatever the type.
QByteArray fieldBytes(const DbfFieldSpec& f, const QString& value, QStringEncoder& encoder) {
    const QString v = value.trimmed();
    QByteArray out;
    if (v.isEmpty()) {
        return QByteArray(f.length, ' ');
    }
    switch (f.type) {
    case 'N': {
        bool ok = false;
        const double number = v.toDouble(&ok);  // C locale: "." only
        if (!ok || !std::isfinite(number)) {
            throw PluginError(QStringLiteral("Not a number in %1: %2").arg(f.name, v));
        }
        // Rounds or zero-fills to the field's decimals, then checks the width. For N,8,3, 1234.5
        // becomes 1234.500 and just fits; 12345 becomes 12345.000, 9 characters, and is refused
        // rather than cut.
        out = QByteArray::number(number, 'f', f.decimals);
        if (out.size() > f.length) {
            throw PluginError(QStringLiteral("Number too wide for %1: %2").arg(f.name, v));
        }
        return QByteArray(f.length - out.size(), ' ') + out;
    }
    case 'D': {
        // Both 2024-03-05 and 20240305 are taken, and both are stored as 20240305.
        const QDate d = v.contains(u'-') ? QDate::fromString(v, Qt::ISODate) : QDate::fromString(v, QStringLiteral("yyyyMMdd"));
        if (!d.isValid()) {
            throw PluginError(QStringLiteral("Not a date in %1: %2").arg(f.name, v));
        }
        return d.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    }
    case 'L': {
        const QString u = v.toUpper();
        if (u == QStringLiteral("TRUE") || u == QStringLiteral("T") || u == QStringLiteral("Y")) {
            return "T";
        }
        if (u == QStringLiteral("FALSE") || u == QStringLiteral("F") || u == QStringLiteral("N")) {
            return "F";
        }
        throw PluginError(QStringLiteral("Not a logical value in %1: %2").arg(f.name, v));
    }
    default:
        // Text keeps its leading blanks; only the end is padded.
        out = encoder.encode(value);
        if (encoder.hasError()) {
            throw PluginError(QStringLiteral("Text of %1 has characters the code page lacks: %2").arg(f.name, value));
        }
        // The width is measured in encoded bytes. Surplus blanks at the end are dropped only as
        // far as needed; anything else too long is refused.
        while (out.size() > f.length && out.endsWith(' ')) {
            out.chop(1);
        }
        if (out.size() > f.length) {
            throw PluginError(QStringLiteral("Text too long for %1: %2").arg(f.name, value));
        }
        return out + QByteArray(f.length - out.size(), ' ');
    }
}

}  // namespace

DbfTableData DbfTableFromCsv(const QString& csvText) {
    DbfTableData table;
    bool header = true;
    for (QString line : csvText.split(u'\n')) {
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
        // Only a "#" in the first column marks a comment. A line of bare commas is not blank: it
        // is a row of empty cells.
        if (line.trimmed().isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        const QStringList cells = csvCells(line);
        if (header) {
            for (const QString& c : cells) {
                table.fields.push_back(fieldFromHeader(c));
            }
            header = false;
            continue;
        }
        if (cells.size() != table.fields.size()) {
            throw PluginError(QStringLiteral("Row with %1 cells, %2 fields: %3")
                                  .arg(cells.size()).arg(table.fields.size()).arg(line));
        }
        table.rows.push_back(cells);
    }
    return table;
}

QByteArray DbfTableBytes(const DbfTableData& table, DbfCodePage codePage, QDate lastUpdate) {
    if (table.fields.isEmpty() || table.fields.size() > dbffile::MaxFields) {
        throw PluginError(QStringLiteral("A table has 1 to %1 fields").arg(dbffile::MaxFields));
    }
    // Starts at 1 for the flag byte before each record, a space here. Fields of 40 and 8 make
    // records of 49 bytes.
    int recordLength = 1;
    for (const DbfFieldSpec& f : table.fields) {
        checkField(f);
        recordLength += f.length;
    }
    // The record length has two bytes in the header.
    if (recordLength > 0xFFFF) {
        throw PluginError(QStringLiteral("Record too long"));
    }
    // A 32-byte head, 32 bytes for each field and the closing 0x0D: two fields give 97, which is
    // also where the first record starts.
    const int headerLength = 32 + 32 * int(table.fields.size()) + 1;
    QByteArray b(headerLength, '\0');
    b[0] = 0x03;
    // The year is kept as an offset from 1900, so 2024 is stored as 124.
    b[1] = char(lastUpdate.year() - 1900);
    b[2] = char(lastUpdate.month());
    b[3] = char(lastUpdate.day());
    writerPutUInt32(b, 4, quint32(table.rows.size()));
    writerPutUInt16(b, 8, headerLength);
    writerPutUInt16(b, 10, recordLength);
    for (int i = 0; i < table.fields.size(); ++i) {
        const DbfFieldSpec& f = table.fields[i];
        // Descriptors follow the 32-byte head: field 0 is at 32, field 1 at 64.
        const int at = 32 * (i + 1);
        const QByteArray name = f.name.toLatin1();
        for (int k = 0; k < name.size(); ++k) {
            b[at + k] = name[k];
        }
        b[at + 11] = f.type;
        b[at + 16] = char(f.length);
        b[at + 17] = char(f.decimals);
    }
    b[headerLength - 1] = 0x0D;
    QStringEncoder encoder(codePage == DbfCodePage::Oem866 ? "IBM866" : "windows-1251");
    b.reserve(headerLength + recordLength * table.rows.size() + 1);
    for (const QStringList& row : table.rows) {
        b += ' ';
        for (int i = 0; i < table.fields.size(); ++i) {
            // A row shorter than the field list yields empty values here, written as blanks; rows
            // from DbfTableFromCsv already have matching counts.
            b += fieldBytes(table.fields[i], row.value(i), encoder);
        }
    }
    b += char(0x1A);
    return b;
}

void DbfWriteTable(const QString& path, const DbfTableData& table, DbfCodePage codePage, QDate lastUpdate) {
    // Built first, so a table that is refused leaves the file at the path untouched.
    const QByteArray bytes = DbfTableBytes(table, codePage, lastUpdate);
    QString error;
    if (!suite::files::WriteFileWhole(path, bytes, &error)) {
        throw PluginError(QStringLiteral("Cannot write %1: %2").arg(path, error));
    }
}

}  // namespace plugins

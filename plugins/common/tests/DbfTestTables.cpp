/*
 * Builds small dBase tables in memory for the tests and writes files to disk. The lengths are
 * worked out first, then the header is filled in place in a zeroed buffer, and the records are
 * appended after it.
 */
#include "plugins/common/tests/DbfTestTables.h"

#include <QFile>

namespace plugins::testing {

namespace {

// Low byte first: 129 is stored as 81 00 in hexadecimal. The bytes are overwritten in place, so
// `b` must already reach past `at + 1`.
void putUInt16(QByteArray& b, int at, int v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

void putUInt32(QByteArray& b, int at, quint32 v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = char((v >> (8 * i)) & 0xFF);
    }
}

}  // namespace

QByteArray MakeDbfTable(const QList<TestField>& fields, const QList<QList<QByteArray>>& records) {
    // 32 bytes for the table, 32 for each field and one for the end mark: three fields give 129.
    const int headerLength = 32 + 32 * int(fields.size()) + 1;
    // Starts at 1 for the deletion flag, the blank that opens each record below.
    int recordLength = 1;
    for (const TestField& f : fields) {
        recordLength += f.length;
    }
    QByteArray b(headerLength, '\0');
    b[0] = 0x03;
    b[1] = 126;
    b[2] = 1;
    b[3] = 1;
    putUInt32(b, 4, quint32(records.size()));
    putUInt16(b, 8, headerLength);
    putUInt16(b, 10, recordLength);
    for (int i = 0; i < fields.size(); ++i) {
        const int at = 32 * (i + 1);
        // A shorter name keeps the buffer's zeros behind it; one of 11 bytes fills the slot with
        // no closing zero.
        const QByteArray name = fields[i].name.left(11);
        for (int k = 0; k < name.size(); ++k) {
            b[at + k] = name[k];
        }
        b[at + 11] = fields[i].type;
        // One byte holds the length, so it must stay within 255 to agree with `recordLength`.
        b[at + 16] = char(fields[i].length);
        b[at + 17] = char(fields[i].decimals);
    }
    b[headerLength - 1] = 0x0D;
    for (const QList<QByteArray>& record : records) {
        QByteArray r(" ");
        for (int i = 0; i < fields.size(); ++i) {
            // A missing cell becomes all blanks. A long one is cut first, which keeps the padding
            // from going negative: "abcd" in a field of 3 is stored as "abc".
            QByteArray v = i < record.size() ? record[i].left(fields[i].length) : QByteArray();
            const QByteArray pad(fields[i].length - v.size(), ' ');
            r += fields[i].type == 'N' ? pad + v : v + pad;
        }
        b += r;
    }
    b += char(0x1A);
    return b;
}

// Values longer than 8 bytes lose their tail, as MakeDbfTable cuts them.
QByteArray MakeNumberTable(const QByteArray& fieldName, const QList<QByteArray>& values) {
    QList<QList<QByteArray>> records;
    for (const QByteArray& v : values) {
        records.push_back({v});
    }
    return MakeDbfTable({TestField{fieldName, 'N', 8, 3}}, records);
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QString FixturePath(const QString& name) {
    return QStringLiteral(SUITE_TEST_DATA_DIR "/tests/data/") + name;
}

}  // namespace plugins::testing

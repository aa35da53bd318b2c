#pragma once

// Tiny dBase III tables written by the tests themselves, for the cases the LibreOffice fixtures do not
// show (sorted numeric columns, odd field texts, damaged headers).

#include <QByteArray>
#include <QList>
#include <QString>

namespace plugins::testing {

struct TestField {
    QByteArray name;
    char type = 'N';
    int length = 8;
    int decimals = 3;
};

// Each record is a list of field texts, padded with blanks on the left for "N" fields and on the right
// for the others (already encoded in the table's code page).
QByteArray MakeDbfTable(const QList<TestField>& fields, const QList<QList<QByteArray>>& records);
// A one-column numeric table.
QByteArray MakeNumberTable(const QByteArray& fieldName, const QList<QByteArray>& values);
bool WriteFile(const QString& path, const QByteArray& bytes);
QString FixturePath(const QString& name);

}  // namespace plugins::testing

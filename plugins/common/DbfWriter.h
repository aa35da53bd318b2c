#pragma once

// Writes dBase III tables: the suite's own tooling for the catalogue tables it ships. The plug-ins
// themselves only read (TrioDbf.h).

#include "plugins/common/TrioDbf.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace plugins {

struct DbfFieldSpec {
    QString name;      // at most 10 characters A..Z, a..z, 0..9, "_"
    char type = 'C';   // "C" text, "N" number, "D" date (YYYYMMDD or YYYY-MM-DD), "L" logical
    int length = 10;
    int decimals = 0;
};

struct DbfTableData {
    QList<DbfFieldSpec> fields;
    QList<QStringList> rows;  // one text per field; an empty text leaves the field blank
};

// Reads a table from CSV whose header cells name the fields as LibreOffice does ("NAME,C,40",
// "DPR,N,8,3", "MADE,D", "OK,L"). Lines starting with "#" are comments (the source of the values).
// PluginError on a malformed header or row.
DbfTableData DbfTableFromCsv(const QString& csvText);

// The file's bytes. PluginError when a value does not fit its field or cannot be stored in the code page:
// nothing is ever cut.
QByteArray DbfTableBytes(const DbfTableData& table, DbfCodePage codePage, QDate lastUpdate = QDate::currentDate());
// Writes the table through a temporary file renamed into place. PluginError on failure.
void DbfWriteTable(const QString& path, const DbfTableData& table, DbfCodePage codePage,
                   QDate lastUpdate = QDate::currentDate());

}  // namespace plugins

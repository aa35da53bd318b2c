#pragma once

// The plug-ins' own minimal reader of dBase III/IV catalogue tables: one open table is one `dbffile`,
// usually a local of the routine that needs it; the reader keeps no global state and never writes.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

namespace plugins {

// Code page of the table's text fields. The files carry none we could trust (LibreOffice, for one,
// leaves the language driver byte 0), so the caller names it.
enum class DbfCodePage { Windows1251, Oem866 };

struct DbfCodePageTables;

struct DbfFieldDescriptor {
    QByteArray name;     // the leading name characters of bytes 0..10; empty when all 11 are name characters
    QString wideName;    // the same as text, for lookups by the callers' field names
    char type = 'C';     // read, never compared
    int length = 0;      // bytes in the record
    int offset = 0;      // after the deletion mark
};

class dbffile {
public:
    static constexpr int MaxFields = 50;

    QString fileName;
    DbfCodePage codePage = DbfCodePage::Windows1251;
    QByteArray content;  // the whole file: tables are small catalogues; a large one refers to `mappedFile`
    std::shared_ptr<const char> mappedFile;  // the pages of a large table's file, mapped read-only while it is open
    std::uint32_t recordCount = 0;
    int headerLength = 0;
    int recordLength = 0;
    QList<DbfFieldDescriptor> fields;
    std::int32_t current = 0;  // 1-based; 0 when closed
    const char* currentRecord = nullptr;  // its bytes in `content`; null when closed or without records
    bool open = false;
    QString error;  // why the last open failed, for the user; empty after a good open

    // Lookup of fields by name, made when the table opens: a name's bucket (from its length, first and last
    // character) holds the 1-based number of the first descriptor of that bucket, each descriptor the number of
    // the next one of its bucket, in file order; 0 ends a chain.
    static constexpr int NameBuckets = 64;
    std::uint8_t nameBucket[NameBuckets] = {};
    std::uint8_t nextInBucket[MaxFields + 1] = {};
    // How the code page decodes, fixed when the table opens: the code page of a table is the one given to
    // `DbfOpen`; assigning `codePage` afterwards changes nothing.
    const DbfCodePageTables* pageTables = nullptr;

    int FieldCount() const { return int(fields.size()); }
    // The bytes of the current record (deletion mark first); empty for a table without records.
    QByteArrayView Record() const {
        return currentRecord ? QByteArrayView(currentRecord, recordLength) : QByteArrayView();
    }
};

// Opens a table read-only and checks its header against itself and the file size. False, with the
// reason in `table.error`, when the file is missing or unreadable, the header is shorter than its field
// descriptors and their terminator, the terminator is missing, there are more than 50 fields, a field
// has length 0, the record length is not 1 + the field lengths, or the records pass the end of the file.
// A header longer than its descriptors (padding after the terminator) is read: records start at the
// header length.
bool DbfOpen(dbffile& table, const QString& fileName, DbfCodePage codePage = DbfCodePage::Windows1251);
// The same over bytes already in memory (the name is kept for messages only).
bool DbfOpenBytes(dbffile& table, const QByteArray& content, const QString& fileName = {},
                  DbfCodePage codePage = DbfCodePage::Windows1251);
// Makes record r (1-based) current; outside 1..number of records nothing changes.
inline void DbfGoTo(dbffile& table, std::int64_t r) {
    if (table.open && r >= 1 && r <= std::int64_t(table.recordCount)) {
        table.current = std::int32_t(r);
        table.currentRecord = table.content.constData() + table.headerLength + qsizetype(r - 1) * table.recordLength;
    }
}
void DbfClose(dbffile& table);
inline std::uint32_t DbfRecordCount(const dbffile& table) {
    return table.open ? table.recordCount : 0;
}

// A field found once by its name and then read record after record without looking the name up again, as the
// routines that walk a table do. Only `DbfFindField` makes one; a field no descriptor carries is not found and
// reads as a name no field carries does (empty text, number 0). It belongs to the table it was found in: read
// in another table it gives that table's bytes at the same place while they lie inside its records, else nothing.
class DbfField {
public:
    DbfField() = default;
    bool Found() const { return number_ != 0; }
    int Number() const { return number_; }  // 1-based descriptor number; 0 when not found

private:
    friend struct DbfFieldAccess;
    DbfField(int number, int offset, int length) : number_(number), offset_(offset), length_(length) {}
    static constexpr int NoPlace = 1 << 20;  // past the longest record (65,535 bytes): a field not found reads nothing
    int number_ = 0;
    int offset_ = NoPlace;  // after the deletion mark
    int length_ = 0;
};

// The first field of that name in the table (names match case-sensitively and whole); not found in a closed table.
DbfField DbfFindField(const dbffile& table, const QString& fieldName);

// The field's text in the current record, blanks kept, decoded in the table's code page. `number`
// receives the field's 1-based descriptor number, or field count + 1 when no field has that name
// (the text is empty then). The type character is accepted for the callers' sake and not compared.
void DbfFieldRaw(const dbffile& table, const QString& fieldName, char fieldType, QString& text, int& number);
// `DbfFieldRaw` with type "C".
void DbfFieldText(const dbffile& table, const QString& fieldName, QString& text);
// The same for a field found before; the string keeps its buffer when the text has its length.
void DbfFieldText(const dbffile& table, const DbfField& field, QString& text);
// The field's bytes as stored; empty when no field has that name.
QByteArray DbfFieldBytes(const dbffile& table, const QString& fieldName);
// Numeric value of the field: "," reads as ".", only sign, point and digit characters count, and the
// longest number they start with is taken; no number gives 0.
double DbfFieldNumber(const dbffile& table, const QString& fieldName);
double DbfFieldNumber(const dbffile& table, const DbfField& field);
// Positions on `value` in a column sorted ascending. Not found: positioned on the first larger value
// or on the last record, or back where it was when `restore` is set.
bool DbfLocate(dbffile& table, const QString& fieldName, bool restore, double value);
bool DbfLocate(dbffile& table, const DbfField& column, bool restore, double value);
bool DbfNameChar(char c);

// Nearest value of an ascending column; a tie goes to the smaller value. Leaves the table on the
// record of the chosen value.
double DbfNearest(dbffile& table, const QString& fieldName, double value);

struct DbfNeighbourValues {
    double smaller = 0;
    double nearest = 0;
    double larger = 0;
};
// The nearest value with the values one record below and above it. The first record is its own
// smaller neighbour; the last record's larger neighbour is the record before it.
DbfNeighbourValues DbfNeighbours(dbffile& table, const QString& fieldName, double value);

// The standard decimal conversion of the reader's numbers: the longest number at the start of `text`.
double DbfParseNumber(QByteArrayView text);

}  // namespace plugins

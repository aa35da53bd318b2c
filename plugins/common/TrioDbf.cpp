#include "plugins/common/TrioDbf.h"

#include "plugins/common/TextRoutines.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <iterator>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>

namespace plugins {

namespace {

std::uint32_t dbfUInt32(const QByteArray& b, int at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

int dbfUInt16(const QByteArray& b, int at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return int(p[0]) | int(p[1]) << 8;
}

constexpr int dbfHeaderSize = 32;
constexpr int dbfDescriptorSize = 32;
constexpr char dbfHeaderTerminator = 0x0D;

// Descriptors run from offset 32 in steps of 32 up to the terminator byte; the header length must hold
// them and the terminator. Later writers may leave bytes after the terminator inside the header length,
// which are no fields. The record is exactly the deletion mark and the fields: any other record length
// would shift every value read.
bool dbfReadDescriptors(dbffile& t) {
    int offset = 0;
    int at = dbfDescriptorSize;
    for (;; at += dbfDescriptorSize) {
        if (at >= t.content.size()) {
            t.error = QStringLiteral("нет признака конца описаний полей");
            return false;
        }
        if (t.content.at(at) == dbfHeaderTerminator) {
            break;
        }
        if (t.fields.size() == dbffile::MaxFields) {
            t.error = QStringLiteral("полей больше %1").arg(dbffile::MaxFields);
            return false;
        }
        if (at + dbfDescriptorSize > t.content.size()) {
            t.error = QStringLiteral("описание поля %1 обрезано").arg(t.fields.size() + 1);
            return false;
        }
        DbfFieldDescriptor d;
        int nameLength = 0;
        while (nameLength < 11 && DbfNameChar(t.content.at(at + nameLength))) {
            ++nameLength;
        }
        // A name of 11 name characters has no end the reader recognises: it can never be found.
        d.name = nameLength == 11 ? QByteArray() : t.content.mid(at, nameLength);
        d.wideName = QString::fromLatin1(d.name);
        d.type = t.content.at(at + 11);
        d.length = static_cast<unsigned char>(t.content.at(at + 16));
        d.decimals = static_cast<unsigned char>(t.content.at(at + 17));
        if (d.length == 0) {
            t.error = QStringLiteral("поле %1 имеет длину 0").arg(t.fields.size() + 1);
            return false;
        }
        d.offset = offset;
        offset += d.length;
        t.fields.push_back(d);
    }
    if (t.fields.isEmpty()) {
        t.error = QStringLiteral("в таблице нет полей");
        return false;
    }
    const int needed = at + 1;
    if (t.headerLength < needed) {
        t.error = QStringLiteral("длина заголовка %1 меньше %2 байт, нужных для %3 полей")
                      .arg(t.headerLength)
                      .arg(needed)
                      .arg(t.fields.size());
        return false;
    }
    if (t.recordLength != 1 + offset) {
        t.error = QStringLiteral("длина записи %1 не равна %2 (1 + длины полей)").arg(t.recordLength).arg(1 + offset);
        return false;
    }
    return true;
}

// Field names are ASCII name characters, kept also as text when the table opens, so a lookup compares the
// caller's text as it is and allocates nothing. The bucket of a name comes from its length and its first and
// last units; the chain of a bucket is in file order, so the first descriptor of a name is found, as a scan
// from the first descriptor would find it.
inline int dbfNameBucket(qsizetype length, char16_t first, char16_t last) {
    return int((std::size_t(length) * 7 + std::size_t(first) * 3 + std::size_t(last)) % dbffile::NameBuckets);
}

void dbfIndexNames(dbffile& t) {
    std::uint8_t* lastOfBucket[dbffile::NameBuckets];
    for (int b = 0; b < dbffile::NameBuckets; ++b) {
        lastOfBucket[b] = &t.nameBucket[b];
    }
    for (qsizetype i = 0; i < t.fields.size(); ++i) {
        const QString& name = t.fields[i].wideName;
        if (name.isEmpty()) {
            continue;  // a name that cannot be found
        }
        const int b = dbfNameBucket(name.size(), name.front().unicode(), name.back().unicode());
        *lastOfBucket[b] = std::uint8_t(i + 1);
        lastOfBucket[b] = &t.nextInBucket[i + 1];
    }
}

// Two names of the same length, compared as two overlapping loads from each end (names are at most ten units).
inline bool dbfSameName(const QString& stored, const char16_t* asked, qsizetype length) {
    if (stored.size() != length) {
        return false;
    }
    const auto* a = reinterpret_cast<const char*>(stored.constData());
    const auto* b = reinterpret_cast<const char*>(asked);
    const std::size_t bytes = std::size_t(length) * sizeof(char16_t);
    const auto same = [&](auto word, std::size_t at) {
        decltype(word) x, y;
        std::memcpy(&x, a + at, sizeof x);
        std::memcpy(&y, b + at, sizeof y);
        return x == y;
    };
#if defined(__SSE2__)
    if (bytes >= 16 && bytes <= 32) {
        const auto load = [](const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
        const __m128i same = _mm_and_si128(_mm_cmpeq_epi8(load(a), load(b)),
                                           _mm_cmpeq_epi8(load(a + bytes - 16), load(b + bytes - 16)));
        return _mm_movemask_epi8(same) == 0xFFFF;
    }
#endif
    if (bytes > 16) {
        for (std::size_t i = 0; i < bytes; ++i) {
            if (a[i] != b[i]) {
                return false;
            }
        }
        return true;
    }
    if (bytes >= 8) {
        return same(std::uint64_t(), 0) && same(std::uint64_t(), bytes - 8);
    }
    if (bytes >= 4) {
        return same(std::uint32_t(), 0) && same(std::uint32_t(), bytes - 4);
    }
    return same(std::uint16_t(), 0);
}

[[gnu::always_inline]] inline DbfField dbfFindField(const dbffile& t, const QString& fieldName) {
    const qsizetype length = fieldName.size();
    if (length != 0) {
        const auto* asked = reinterpret_cast<const char16_t*>(fieldName.constData());
        const DbfFieldDescriptor* const first = t.fields.constData();
        for (int k = t.nameBucket[dbfNameBucket(length, asked[0], asked[length - 1])]; k != 0; k = t.nextInBucket[k]) {
            if (dbfSameName(first[k - 1].wideName, asked, length)) {
                return DbfFieldAccess::of(first[k - 1], k);
            }
        }
    }
    return DbfField();
}

}  // namespace

DbfField::DbfField(int number, int offset, int length, int decimals)
    : number_(number), offset_(offset), length_(length), reach_(std::uint32_t(offset) + std::uint32_t(length)) {
    // A point inside the field and at most fifteen digits: the field's places in the sixteen bytes ending at its end
    // are 16 - length .. 15, the point's 15 - decimals.
    const bool pointInside = decimals >= 1 && decimals <= length - 1;
    if (length < 1 || length > 16 || (decimals == 0 ? length > 15 : !pointInside)) {
        return;
    }
    const int start = 16 - length;
    const int point = decimals == 0 ? -1 : 15 - decimals;
    for (int at = start; at < 16; ++at) {
        if (at > point) {
            fixed_.keep[at] = 0xFF;
        } else if (at > start) {
            fixed_.moved[at] = 0xFF;  // from the place before it
        }
    }
    fixed_.field = 0xFFFFu << start & 0xFFFFu;
    fixed_.point = point < 0 ? 0 : 1u << point;
    fixed_.digits = fixed_.field & ~fixed_.point;
    fixed_.first = 1u << start;
    fixed_.eightPlaces = length - (point < 0 ? 0 : 1) <= 8;
    fixed_.divisor = dbfread::PowersOfTen[decimals];
}

DbfField DbfFindField(const dbffile& table, const QString& fieldName) {
    return dbfFindField(table, fieldName);
}

namespace dbfread {

char16_t* TextOfLength(QString& text, qsizetype n) {
    text.resize(n);
    return reinterpret_cast<char16_t*>(text.data());
}

void NoText(QString& text) {
    text.clear();
}

}  // namespace dbfread

DbfCodePageTables::CodeTable::CodeTable(const char* name) {
    QStringDecoder decoder(name);
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const QString one = decoder.decode(QByteArrayView(&byte, 1));
        unit[b] = one.size() == 1 ? char16_t(one.at(0).unicode()) : char16_t(0xFFFD);
        decoder.resetState();
    }
    // The longest runs of one offset, longest first; a run is used only as the table has it.
    for (int b = 0x80; b < 256;) {
        int end = b + 1;
        while (end < 256 && unit[end] - end == unit[b] - b) {
            ++end;
        }
        if (end - b >= ShortestRun && unit[b] != 0xFFFD) {
            Run run{static_cast<unsigned char>(b), static_cast<unsigned char>(end - 1 - b), char16_t(unit[b] - b)};
            int at = runCount < MaxRuns ? runCount++ : MaxRuns;
            while (at > 0 && runs[at - 1].span < run.span) {
                if (at < MaxRuns) {
                    runs[at] = runs[at - 1];
                }
                --at;
            }
            if (at < MaxRuns) {
                runs[at] = run;
            }
        }
        b = end;
    }
}

namespace {

const DbfCodePageTables* dbfPageTables(DbfCodePage page) {
    static const DbfCodePageTables windows1251("windows-1251");
    static const DbfCodePageTables oem866("IBM866");
    return page == DbfCodePage::Oem866 ? &oem866 : &windows1251;
}

}  // namespace

bool DbfNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool DbfOpenBytes(dbffile& table, const QByteArray& content, const QString& fileName, DbfCodePage codePage) {
    table = dbffile{};
    table.fileName = fileName;
    table.codePage = codePage;
    table.content = content;
    const auto refuse = [&table](const QString& reason) {
        if (!reason.isEmpty()) {
            table.error = reason;
        }
        table.fields.clear();
        table.content.clear();
        return false;
    };
    if (content.size() < dbfHeaderSize + 1) {
        return refuse(QStringLiteral("файл короче заголовка"));
    }
    table.recordCount = dbfUInt32(content, 4);
    table.headerLength = dbfUInt16(content, 8);
    table.recordLength = dbfUInt16(content, 10);
    if (table.headerLength > content.size()) {
        return refuse(QStringLiteral("заголовок длиннее файла"));
    }
    if (!dbfReadDescriptors(table)) {
        return refuse(QString());
    }
    // Every record the header counts must be in the file: a short file is damaged, not shorter.
    const qint64 needed = qint64(table.headerLength) + qint64(table.recordCount) * table.recordLength;
    if (needed > content.size()) {
        return refuse(QStringLiteral("файл обрезан: %1 записей не помещаются в %2 байт").arg(table.recordCount).arg(content.size()));
    }
    dbfIndexNames(table);
    table.pageTables = dbfPageTables(codePage);
    table.open = true;
    table.current = 1;
    if (table.recordCount != 0) {
        table.records = table.content.constData() + table.headerLength;
        table.currentRecord = table.records;
    }
    return true;
}

bool DbfOpen(dbffile& table, const QString& fileName, DbfCodePage codePage) {
    table = dbffile{};
    // Read-only: the reader never writes, and a table in the install folder may not be writable.
    QFile file(fileName);
    if (!file.exists()) {
        table.error = QStringLiteral("файл не найден");
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        table.error = WithLibraryText(QStringLiteral("файл не открывается"), file.errorString());
        return false;
    }
    // Read whole, not mapped: a table another program rewrites in place while it is open (a copy over it shortens
    // it first) would end the program at the next read of a mapped page past the file's new end.
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        table.error = WithLibraryText(QStringLiteral("файл не читается"), file.errorString());
        return false;
    }
    return DbfOpenBytes(table, content, fileName, codePage);
}

void DbfClose(dbffile& table) {
    table.content.clear();
    table.fields.clear();
    std::fill(std::begin(table.nameBucket), std::end(table.nameBucket), std::uint8_t(0));
    std::fill(std::begin(table.nextInBucket), std::end(table.nextInBucket), std::uint8_t(0));
    table.open = false;
    table.current = 0;
    table.currentRecord = nullptr;
    table.records = nullptr;
}

void DbfFieldRaw(const dbffile& table, const QString& fieldName, char fieldType, QString& text, int& number) {
    Q_UNUSED(fieldType);
    const DbfField field = dbfFindField(table, fieldName);
    number = field.Found() ? field.Number() : table.FieldCount() + 1;
    DbfFieldText(table, field, text);
}

void DbfFieldText(const dbffile& table, const QString& fieldName, QString& text) {
    DbfFieldText(table, dbfFindField(table, fieldName), text);
}

QByteArray DbfFieldBytes(const dbffile& table, const QString& fieldName) {
    const DbfField field = dbfFindField(table, fieldName);
    if (const char* at = dbfread::FieldAt(table, field)) {
        return QByteArray(at, DbfFieldAccess::length(field));
    }
    return {};
}

namespace {

// The full conversion: the number characters kept in order ("," read as "."), then the longest number they
// start with.
double dbfParseKept(QByteArrayView text) {
    char kept[256];
    int n = 0;
    for (char c : text) {
        if (c == ',') {
            c = '.';
        }
        if ((c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) && n < int(sizeof kept)) {
            kept[n++] = c;
        }
    }
    const char* first = kept;
    const char* last = kept + n;
    bool negative = false;
    if (first != last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    double value = 0;
    // from_chars takes the longest number at the start and leaves the rest, as the standard
    // conversion did with its error position ignored.
    const auto result = std::from_chars(first, last, value, std::chars_format::fixed);
    if (result.ec != std::errc()) {
        return 0;
    }
    return negative ? -value : value;
}

}  // namespace

namespace {

// The number reading of texts the sixteen-byte reading below does not take (longer fields, other characters).
inline double dbfParseNumber(QByteArrayView text) {
    // The usual stored number: blanks, a sign, up to 15 digits with one point, blanks. Its digits as an
    // integer divided by a power of ten are both exact doubles, so the one division rounds exactly as the
    // full conversion does. Anything else takes the full conversion.
    static constexpr double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12,
                                        1e13, 1e14, 1e15};
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end && *p == ' ') {
        ++p;
    }
    bool negative = false;
    if (p != end && (*p == '-' || *p == '+')) {
        negative = *p++ == '-';
    }
    const char* const digitsStart = p;
    std::uint64_t digits = 0;
    while (p != end && unsigned(*p - '0') < 10) {
        digits = digits * 10 + unsigned(*p++ - '0');
    }
    int count = int(p - digitsStart);
    int fraction = 0;
    if (p != end && (*p == '.' || *p == ',')) {
        const char* const fractionStart = ++p;
        while (p != end && unsigned(*p - '0') < 10) {
            digits = digits * 10 + unsigned(*p++ - '0');
        }
        fraction = int(p - fractionStart);
        count += fraction;
    }
    while (p != end && *p == ' ') {
        ++p;
    }
    if (p != end || count == 0 || count > 15) {
        return dbfParseKept(text);
    }
    // Fewer than 16 digits: the integer is below 10^15, exact as a signed integer and as a double.
    const double value = double(std::int64_t(digits)) / powers[fraction];
    return negative ? -value : value;
}

}  // namespace

double DbfParseNumber(QByteArrayView text) {
#if defined(__SSE2__)
    if (!text.isEmpty() && text.size() <= 16) {
        char copy[32] = {};  // room before the number for a second load after trailing blanks
        std::memcpy(copy + 32 - text.size(), text.data(), std::size_t(text.size()));
        double value;
        if (dbfread::QuickNumber(copy + 32, int(text.size()), value)) {
            return value;
        }
    }
#endif
    return dbfParseNumber(text);
}

double dbfread::NumberInFull(const char* field, int length) {
    return dbfParseNumber(QByteArrayView(field, length));
}

double DbfFieldNumber(const dbffile& table, const QString& fieldName) {
    return dbfread::NumberOf(table, dbfFindField(table, fieldName));
}

bool DbfLocate(dbffile& table, const QString& fieldName, bool restore, double value) {
    return DbfLocate(table, DbfFindField(table, fieldName), restore, value);
}

bool DbfLocate(dbffile& table, const DbfField& column, bool restore, double value) {
    const std::int32_t remembered = table.current;
    bool found = false;
    for (std::uint32_t r = 1; r <= DbfRecordCount(table); ++r) {
        DbfGoTo(table, r);
        const double v = dbfread::NumberOf(table, column);  // a column no field carries reads 0 in every record
        if (v == value) {
            found = true;
            break;
        }
        if (value < v) {
            break;
        }
    }
    if (!found && restore) {
        DbfGoTo(table, remembered);
    }
    return found;
}

namespace {

double dbfNearest(dbffile& table, const DbfField& column, double value) {
    if (DbfLocate(table, column, false, value)) {
        return value;
    }
    const std::int32_t stop = table.current;
    const double s = dbfread::NumberOf(table, column);
    DbfGoTo(table, stop - 1);
    const double b = dbfread::NumberOf(table, column);
    if (value - b > s - value) {
        DbfGoTo(table, stop);
        return s;
    }
    return b;
}

}  // namespace

double DbfNearest(dbffile& table, const QString& fieldName, double value) {
    return dbfNearest(table, DbfFindField(table, fieldName), value);
}

DbfNeighbourValues DbfNeighbours(dbffile& table, const QString& fieldName, double value) {
    const DbfField column = DbfFindField(table, fieldName);
    DbfNeighbourValues result;
    result.nearest = dbfNearest(table, column, value);
    const std::int32_t chosen = table.current;
    DbfGoTo(table, chosen - 1);
    result.smaller = dbfread::NumberOf(table, column);
    if (chosen < std::int64_t(DbfRecordCount(table))) {
        DbfGoTo(table, chosen + 1);
    } else {
        DbfGoTo(table, chosen - 1);
    }
    result.larger = dbfread::NumberOf(table, column);
    DbfGoTo(table, chosen);
    return result;
}

}  // namespace plugins

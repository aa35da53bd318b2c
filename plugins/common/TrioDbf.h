#pragma once

// The plug-ins' own minimal reader of dBase III/IV catalogue tables: one open table is one `dbffile`,
// usually a local of the routine that needs it; the reader keeps no global state and never writes.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    int decimals = 0;    // places after the point its writer declared (byte 17): a hint, never trusted
};

class dbffile {
public:
    static constexpr int MaxFields = 50;

    QString fileName;
    DbfCodePage codePage = DbfCodePage::Windows1251;
    QByteArray content;  // the whole file: tables are small catalogues
    std::uint32_t recordCount = 0;
    int headerLength = 0;
    int recordLength = 0;
    QList<DbfFieldDescriptor> fields;
    std::int32_t current = 0;  // 1-based; 0 when closed
    const char* currentRecord = nullptr;  // its bytes in `content`; null when closed or without records
    const char* records = nullptr;        // the first record's bytes in `content`; null when closed or without records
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
    // r - 1 as unsigned: r below 1 lies past every record too
    if (table.open && std::uint64_t(r) - 1 < table.recordCount) {
        table.current = std::int32_t(r);
        table.currentRecord = table.records + qsizetype(r - 1) * table.recordLength;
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

    // How a number stored as its field declares it (blanks, digits, the point at the declared place) is read in one
    // go, made when the field is found: places in the sixteen bytes that end where the field ends. `field` is
    // `NoReading` when the field's length and places allow no such reading (a field of more than 16 bytes, a point
    // outside it, digits that may pass 2^53).
    static constexpr std::uint32_t NoReading = 1u << 16;  // no place of the sixteen: matches no text
    struct Fixed {
        alignas(16) unsigned char keep[16] = {};   // 0xFF where the digits stay: after the point (the field if none)
        alignas(16) unsigned char moved[16] = {};  // 0xFF where the digits before the point land, one place on
        double divisor = 1;                       // 10^places
        std::uint32_t field = NoReading;          // the field's places
        std::uint32_t digits = 0;                 // the field's places but the point's
        std::uint32_t point = 0;                  // the point's place; 0 without one
        std::uint32_t first = 0;                  // the field's first place
        bool eightPlaces = false;                 // the digits lie in the last eight places
    };

private:
    friend struct DbfFieldAccess;
    DbfField(int number, int offset, int length, int decimals);
    static constexpr int NoPlace = 1 << 20;  // past the longest record (65,535 bytes): a field not found reads nothing
    int number_ = 0;
    int offset_ = NoPlace;  // after the deletion mark
    int length_ = 0;
    std::uint32_t reach_ = NoPlace;  // offset_ + length_: a record holds the field when it is longer than 1 + this
    Fixed fixed_;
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

// Reading a found field, inline: the routines that walk a table read a field a record, and a call for each would
// cost them a fair part of the read.
// What a table decodes its texts with, made once per code page and kept by each open table; its parts are its own.
struct DbfCodePageTables {
    // Both pages are single-byte and stateless: each byte stands for one UTF-16 unit, taken once from Qt's
    // converter into a table, so that a field decodes into the caller's string without a converter call.
    // Besides the table, the runs of bytes above 0x7F that the page maps onto consecutive units (the Cyrillic
    // letters: 0xC0-0xFF in Windows-1251, 0x80-0xAF and 0xE0-0xEF in DOS 866) are found in the table itself, so
    // that a block of sixteen bytes made of printable ASCII and such letters decodes by adding each run's offset.
    struct CodeTable {
        struct Run {
            unsigned char first = 0;
            unsigned char span = 0;  // last - first
            char16_t offset = 0;     // unit - byte
        };
        static constexpr int MaxRuns = 2;
        static constexpr int ShortestRun = 16;

        char16_t unit[256];
        Run runs[MaxRuns];
        int runCount = 0;

        explicit CodeTable(const char* name);  // from Qt's converter of the page of that name
    };

#if defined(__SSE2__)
    // Decodes sixteen bytes at `in` into `out` when each is printable ASCII (0x20-0x7E, the same in both pages) or
    // in one of the page's runs; false, writing nothing, otherwise. Control bytes never take this road: they do
    // not always decode to themselves (the converter's DOS page puts 0x1A, 0x1C and 0x7F elsewhere).
    struct BlockDecoder {
        __m128i first[CodeTable::MaxRuns];
        __m128i span[CodeTable::MaxRuns];
        __m128i offset[CodeTable::MaxRuns];
        int runCount = 0;

        explicit BlockDecoder(const CodeTable& table) : runCount(table.runCount) {
            for (int k = 0; k < runCount; ++k) {
                first[k] = _mm_set1_epi8(char(table.runs[k].first));
                span[k] = _mm_set1_epi8(char(table.runs[k].span));
                offset[k] = _mm_set1_epi16(short(table.runs[k].offset));
            }
        }

        // Adds run k's offset to the units of the block's bytes inside the run; the bytes of `mask` not inside it.
        [[gnu::always_inline]] int addRun(int k, __m128i bytes, int mask, __m128i& low, __m128i& high) const {
            // byte - first, unsigned, is at most span inside the run
            const __m128i from = _mm_sub_epi8(bytes, first[k]);
            const __m128i inside = _mm_cmpeq_epi8(_mm_min_epu8(from, span[k]), from);
            // runs lie above 0x7F: no printable byte is inside one
            low = _mm_add_epi16(low, _mm_and_si128(_mm_unpacklo_epi8(inside, inside), offset[k]));
            high = _mm_add_epi16(high, _mm_and_si128(_mm_unpackhi_epi8(inside, inside), offset[k]));
            return mask & ~_mm_movemask_epi8(inside);
        }

        [[gnu::always_inline]] bool decode(const unsigned char* in, char16_t* out) const {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            // byte + 1 as a signed byte is above 0x20 exactly for the bytes that are printable ASCII: the control
            // bytes become 0x01-0x20, 0x7F and above wrap to 0x80-0xFF (negative) and 0x00
            // (constants, not members: the compiler keeps them in registers across the blocks of a field)
            const __m128i zero = _mm_setzero_si128();
            const __m128i printable = _mm_cmpgt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(1)), _mm_set1_epi8(0x20));
            const int printableMask = _mm_movemask_epi8(printable);
            if (printableMask == 0xFFFF) {
                // printable ASCII only: each byte is its unit
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
                return true;
            }
            return decodeWithRuns(bytes, printableMask ^ 0xFFFF, out);
        }

        // The block's bytes that are not printable ASCII (`mask`) decoded by the page's runs.
        [[gnu::always_inline]] bool decodeWithRuns(__m128i bytes, int mask, char16_t* out) const {
            const __m128i zero = _mm_setzero_si128();
            __m128i low = _mm_unpacklo_epi8(bytes, zero);
            __m128i high = _mm_unpackhi_epi8(bytes, zero);
            // Both pages have one or two runs: the second is tried only when bytes are left over.
            if (runCount > 0) {
                mask = addRun(0, bytes, mask, low, high);
                if (mask != 0 && runCount > 1) {
                    mask = addRun(1, bytes, mask, low, high);
                }
            }
            if (mask != 0) {
                return false;
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), low);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), high);
            return true;
        }
    };

#endif

    CodeTable table;
#if defined(__SSE2__)
    BlockDecoder blocks;
    explicit DbfCodePageTables(const char* name) : table(name), blocks(table) {}
#else
    explicit DbfCodePageTables(const char* name) : table(name) {}
#endif
};

// The place of a found field, read where the reads need it.
struct DbfFieldAccess {
    static int offset(const DbfField& f) { return f.offset_; }
    static int length(const DbfField& f) { return f.length_; }
    static std::uint32_t reach(const DbfField& f) { return f.reach_; }
    static const DbfField::Fixed& fixed(const DbfField& f) { return f.fixed_; }
    static DbfField of(const DbfFieldDescriptor& d, int number) {
        return DbfField(number, d.offset, d.length, d.decimals);
    }
};

namespace dbfread {

inline constexpr double PowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The bytes of a field in the current record; null when there is no record or the field does not lie inside this
// table's records: a field not found (its place lies past every record) or found in a wider table.
[[gnu::always_inline]] inline const char* FieldAt(const dbffile& t, const DbfField& f) {
    if (!t.currentRecord || DbfFieldAccess::reach(f) >= std::uint32_t(t.recordLength)) {
        return nullptr;
    }
    return t.currentRecord + 1 + DbfFieldAccess::offset(f);
}

// Makes `text` n units long and its own, for the rare call that cannot write into it as it is.
char16_t* TextOfLength(QString& text, qsizetype n);
void NoText(QString& text);

// Decodes the n bytes at `in` (at least one) into `text`. The string keeps its own buffer when it has that length
// already: reading record after record into one string allocates once.
[[gnu::always_inline]] inline void DecodeInto(const DbfCodePageTables& tables, const unsigned char* in, qsizetype n,
                                              QString& text) {
    char16_t* const out = text.size() == n && text.isDetached()
                              ? reinterpret_cast<char16_t*>(const_cast<QChar*>(text.constData()))
                              : TextOfLength(text, n);
    const char16_t* unit = tables.table.unit;
    const auto byteByByte = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            out[i] = unit[in[i]];
        }
    };
#if defined(__SSE2__)
    const DbfCodePageTables::BlockDecoder& blocks = tables.blocks;
    const auto block = [&](qsizetype at) __attribute__((always_inline)) {
        if (!blocks.decode(in + at, out + at)) {
            byteByByte(at, at + 16);
        }
    };
    // Up to three blocks, the last one ending where the text ends (again in part: each unit is written with the
    // same value), without a loop: the usual catalogue texts are this long.
    if (n >= 16 && n <= 48) {
        block(0);
        if (n > 32) {
            block(16);
        }
        if (n > 16) {
            block(n - 16);
        }
        return;
    }
    if (n >= 16) {
        qsizetype i = 0;
        for (; i + 16 <= n; i += 16) {
            block(i);
        }
        // The tail as the last sixteen bytes, again in part: each unit is written with the same value.
        if (i < n && !blocks.decode(in + n - 16, out + n - 16)) {
            byteByByte(i, n);
        }
        return;
    }
#endif
    byteByByte(0, n);
}

#if defined(__SSE2__)
// The sixteen bytes from `Ones + n` on are 0xFF in their last n places, from `Ones + 32 - n` on in
// their first n places (0 <= n <= 16).
alignas(16) inline constexpr unsigned char Ones[48] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0};

// The stored number of a field of one to sixteen bytes read in one go: blanks, a sign, digits with at most one
// point ("," counts as one), blanks. `end` is the field's end and the sixteen bytes before it are readable (in a
// table the header lies before every record), so the bytes are loaded ending there and each digit stands at
// its place of value. False, with nothing done, for any other text: the caller then converts it in full.
// The digits as an integer below 2^53 and the power of ten of the fraction are both exact doubles, so the one
// division is the correctly rounded value, which the full conversion gives too.
[[gnu::always_inline]] inline bool QuickNumber(const char* end, int length, double& value) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
    unsigned blanks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))));
    if (blanks & 0x8000u) {
        // blanks after the number: load again, ending at its last character
        const int trailing = __builtin_clz(~(blanks << 16));
        if (trailing >= length) {
            value = 0;  // only blanks: no number
            return true;
        }
        end -= trailing;
        length -= trailing;
        bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
        blanks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))));
    }
    const unsigned field = 0xFFFF0000u >> length & 0xFFFFu;
    const __m128i fromZero = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const __m128i isDigit = _mm_and_si128(_mm_cmpeq_epi8(_mm_min_epu8(fromZero, _mm_set1_epi8(9)), fromZero),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(Ones + length)));
    const unsigned digits = unsigned(_mm_movemask_epi8(isDigit));
    const unsigned text = field & ~blanks;  // the characters after the leading blanks when they are one run
    const unsigned first = text & (0u - text);
    unsigned others = text & ~digits;  // a sign first, then at most one point
    bool negative = false;
    if (digits == 0 || text + first != 0x10000u) {
        return false;
    }
    if (others & first) {
        const char c = end[__builtin_ctz(first) - 16];
        if (c == '-' || c == '+') {
            negative = c == '-';
            others &= ~first;
        }
    }
    int fraction = 0;
    __m128i z = _mm_and_si128(fromZero, isDigit);
    if (others != 0) {
        const int at = __builtin_ctz(others);
        const char c = end[at - 16];
        if ((others & (others - 1)) != 0 || (c != '.' && c != ',')) {
            return false;
        }
        // the digits before the point move one place on, closing the gap the point leaves
        fraction = 15 - at;
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Ones + 16 + fraction));
        z = _mm_or_si128(_mm_andnot_si128(before, z), _mm_and_si128(before, _mm_slli_si128(z, 1)));
    }
    // sixteen digits to two numbers of eight: pairs, fours, eights
    const __m128i zero = _mm_setzero_si128();
    const __m128i tens = _mm_set1_epi32(0x0001000A);  // 10, 1 in each pair of 16-bit lanes
    const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(z, zero), tens),
                                          _mm_madd_epi16(_mm_unpackhi_epi8(z, zero), tens));
    const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));                            // 100, 1
    const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(0x00012710));  // 10000, 1
    const std::uint64_t whole = std::uint64_t(std::uint32_t(_mm_cvtsi128_si32(eights))) * 100000000u +
                                std::uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4)));
    if (whole >= (std::uint64_t(1) << 53)) {
        return false;
    }
    const double v = double(std::int64_t(whole)) / PowersOfTen[fraction];
    value = negative ? -v : v;
    return true;
}
#endif

#if defined(__SSE2__)
// The stored number of a field as its writer declared it: blanks, then digits with the point (or ",") at the
// field's declared place, up to the field's end (a field of blanks only reads 0). The sixteen bytes before `end`
// are readable, as for `QuickNumber`. False, with nothing done, for any other text (a sign, blanks after the
// number, the point elsewhere) and for a field without this reading, which `QuickNumber` then takes. The digits are at most fifteen, so the integer and the power of
// ten are exact doubles and the one division gives the value `QuickNumber` gives, bit for bit.
[[gnu::always_inline]] inline bool FixedNumber(const char* end, const DbfField::Fixed& f, double& value) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
    const __m128i isBlank = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '));
    const __m128i fromZero = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(fromZero, _mm_set1_epi8(9)), fromZero);
    // "." and "," are the two bytes that give "." with bit 1 set
    const __m128i isPoint = _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(2)), _mm_set1_epi8('.'));
    const unsigned blanks = unsigned(_mm_movemask_epi8(isBlank)) & f.field;
    const unsigned kinds = (unsigned(_mm_movemask_epi8(_mm_or_si128(isDigit, isBlank))) & f.digits) |
                           (unsigned(_mm_movemask_epi8(isPoint)) & f.point);
    // each place of the field a digit or a blank but the point's, which holds the point; the blanks lead: adding
    // the field's first place to a run of blanks from there carries out of the run
    if (kinds != f.field || ((blanks + f.first) & blanks) != 0) {
        return false;
    }
    // the digits before the point move one place on, closing the gap the point leaves; nothing before the field
    const __m128i z = _mm_and_si128(fromZero, isDigit);
    const __m128i digits =
        _mm_or_si128(_mm_and_si128(z, _mm_load_si128(reinterpret_cast<const __m128i*>(f.keep))),
                     _mm_and_si128(_mm_slli_si128(z, 1), _mm_load_si128(reinterpret_cast<const __m128i*>(f.moved))));
    const __m128i zero = _mm_setzero_si128();
    const __m128i tens = _mm_set1_epi32(0x0001000A);     // 10, 1 in each pair of 16-bit lanes
    const __m128i hundreds = _mm_set1_epi32(0x00010064);  // 100, 1
    const __m128i tenThousands = _mm_set1_epi32(0x00012710);  // 10000, 1
    if (f.eightPlaces) {
        // the digits lie in the last eight places: one number of eight
        const __m128i pairs = _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), tens);
        const __m128i fours = _mm_madd_epi16(_mm_packs_epi32(pairs, pairs), hundreds);
        const __m128i eight = _mm_madd_epi16(_mm_packs_epi32(fours, fours), tenThousands);
        value = double(_mm_cvtsi128_si32(eight)) / f.divisor;
        return true;
    }
    // sixteen digits to two numbers of eight: pairs, fours, eights
    const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), tens),
                                          _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), tens));
    const __m128i fours = _mm_madd_epi16(pairs, hundreds);
    const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), tenThousands);
    const std::uint64_t whole = std::uint64_t(std::uint32_t(_mm_cvtsi128_si32(eights))) * 100000000u +
                                std::uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4)));
    value = double(std::int64_t(whole)) / f.divisor;
    return true;
}
#endif

// The full conversion of a field's text, for the texts the quick reading does not take.
double NumberInFull(const char* field, int length);

// The number of a found field in the current record; no record or no such field: 0.
[[gnu::always_inline]] inline double NumberOf(const dbffile& table, const DbfField& f) {
    if (!FieldAt(table, f)) {
        return 0;
    }
    const int length = DbfFieldAccess::length(f);
    // the field's end, one past the deletion mark and the fields before it
    const char* const end = table.currentRecord + 1 + DbfFieldAccess::reach(f);
#if defined(__SSE2__)
    double value;
    if (FixedNumber(end, DbfFieldAccess::fixed(f), value)) {
        return value;
    }
    if (length <= 16 && QuickNumber(end, length, value)) {
        return value;
    }
#endif
    return NumberInFull(end - length, length);
}

}  // namespace dbfread

[[gnu::always_inline]] inline double DbfFieldNumber(const dbffile& table, const DbfField& field) {
    return dbfread::NumberOf(table, field);
}

[[gnu::always_inline]] inline void DbfFieldText(const dbffile& table, const DbfField& field, QString& text) {
    // a record is there only while the table is open, and an open table has its page's tables
    if (const char* at = dbfread::FieldAt(table, field)) {
        dbfread::DecodeInto(*table.pageTables, reinterpret_cast<const unsigned char*>(at), DbfFieldAccess::length(field),
                            text);
    } else {
        dbfread::NoText(text);
    }
}

}  // namespace plugins

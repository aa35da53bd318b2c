#include "platform/testing/CaseName.h"
#include "platform/testing/Unprivileged.h"
#include "plugins/common/TrioDbf.h"

#include "plugins/common/tests/DbfTestTables.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace plugins;
using plugins::testing::FixturePath;
using plugins::testing::MakeDbfTable;
using plugins::testing::MakeNumberTable;
using plugins::testing::TestField;

namespace {

struct FixtureRow {
    const char* name;
    double dpr;
    double rm;
    const char* made;
    const char* ok;
};

// What python3-dbfread reads from the LibreOffice files.
const FixtureRow libreOfficeRows[] = {
    {"Проволока Б-2", 0.5, 2400.0, "20200115", "T"},
    {"Сталь 60С2А", 1.25, 1570.0, "20210630", "F"},
    {"Круг, ГОСТ 2590", 10.0, 530.5, "20191231", "T"},
};

struct CodePageCase {
    const char* file;
    DbfCodePage page;
};

class LibreOfficeTableTest : public ::testing::TestWithParam<CodePageCase> {};

TEST_P(LibreOfficeTableTest, ReadsEveryFieldAsDbfreadDoes) {
    dbffile t;
    ASSERT_TRUE(DbfOpen(t, FixturePath(GetParam().file), GetParam().page));
    EXPECT_EQ(t.FieldCount(), 5);
    ASSERT_EQ(DbfRecordCount(t), 3u);
    for (int r = 0; r < 3; ++r) {
        DbfGoTo(t, r + 1);
        const FixtureRow& row = libreOfficeRows[r];
        QString name;
        DbfFieldText(t, QStringLiteral("NAME"), name);
        EXPECT_EQ(name.size(), 40) << "blanks are kept";
        EXPECT_EQ(name.trimmed(), QString::fromUtf8(row.name));
        EXPECT_DOUBLE_EQ(DbfFieldNumber(t, QStringLiteral("DPR")), row.dpr);
        EXPECT_DOUBLE_EQ(DbfFieldNumber(t, QStringLiteral("RM")), row.rm);
        EXPECT_EQ(DbfFieldBytes(t, QStringLiteral("MADE")), QByteArray(row.made));
        EXPECT_EQ(DbfFieldBytes(t, QStringLiteral("OK")), QByteArray(row.ok));
    }
    QString text;
    int number = 0;
    DbfFieldRaw(t, QStringLiteral("RM"), 'N', text, number);
    EXPECT_EQ(number, 3);
    DbfFieldRaw(t, QStringLiteral("NOPE"), 'N', text, number);
    EXPECT_EQ(number, 6);
    EXPECT_TRUE(text.isEmpty());
    DbfClose(t);
}

// The routines that walk a table find each field once and read it record after record: a found field reads
// exactly what its name reads, and a name no field carries is a field that reads nothing.
TEST_P(LibreOfficeTableTest, FieldsFoundOnceReadAsTheirNamesDo) {
    dbffile t;
    ASSERT_TRUE(DbfOpen(t, FixturePath(GetParam().file), GetParam().page));
    const QStringList names = {QStringLiteral("NAME"), QStringLiteral("DPR"), QStringLiteral("RM"),
                               QStringLiteral("MADE"), QStringLiteral("OK"), QStringLiteral("NOPE"),
                               QStringLiteral("dpr"), QString()};
    QList<DbfField> found;
    for (const QString& name : names) {
        found.push_back(DbfFindField(t, name));
    }
    for (int k = 0; k < names.size(); ++k) {
        EXPECT_EQ(found[k].Found(), k < 5) << names[k].toStdString();
        EXPECT_EQ(found[k].Number(), k < 5 ? k + 1 : 0) << names[k].toStdString();
    }
    for (std::uint32_t r = 1; r <= DbfRecordCount(t); ++r) {
        DbfGoTo(t, r);
        for (int k = 0; k < names.size(); ++k) {
            QString byName = QStringLiteral("old");
            QString byField = QStringLiteral("old");
            DbfFieldText(t, names[k], byName);
            DbfFieldText(t, found[k], byField);
            EXPECT_EQ(byField, byName) << names[k].toStdString() << " in record " << r;
            EXPECT_EQ(byField.isEmpty(), k >= 5) << names[k].toStdString();
            EXPECT_DOUBLE_EQ(DbfFieldNumber(t, found[k]), DbfFieldNumber(t, names[k])) << names[k].toStdString();
        }
        EXPECT_DOUBLE_EQ(DbfFieldNumber(t, found[1]), libreOfficeRows[r - 1].dpr);
    }
    // Locating through the found column is locating by its name.
    EXPECT_TRUE(DbfLocate(t, found[1], false, 1.25));
    EXPECT_EQ(t.current, 2);
    EXPECT_FALSE(DbfLocate(t, found[5], true, 1.25)) << "a column no field carries reads 0";
    EXPECT_EQ(t.current, 2);
}

INSTANTIATE_TEST_SUITE_P(BothCodePages, LibreOfficeTableTest,
                         ::testing::Values(CodePageCase{"lo-cp1251.dbf", DbfCodePage::Windows1251},
                                           CodePageCase{"lo-cp866.dbf", DbfCodePage::Oem866}),
    suite::testing::NameOf<&CodePageCase::file>());

TEST(TrioDbfTest, OpensATableThatCannotBeWritten) {
    SUITE_RUN_UNPRIVILEGED();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ro.dbf"));
    ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("lo-cp1251.dbf")), path));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    dbffile t;
    EXPECT_TRUE(DbfOpen(t, path));
    EXPECT_DOUBLE_EQ(DbfFieldNumber(t, QStringLiteral("DPR")), 0.5);
}

TEST(TrioDbfTest, MissingFileDoesNotOpen) {
    dbffile t;
    EXPECT_FALSE(DbfOpen(t, QStringLiteral("/nonexistent/spces000.DBF")));
    EXPECT_EQ(t.error, QStringLiteral("файл не найден"));
}

struct DpsCase {
    double value;
    double nearest;
};

class NearestDiameterTest : public ::testing::TestWithParam<DpsCase> {};

const QByteArray dprTable = MakeNumberTable("DPR", {"0.500", "0.750", "1.000"});

TEST_P(NearestDiameterTest, TieGoesToTheSmaller) {
    dbffile t;
    ASSERT_TRUE(DbfOpenBytes(t, dprTable));
    EXPECT_DOUBLE_EQ(DbfNearest(t, QStringLiteral("DPR"), GetParam().value), GetParam().nearest);
    EXPECT_DOUBLE_EQ(DbfFieldNumber(t, QStringLiteral("DPR")), GetParam().nearest) << "left on the chosen record";
}

INSTANTIATE_TEST_SUITE_P(DprColumn, NearestDiameterTest,
                         ::testing::Values(DpsCase{0.625, 0.5}, DpsCase{0.7, 0.75}, DpsCase{0.3, 0.5},
                                           DpsCase{1.2, 1.0}, DpsCase{0.75, 0.75}),
    suite::testing::NameOf<&DpsCase::value>());

TEST(TrioDbfTest, NeighboursAtBothEndsOfTheColumn) {
    dbffile t;
    ASSERT_TRUE(DbfOpenBytes(t, dprTable));
    DbfNeighbourValues n = DbfNeighbours(t, QStringLiteral("DPR"), 0.55);
    EXPECT_DOUBLE_EQ(n.smaller, 0.5);
    EXPECT_DOUBLE_EQ(n.nearest, 0.5);
    EXPECT_DOUBLE_EQ(n.larger, 0.75);
    n = DbfNeighbours(t, QStringLiteral("DPR"), 1.1);
    EXPECT_DOUBLE_EQ(n.smaller, 0.75);
    EXPECT_DOUBLE_EQ(n.nearest, 1.0);
    EXPECT_DOUBLE_EQ(n.larger, 0.75);
}

TEST(TrioDbfTest, LocateRestoresOrStaysWhereTheScanStopped) {
    dbffile t;
    ASSERT_TRUE(DbfOpenBytes(t, dprTable));
    DbfGoTo(t, 3);
    EXPECT_FALSE(DbfLocate(t, QStringLiteral("DPR"), true, 0.6));
    EXPECT_EQ(t.current, 3);
    EXPECT_FALSE(DbfLocate(t, QStringLiteral("DPR"), false, 0.6));
    EXPECT_EQ(t.current, 2);
    EXPECT_TRUE(DbfLocate(t, QStringLiteral("DPR"), true, 1.0));
    EXPECT_EQ(t.current, 3);
    DbfGoTo(t, 4);
    DbfGoTo(t, 0);
    EXPECT_EQ(t.current, 3) << "out-of-range go-to is ignored";
}

// Text decodes in blocks of sixteen bytes where they are all printable ASCII and byte by byte elsewhere: every
// byte value, control bytes too, in runs that start inside and across such blocks, must decode as the code
// page's converter decodes it.
TEST(TrioDbfTest, EveryByteDecodesAsTheCodePageConverterDoes) {
    QByteArray bytes;
    for (int b = 1; b < 256; ++b) {
        bytes.append(char(b));
        if (b % 7 == 0) {
            bytes.append(QByteArray(b % 3 + 15, 'x'));  // ASCII runs of 15 to 17 bytes shift the blocks
        }
    }
    for (const auto& [page, name] : {std::pair{DbfCodePage::Windows1251, "windows-1251"}, std::pair{DbfCodePage::Oem866, "IBM866"}}) {
        QStringDecoder decoder(name);
        const QString expected = QString(decoder.decode(bytes));
        for (int at = 0; at + 250 <= bytes.size(); at += 83) {
            const QByteArray field = bytes.mid(at, 250);
            dbffile t;
            ASSERT_TRUE(DbfOpenBytes(t, MakeDbfTable({TestField{"T", 'C', 250, 0}}, {{field}}), {}, page));
            QString text;
            DbfFieldText(t, QStringLiteral("T"), text);
            EXPECT_EQ(text, QString(QStringDecoder(name).decode(field))) << name << " from byte " << at;
        }
        EXPECT_EQ(expected.size(), bytes.size()) << "both pages are single-byte";
        // Catalogue texts: letters of both cases (ё and Ё lie outside the runs of consecutive letters), digits,
        // signs and blanks, in fields of 16 to 40 bytes whose ends fall anywhere in a block of sixteen.
        const QString phrase = QStringLiteral("Проволока стальная ГОСТ 9389-75, класс II: ёлка ЁЖ Щ щ Я я А а 0,25 мм");
        QStringEncoder encoder(name);
        const QByteArray encoded = encoder.encode(phrase);
        for (int length = 16; length <= 40; ++length) {
            for (int at = 0; at + length <= encoded.size(); at += 5) {
                const QByteArray field = encoded.mid(at, length);
                dbffile t;
                ASSERT_TRUE(DbfOpenBytes(t, MakeDbfTable({TestField{"T", 'C', length, 0}}, {{field}}), {}, page));
                QString text;
                DbfFieldText(t, QStringLiteral("T"), text);
                EXPECT_EQ(text, QString(QStringDecoder(name).decode(field))) << name << " " << length << " from " << at;
            }
        }
    }
}

struct NumberTextCase {
    const char* field;
    double value;
};

class FieldNumberTest : public ::testing::TestWithParam<NumberTextCase> {};

TEST_P(FieldNumberTest, KeepsOnlyNumberCharacters) {
    const QByteArray table = MakeDbfTable({TestField{"V", 'C', 8, 0}}, {{GetParam().field}});
    dbffile t;
    ASSERT_TRUE(DbfOpenBytes(t, table));
    EXPECT_DOUBLE_EQ(DbfFieldNumber(t, QStringLiteral("V")), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Texts, FieldNumberTest,
                         ::testing::Values(NumberTextCase{" 1,25 ", 1.25}, NumberTextCase{"abc", 0},
                                           NumberTextCase{"", 0}, NumberTextCase{"-2.5", -2.5},
                                           NumberTextCase{"1.2.3", 1.2}, NumberTextCase{"12 345", 12345}),
    suite::testing::NameOfRow<&NumberTextCase::field>());

// Stored numbers of up to 15 digits take a short road; it must give the very double the full conversion gives.
TEST(TrioDbfTest, NumbersAreTheExactDoublesOfTheFullConversion) {
    const auto full = [](const std::string& text) {
        double value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
        return value;
    };
    std::vector<std::string> texts = {"0", "-0", "5.", ".5", "000.000", "123456789012345", "1234567890123456",
                                      "0.000000000000001", "9999999.99999999", "12345678901234567890.5",
                                      "0.1", "0.2", "0.3", "2.675"};
    for (int i = 0; i < 200000; i += 7) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%d.%03d", i / 1000, i % 1000);
        texts.emplace_back(buffer);
        std::snprintf(buffer, sizeof buffer, "%d.%07d", i, i * 37 % 10000000);
        texts.emplace_back(buffer);
    }
    for (const std::string& text : texts) {
        const double expected = full(text);
        const double read = plugins::DbfParseNumber(QByteArrayView(text.data(), qsizetype(text.size())));
        EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << text << ": " << read << " vs " << expected;
    }
}

// The reader's number as the plain rule states it: "," as ".", only sign, point and digit characters kept, in
// order, then the longest number they start with; no number gives 0.
double numberByTheRule(const std::string& text) {
    std::string kept;
    for (char c : text) {
        c = c == ',' ? '.' : c;
        if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) {
            kept += c;
        }
    }
    const char* first = kept.data();
    const char* const last = first + kept.size();
    bool negative = false;
    if (first != last && (*first == '+' || *first == '-')) {
        negative = *first++ == '-';
    }
    double value = 0;
    if (std::from_chars(first, last, value, std::chars_format::fixed).ec != std::errc()) {
        return 0;
    }
    return negative ? -value : value;
}

// Every road a stored number can take (a field of up to sixteen bytes read in one go, longer ones, texts that are no
// plain number) gives the very double of the rule, bit for bit, read from a text and from a field: as the first
// field of a record (just after the header) and as the last bytes of the file, in fields as long as the text and
// longer (blanks before or after it).
TEST(TrioDbfTest, EveryNumberTextReadsAsTheRuleGivesIt) {
    std::vector<std::string> texts = {
        "", " ", "                ", "0", "-0", "+0", "  -0.000", "5", "5.", ".5", "-.5", "+.5", "5,25", "  1,25  ",
        "-2.5", "+2.5", "1.2.3", "12 345", "1 .5", "- 5", "+-5", "-+5", "5-", "5+", "-", "+", ".", ",", "-.", "..5",
        "abc", "1a", "a1", "1e5", "1E-5", "0x10", "12/5", "1:5", "inf", "nan", "\t7", "0.1", "0.2", "0.3", "2.675",
        "000.000", "0000000000000001", "123456789012345", "1234567890123456", "9007199254740991", "9007199254740992",
        "9007199254740993", "9999999999999999", "-9999999999999999", "99999999.9999999", "0.00000000000001",
        ".000000000000001", "123456789012.345", "1234567890.123456", "12345678901234567890.5", "-0.000000000000001",
        "   12.5", "12.5   ", " 12.5 ", "12.", "1234567890123456.", ".1234567890123456"};
    for (int i = 0; i < 20000; i += 7) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%d.%03d", i / 1000, i % 1000);
        texts.emplace_back(buffer);
        std::snprintf(buffer, sizeof buffer, "-%d.%07d", i, i * 37 % 10000000);
        texts.emplace_back(buffer);
        std::snprintf(buffer, sizeof buffer, "%lld", 9007199254740992LL - 5000 + i);
        texts.emplace_back(buffer);
    }
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const std::string& text : texts) {
        const double expected = numberByTheRule(text);
        EXPECT_TRUE(same(DbfParseNumber(QByteArrayView(text.data(), qsizetype(text.size()))), expected)) << '"' << text << '"';
        const int width = std::max<int>(1, int(text.size()));
        for (int length : {width, width + 3, 16, 20}) {
            if (length < int(text.size())) {
                continue;
            }
            // numbers stand right, texts left in their fields; the places a field declares after the point (the
            // point where the text has it, elsewhere, outside the field) change nothing
            for (const auto& [type, decimals] : std::vector<std::pair<char, int>>{
                     {'N', 0}, {'N', 1}, {'N', 3}, {'N', length - 1}, {'N', length}, {'C', 0}, {'C', 2}}) {
                const QByteArray value = QByteArray::fromStdString(text);
                dbffile t;
                ASSERT_TRUE(DbfOpenBytes(t, MakeDbfTable({TestField{"V", type, length, decimals},
                                                          TestField{"W", type, length, decimals}},
                                                         {{value, value}})));
                const std::string where = "\" in " + std::to_string(length) + "," + std::to_string(decimals);
                EXPECT_TRUE(same(DbfFieldNumber(t, QStringLiteral("V")), expected)) << '"' << text << where;
                EXPECT_TRUE(same(DbfFieldNumber(t, QStringLiteral("W")), expected)) << '"' << text << where;
                EXPECT_TRUE(same(DbfFieldNumber(t, DbfFindField(t, QStringLiteral("W"))), expected)) << '"' << text << where;
            }
        }
    }
}

// Fifty fields, several names in one place of the index and names given twice: every field is found with its own
// number, and a name given twice finds its first field, as a scan from the first descriptor does.
TEST(TrioDbfTest, DuplicateAndCollidingNamesFindTheFirstFieldOfTheName) {
    QList<TestField> fields;
    QList<QByteArray> values;
    QList<QByteArray> names;
    for (int i = 0; i < 50; ++i) {
        // "A0".."A9", "B0".."B9", ... share length and first character; the last character repeats every ten
        QByteArray name = QByteArray(1, char('A' + i / 10)) + QByteArray::number(i % 10);
        if (i == 20 || i == 31) {
            name = "A0";  // again: the field of number 1 wins
        }
        if (i == 45) {
            name = "B1";
        }
        if (i == 46 || i == 47) {
            name = "X";
        }
        names.push_back(name);
        fields.push_back(TestField{name, 'N', 4, 0});
        values.push_back(QByteArray::number(100 + i));
    }
    dbffile t;
    ASSERT_TRUE(DbfOpenBytes(t, MakeDbfTable(fields, {values})));
    for (int i = 0; i < 50; ++i) {
        const int firstOfName = int(names.indexOf(names[i]));
        const QString name = QString::fromLatin1(names[i]);
        EXPECT_DOUBLE_EQ(DbfFieldNumber(t, name), 100 + firstOfName) << names[i].constData();
        QString text;
        int number = 0;
        DbfFieldRaw(t, name, 'N', text, number);
        EXPECT_EQ(number, firstOfName + 1) << names[i].constData();
        EXPECT_EQ(text, QString::number(100 + firstOfName).rightJustified(4)) << names[i].constData();
    }
    EXPECT_DOUBLE_EQ(DbfFieldNumber(t, QStringLiteral("X")), 146);
    EXPECT_DOUBLE_EQ(DbfFieldNumber(t, QStringLiteral("E9")), 149);
    EXPECT_DOUBLE_EQ(DbfFieldNumber(t, QStringLiteral("F0")), 0);
}

// Names are compared in pieces from both ends: a name asked in the same buffer after one unit of it changed, at
// every place of every length a field name can have, finds its own field or none.
TEST(TrioDbfTest, ANameChangedInItsBufferFindsItsOwnFieldOnly) {
    const QByteArray letters = "ABCDEFGHIJ";
    QList<TestField> fields;
    QList<QByteArray> values;
    for (int length = 1; length <= 10; ++length) {
        fields.push_back(TestField{letters.left(length), 'N', 3, 0});
        values.push_back(QByteArray::number(length));
    }
    dbffile t;
    ASSERT_TRUE(DbfOpenBytes(t, MakeDbfTable(fields, {values})));
    for (int length = 1; length <= 10; ++length) {
        QString name = QString::fromLatin1(letters.left(length));
        name.detach();
        const QChar* const buffer = name.constData();
        EXPECT_DOUBLE_EQ(DbfFieldNumber(t, name), length);
        for (int at = 0; at < length; ++at) {
            const QChar kept = name[at];
            name[at] = QLatin1Char('Z');
            ASSERT_EQ(name.constData(), buffer) << "changed in place";
            EXPECT_DOUBLE_EQ(DbfFieldNumber(t, name), 0) << name.toStdString();
            int number = 0;
            QString text;
            DbfFieldRaw(t, name, 'N', text, number);
            EXPECT_EQ(number, 11) << name.toStdString();
            name[at] = kept;
            EXPECT_DOUBLE_EQ(DbfFieldNumber(t, name), length) << name.toStdString();
        }
    }
}

TEST(TrioDbfTest, FieldNamesMatchCaseSensitivelyAndWhole) {
    const QByteArray table = MakeDbfTable({TestField{"DPRX", 'N', 4, 0}, TestField{"DPR", 'N', 4, 0},
                                           TestField{"ABCDEFGHIJK", 'N', 4, 0}},
                                          {{"1", "2", "3"}});
    dbffile t;
    ASSERT_TRUE(DbfOpenBytes(t, table));
    EXPECT_DOUBLE_EQ(DbfFieldNumber(t, QStringLiteral("DPR")), 2);
    EXPECT_DOUBLE_EQ(DbfFieldNumber(t, QStringLiteral("dpr")), 0);
    EXPECT_TRUE(DbfFieldBytes(t, QStringLiteral("dpr")).isEmpty());
    EXPECT_DOUBLE_EQ(DbfFieldNumber(t, QStringLiteral("ABCDEFGHIJK")), 0) << "an 11-character name cannot be found";
}

// The names an open table finds by belong to that table: once it is closed nothing is found, and another table
// opened in the same record finds its own fields only, also where a name falls in the same place of the index.
TEST(TrioDbfTest, AClosedOrReopenedTableFindsOnlyItsOwnFields) {
    dbffile t;
    ASSERT_TRUE(DbfOpenBytes(t, MakeDbfTable({TestField{"DPR", 'N', 4, 0}, TestField{"NAME", 'C', 6, 0}}, {{"7", "abc"}})));
    EXPECT_DOUBLE_EQ(DbfFieldNumber(t, QStringLiteral("DPR")), 7);
    DbfClose(t);
    QString text = QStringLiteral("old");
    int number = 0;
    DbfFieldRaw(t, QStringLiteral("NAME"), 'C', text, number);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(number, 1) << "no fields after closing: field count + 1";
    EXPECT_DOUBLE_EQ(DbfFieldNumber(t, QStringLiteral("DPR")), 0);

    // "DQR" has the length, first and last character of "DPR": the same bucket, another name
    ASSERT_TRUE(DbfOpenBytes(t, MakeDbfTable({TestField{"DQR", 'N', 4, 0}}, {{"5"}})));
    EXPECT_DOUBLE_EQ(DbfFieldNumber(t, QStringLiteral("DPR")), 0);
    EXPECT_DOUBLE_EQ(DbfFieldNumber(t, QStringLiteral("DQR")), 5);
    DbfFieldRaw(t, QStringLiteral("NAME"), 'C', text, number);
    EXPECT_EQ(number, 2);
}

// A field belongs to the table it was found in. Read in another table it reads that table's bytes at its place
// while they lie inside the table's records and nothing past them (the next record there holds a number the read
// would otherwise take); in a closed table or one without records it reads nothing, and a field never found reads
// nothing anywhere.
TEST(TrioDbfTest, AFieldReadsNothingOutsideTheRecordsOfTheTableItIsReadIn) {
    dbffile wide;
    ASSERT_TRUE(DbfOpenBytes(wide, MakeDbfTable({TestField{"A", 'N', 4, 0}, TestField{"B", 'N', 4, 0}}, {{"1", "2"}})));
    const DbfField a = DbfFindField(wide, QStringLiteral("A"));
    const DbfField b = DbfFindField(wide, QStringLiteral("B"));
    dbffile narrow;
    ASSERT_TRUE(DbfOpenBytes(narrow, MakeDbfTable({TestField{"X", 'N', 4, 0}}, {{"7"}, {"8"}, {"9"}})));
    dbffile empty;
    ASSERT_TRUE(DbfOpenBytes(empty, MakeNumberTable("A", {})));

    const struct {
        const char* what;
        const dbffile& table;
        DbfField field;
        double number;
        const char* text;
    } cases[] = {
        {"its own table", wide, b, 2, "   2"},
        {"another table, inside its records", narrow, a, 7, "   7"},
        {"another table, past its records", narrow, b, 0, ""},
        {"a table without records", empty, a, 0, ""},
        {"a field never found", wide, DbfField(), 0, ""},
    };
    for (const auto& c : cases) {
        QString text = QStringLiteral("old");
        DbfFieldText(c.table, c.field, text);
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << c.what;
        EXPECT_DOUBLE_EQ(DbfFieldNumber(c.table, c.field), c.number) << c.what;
    }
    DbfClose(wide);
    QString text = QStringLiteral("old");
    DbfFieldText(wide, a, text);
    EXPECT_TRUE(text.isEmpty()) << "closed";
    EXPECT_DOUBLE_EQ(DbfFieldNumber(wide, a), 0) << "closed";
    EXPECT_FALSE(DbfFindField(wide, QStringLiteral("A")).Found()) << "closed";
}

// Reading record after record into one string writes into the string's own buffer; a string shared with
// another keeps the other's text, and a string of another length takes the field's.
TEST(TrioDbfTest, TextsReadIntoTheCallersStringLeaveItsCopiesAlone) {
    dbffile t;
    ASSERT_TRUE(DbfOpenBytes(t, MakeDbfTable({TestField{"T", 'C', 20, 0}}, {{"first record"}, {"second"}})));
    const DbfField field = DbfFindField(t, QStringLiteral("T"));
    QString text;
    DbfFieldText(t, field, text);
    const QString kept = text;  // shares the buffer
    DbfGoTo(t, 2);
    DbfFieldText(t, field, text);
    EXPECT_EQ(kept, QStringLiteral("first record        "));
    EXPECT_EQ(text, QStringLiteral("second              "));
    text = QStringLiteral("short");
    DbfFieldText(t, field, text);
    EXPECT_EQ(text, QStringLiteral("second              "));
}

// A table is read whole when it opens: a large one reads as its bytes do in memory, and its file shortened in place
// by another program while it is open (a copy over it truncates it first) changes nothing of what it reads; a large
// file cut short is refused with its reason as a small one is.
TEST(TrioDbfTest, ALargeTableReadsAsItsBytesWhateverHappensToItsFileWhileOpen) {
    QTemporaryDir dir;
    QStringEncoder encoder("windows-1251");
    QList<QList<QByteArray>> records;
    for (int i = 0; i < 20000; ++i) {
        records.push_back({QByteArray::number(i * 0.001, 'f', 3), encoder.encode(QStringLiteral("Лента %1").arg(i))});
    }
    const QByteArray bytes = MakeDbfTable({TestField{"DPR", 'N', 8, 3}, TestField{"NAME", 'C', 60, 0}}, records);
    ASSERT_GT(bytes.size(), 1 << 20);
    const QString path = dir.filePath(QStringLiteral("large.dbf"));
    ASSERT_TRUE(plugins::testing::WriteFile(path, bytes));

    dbffile opened;
    ASSERT_TRUE(DbfOpen(opened, path)) << opened.error.toStdString();
    {
        QFile shortened(path);
        ASSERT_TRUE(shortened.open(QIODevice::ReadWrite));
        ASSERT_TRUE(shortened.resize(4096));
    }
    dbffile inMemory;
    ASSERT_TRUE(DbfOpenBytes(inMemory, bytes));
    ASSERT_EQ(DbfRecordCount(opened), 20000u);
    const DbfField dpr = DbfFindField(opened, QStringLiteral("DPR"));
    const DbfField name = DbfFindField(opened, QStringLiteral("NAME"));
    int different = 0;
    QString a;
    QString b;
    for (std::uint32_t r = 1; r <= 20000; ++r) {
        DbfGoTo(opened, r);
        DbfGoTo(inMemory, r);
        DbfFieldText(opened, name, a);
        DbfFieldText(inMemory, name, b);
        different += a != b || DbfFieldNumber(opened, dpr) != DbfFieldNumber(inMemory, dpr);
    }
    EXPECT_EQ(different, 0);
    EXPECT_EQ(a.trimmed(), QStringLiteral("Лента 19999"));

    dbffile copy = opened;
    DbfClose(opened);
    DbfGoTo(copy, 1000);
    EXPECT_DOUBLE_EQ(DbfFieldNumber(copy, dpr), 0.999) << "the copy still reads it";
    DbfClose(copy);

    const QString cut = dir.filePath(QStringLiteral("cut.dbf"));
    ASSERT_TRUE(plugins::testing::WriteFile(cut, bytes.left(bytes.size() - 100)));
    dbffile refused;
    EXPECT_FALSE(DbfOpen(refused, cut));
    EXPECT_TRUE(refused.error.startsWith(QStringLiteral("файл обрезан"))) << refused.error.toStdString();
}

// A field whose end falls exactly on the end of the record it is read in reads nothing: its last byte would be the
// next record's deletion mark (or, in the last record, the first byte past the file).
TEST(TrioDbfTest, AFieldEndingOneBytePastTheRecordReadsNothing) {
    dbffile wide;
    ASSERT_TRUE(DbfOpenBytes(wide, MakeDbfTable({TestField{"A", 'N', 4, 0}}, {{"1"}})));
    const DbfField a = DbfFindField(wide, QStringLiteral("A"));
    dbffile narrow;
    ASSERT_TRUE(DbfOpenBytes(narrow, MakeDbfTable({TestField{"X", 'N', 3, 0}}, {{"7"}, {"8"}})));
    for (std::int64_t r : {1, 2}) {
        DbfGoTo(narrow, r);
        QString text = QStringLiteral("old");
        DbfFieldText(narrow, a, text);
        EXPECT_TRUE(text.isEmpty()) << "record " << r << ": " << text.toStdString();
        EXPECT_DOUBLE_EQ(DbfFieldNumber(narrow, a), 0) << "record " << r;
    }
    // the same table closed and opened again over a narrower file
    const DbfField a2 = DbfFindField(wide, QStringLiteral("A"));
    DbfClose(wide);
    ASSERT_TRUE(DbfOpenBytes(wide, MakeDbfTable({TestField{"X", 'N', 3, 0}}, {{"5"}})));
    QString text = QStringLiteral("old");
    DbfFieldText(wide, a2, text);
    EXPECT_TRUE(text.isEmpty()) << text.toStdString();
}

// A string longer than the field, not shared, takes exactly the field's text.
TEST(TrioDbfTest, ALongerStringTakesTheFieldsLength) {
    dbffile t;
    ASSERT_TRUE(DbfOpenBytes(t, MakeDbfTable({TestField{"T", 'C', 3, 0}, TestField{"U", 'C', 20, 0}},
                                             {{"abc", "0123456789abcdefghij"}, {"xyz", "ABCDEFGHIJ0123456789"}})));
    const DbfField f = DbfFindField(t, QStringLiteral("T"));
    const DbfField u = DbfFindField(t, QStringLiteral("U"));
    QString text(40, QLatin1Char('q'));
    DbfFieldText(t, f, text);
    EXPECT_EQ(text, QStringLiteral("abc"));
    // unshared, same length: written in place, record after record
    QString wideText;
    DbfFieldText(t, u, wideText);
    EXPECT_EQ(wideText, QStringLiteral("0123456789abcdefghij"));
    DbfGoTo(t, 2);
    DbfFieldText(t, u, wideText);
    EXPECT_EQ(wideText, QStringLiteral("ABCDEFGHIJ0123456789"));
    DbfFieldText(t, f, text);
    EXPECT_EQ(text, QStringLiteral("xyz"));
}

// A large table whose file ends on a page boundary, its last field ending with the file: the last record reads,
// by name and by found field, and nothing reads past the file's bytes.
TEST(TrioDbfTest, ATableEndingOnAPageBoundaryReadsItsLastRecord) {
    QTemporaryDir dir;
    // header 32 + 2*32 + 1 = 97 bytes, record 1 + 8 + 22 = 31 bytes; grow the count until the size is page-aligned
    QList<QList<QByteArray>> records;
    QByteArray bytes;
    for (int i = 0;; ++i) {
        records.push_back({QByteArray::number(i), QByteArray("n") + QByteArray::number(i)});
        if (records.size() > 40000 && (97 + 31 * qsizetype(records.size())) % 4096 == 0) {
            break;
        }
    }
    bytes = MakeDbfTable({TestField{"DPR", 'N', 8, 0}, TestField{"NAME", 'C', 22, 0}}, records);
    // drop the end-of-file mark if the writer adds one, so that the last record ends the file
    if (bytes.endsWith('\x1A')) {
        bytes.chop(1);
    }
    ASSERT_GE(bytes.size(), 1 << 20);
    const QString path = dir.filePath(QStringLiteral("aligned.dbf"));
    ASSERT_TRUE(plugins::testing::WriteFile(path, bytes));
    dbffile t;
    ASSERT_TRUE(DbfOpen(t, path)) << t.error.toStdString();
    DbfGoTo(t, DbfRecordCount(t));
    QString name;
    DbfFieldText(t, DbfFindField(t, QStringLiteral("NAME")), name);
    EXPECT_EQ(name.trimmed(), QStringLiteral("n%1").arg(records.size() - 1));
    EXPECT_DOUBLE_EQ(DbfFieldNumber(t, QStringLiteral("DPR")), double(records.size() - 1));
    EXPECT_EQ(t.Record().constData() + t.Record().size(), t.content.constData() + t.content.size());
}

TEST(TrioDbfTest, TableWithoutRecordsOpensAndReadsNothing) {
    dbffile t;
    ASSERT_TRUE(DbfOpenBytes(t, MakeNumberTable("DPR", {})));
    EXPECT_EQ(DbfRecordCount(t), 0u);
    EXPECT_DOUBLE_EQ(DbfFieldNumber(t, QStringLiteral("DPR")), 0);
    EXPECT_FALSE(DbfLocate(t, QStringLiteral("DPR"), true, 1));
}

QByteArray withUInt16(QByteArray b, int at, int v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
    return b;
}

TEST(TrioDbfTest, RefusesDamagedHeaders) {
    const QByteArray good = MakeNumberTable("DPR", {"0.500", "0.750"});
    QList<TestField> many;
    for (int i = 0; i < 51; ++i) {
        many.push_back(TestField{"F" + QByteArray::number(i), 'N', 2, 0});
    }
    QList<TestField> fifty = many.mid(0, 50);
    QByteArray longField = good;
    longField[32 + 16] = char(200);  // a field reaching past the record
    QByteArray moreRecords = good;
    moreRecords[4] = 3;              // more records than the file holds

    const struct {
        const char* what;
        QByteArray bytes;
        bool opens;
    } cases[] = {
        {"well formed", good, true},
        {"fifty fields", MakeDbfTable(fifty, {{}}), true},
        {"fifty-one fields", MakeDbfTable(many, {{}}), false},
        {"field longer than the record", longField, false},
        {"records past the end", moreRecords, false},
        {"header past the end", withUInt16(good, 8, 4000), false},
        {"header without fields", withUInt16(good, 8, 33), false},
        {"record length 0", withUInt16(good, 10, 0), false},
        {"truncated header", good.left(20), false},
        {"empty", QByteArray(), false},
    };
    for (const auto& c : cases) {
        dbffile t;
        EXPECT_EQ(DbfOpenBytes(t, c.bytes), c.opens) << c.what;
        EXPECT_EQ(t.error.isEmpty(), c.opens) << c.what << ": every refusal has its reason";
    }
}

// A header or record length that does not agree with the descriptors would shift every value read;
// such a table is refused with the reason, while a header padded after its terminator reads as written.
TEST(TrioDbfTest, HeaderAndRecordLengthsMustAgreeWithTheFields) {
    const QList<TestField> two = {{"DPR", 'N', 8, 3}, {"RM", 'N', 8, 1}};
    const QByteArray table = MakeDbfTable(two, {{"0.500", "2200.0"}, {"1.000", "2100.0"}});  // header 97, record 17
    const QByteArray oneField = MakeNumberTable("DPR", {"0.500", "0.750"});                   // header 65, record 9
    QByteArray zeroLength = table;
    zeroLength[64 + 16] = 0;
    QByteArray noTerminator = oneField;
    noTerminator[64] = 'X';

    const struct {
        const char* what;
        QByteArray bytes;
        const char* reason;
    } refused[] = {
        {"header one short", withUInt16(table, 8, 96), "длина заголовка 96 меньше 97"},
        {"header 32 short", withUInt16(table, 8, 65), "длина заголовка 65 меньше 97"},
        {"one field, header 32 short", withUInt16(oneField, 8, 33), "длина заголовка 33 меньше 65"},
        {"a field of length 0", zeroLength, "поле 2 имеет длину 0"},
        {"record length one more", withUInt16(table, 10, 18), "длина записи 18 не равна 17"},
        {"record length one less", withUInt16(table, 10, 16), "длина записи 16 не равна 17"},
        {"no terminator", noTerminator, ""},
    };
    for (const auto& c : refused) {
        dbffile t;
        EXPECT_FALSE(DbfOpenBytes(t, c.bytes, QStringLiteral("spces001.DBF"))) << c.what;
        EXPECT_FALSE(t.error.isEmpty()) << c.what;
        EXPECT_TRUE(t.error.contains(QString::fromUtf8(c.reason))) << c.what << ": " << t.error.toStdString();
    }

    // Other writers pad the header after the terminator: the records start at the header length.
    QByteArray padded = table.left(97) + QByteArray(31, '\0') + table.mid(97);
    padded = withUInt16(padded, 8, 128);
    dbffile t;
    ASSERT_TRUE(DbfOpenBytes(t, padded)) << t.error.toStdString();
    EXPECT_EQ(t.FieldCount(), 2);
    DbfGoTo(t, 2);
    EXPECT_DOUBLE_EQ(DbfFieldNumber(t, QStringLiteral("DPR")), 1.0);
    EXPECT_DOUBLE_EQ(DbfFieldNumber(t, QStringLiteral("RM")), 2100.0);
}

}  // namespace

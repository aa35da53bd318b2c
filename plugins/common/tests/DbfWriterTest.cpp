/*
 * Checks the dBase writer in three ways: byte for byte against fixture files, through the
 * program's own reader, and through Python's dbfread. The tables start as CSV text whose header
 * cells give a field's name, type, length and decimals, so the CSV parser is exercised together
 * with the writer. A further test holds the inputs that must be refused.
 */
#include "platform/testing/RequiredTool.h"
#include "platform/testing/Waiting.h"
#include "plugins/common/DbfWriter.h"

#include "plugins/common/PluginError.h"
#include "plugins/common/tests/DbfTestTables.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace plugins;
using plugins::testing::FixturePath;

namespace {

// A file that cannot be opened looks the same as an empty one, so a caller has to check for empty
// bytes where that matters.
QByteArray writerFileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

DbfTableData writerSourceTable() {
    return DbfTableFromCsv(QString::fromUtf8(writerFileBytes(FixturePath(QStringLiteral("source.csv")))));
}

// LibreOffice wrote both fixtures from source.csv: the same source must give the same bytes.
TEST(DbfWriterTest, WritesWhatLibreOfficeWritesFromTheSameSource) {
    for (const auto& [file, page] : {std::pair{"lo-cp1251.dbf", DbfCodePage::Windows1251},
                                     std::pair{"lo-cp866.dbf", DbfCodePage::Oem866}}) {
        const QByteArray theirs = writerFileBytes(FixturePath(QString::fromLatin1(file)));
        ASSERT_FALSE(theirs.isEmpty());
        // The header carries the date of writing in bytes 1 to 3. Handing the fixture's own date
        // to the writer lets the comparison cover the whole file. The cast keeps a year byte above
        // 127 from turning negative where char is signed.
        const QDate stamped(1900 + quint8(theirs[1]), theirs[2], theirs[3]);
        EXPECT_EQ(DbfTableBytes(writerSourceTable(), page, stamped), theirs) << file;
    }
}

TEST(DbfWriterTest, RefusesWhatWouldBeCutOrLost) {
    // Each case breaks one rule. For instance, 12.5 with three decimals is "12.500", six
    // characters for a field of five, and ABCDEFGHIJK has 11 characters where a dBase name holds
    // ten.
    const struct {
        const char* what;
        const char* csv;
    } cases[] = {
        {"text too long", "\"NAME,C,3\"\nabcd\n"},
        {"number too wide", "\"DPR,N,5,3\"\n12.5\n"},
        {"not a number", "\"DPR,N,8,3\"\n1,5\n"},
        {"comma read as cell", "\"DPR,N,8,3\"\n1,5,6\n"},
        {"bad date", "\"MADE,D\"\n2020-13-01\n"},
        {"bad logical", "\"OK,L\"\nmaybe\n"},
        {"name too long", "\"ABCDEFGHIJK,C,3\"\nab\n"},
        {"character the code page lacks", "\"NAME,C,10\"\n\u20AC\u2122\n"},
        {"unknown type", "\"X,Q,3\"\nab\n"},
    };
    for (const auto& c : cases) {
        // Parsing and writing stand in one expression, so a refusal by either of them passes.
        EXPECT_THROW(DbfTableBytes(DbfTableFromCsv(QString::fromUtf8(c.csv)), DbfCodePage::Oem866), PluginError) << c.what;
    }
}

TEST(DbfWriterTest, WrittenTableReadsBackAndReplacesTheOldFileWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("spces000.DBF"));
    // An older file already stands at the path, so the write has to replace it rather than create
    // it.
    ASSERT_TRUE(plugins::testing::WriteFile(path, "old"));
    DbfWriteTable(path, DbfTableFromCsv(QStringLiteral("# Test diameters\n\"DPR,N,8,3\"\n0.5\n0.75\n1\n")),
                  DbfCodePage::Windows1251);
    dbffile t;
    ASSERT_TRUE(DbfOpen(t, path));
    EXPECT_EQ(DbfRecordCount(t), 3u);
    // 0.625 lies exactly midway between 0.5 and 0.75, which pins down that a tie goes to the lower
    // value here.
    EXPECT_DOUBLE_EQ(DbfNearest(t, QStringLiteral("DPR"), 0.625), 0.5);
    // The folder must hold the table alone, with no temporary file left beside it.
    EXPECT_EQ(QFileInfo(path).dir().entryList(QDir::Files), QStringList{QStringLiteral("spces000.DBF")});
}

// An independent reader of the written file.
TEST(DbfWriterTest, Python3DbfreadReadsTheWrittenTable) {
    SUITE_REQUIRE_PYTHON_MODULE("dbfread", "python3-dbfread");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.dbf"));
    // The rows hold the awkward cells: a comma inside quotes, leading blanks that must survive, a
    // number with more decimals than its field, and a row with both cells empty.
    DbfWriteTable(path,
                  DbfTableFromCsv(QStringLiteral("\"NAME,C,20\",\"RM,N,10,1\"\n\"Ремень, Б(В)\",2400\n\"  отступ\",-5.24\n,\n")),
                  DbfCodePage::Oem866);
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import dbfread, json, sys\n"
                                 "print(json.dumps([dict(r) for r in dbfread.DBF(sys.argv[1], encoding='cp866')]))"),
                  path});
    ASSERT_TRUE(reader.waitForFinished(suite::testing::kDeadlineMs));
    const QJsonArray rows = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
    // If the script fails, its output does not parse and the array is empty, so this stops the
    // test before the rows are indexed.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toObject()[QStringLiteral("NAME")].toString(), QStringLiteral("Ремень, Б(В)"));
    EXPECT_DOUBLE_EQ(rows[0].toObject()[QStringLiteral("RM")].toDouble(), 2400.0);
    EXPECT_EQ(rows[1].toObject()[QStringLiteral("NAME")].toString(), QStringLiteral("  отступ"));
    // Surplus decimals are reduced to fit, unlike a number too wide for its field, which is
    // refused.
    EXPECT_DOUBLE_EQ(rows[1].toObject()[QStringLiteral("RM")].toDouble(), -5.2) << "one decimal, as the field says";
    // An empty numeric cell must read back as no value, not as 0.
    EXPECT_TRUE(rows[2].toObject()[QStringLiteral("RM")].isNull());
}

}  // namespace

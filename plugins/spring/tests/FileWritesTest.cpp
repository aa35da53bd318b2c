// The files the plug-ins write for their hosts and users: the result files of a calculation, dBase tables and
// prepared reports. A write the disk refuses or a folder the user may not change raises the plug-in's error and
// leaves the old file and its folder as they were.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/testing/Unprivileged.h"
#include "platform/testing/WriteFaults.h"
#include "plugins/common/DbfWriter.h"
#include "plugins/common/PluginError.h"
#include "plugins/common/ReportTemplate.h"
#include "plugins/spring/ResultFiles.h"

namespace plugins {
namespace {

namespace st = suite::testing;

struct PluginWriteCase {
    const char* name;
    void (*write)(const QString& file, int rows);
};

void writeResults(const QString& file, int rows) {
    QStringList lines;
    for (int i = 0; i < rows; ++i) lines << QStringLiteral("%1.000000 пружина").arg(i);
    spring::WriteResultLines(file, lines);
}

void writeTable(const QString& file, int rows) {
    DbfTableData table = DbfTableFromCsv(QStringLiteral("\"NAME,C,40\",\"DPR,N,8,3\"\n"));
    for (int i = 0; i < rows; ++i) table.rows << QStringList{QStringLiteral("Ремень %1").arg(i), QString::number(i)};
    DbfWriteTable(file, table, DbfCodePage::Windows1251);
}

void writeReport(const QString& file, int rows) {
    ReportDocument report;
    for (int i = 0; i < rows; ++i) report.items << ReportItem{ReportItemKind::Text, {QStringLiteral("Строка %1").arg(i)}, 0};
    SavePreparedReport(report, file);
}

std::string NameOfPluginWrite(const ::testing::TestParamInfo<PluginWriteCase>& info) { return info.param.name; }

class PluginFileWritesTest : public ::testing::TestWithParam<PluginWriteCase> {
protected:
    QString file() const { return dir.filePath(QStringLiteral("result.out")); }
    bool written(int rows) {
        try {
            GetParam().write(file(), rows);
            return true;
        } catch (const PluginError&) {
            return false;
        }
    }
    QTemporaryDir dir;
};

TEST_P(PluginFileWritesTest, AWriteTheDiskRefusesRaisesAndKeepsTheOldFile) {
    ASSERT_TRUE(written(300));
    ASSERT_GT(QFileInfo(file()).size(), 4096);
    st::ExpectRefusedUnderFileSizeLimit(dir.path(), [&] { return written(301); }, 2048);
}

TEST_P(PluginFileWritesTest, AWriteIntoAReadOnlyFolderRaisesAndKeepsTheOldFile) {
    SUITE_RUN_UNPRIVILEGED();
    ASSERT_TRUE(written(30));
    st::ExpectRefusedInReadOnlyFolder(dir.path(), [&] { return written(31); });
}

INSTANTIATE_TEST_SUITE_P(Files, PluginFileWritesTest,
                         ::testing::Values(PluginWriteCase{"ResultLines", &writeResults},
                                           PluginWriteCase{"DbaseTable", &writeTable},
                                           PluginWriteCase{"PreparedReport", &writeReport}),
                         NameOfPluginWrite);

}  // namespace
}  // namespace plugins

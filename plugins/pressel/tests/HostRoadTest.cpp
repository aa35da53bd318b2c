// The whole design road as the host's design library runs it: design-host loads Pressel.so from a
// plug-in folder with its tables, the user runs the search, confirms the first variant, and the
// result files are in the data folder.
#include "outside/host/tests/DesignHostRun.h"
#include "plugins/pressel/tests/PresselWindowTestSupport.h"
#include "plugins/spring/SpringPlugin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace plugins;

class HostRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(install.isValid() && dataHome.isValid() && results.isValid());
        plugins::spring::testing::InstallPluginFolder(install.path(), QStringLiteral(PRESSEL_PATH),
                                                       {QStringLiteral("Pressel_pr.frf"), QStringLiteral("Pressel_ts.frf")});
    }
    QString run(const QString& script, const QString& exportName = QStringLiteral("CalcProject"), QString folder = {}) {
        return outside::host::testing::RunDesignHost(
                   QStringLiteral(DESIGN_HOST_PATH), dataHome.path(),
                   {QStringLiteral("--script"), script, QStringLiteral("--timeout"), QStringLiteral("20"),
                    install.filePath(QStringLiteral("Pressel.so")), exportName, folder.isEmpty() ? results.path() : folder})
            .out;
    }

    QTemporaryDir install;
    QTemporaryDir dataHome;
    QTemporaryDir results;
};

TEST_F(HostRoadTest, DesignConfirmAndFindTheResultFiles) {
    const QString designShot = plugins::pressel::testing::ScreenshotPath(QStringLiteral("host-design-form.png"));
    const QString out = run(QStringLiteral("shot:%1,key:Return,key:Return,yes").arg(designShot));
    EXPECT_TRUE(out.contains(QStringLiteral("message: Pressel: Спроектирована пружина :"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("result: 1\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("  Pressel.tas "))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("  spr_pro.tas 6\n"))) << out.toStdString();
    EXPECT_FALSE(QImage(designShot).isNull());

    QFile spring(results.filePath(QStringLiteral("Pressel.tas")));
    ASSERT_TRUE(spring.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = spring.readAll().split('\n');
    EXPECT_EQ(lines.size(), 27);  // 26 lines, each ending with CR LF
    EXPECT_TRUE(lines[0].startsWith("\xCF\xF0\xEE\xE2\xEE\xEB\xEE\xEA\xE0 \xC1-2-")) << "Проволока Б-2-<d>";
}

TEST_F(HostRoadTest, AnsweringNoLeavesTheResultFormOpenAndWritesNothing) {
    const QString resultShot = plugins::pressel::testing::ScreenshotPath(QStringLiteral("host-result-form.png"));
    const QString out = run(QStringLiteral("key:Return,shot:%1,key:Return,no,key:Esc,key:Esc").arg(resultShot));
    EXPECT_TRUE(out.contains(QStringLiteral("shot: %1 (Результаты расчета)").arg(resultShot))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("message: Pressel: Спроектирована пружина :"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("result: 0\nresult files:\n"))) << out.toStdString();
    EXPECT_FALSE(QFile::exists(results.filePath(QStringLiteral("spr_pro.tas"))));
}

// The check road: the check form, its report, the drawing, and the confirmation writing "prov".
TEST_F(HostRoadTest, CheckReportDrawingAndConfirmation) {
    const QString drawingShot = plugins::pressel::testing::ScreenshotPath(QStringLiteral("host-drawing.png"));
    const QString out = run(QStringLiteral("window:TFormVerifyCalc,key:Return,window:frReportView,key:Esc,"
                                           "window:TFormVisualVerify,shot:%1,key:Return,yes")
                                .arg(drawingShot),
                            QStringLiteral("CalcVerify"));
    EXPECT_TRUE(out.contains(QStringLiteral("message: Pressel: Закончить проверочный расчет?"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("result: 1\n"))) << out.toStdString();
    EXPECT_FALSE(QImage(drawingShot).isNull());
    EXPECT_EQ(plugins::pressel::testing::ResultFileLines(results.filePath(QStringLiteral("spr_pro.tas"))),
              QStringList{QStringLiteral("prov")});
    const QStringList spring = plugins::pressel::testing::ResultFileLines(results.filePath(QStringLiteral("Pressel.tas")));
    ASSERT_EQ(spring.size(), 26);
    EXPECT_EQ(spring[5], QStringLiteral("    2.00"));
}

// Cancelling the drawing keeps the check form; Esc there ends the call with nothing written.
TEST_F(HostRoadTest, CancelledDrawingWritesNothing) {
    const QString out = run(QStringLiteral("window:TFormVerifyCalc,key:Return,window:frReportView,key:Esc,"
                                           "window:TFormVisualVerify,key:Esc,window:TFormVerifyCalc,key:Esc"),
                            QStringLiteral("CalcVerify"));
    EXPECT_TRUE(out.contains(QStringLiteral("result: 0\nresult files:\n"))) << out.toStdString();
}

}  // namespace

namespace {

// A data folder that does not exist is said before the form is shown, so that no one designs a spring whose result
// files cannot be written; the call returns what a cancelled dialogue returns.
TEST_F(HostRoadTest, AMissingDataFolderIsSaidBeforeTheForm) {
    const QString missing = results.filePath(QStringLiteral("no/such/folder"));
    for (const char* exportName : {"CalcProject", "CalcVerify"}) {
        const QString out = run(QStringLiteral("ok"), QString::fromLatin1(exportName), missing);
        EXPECT_EQ(out, QStringLiteral("message: Pressel: Папка данных %1 не доступна: такой папки нет\n"
                                      "Результаты расчета некуда записать.\nresult: 0\nresult files:\n")
                           .arg(missing))
            << exportName << ": " << out.toStdString();
    }
}

}  // namespace

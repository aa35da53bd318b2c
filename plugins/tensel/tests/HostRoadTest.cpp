// Both roads as the host's design library runs them: design-host loads Tensel.so from a plug-in folder
// with its tables and templates; the user designs or checks an extension spring and confirms.
#include "outside/host/tests/DesignHostRun.h"
#include "plugins/spring/tests/SpringWindowTestSupport.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using plugins::spring::testing::ResultFileLines;
using plugins::spring::testing::ScreenshotPath;

// Each test gets its own fixture object, so the plug-in installation, the data home and the
// results folder start fresh every time and no test sees the files of another.
class TenselHostRoadTest : public ::testing::Test {
protected:
    // A fatal assertion here keeps googletest from running the test body, so no host is started on
    // a folder that could not be made.
    void SetUp() override {
        ASSERT_TRUE(install.isValid() && dataHome.isValid() && results.isValid());
        plugins::spring::testing::InstallPluginFolder(install.path(), QStringLiteral(TENSEL_PATH),
                                                       {QStringLiteral("Tensel_pr.frf"), QStringLiteral("Tensel_ts.frf")});
    }
    // Runs the host once on the installed plug-in and returns only the output text, on which the
    // tests then match. The script replaces the user: its steps, separated by commas, are taken in
    // order. An empty folder stands for the results folder, so a test cannot pass an empty path
    // through to the host.
    QString run(const QString& script, const QString& exportName, QString folder = {}) {
        return outside::host::testing::RunDesignHost(
                   QStringLiteral(DESIGN_HOST_PATH), dataHome.path(),
                   {QStringLiteral("--script"), script, QStringLiteral("--timeout"), QStringLiteral("20"),
                    install.filePath(QStringLiteral("Tensel.so")), exportName, folder.isEmpty() ? results.path() : folder})
            .out;
    }

    // QTemporaryDir deletes its folder on destruction, so result files must be read inside the
    // test body.
    QTemporaryDir install;
    QTemporaryDir dataHome;
    QTemporaryDir results;
};

// Return in the design form leads to the result form, Return there to the question, and "yes"
// accepts it; only then are the result files read.
TEST_F(TenselHostRoadTest, DesignListConfirmAndFindTheResultFiles) {
    const QString resultShot = ScreenshotPath(QStringLiteral("tensel-host-result-form.png"));
    const QString out = run(QStringLiteral("window:TFormProjectCalc,key:Return,window:TFormResult,shot:%1,key:Return,yes")
                                .arg(resultShot),
                            QStringLiteral("CalcProject"));
    EXPECT_TRUE(out.contains(QStringLiteral("message: Tensel: Спроектирована пружина :"))) << out.toStdString();
    // The line break belongs to the match: without it a result of 10 would pass too.
    EXPECT_TRUE(out.contains(QStringLiteral("result: 1\n"))) << out.toStdString();
    // QImage is null when the file is missing or unreadable, so this shows that the step "shot"
    // left a real picture.
    EXPECT_FALSE(QImage(resultShot).isNull());
    EXPECT_EQ(ResultFileLines(results.filePath(QStringLiteral("spr_pro.tas"))), QStringList{QStringLiteral("proj")});
    const QStringList spring = ResultFileLines(results.filePath(QStringLiteral("Tensel.tas")));
    // The size is asserted, not expected, because the indexes below would run past the end of a
    // shorter list.
    ASSERT_EQ(spring.size(), 26);
    EXPECT_TRUE(spring[0].startsWith(QStringLiteral("Проволока Б-2-"))) << spring[0].toStdString();
    EXPECT_EQ(spring[8], QStringLiteral("    30.0"));
    EXPECT_EQ(spring[14], QStringLiteral("    0.00"));
}

// The forms' titles end with their last word, the design form's too (its dictionary key ends with a blank).
TEST_F(TenselHostRoadTest, TheFormsAreTitledWithoutABlankAtTheEnd) {
    const QString designShot = ScreenshotPath(QStringLiteral("tensel-host-design-form.png"));
    const QString design = run(QStringLiteral("window:TFormProjectCalc,shot:%1,key:Esc").arg(designShot), QStringLiteral("CalcProject"));
    // The closing bracket and line break directly after the last word are what catch a blank at
    // the end of the title.
    EXPECT_TRUE(design.contains(QStringLiteral("(Tensel. Проектный расчет пружины растяжения)\n"))) << design.toStdString();
    const QString checkShot = ScreenshotPath(QStringLiteral("tensel-host-check-form.png"));
    const QString check = run(QStringLiteral("window:TFormVerifyCalc,shot:%1,key:Esc").arg(checkShot), QStringLiteral("CalcVerify"));
    EXPECT_TRUE(check.contains(QStringLiteral("(Tensel. Проверочный расчет пружины растяжения)\n"))) << check.toStdString();
}

// F1 is the key of "Справка" in the forms: the design form's topic, the check form's and the drawing's.
TEST_F(TenselHostRoadTest, F1AsksForTheFormsHelpTopic) {
    // The step "ok" answers the help message before Esc goes to the form.
    const QString design = run(QStringLiteral("window:TFormProjectCalc,key:F1,ok,key:Esc"), QStringLiteral("CalcProject"));
    EXPECT_TRUE(design.contains(QStringLiteral("(раздел 65)"))) << design.toStdString();
    // One run reaches both topics: F1 in the check form, then Return, the report closed by Esc,
    // and F1 in the drawing. Esc there goes back to the check form, which needs an Esc of its own.
    const QString check = run(QStringLiteral("window:TFormVerifyCalc,key:F1,ok,key:Return,window:frReportView,key:Esc,"
                                             "window:TFormVisualVerify,key:F1,ok,key:Esc,window:TFormVerifyCalc,key:Esc"),
                              QStringLiteral("CalcVerify"));
    EXPECT_TRUE(check.contains(QStringLiteral("(раздел 85)"))) << check.toStdString();
    EXPECT_TRUE(check.contains(QStringLiteral("(раздел 90)"))) << check.toStdString();
}

// Unlike the design road, the report comes first and has to be closed before the drawing, where
// Return asks for the confirmation.
TEST_F(TenselHostRoadTest, CheckReportDrawingAndConfirmation) {
    const QString drawingShot = ScreenshotPath(QStringLiteral("tensel-host-drawing.png"));
    const QString out = run(QStringLiteral("window:TFormVerifyCalc,key:Return,window:frReportView,key:Esc,"
                                           "window:TFormVisualVerify,shot:%1,key:Return,yes")
                                .arg(drawingShot),
                            QStringLiteral("CalcVerify"));
    EXPECT_TRUE(out.contains(QStringLiteral("message: Tensel: Закончить проверочный расчет?"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("result: 1\n"))) << out.toStdString();
    EXPECT_FALSE(QImage(drawingShot).isNull());
    // This file tells the roads apart: "prov" after a check, "proj" after a design.
    EXPECT_EQ(ResultFileLines(results.filePath(QStringLiteral("spr_pro.tas"))), QStringList{QStringLiteral("prov")});
    const QStringList spring = ResultFileLines(results.filePath(QStringLiteral("Tensel.tas")));
    ASSERT_EQ(spring.size(), 26);
    // The check writes this value with two decimals, where the design's column has four ("
    // 2.0000").
    EXPECT_EQ(spring[5], QStringLiteral("    2.00"));
    EXPECT_EQ(spring[6], QStringLiteral("    10.0"));
    EXPECT_EQ(spring[10], QStringLiteral("   82.00"));
}

// A data folder that cannot take the result files is said before the form is shown: one that does not exist, and a
// file named as the folder. The call returns what a cancelled dialogue returns.
TEST_F(TenselHostRoadTest, ADataFolderThatCannotTakeTheResultsIsSaidBeforeTheForm) {
    const QString missing = results.filePath(QStringLiteral("no-such-folder"));
    const QString out = run(QStringLiteral("ok"), QStringLiteral("CalcProject"), missing);
    // The whole output is compared, so any further message or a file listed after "result files:"
    // fails the test.
    EXPECT_EQ(out, QStringLiteral("message: Tensel: Папка данных %1 не доступна: такой папки нет\n"
                                  "Результаты расчета некуда записать.\nresult: 0\nresult files:\n")
                       .arg(missing))
        << out.toStdString();

    // Opening for writing creates the file, which stays empty; its path exists but is no folder,
    // hence a different reason in the message.
    QFile file(results.filePath(QStringLiteral("a-file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString check = run(QStringLiteral("ok"), QStringLiteral("CalcVerify"), file.fileName());
    EXPECT_TRUE(check.startsWith(QStringLiteral("message: Tensel: Папка данных %1 не доступна: это не папка\n").arg(file.fileName())))
        << check.toStdString();
    EXPECT_TRUE(check.contains(QStringLiteral("\nresult: 0\n"))) << check.toStdString();
    // The script has no step for a form, so one that opened would find nothing to close it.
    EXPECT_FALSE(check.contains(QStringLiteral("timeout"))) << "no form was shown";
}

}  // namespace

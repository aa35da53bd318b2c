// The drive report in the preview window with its table number, the keyboard commands of the tool
// bars, and the diameter editor's refusal of diameters no groove angle covers.
#include "plugins/common/MessageBoxes.h"
#include "plugins/common/PluginError.h"
#include "plugins/common/widgets/ReportPreviewWindow.h"
#include "plugins/common/tests/PdfText.h"
#include "plugins/drivax/CalcWindow.h"
#include "plugins/drivax/DriveCalc.h"
#include "plugins/drivax/EditDiamWindow.h"
#include "plugins/drivax/MainWindowLogic.h"
#include "plugins/drivax/ReportWindow.h"
#include "plugins/drivax/ResultsLogic.h"
#include "plugins/drivax/ResultsWindow.h"
#include "plugins/drivax/tests/DrivaxTestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace plugins;
using namespace plugins::drivax;

namespace {

// Stands in for the real message boxes, which would wait for a user. It keeps the texts in order
// of appearance and answers no to questions; the texts add up over a whole test, so later checks
// count the earlier ones too.
class Recorder : public Prompter {
public:
    void ShowMessage(QWidget*, const QString&, const QString& text, MessageIcon) override { messages.push_back(text); }
    bool AskYesNo(QWidget*, const QString&, const QString&, MessageIcon, DefaultAnswer) override { return false; }
    QStringList messages;
};

// Gives each test its own module folder with the report form, the worked inputs and a recorder for
// messages. Generated PDFs go to a second temporary folder, apart from the module's files.
class DrivaxReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first because the windows of the tests need a running application object.
        plugins::drivax::testing::TestApplication();
        SetPrompter(&recorder);
        state = plugins::drivax::testing::WorkedExampleState();
        state.ModuleFolder = module.path() + u'/';
        state.MessageCaption = QStringLiteral("ВАНТРЕЛ-MURTEX 5");
        // QFile::copy does not create folders, so the path has to exist before the form is copied.
        QDir().mkpath(module.filePath(QStringLiteral("Forms/Report")));
        QFile::copy(QStringLiteral(SUITE_SOURCE_DIR "/plugins/drivax/reports/Drivax.frf"),
                    module.filePath(QStringLiteral("Forms/Report/Drivax.frf")));
    }
    // The recorder is a member and dies with the fixture, so the global pointer to it must be
    // cleared first.
    void TearDown() override { SetPrompter(nullptr); }
    // Prints the preview to a file and reads its text back, so the checks see what a printed page
    // would hold.
    QString pdfOf(ReportPreviewWindow& window, const QString& name) {
        const QString path = out.filePath(name);
        window.PrintToPdf(path);
        return plugins::testing::PdfText(path);
    }

    Recorder recorder;
    QTemporaryDir module;
    QTemporaryDir out;
    DriveCatalog catalog = plugins::drivax::testing::SectionACatalog();
    DriveState state;
};

// With no speed of the driving pulley the speeds, the stresses and the power are dashes.
TEST_F(DrivaxReportTest, CheckWithoutSpeedPrintsDashes) {
    state.N1 = 0;
    state.D1max = 160;
    state.Zmax = 2;
    // Besides proving that there are rows, this call fills the state from which the report is then
    // built.
    ASSERT_FALSE(CheckSearch(state, catalog).rows.empty());
    QString text;
    ShowDriveReport(nullptr, state, [&](ReportPreviewWindow& window) {
        // ShowDriveReport does not return until its window closes. The zero timer therefore does
        // the work from inside the window's event loop, and reject ends it; without that the test
        // would hang. The captured text is filled by the time the call returns.
        QTimer::singleShot(0, &window, [&] {
            text = pdfOf(window, QStringLiteral("check.pdf"));
            window.reject();
        });
    });
    for (const char* label : {"Передаваемая мощность N", "Частота вращения ведущего шкива n1", "Скорость ремня на ведущем шкиве",
                              "Скорость ремня на ведомом шкиве", "Полезное напряжение в ремнях",
                              "Допускаемое полезное напряжение", "Коэффициент запаса"}) {
        // The label is escaped so that its characters are taken literally, and the dash must stand
        // alone after it, with white space on both sides.
        const QRegularExpression dash(QRegularExpression::escape(QString::fromUtf8(label)) + QStringLiteral("\\s+-\\s"));
        EXPECT_TRUE(dash.match(text).hasMatch()) << label << "\n" << text.toStdString();
    }
    EXPECT_TRUE(text.contains(QStringLiteral("Таблица 1"))) << text.toStdString();
}

TEST_F(DrivaxReportTest, TableNumberIsKeptInItsRangeAndRebuildsTheReport) {
    LoadSection(state, catalog, 1);
    CalcVariant(state, catalog, ModeChooseDriven);
    // A number left over from an earlier report, which must not carry over into the next one.
    state.TableNum = QStringLiteral("7");
    QString rebuilt;
    ShowDriveReport(nullptr, state, [&](ReportPreviewWindow& window) {
        QTimer::singleShot(0, &window, [&] {
            QLineEdit* edit = window.TableNumEdit();
            EXPECT_EQ(edit->text(), QStringLiteral("1")) << "each report starts at table 1";
            edit->setFocus();
            edit->setText(QStringLiteral("1234567"));
            // Return commits the edit. A number that is too large is brought down to the upper
            // limit without a message, whereas the 0 below is raised to 1 with a warning.
            QTest::keyClick(edit, Qt::Key_Return);
            EXPECT_EQ(edit->text(), QStringLiteral("100000"));
            EXPECT_TRUE(recorder.messages.isEmpty()) << "no warning";
            edit->setText(QStringLiteral("0"));
            QTest::keyClick(edit, Qt::Key_Return);
            EXPECT_EQ(recorder.messages, QStringList{QStringLiteral("Значение выходит за границы диапазона [1..100000]")});
            EXPECT_EQ(edit->text(), QStringLiteral("1"));
            // setText leaves the cursor at the end, so the keys that follow are added after the 4.
            edit->setText(QStringLiteral("4"));
            QTest::keyClick(edit, Qt::Key_Period);
            QTest::keyClick(edit, Qt::Key_2);
            EXPECT_EQ(edit->text(), QStringLiteral("42")) << "a point is swallowed";
            QTest::keyClick(edit, Qt::Key_Return);
            // Printed after Return has committed 42, so the PDF shows whether the report was
            // really rebuilt and not merely the edit field changed.
            rebuilt = pdfOf(window, QStringLiteral("table.pdf"));
            const QString copy = qEnvironmentVariable("SUITE_TEST_COPY");
            // A value in the environment variable adds a subfolder, so that runs with different
            // values do not overwrite each other's picture.
            const QString folder =
                QStringLiteral(DRIVAX_BUILD_DIR "/screenshots") + (copy.isEmpty() ? QString() : u'/' + copy);
            QDir().mkpath(folder);
            window.grab().save(folder + QStringLiteral("/drivax-report-preview.png"));
            window.reject();
        });
    });
    // The number is also written back to the state, replacing the 7 it held before.
    EXPECT_EQ(state.TableNum, QStringLiteral("42"));
    EXPECT_TRUE(rebuilt.contains(QStringLiteral("Таблица 42"))) << rebuilt.toStdString();
    EXPECT_TRUE(rebuilt.contains(QStringLiteral("A ГОСТ 1284.1-89"))) << rebuilt.toStdString();
}

// The printed report of a drive of 90 mm at 1450 rpm: its speed and its ratio to the 0.001 the results list shows,
// with the decimal comma (the report's text is the same under every locale).
TEST_F(DrivaxReportTest, PrintedSpeedAndRatioHaveTheResultsPrecision) {
    // The speed is π · 90 · 1450 / 60000 = 6.83296, which must be printed as 6,833.
    state.D1 = 90;
    state.N1 = 1450;
    LoadSection(state, catalog, 1);
    CalcVariant(state, catalog, ModeChooseDriven);
    QString text;
    ShowDriveReport(nullptr, state, [&](ReportPreviewWindow& window) {
        QTimer::singleShot(0, &window, [&] {
            text = pdfOf(window, QStringLiteral("speed.pdf"));
            window.reject();
        });
    });
    const QRegularExpression speed(QStringLiteral("Скорость ремня на ведущем шкиве\\s+6,833\\s+м/с"));
    EXPECT_TRUE(speed.match(text).hasMatch()) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("6,83296"))) << text.toStdString();
    const QRegularExpression ratio(QStringLiteral("Передаточное отношение\\s+(\\d+,\\d+)\\s"));
    const QRegularExpressionMatch m = ratio.match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    // Counts the characters from the comma to the end: at most 4 means the comma and up to three
    // decimals, as in "2,020".
    EXPECT_LE(m.captured(1).size() - m.captured(1).indexOf(u','), 4) << m.captured(1).toStdString();
}

// Every tool-bar command is reached by a key named in its hint, and its button by Tab.
TEST_F(DrivaxReportTest, ToolBarCommandsHaveShortcutsAndFocus) {
    MainWindowLogic main(state);
    CalcWindowLogic design(state, CalcRoad::Design);
    CalcWindow window(design, main, nullptr);
    ResultsLogic results(state, catalog, CalcRoad::Design, main);
    results.SetRows(DesignSearch(state, catalog).rows);
    ResultsWindow grid(results, 4, nullptr);
    // Keys that the commands of these two windows must not take.
    const QList<QKeySequence> partsKeys = {QKeySequence(Qt::Key_F3), QKeySequence(Qt::Key_F4), QKeySequence(Qt::Key_F5),
                                           QKeySequence(Qt::Key_F9), QKeySequence(Qt::ALT | Qt::Key_X)};
    // The same action names occur in both windows, so each command is looked up within its own
    // window.
    const std::pair<QWidget*, const char*> commands[] = {
        {&window, "siCalc"}, {&window, "siWriteData"}, {&window, "siGoMain"},
        {&grid, "siWriteData"}, {&grid, "siGoMain"}, {&grid, "siCalcOk"}};
    for (const auto& [owner, name] : commands) {
        QAction* action = owner->findChild<QAction*>(QString::fromLatin1(name));
        // ASSERT and not EXPECT, because the pointer is used right below.
        ASSERT_NE(action, nullptr) << name;
        EXPECT_FALSE(action->shortcut().isEmpty()) << name;
        EXPECT_FALSE(partsKeys.contains(action->shortcut())) << name;
        EXPECT_TRUE(action->toolTip().contains(action->shortcut().toString(QKeySequence::NativeText))) << name;
        QWidget* button = owner->findChild<QToolBar*>()->widgetForAction(action);
        ASSERT_NE(button, nullptr) << name;
        // The policy is a set of flags, so testing the Tab bit also accepts a button that takes
        // focus by mouse click.
        EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus) << name;
    }
}

TEST_F(DrivaxReportTest, DiameterOutsideEveryGrooveRangeIsRefused) {
    MainWindowLogic main(state);
    ResultsLogic results(state, catalog, CalcRoad::Design, main);
    results.SetRows(DesignSearch(state, catalog).rows);
    ASSERT_FALSE(results.Rows().empty());
    const VariantRow before = results.Rows().front();
    // 118 falls into the gap between 112 and 125, and the message lists the ranges of the section
    // so that the user can pick a valid diameter.
    const QString expected =
        QStringLiteral("Для сечения A диаметр 118 мм не входит ни в один диапазон углов канавки шкива (90–112, 125–160, 180–400, 450–4000 мм).");
    EXPECT_EQ(results.GrooveProblem(0, 118, 250), expected);
    // The ends of the ranges belong to them: 112 closes the first and 4000 the last, so no problem
    // is returned.
    EXPECT_FALSE(results.GrooveProblem(0, 112, 4000));
    // Here the driving diameter 140 is fine, but 420 lies between 400 and 450. ApplyDiameters
    // makes the check itself and throws, so a caller that skipped GrooveProblem still cannot
    // change the row.
    EXPECT_THROW(results.ApplyDiameters(0, 140, 420), PluginError);
    EXPECT_EQ(results.Rows().front().D2, before.D2) << "the row keeps its diameters";

    // The grid's editor: the refusal is shown and the row stays.
    ResultsWindow grid(results, 4, nullptr);
    grid.SelectRow(0);
    // Takes the place of the editor dialogue: it fills in the two diameters and returns true, as
    // if the user had pressed OK.
    grid.askDiameters = [](const DiameterEdit&, double& d1, double& d2) {
        d1 = 118;
        d2 = 250;
        return true;
    };
    grid.EditDiameters();
    // Exactly one message: the calls made directly on the logic above returned or threw their
    // problem without showing it.
    EXPECT_EQ(recorder.messages, QStringList{expected});
    EXPECT_EQ(results.Rows().front().D1, before.D1);

    // The editor window itself stays open on OK.
    const DiameterEdit values = results.EditDiameters(0);
    // The editor asks this callback when OK is pressed. It holds results by reference, so results
    // must live longer than the editor.
    EditDiamWindow editor(values, 4, [&results](double a, double b) { return results.GrooveProblem(0, a, b); },
                          QStringLiteral("ВАНТРЕЛ-MURTEX 5"), nullptr);
    editor.show();
    editor.EditD1()->SetValue(118);
    editor.accept();
    EXPECT_TRUE(editor.isVisible());
    // The grid's refusal was the first message and this one is the second.
    EXPECT_EQ(recorder.messages.size(), 2);
    // 125 is the lower end of the second range, so the same window now accepts and closes.
    editor.EditD1()->SetValue(125);
    editor.accept();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(editor.result(), QDialog::Accepted);
}

}  // namespace

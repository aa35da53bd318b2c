// The result form: the variant table, the selection rules, the own variant and the confirmation that
// writes "spr_pro.tas" and "Pressel.tas".
#include "platform/testing/RequiredTool.h"
#include "platform/testing/WindowWaiting.h"
#include "plugins/common/MathRoutines.h"
#include "plugins/common/PluginError.h"
#include "plugins/common/widgets/PluginHost.h"
#include "plugins/common/tests/TypedKeys.h"
#include "plugins/common/widgets/ReportPreviewWindow.h"
#include "plugins/common/tests/PdfText.h"
#include "plugins/pressel/ProjectCalcLogic.h"
#include "plugins/pressel/tests/PresselWindowTestSupport.h"
#include "plugins/spring/ResultFiles.h"
#include "plugins/spring/ResultLogic.h"
#include "plugins/spring/ResultWindow.h"
#include "plugins/spring/SpringReport.h"
#include "plugins/spring/UserDataLogic.h"
#include "plugins/spring/UserDataWindow.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QTableWidget>
#include <QTest>
#include <QAction>
#include <QComboBox>
#include <QTimer>

#include <gtest/gtest.h>

using namespace plugins;
using namespace plugins::pressel;
using namespace plugins::spring;
using plugins::pressel::testing::PresselFixture;

namespace {

// A file that cannot be opened gives an empty list, so a missing file shows up as a failed
// comparison in the calling test; callers use value(i) rather than [i] to stay within bounds then.
QStringList resultFileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    QStringDecoder decoder("windows-1251");
    QStringList lines = QString(decoder.decode(bytes)).split(QStringLiteral("\r\n"));
    // The text ends with CR LF, so the split leaves an empty last entry: "proj\r\n" gives "proj"
    // and "", and only "proj" is returned.
    lines.removeLast();
    return lines;
}

// GoogleTest builds a new object for each test, so the candidates, the state, the flags and the
// recorded questions that one test changes do not reach the next.
class ResultFormTest : public ::testing::Test {
protected:
    // Three accepted variants and the own-variant row, as the design search leaves them.
    void SetUp() override {
        f.core.SetDesignDefaults(QStringLiteral("Проволока Б-2"), QStringLiteral("Другой материал"));
        // 100 / 0.9 is 111.11, the F3 that the confirmation question and the spring file show
        // below.
        f.core.state.F3 = 100 / 0.9;
        // The fourth row repeats the first variant's values; it is the start of the own variant,
        // which the own-variant logic shows as 2,000 and 10,0.
        setRows({{2, 10}, {1.8, 7.5}, {2.5, 22}, {2, 10}});
    }
    // The window shown with the keyboard and its button "Свой вариант" focused; null when that could not be done.
    static QPushButton* FocusedOwnVariant(ResultWindow& window) {
        if (!plugins::testing::ShowWithKeyboard(window)) {
            return nullptr;
        }
        auto* own = window.findChild<QPushButton*>(QStringLiteral("ButtonUserData"));
        if (own != nullptr) {
            // Space presses the button that has the focus, so the tests that send keys depend on
            // this step.
            own->setFocus();
        }
        return own;
    }
    // The candidate lists count from 1: row i of the argument lands in slot i + 1, and the last
    // row given is the own variant. With the four rows of SetUp that is slot 4, which the tests
    // below address directly. Slots past the new count keep their earlier values.
    void setRows(const QList<std::pair<double, double>>& rows) {
        CandidateLists& c = f.core.candidates;
        c.count = int(rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            c.d[std::size_t(i + 1)] = rows[i].first;
            c.n[std::size_t(i + 1)] = rows[i].second;
        }
    }
    QString modeFile() const { return f.DataFolder() + QStringLiteral("spr_pro.tas"); }
    QString springFile() const { return f.DataFolder() + QStringLiteral("Pressel.tas"); }

    PresselFixture f;
};

// Cell takes the column first and then the row, both from 0, while SelectedRow counts from 1.
TEST_F(ResultFormTest, TableShowsTheVariantsAndABlankOwnRow) {
    ResultLogic logic(f.core, f.plugin);
    EXPECT_EQ(logic.Cell(0, 0), QStringLiteral("  2.00"));
    EXPECT_EQ(logic.Cell(1, 0), QStringLiteral(" 10.0"));
    EXPECT_EQ(logic.Cell(2, 0), QStringLiteral(" 26.1"));
    EXPECT_EQ(logic.Cell(3, 0), QStringLiteral(" 37.1"));
    EXPECT_EQ(logic.Cell(1, 2), QStringLiteral(" 22.0"));
    // The own row holds d 2 and n 10 already, yet its cells stay blank until it is marked as
    // filled; the blanks keep each column's width, six characters here and five in column 4.
    EXPECT_EQ(logic.Cell(0, 3), QStringLiteral("      "));
    EXPECT_EQ(logic.Cell(4, 3), QStringLiteral("     "));
    EXPECT_EQ(logic.SelectedRow(), 1);
}

TEST_F(ResultFormTest, OwnRowCannotBeSelectedUntilFilled) {
    ResultLogic logic(f.core, f.plugin);
    // Index 2 is the third row, so SelectedRow answers 3.
    EXPECT_TRUE(logic.SelectCell(2));
    EXPECT_EQ(logic.SelectedRow(), 3);
    // A refused selection leaves the earlier row selected and is remembered, so a caller can ask
    // afterwards whether the last pick was refused.
    EXPECT_FALSE(logic.SelectCell(3));
    EXPECT_TRUE(logic.SelectionRefused());
    EXPECT_EQ(logic.SelectedRow(), 3);
    // An index past the four rows is refused like the blank own row.
    EXPECT_FALSE(logic.SelectCell(8));
    logic.MarkOwnRowFilled();
    EXPECT_TRUE(logic.SelectCell(3));

    // Only the own-variant row: nothing can be picked, row 1 is selected all the same and confirmed.
    setRows({{2, 10}});
    // A new logic object is made over the changed rows, so that the selection starts afresh.
    ResultLogic alone(f.core, f.plugin);
    EXPECT_FALSE(alone.SelectCell(0));
    EXPECT_EQ(alone.SelectedRow(), 1);
    EXPECT_TRUE(alone.Confirm(nullptr));
    EXPECT_EQ(resultFileLines(springFile()).value(5), QStringLiteral("  2.0000"));
}

TEST_F(ResultFormTest, ConfirmationWritesTheModeFileThenTheSpringFile) {
    // Set beforehand, so that the check after the confirmation proves that Confirm clears the
    // flag.
    f.plugin.resultCancelFlag = true;
    ResultLogic logic(f.core, f.plugin);
    ASSERT_TRUE(logic.Confirm(nullptr));
    EXPECT_FALSE(f.plugin.resultCancelFlag);
    ASSERT_EQ(f.prompter.questions.size(), 1);
    EXPECT_EQ(f.prompter.questions[0], QStringLiteral("Спроектирована пружина :\nМаксимольная сила F3=111,11 Н\n"
                                                      "Диаметр проволоки d=  2,00 мм\nЧисло витков n= 10,00\n\n"
                                                      "Закончить расчет?"));
    // The user finished by choosing a variant: Enter confirms, as the message box of the original did.
    EXPECT_EQ(f.prompter.defaults.value(0), DefaultAnswer::Yes);
    EXPECT_EQ(resultFileLines(modeFile()), QStringList{QStringLiteral("proj")});
    // The whole list is compared, so the order, the padding and the number of decimals of all 26
    // lines are fixed here. Numbers keep the decimal point in the file while the question shows a
    // comma: F3 is 111.11 here and 111,11 there.
    const QStringList expected = {
        QStringLiteral("Проволока Б-2-2"), QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("   0.100"),
        QStringLiteral("   20.00"), QStringLiteral("  2.0000"), QStringLiteral("   10.00"), QStringLiteral("   11.50"),
        QStringLiteral("    1.50"), QStringLiteral("    1.50"), QStringLiteral("   37.15"), QStringLiteral("   63.27"),
        QStringLiteral("   63.27"), QStringLiteral("   26.12"), QStringLiteral("   22.00"), QStringLiteral("    0.00"),
        QStringLiteral("  100.00"), QStringLiteral("  111.11"), QStringLiteral("  739.81"), QStringLiteral("   0.016"),
        QStringLiteral("   651.0"), QStringLiteral("   78500"), QStringLiteral("    8000"), QStringLiteral("0"),
        QStringLiteral("  825.00"), QStringLiteral("   2.692")};
    EXPECT_EQ(resultFileLines(springFile()), expected);
}

// The diameter is appended to the material name with a decimal comma and without trailing zeros:
// 2.0 gives "-2" and 1.125 keeps its three decimals as "-1,125".
TEST_F(ResultFormTest, FirstLineEndsWithTheCompactDiameter) {
    const struct {
        double d;
        const char* ending;
    } cases[] = {{2.0, "-2"}, {1.6, "-1,6"}, {0.45, "-0,45"}, {1.125, "-1,125"}};
    for (const auto& c : cases) {
        // Two equal rows are the least that gives a real variant beside the own row; row 1 is
        // selected from the start, so Confirm writes c.d. Each pass writes over the file of the
        // one before.
        setRows({{c.d, 10}, {c.d, 10}});
        ResultLogic logic(f.core, f.plugin);
        ASSERT_TRUE(logic.Confirm(nullptr));
        EXPECT_EQ(resultFileLines(springFile()).value(0), QStringLiteral("Проволока Б-2") + QString::fromUtf8(c.ending));
    }
    // Blanks and control characters at the ends of the name are not written.
    setRows({{2, 10}, {2, 10}});
    // The name is trimmed at both ends before the diameter is joined on, so the blank and the tab
    // do not end up between "65Г" and "-2".
    f.core.state.materialName = QStringLiteral(" 65Г \t");
    ResultLogic logic(f.core, f.plugin);
    ASSERT_TRUE(logic.Confirm(nullptr));
    EXPECT_EQ(resultFileLines(springFile()).value(0), QStringLiteral("65Г-2"));
}

TEST_F(ResultFormTest, AnsweringNoWritesNothing) {
    f.prompter.answerYes = false;
    ResultLogic logic(f.core, f.plugin);
    EXPECT_FALSE(logic.Confirm(nullptr));
    // The empty folder covers both result files at once; a fixture that put a file of its own into
    // the data folder would break this check.
    EXPECT_TRUE(QDir(f.data.path()).isEmpty());
}

TEST_F(ResultFormTest, ModeFileStaysWhenTheSpringFileCannotBeWritten) {
    // A folder under the file's name makes the write fail for any user, which removed write
    // permission would not do for root.
    ASSERT_TRUE(QDir().mkpath(springFile()));  // a folder where the file should go
    ResultLogic logic(f.core, f.plugin);
    try {
        logic.Confirm(nullptr);
        // Returning at all is the failure here, whether with true or false: the write error has to
        // arrive as an exception.
        ADD_FAILURE() << "confirmed";
    } catch (const PluginError& e) {
        // Only the start is compared, because the text in the brackets is left open.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Не удалось записать файл ") + springFile() + QStringLiteral(" (")))
            << e.what();
    }
    // The mode file is written first and is not taken back when the second write fails.
    EXPECT_EQ(resultFileLines(modeFile()), QStringList{QStringLiteral("proj")});
}

TEST_F(ResultFormTest, OwnVariantTypedAppliedAndKeptAfterCancel) {
    ResultLogic result(f.core, f.plugin);
    // Saving comes before the own-variant logic is made, so that RestoreOwnRow has values to go
    // back to.
    result.SaveOwnRow();
    UserDataLogic own(result);
    EXPECT_EQ(own.DprText(), QStringLiteral("2,000"));
    EXPECT_EQ(own.NsText(), QStringLiteral("10,0"));
    // 1.63 is off the catalogue: the row takes it at once and the focus stays.
    EXPECT_TRUE(own.DprChanged(QStringLiteral("1.63")));
    EXPECT_DOUBLE_EQ(own.OwnD(), 1.63);
    // The result tells whether the focus stays in the field: false for the catalogue diameter 1.6,
    // true for 1.63.
    EXPECT_FALSE(own.DprChanged(QStringLiteral("1.6")));
    EXPECT_TRUE(own.DprChanged(QStringLiteral("1.63")));
    EXPECT_TRUE(own.ApplyEnabled());
    // Apply replaces the typed 1.63 by the catalogue's 1.6, fills the own row, selects it and
    // disables itself until something changes.
    own.Apply();
    EXPECT_EQ(own.DprText(), QStringLiteral("1,60"));
    EXPECT_DOUBLE_EQ(own.OwnD(), 1.6);
    EXPECT_EQ(result.Cell(0, 3), QStringLiteral(" 1.600"));
    EXPECT_EQ(result.SelectedRow(), 4);
    EXPECT_FALSE(own.ApplyEnabled());

    // Typing after the apply and then cancelling keeps what was applied.
    own.DprChanged(QStringLiteral("3"));
    // The typed 3 is dropped, and the row returns to the applied 1.6, not to the 2 it had when
    // SaveOwnRow was called; Apply therefore renews the saved values as well.
    result.RestoreOwnRow();
    EXPECT_DOUBLE_EQ(f.core.candidates.d[4], 1.6);
    // A text that is not above 0 leaves the row alone.
    UserDataLogic again(result);
    // The two results differ although neither text changes the row, so the returned value must not
    // be read as a sign that a value was taken.
    EXPECT_FALSE(again.DprChanged(QStringLiteral("0")));
    EXPECT_TRUE(again.NsChanged(QStringLiteral("")));
    EXPECT_DOUBLE_EQ(again.OwnD(), 1.6);
}

// Space on "Свой вариант" opens the own-variant form: a diameter typed right after it, back to back, is all in its
// field, a "." going in as the comma the windows show.
class ResultFormOnDisplay : public ResultFormTest {};

TEST_F(ResultFormOnDisplay, ADiameterTypedRightAfterOpeningTheOwnVariantIsAllInItsField) {
    SUITE_REQUIRE_DISPLAY();
    // Skipping or failing without the tool is left to the macro, which also declares the xdotool
    // variable handed to the typing helper below.
    SUITE_REQUIRE_PROGRAM(xdotool, "xdotool", "xdotool");
    ApplicationScope call;
    ResultWindow window(f.core, f.plugin, nullptr);
    ASSERT_NE(FocusedOwnVariant(window), nullptr);
    // Ctrl+A selects the text already in the field, so the typed digits replace it instead of
    // being added to it.
    const QStringList keys{QStringLiteral("space"), QStringLiteral("ctrl+a"), QStringLiteral("1"), QStringLiteral("period"),
                           QStringLiteral("6"), QStringLiteral("3")};
    EXPECT_EQ(plugins::testing::TypedIntoOpenedWindow(xdotool, window, keys, QStringLiteral("TFormUserData"),
                                                      QStringLiteral("EditDpr"), QStringLiteral("1,63")),
              QStringLiteral("1,63"));
}

// The same keys posted back to back to the button, as they reach it while the form opens: the diameter is all in the
// form's field.
TEST_F(ResultFormTest, ADiameterPostedRightAfterOpeningTheOwnVariantIsAllInItsField) {
    ApplicationScope call;
    ResultWindow window(f.core, f.plugin, nullptr);
    QPushButton* own = FocusedOwnVariant(window);
    ASSERT_NE(own, nullptr);
    // All keys are addressed to the button, although only Space is meant for it; the test passes
    // only if the later ones are carried over to the new form's field. It needs no xdotool.
    plugins::testing::PostKeys(own, {Qt::Key_Space, Qt::CTRL | Qt::Key_A, Qt::Key_1, Qt::Key_Period, Qt::Key_6, Qt::Key_3});
    EXPECT_EQ(plugins::testing::TextInOpenedWindow(window, QStringLiteral("TFormUserData"), QStringLiteral("EditDpr"),
                                                   QStringLiteral("1,63")),
              QStringLiteral("1,63"));
}

TEST_F(ResultFormTest, ConfirmedOwnVariantIsRoundedAndRecalculated) {
    ResultLogic result(f.core, f.plugin);
    // The values go straight into the row, past the typing checks, so the rounding seen below is
    // that of ConfirmOwnVariant alone: 2.4 becomes 2.5 and 12.3 becomes 12.5.
    f.core.candidates.d[4] = 2.4;
    f.core.candidates.n[4] = 12.3;
    result.ConfirmOwnVariant();
    EXPECT_DOUBLE_EQ(f.core.candidates.d[4], 2.5);
    EXPECT_DOUBLE_EQ(f.core.candidates.n[4], 12.5);
    // A confirmed diameter has two decimals in the table, whereas Apply leaves three, as in "
    // 1.600".
    EXPECT_EQ(result.Cell(0, 3), QStringLiteral("  2.50"));
    EXPECT_EQ(result.Cell(1, 3), QStringLiteral(" 12.5"));
    EXPECT_TRUE(result.OwnRowFilled());
    EXPECT_EQ(result.SelectedRow(), 4);
}

TEST_F(ResultFormTest, WindowsKeepTheGridsTogetherAndArePictured) {
    ResultWindow window(f.core, f.plugin, nullptr);
    window.show();
    ASSERT_TRUE(suite::testing::WaitForExposed(window.windowHandle()));
    window.grab().save(plugins::pressel::testing::ScreenshotPath(QStringLiteral("result-form.png")));
    // Numbers with the comma the windows and the reports show.
    EXPECT_EQ(window.Grid(0)->item(0, 0)->text(), QStringLiteral("  2,00"));
    EXPECT_EQ(window.Grid(4)->item(0, 0)->text().contains(u'.'), false) << window.Grid(4)->item(0, 0)->text().toStdString();
    // Each column is a grid of its own, so a click in one has to move the current row in all of
    // them.
    window.RowClicked(1);
    for (int c = 0; c < ResultLogic::ColumnCount; ++c) {
        EXPECT_EQ(window.Grid(c)->currentRow(), 1) << c;
    }
    // The refused click must also bring back the grid that was clicked, or the columns would point
    // at different rows.
    window.RowClicked(3);  // the own-variant row, not filled
    for (int c = 0; c < ResultLogic::ColumnCount; ++c) {
        EXPECT_EQ(window.Grid(c)->currentRow(), 1) << c;
    }

    // The own-variant form: the coil field takes no typing, the diameter field six characters.
    window.Logic().SaveOwnRow();
    // The callback redraws the result window's grids; the applied diameter is expected in them
    // further down without another call to Refresh.
    UserDataWindow own(window.Logic(), [&window] { window.Refresh(); }, &window);
    own.show();
    ASSERT_TRUE(suite::testing::WaitForExposed(own.windowHandle()));
    own.grab().save(plugins::pressel::testing::ScreenshotPath(QStringLiteral("own-variant-form.png")));
    QTest::keyClicks(own.EditNs(), QStringLiteral("5"));
    EXPECT_EQ(own.EditNs()->text(), QStringLiteral("10,0"));
    own.EditDpr()->clear();
    QTest::keyClicks(own.EditDpr(), QStringLiteral("1.63"));
    EXPECT_EQ(own.EditDpr()->text(), QStringLiteral("1,63"));
    // "1,63" already takes four of the six characters, so only the 4 and the 5 still fit.
    QTest::keyClicks(own.EditDpr(), QStringLiteral("4567"));
    EXPECT_EQ(own.EditDpr()->text(), QStringLiteral("1,6345"));
    own.EditDpr()->clear();
    QTest::keyClicks(own.EditDpr(), QStringLiteral("1,63"));
    // A click on a disabled button does nothing, so the checks after it would fail without showing
    // the cause.
    ASSERT_TRUE(own.ButtonApply()->isEnabled());
    QTest::mouseClick(own.ButtonApply(), Qt::LeftButton);
    EXPECT_EQ(own.EditDpr()->text(), QStringLiteral("1,60"));
    EXPECT_EQ(window.Grid(0)->item(3, 0)->text(), QStringLiteral(" 1,600")) << "the window shows the reports' comma";
    EXPECT_EQ(window.Grid(0)->currentRow(), 3);
}

// "Подробно" on the own variant d 2, n 10 with the design defaults: the report printed to PDF, the
// scale items, the saved input data that the design form loads back, and F1.
TEST_F(ResultFormTest, DetailedReportOfTheOwnVariantPrintsAndSavesItsInputData) {
    // The templates have to be in the plug-in's folder before ViewData builds the report from
    // them.
    f.InstallReportTemplates();
    QTemporaryDir out;
    ResultWindow window(f.core, f.plugin, nullptr);
    f.core.candidates.d[4] = 2;
    f.core.candidates.n[4] = 10;
    // Fills, recalculates and selects the own row, so that ViewData reports on it and not on row
    // 1.
    window.Logic().ConfirmOwnVariant();
    f.plugin.modeText = QStringLiteral("proj");
    f.plugin.calculationRunFlag = false;
    int helpTopicAtStart = 0;
    window.previewShown = [&](ReportPreviewWindow& preview) {
        // ViewData returns only once the preview is closed, so the steps are queued for the
        // preview's own event loop. The reject at their end closes it; without that the test would
        // hang.
        QTimer::singleShot(0, &preview, [&] {
            preview.PrintToPdf(out.filePath(QStringLiteral("spring.pdf")));
            preview.grab().save(plugins::pressel::testing::ScreenshotPath(QStringLiteral("spring-report-preview.png")));
            preview.ScaleList()->setCurrentIndex(ReportPreviewLogic::TwoPagesIndex);
            // Setting the index in code does not emit activated in Qt, which is sent for a user's
            // choice only, so the test emits it itself.
            emit preview.ScaleList()->activated(ReportPreviewLogic::TwoPagesIndex);
            for (const char* item : {"Scale100", "ScaleWidthPage", "ScaleAllPage"}) {
                EXPECT_FALSE(preview.Item(QString::fromLatin1(item))->isChecked()) << item;
            }
            QTest::keyClick(&preview, Qt::Key_F1);
            // Kept aside because the second F1 overwrites lastHelpTopic: 83 with the run flag off,
            // 29 with it on.
            helpTopicAtStart = f.plugin.lastHelpTopic;
            f.plugin.calculationRunFlag = true;
            QTest::keyClick(&preview, Qt::Key_F1);
            preview.SaveInputData(out.filePath(QStringLiteral("spring.ccs")));
            preview.reject();
        });
    };
    window.ViewData();
    EXPECT_EQ(helpTopicAtStart, 83);
    EXPECT_EQ(f.plugin.lastHelpTopic, 29);
    const QString text = plugins::testing::PdfText(out.filePath(QStringLiteral("spring.pdf")));
    // The report's numbers carry the reports' decimal comma.
    // The wire is named once: material and diameter, not "wire of wire".
    for (const char* expected : {"Материал и диаметр проволоки: Проволока Б-2-2", "739,81", "63,27", "26,12", "37,15",
                                 "651,000", "2,692", "111,11"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    }
    // The same stress with a point must be missing, which shows that the comma replaced it and was
    // not merely printed elsewhere.
    EXPECT_FALSE(text.contains(QStringLiteral("739.81"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("проволоки Проволока"))) << text.toStdString();

    // The 18 lines load back into the design form field for field.
    const QStringList lines = plugins::pressel::testing::ResultFileLines(out.filePath(QStringLiteral("spring.ccs")));
    ASSERT_EQ(lines.size(), 18);
    EXPECT_EQ(lines[0], QStringLiteral("Проволока Б-2"));
    // A copy and not a reference: LoadInputData writes into this very state, and a reference would
    // compare the loaded values with themselves.
    const SpringState saved = f.core.state;
    ProjectCalcLogic design(f.core, f.plugin);
    design.LoadInputData(out.filePath(QStringLiteral("spring.ccs")));
    const SpringState& loaded = f.core.state;
    EXPECT_EQ(loaded.materialName, saved.materialName);
    EXPECT_EQ(loaded.Klass, saved.Klass);
    EXPECT_EQ(loaded.Typ, saved.Typ);
    for (auto member : {&SpringState::Clearance, &SpringState::D1, &SpringState::n2, &SpringState::n3, &SpringState::F1,
                        &SpringState::F2, &SpringState::targetH, &SpringState::targetL2, &SpringState::G, &SpringState::Ro,
                        &SpringState::InpTau, &SpringState::deltaN, &SpringState::n, &SpringState::d}) {
        EXPECT_DOUBLE_EQ(loaded.*member, saved.*member);
    }
    // The file holds the free length rounded to 0.01, so the value before saving is rounded the
    // same way; the fields above come back unrounded.
    EXPECT_DOUBLE_EQ(loaded.L0, RoundToStep(0.01, saved.L0));
}

TEST_F(ResultFormTest, CheckRoadHelpTopics) {
    f.plugin.modeText = QStringLiteral("prov");
    // The same run flag leads to other topics on the check road: 89 and 43, against 83 and 29 for
    // "proj".
    EXPECT_EQ(ReportPreviewLogic::HelpTopic(f.plugin.modeText, false), 89);
    EXPECT_EQ(ReportPreviewLogic::HelpTopic(f.plugin.modeText, true), 43);
    ReportPreviewWindow preview(
        SpringPreviewOptions(f.plugin, f.core, CompressionCheckReportTemplate, SpringReportData::Given, nullptr));
    // Set after the preview is built: the flag is read when F1 is pressed, not when the window is
    // made.
    f.plugin.calculationRunFlag = false;
    QTest::keyClick(&preview, Qt::Key_F1);
    // The topic is recorded even though no help file can be opened.
    EXPECT_EQ(f.plugin.lastHelpTopic, 89);
    EXPECT_TRUE(f.prompter.messages.last().contains(QStringLiteral("(раздел 89)"))) << "no help file: the user is told";
}

}  // namespace

// The extension spring's design road: the design form's fields, refusals and search, the result form
// with the plug-in's own template, help topics and spring file, and the "*.ces" input data saved by the
// report preview and loaded back.
#include "plugins/spring/tests/InputFileRefusal.h"
#include "plugins/common/MathRoutines.h"
#include "plugins/common/PluginError.h"
#include "plugins/common/ReportPreviewWindow.h"
#include "plugins/common/tests/PdfText.h"
#include "plugins/spring/ResultWindow.h"
#include "plugins/spring/UserDataWindow.h"
#include "plugins/tensel/DesignWindow.h"
#include "plugins/tensel/tests/TenselTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace plugins::tensel {
namespace {

using spring::testing::ResultFileLines;
using spring::testing::ScreenshotPath;

class DesignRoadTest : public ::testing::Test {
protected:
    testing::TenselFixture f;
    DesignLogic logic{f.ext, f.tensel};

    QList<DesignField> redFields() const {
        QList<DesignField> red;
        for (int i = 0; i < DesignFieldCount; ++i) {
            if (logic.IsRed(DesignField(i))) {
                red.push_back(DesignField(i));
            }
        }
        return red;
    }
};

TEST_F(DesignRoadTest, DefaultsSearchToAtLeastOneCandidate) {
    const struct {
        DesignField field;
        const char* text;
    } shown[] = {{DesignField::Klass, "2"},     {DesignField::Type, "2"},      {DesignField::Diam, "20,00"},
                 {DesignField::Clearance, "0,100"}, {DesignField::LeftHook, "30,0"}, {DesignField::RightHook, "30,0"},
                 {DesignField::F0, "0,00"},     {DesignField::F1, "0,00"},     {DesignField::F2, "100,00"},
                 {DesignField::H, "35,00"},     {DesignField::L2, "125,00"}};
    for (const auto& s : shown) {
        EXPECT_EQ(logic.Text(s.field), QString::fromLatin1(s.text)) << int(s.field);
    }
    EXPECT_EQ(f.tensel.modeText, QStringLiteral("proj"));
    EXPECT_EQ(f.ext.state.materialName, QStringLiteral("Проволока Б-2"));
    EXPECT_EQ(logic.ClickOk(), DesignClick::Searched);
    EXPECT_NEAR(f.ext.state.F3, 111.11, 0.005);
    EXPECT_GE(f.ext.candidates.count, 2);
}

TEST_F(DesignRoadTest, ClassThreeShowsAsTwoAndTheListsHaveNoClassThree) {
    ASSERT_TRUE(logic.FieldChanged(DesignField::Type, QStringLiteral("4")));
    ASSERT_TRUE(logic.FieldChanged(DesignField::Klass, QStringLiteral("3")));
    EXPECT_EQ(logic.Text(DesignField::Klass), QStringLiteral("2"));
    EXPECT_EQ(f.ext.state.Klass, 2);
    EXPECT_EQ(logic.MaterialEntries(), f.tensel.materialLists[5]);
    ASSERT_TRUE(logic.FieldChanged(DesignField::Klass, QStringLiteral("1")));
    EXPECT_EQ(logic.MaterialEntries(), f.tensel.materialLists[3]);
}

TEST_F(DesignRoadTest, FieldRules) {
    EXPECT_FALSE(logic.FieldChanged(DesignField::Clearance, QStringLiteral("0.2")));
    EXPECT_TRUE(logic.IsRed(DesignField::Clearance)) << "0.05..0.1 for both classes";
    EXPECT_TRUE(logic.FieldChanged(DesignField::Clearance, QStringLiteral("0.05")));
    EXPECT_FALSE(logic.IsRed(DesignField::Clearance));
    EXPECT_TRUE(logic.FieldChanged(DesignField::LeftHook, QStringLiteral("12.5мм")));
    EXPECT_DOUBLE_EQ(f.ext.state.L_Left_Hook, 12.5) << "the leading number counts";
    EXPECT_FALSE(logic.FieldChanged(DesignField::Diam, QStringLiteral("1.5")));
    EXPECT_FALSE(logic.FieldChanged(DesignField::F2, QStringLiteral("0")));
    // No length limit in the design form; a point is the shown separator, the comma.
    EXPECT_EQ(logic.FilterKey(DesignField::F2, QStringLiteral("1234567890"), u'.'), QChar(u','));
    EXPECT_FALSE(logic.FilterKey(DesignField::F2, QStringLiteral("1,5"), u'.'));
}

TEST_F(DesignRoadTest, ForceOrderAndHookLengthsAreCheckedBeforeTheSearch) {
    ASSERT_TRUE(logic.FieldChanged(DesignField::F0, QStringLiteral("10")));
    ASSERT_TRUE(logic.FieldChanged(DesignField::F1, QStringLiteral("10")));
    EXPECT_EQ(logic.ClickOk(), DesignClick::Searched) << "F1 = F0 is allowed";

    ASSERT_TRUE(logic.FieldChanged(DesignField::F1, QStringLiteral("5")));
    EXPECT_EQ(logic.ClickOk(), DesignClick::Refused);
    EXPECT_EQ(redFields(), QList<DesignField>{DesignField::F0});
    EXPECT_EQ(logic.FocusField(), DesignField::F0);
    EXPECT_FALSE(logic.FieldChanged(DesignField::F0, QStringLiteral("6"))) << "red while above F1";
    EXPECT_TRUE(logic.FieldChanged(DesignField::F0, QStringLiteral("5")));
    EXPECT_TRUE(redFields().isEmpty());

    ASSERT_TRUE(logic.FieldChanged(DesignField::F1, QStringLiteral("100")));
    EXPECT_EQ(logic.ClickOk(), DesignClick::Refused);
    EXPECT_EQ(redFields(), QList<DesignField>{DesignField::F1});

    ASSERT_TRUE(logic.FieldChanged(DesignField::F1, QStringLiteral("50")));
    ASSERT_TRUE(logic.FieldChanged(DesignField::LeftHook, QStringLiteral("0")));
    EXPECT_EQ(logic.ClickOk(), DesignClick::Impossible);
    ASSERT_TRUE(logic.FieldChanged(DesignField::LeftHook, QStringLiteral("30")));
    ASSERT_TRUE(logic.FieldChanged(DesignField::F2, QStringLiteral("0.005")));
    EXPECT_EQ(logic.ClickOk(), DesignClick::Impossible);
    EXPECT_EQ(f.prompter.messages.size(), 2);
    EXPECT_TRUE(f.prompter.messages.last().endsWith(QStringLiteral("Невозможно произвести расчет!")));
}

TEST_F(DesignRoadTest, WantedLengthMustHoldTwoWireDiametersAndTheHooks) {
    const double d = spring::StrengthDiameter(f.ext);
    ASSERT_GT(d, 0);
    const QString exact = QString::number(2 * d + 60, 'f', 2);
    ASSERT_TRUE(logic.FieldChanged(DesignField::L2, exact));
    EXPECT_NE(logic.ClickOk(), DesignClick::Refused) << exact.toStdString();
    EXPECT_TRUE(redFields().isEmpty());
    ASSERT_TRUE(logic.FieldChanged(DesignField::L2, QString::number(2 * d + 60 - 0.01, 'f', 2)));
    EXPECT_EQ(logic.ClickOk(), DesignClick::Refused);
    EXPECT_EQ(redFields(), (QList<DesignField>{DesignField::LeftHook, DesignField::RightHook, DesignField::L2}));
    EXPECT_EQ(logic.FocusField(), DesignField::L2);
    ASSERT_TRUE(logic.FieldChanged(DesignField::L2, QStringLiteral("125")));
    EXPECT_TRUE(redFields().isEmpty());
}

// The stage that fits the wire to the stroke and the length is capped: the wait window closes and the
// user reads the message.
TEST_F(DesignRoadTest, SearchAtItsRoundCapClosesTheWaitWindowWithTheMessage) {
    DesignWindow window(f.ext, f.tensel, nullptr);
    window.Logic().searchRoundLimit = 1;
    window.show();
    window.ClickOk();
    EXPECT_EQ(window.WaitWindow(), nullptr);
    ASSERT_EQ(f.prompter.messages.size(), 1);
    EXPECT_EQ(f.prompter.messages[0], QStringLiteral("Tensel | Невозможно произвести расчет!"));
    EXPECT_TRUE(window.isVisible());
}

TEST_F(DesignRoadTest, StrongForceOnASmallSpringNamesTheOuterDiameter) {
    DesignWindow window(f.ext, f.tensel, nullptr);
    window.show();
    window.Edit(DesignField::Diam)->setText(QStringLiteral("2"));
    emit window.Edit(DesignField::Diam)->textEdited(QStringLiteral("2"));
    window.Edit(DesignField::F2)->setText(QStringLiteral("5000"));
    emit window.Edit(DesignField::F2)->textEdited(QStringLiteral("5000"));
    window.ClickOk();
    EXPECT_EQ(window.WaitWindow(), nullptr);
    ASSERT_EQ(f.prompter.messages.size(), 1);
    EXPECT_TRUE(f.prompter.messages[0].contains(QStringLiteral("D1"))) << f.prompter.messages[0].toStdString();
    EXPECT_FALSE(f.prompter.messages[0].contains(QStringLiteral("Invalid floating point")));
    EXPECT_TRUE(window.Logic().IsRed(DesignField::Diam));
    EXPECT_EQ(window.Logic().FocusField(), DesignField::Diam);
}

TEST_F(DesignRoadTest, ResultFormOfOneEntryShowsOnlyTheBlankOwnRow) {
    f.ext.candidates.count = 1;
    f.ext.candidates.d[1] = 2;
    f.ext.candidates.n[1] = 10;
    spring::ResultLogic result(f.ext, f.tensel);
    ASSERT_EQ(result.RowCount(), 1);
    for (int c = 0; c < spring::ResultLogic::ColumnCount; ++c) {
        EXPECT_TRUE(result.Cell(c, 0).trimmed().isEmpty()) << c;
    }
    EXPECT_FALSE(result.SelectCell(0));
}

// "Подробно" on d 2, n 10 with hooks 30 and 30: the plug-in's own template, the free length with both
// hooks, the 19-line "*.ces" with the computed stroke and length, loaded back by the design form.
TEST_F(DesignRoadTest, DetailedReportSavesInputDataTheFormsLoadBack) {
    f.InstallTenselTemplates();
    ASSERT_EQ(logic.ClickOk(), DesignClick::Searched);
    QTemporaryDir out;
    spring::ResultWindow window(f.ext, f.tensel, nullptr);
    const int last = f.ext.candidates.count;
    f.ext.candidates.d[last] = 2;
    f.ext.candidates.n[last] = 10;
    window.Logic().ConfirmOwnVariant();
    window.previewShown = [&](ReportPreviewWindow& preview) {
        QTimer::singleShot(0, &preview, [&] {
            preview.PrintToPdf(out.filePath(QStringLiteral("spring.pdf")));
            QTest::keyClick(&preview, Qt::Key_F1);
            preview.SaveInputData(out.filePath(QStringLiteral("spring.ces")));
            preview.reject();
        });
    };
    window.grab().save(ScreenshotPath(QStringLiteral("tensel-result-form.png")));
    window.ViewData();
    EXPECT_EQ(f.tensel.lastHelpTopic, 29);
    const QString text = plugins::testing::PdfText(out.filePath(QStringLiteral("spring.pdf")));
    for (const char* expected : {"Расчет пружины растяжения", "Материал и диаметр проволоки: Проволока Б-2-2", "82,00",
                                 "30,0", "119,15", "37,15"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    }
    const QStringList lines = ResultFileLines(out.filePath(QStringLiteral("spring.ces")));
    ASSERT_EQ(lines.size(), 19);
    EXPECT_EQ(lines[0], QStringLiteral("Проволока Б-2"));
    EXPECT_EQ(lines[10], QStringLiteral("37.15")) << "the computed stroke";
    EXPECT_EQ(lines[11], QStringLiteral("119.15")) << "the computed length";
    EXPECT_EQ(lines[16], QStringLiteral("10.00"));
    EXPECT_EQ(lines[17], QStringLiteral("2.00"));

    DesignLogic design(f.ext, f.tensel);
    design.LoadInputData(out.filePath(QStringLiteral("spring.ces")));
    EXPECT_DOUBLE_EQ(f.ext.state.targetH, 37.15);
    EXPECT_DOUBLE_EQ(f.ext.state.targetL2, 119.15);
    EXPECT_DOUBLE_EQ(f.ext.state.L_Left_Hook, 30);
    EXPECT_EQ(design.Text(DesignField::L2), QStringLiteral("119,15"));
    EXPECT_EQ(f.ext.state.materialName, QStringLiteral("Проволока Б-2"));

    // The help topics of the shared forms are the plug-in's.
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("ButtonHelp")), Qt::LeftButton);
    EXPECT_EQ(f.tensel.lastHelpTopic, 80);
}

TEST_F(DesignRoadTest, ConfirmationWritesTheModeFileAndTheExtensionSpringFile) {
    ASSERT_EQ(logic.ClickOk(), DesignClick::Searched);
    spring::ResultLogic result(f.ext, f.tensel);
    ASSERT_TRUE(result.SelectCell(0));
    ASSERT_TRUE(result.Confirm(nullptr));
    EXPECT_EQ(ResultFileLines(f.DataFolder() + QStringLiteral("spr_pro.tas")), QStringList{QStringLiteral("proj")});
    const QStringList spring = ResultFileLines(f.DataFolder() + QStringLiteral("Tensel.tas"));
    ASSERT_EQ(spring.size(), 26);
    const SpringState& s = f.ext.state;
    EXPECT_EQ(spring[6], FormatFixed(8, 1, s.n));
    EXPECT_EQ(spring[7], FormatFixed(8, 1, s.H));
    EXPECT_EQ(spring[10], FormatFixed(8, 2, s.L0));
    EXPECT_DOUBLE_EQ(s.L0, RoundToStep(0.01, (s.n + 1) * s.d + 60));
}

TEST_F(DesignRoadTest, MaterialNamesLoadAsReadWhenListedElseCutAtTheLastDash) {
    const QStringList base = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("0.100"), QStringLiteral("20.00"),
                              QStringLiteral("25.0"), QStringLiteral("35.0"), QStringLiteral("1.00"), QStringLiteral("2.00"),
                              QStringLiteral("100.00"), QStringLiteral("35.00"), QStringLiteral("125.00"),
                              QStringLiteral("78500"), QStringLiteral("8000"), QStringLiteral("0.00"), QStringLiteral("0.00"),
                              QStringLiteral("10.00"), QStringLiteral("2.00"), QStringLiteral("82.00")};
    logic.LoadInputData(f.WriteInputFile(QStringLiteral("a.ces"), QStringList{QStringLiteral("51ХФА-Ш")} + base));
    EXPECT_EQ(f.ext.state.materialName, QStringLiteral("51ХФА-Ш"));
    EXPECT_EQ(logic.MaterialEntries()[logic.MaterialIndex()], QStringLiteral("51ХФА-Ш"));
    EXPECT_EQ(f.ext.state.Klass, 1);
    EXPECT_DOUBLE_EQ(f.ext.state.L_Right_Hook, 25);
    EXPECT_DOUBLE_EQ(f.ext.state.L_Left_Hook, 35);
    EXPECT_EQ(logic.Text(DesignField::F0), QStringLiteral("1,00"));
    logic.LoadInputData(f.WriteInputFile(QStringLiteral("b.ces"), QStringList{QStringLiteral("Проволока Б-2-2")} + base));
    EXPECT_EQ(f.ext.state.materialName, QStringLiteral("Проволока Б-2"));
    EXPECT_EQ(LoadedMaterialName(QStringLiteral("-Б"), {}), QStringLiteral("-Б"));
    EXPECT_EQ(LoadedMaterialName(QStringLiteral("Б-"), {}), QStringLiteral("Б-"));
}

TEST_F(DesignRoadTest, UnreadableInputFileNamesItAndChangesNothing) {
    const QString path = f.WriteInputFile(QStringLiteral("short.ces"), {QStringLiteral("51ХФА-Ш"), QStringLiteral("1"),
                                                                        QStringLiteral("2"), QStringLiteral("0.05"),
                                                                        QStringLiteral("abc")});
    const SpringState before = f.ext.state;
    try {
        logic.LoadInputData(path);
        FAIL() << "no error";
    } catch (const PluginError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(path)) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("строка 5: «abc» не число"))) << e.what();
    }
    EXPECT_EQ(f.ext.state.materialName, before.materialName);
    EXPECT_DOUBLE_EQ(f.ext.state.Clearance, before.Clearance);
    EXPECT_EQ(logic.Text(DesignField::Clearance), QStringLiteral("0,100"));
    EXPECT_THROW(logic.LoadInputData(f.DataFolder() + QStringLiteral("missing.ces")), PluginError);
}

// A value its field would refuse when typed (or G, Ro, which every calculation divides by or multiplies with)
// refuses the file, naming the line; the state keeps every value it had.
using plugins::spring::testing::OutOfRangeLine;
class TenselInputRangeTest : public DesignRoadTest, public ::testing::WithParamInterface<OutOfRangeLine> {};

TEST_P(TenselInputRangeTest, AValueOutsideItsFieldsRangeRefusesTheFile) {
    // name, Klass, Typ, Clearance, D1, right hook, left hook, F0, F1, F2, H, L2, G, Ro, InpTau, ΔN, n, d, L0
    QStringList lines = {QStringLiteral("51ХФА-Ш"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("0.100"),
                         QStringLiteral("20.00"), QStringLiteral("25.0"), QStringLiteral("35.0"), QStringLiteral("1.00"),
                         QStringLiteral("2.00"), QStringLiteral("100.00"), QStringLiteral("35.00"), QStringLiteral("125.00"),
                         QStringLiteral("78500"), QStringLiteral("8000"), QStringLiteral("0.00"), QStringLiteral("0.00"),
                         QStringLiteral("10.00"), QStringLiteral("2.00"), QStringLiteral("82.00")};
    const QString good = f.WriteInputFile(QStringLiteral("good.ces"), lines);
    const OutOfRangeLine c = GetParam();
    lines[c.line - 1] = QString::fromLatin1(c.text);
    const QString bad = f.WriteInputFile(QStringLiteral("range.ces"), lines);
    plugins::spring::testing::ExpectOnlyTheLineRefused([&](const QString& file) { logic.LoadInputData(file); },
                                                       f.ext.state, good, bad, c);
}

INSTANTIATE_TEST_SUITE_P(Lines, TenselInputRangeTest,
                         ::testing::Values(OutOfRangeLine{13, "0"}, OutOfRangeLine{13, "-78500"}, OutOfRangeLine{14, "0"},
                                           OutOfRangeLine{14, "-1"}, OutOfRangeLine{4, "0.2"}, OutOfRangeLine{5, "1"},
                                           OutOfRangeLine{6, "-1"}, OutOfRangeLine{8, "-1"}, OutOfRangeLine{10, "0"},
                                           OutOfRangeLine{11, "-35"}, OutOfRangeLine{12, "0"}, OutOfRangeLine{15, "-1"},
                                           OutOfRangeLine{16, "1e308"}, OutOfRangeLine{16, "-100000"},
                                           OutOfRangeLine{17, "0"}, OutOfRangeLine{18, "-2"}, OutOfRangeLine{18, "0"},
                                           OutOfRangeLine{19, "1000000"}),
                         plugins::spring::testing::OutOfRangeLineName());


TEST_F(DesignRoadTest, DesignFormIsPictured) {
    DesignWindow window(f.ext, f.tensel, nullptr);
    window.setWindowTitle(f.tensel.FormCaption(spring::SpringRoad::Project));
    window.show();
    EXPECT_EQ(window.MaterialBox()->currentText(), QStringLiteral("Проволока Б-2"));
    EXPECT_TRUE(window.grab().save(ScreenshotPath(QStringLiteral("tensel-design-form.png"))));
    spring::ResultLogic result(f.ext, f.tensel);
    spring::UserDataWindow own(result, [] {}, nullptr);
    QTest::mouseClick(own.findChild<QPushButton*>(QStringLiteral("ButtonHelp")), Qt::LeftButton);
    EXPECT_EQ(f.tensel.lastHelpTopic, 77);
}

}  // namespace
}  // namespace plugins::tensel

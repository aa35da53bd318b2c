// The extension spring's design road: the design form's fields, refusals and search, the result form
// with the plug-in's own template, help topics and spring file, and the "*.ces" input data saved by the
// report preview and loaded back.
#include "plugins/spring/tests/InputFileRefusal.h"
#include "plugins/common/MathRoutines.h"
#include "plugins/common/PluginError.h"
#include "plugins/common/widgets/ReportPreviewWindow.h"
#include "plugins/common/tests/PdfText.h"
#include "plugins/spring/ResultWindow.h"
#include "plugins/spring/UserDataWindow.h"
#include "plugins/tensel/ProjectCalcWindow.h"
#include "plugins/tensel/tests/TenselWindowTestSupport.h"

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
    // The logic is built from the fixture's core and plug-in, so it has to be declared after `f`.
    ProjectCalcLogic logic{f.core, f.plugin};

    // Gives every red field in one list, so a comparison also fails when a field is marked that
    // should not be.
    QList<ProjectField> redFields() const { return spring::testing::RedFields(logic); }
};

TEST_F(DesignRoadTest, DefaultsSearchToAtLeastOneCandidate) {
    const struct {
        ProjectField field;
        const char* text;
    } shown[] = {{ProjectField::Klass, "2"},     {ProjectField::Type, "2"},      {ProjectField::Diam, "20,00"},
                 {ProjectField::Clearance, "0,100"}, {ProjectField::LeftHook, "30,0"}, {ProjectField::RightHook, "30,0"},
                 {ProjectField::F0, "0,00"},     {ProjectField::F1, "0,00"},     {ProjectField::F2, "100,00"},
                 {ProjectField::H, "35,00"},     {ProjectField::L2, "125,00"}};
    // The texts also pin the format of each field: a decimal comma and a fixed number of places,
    // such as three for the clearance and one for the hooks.
    for (const auto& s : shown) {
        EXPECT_EQ(logic.Text(s.field), QString::fromLatin1(s.text)) << int(s.field);
    }
    EXPECT_EQ(f.plugin.modeText, QStringLiteral("proj"));
    EXPECT_EQ(f.core.state.materialName, QStringLiteral("Проволока Б-2"));
    EXPECT_EQ(logic.ClickOk(), DesignClick::Searched);
    // F3 follows from the wanted force as F2 / 0.9: 100 / 0.9 = 111.11.
    EXPECT_NEAR(f.core.state.F3, 111.11, 0.005);
    // The last entry of the list is the row for the user's own variant, so a count of 2 means one
    // spring really found.
    EXPECT_GE(f.core.candidates.count, 2);
}

TEST_F(DesignRoadTest, ClassThreeShowsAsTwoAndTheListsHaveNoClassThree) {
    ASSERT_TRUE(logic.FieldChanged(ProjectField::Type, QStringLiteral("4")));
    // The 3 is not refused: it is taken as class 2 in both the field and the state, and the
    // material list follows that class. With type 4, class 2 uses list 5 and class 1 uses list 3.
    ASSERT_TRUE(logic.FieldChanged(ProjectField::Klass, QStringLiteral("3")));
    EXPECT_EQ(logic.Text(ProjectField::Klass), QStringLiteral("2"));
    EXPECT_EQ(f.core.state.Klass, 2);
    EXPECT_EQ(logic.MaterialEntries(), f.plugin.materialLists[5]);
    ASSERT_TRUE(logic.FieldChanged(ProjectField::Klass, QStringLiteral("1")));
    EXPECT_EQ(logic.MaterialEntries(), f.plugin.materialLists[3]);
}

TEST_F(DesignRoadTest, FieldRules) {
    // The value lies above the upper limit of 0.1. The lower limit 0.05 is itself allowed, and
    // accepting it takes the red mark away again.
    EXPECT_FALSE(logic.FieldChanged(ProjectField::Clearance, QStringLiteral("0.2")));
    EXPECT_TRUE(logic.IsRed(ProjectField::Clearance)) << "0.05..0.1 for both classes";
    EXPECT_TRUE(logic.FieldChanged(ProjectField::Clearance, QStringLiteral("0.05")));
    EXPECT_FALSE(logic.IsRed(ProjectField::Clearance));
    EXPECT_TRUE(logic.FieldChanged(ProjectField::LeftHook, QStringLiteral("12.5мм")));
    EXPECT_DOUBLE_EQ(f.core.state.L_Left_Hook, 12.5) << "the leading number counts";
    // The field has a lower limit well above zero for the diameter, whereas F2 is refused here
    // because it must be positive.
    EXPECT_FALSE(logic.FieldChanged(ProjectField::Diam, QStringLiteral("1.5")));
    EXPECT_FALSE(logic.FieldChanged(ProjectField::F2, QStringLiteral("0")));
    // No length limit in the design form; a point is the shown separator, the comma.
    EXPECT_EQ(logic.FilterKey(ProjectField::F2, QStringLiteral("1234567890"), u'.'), QChar(u','));
    // The filter returns the character that goes into the field, or nothing when the key is
    // refused. A text that already has a comma takes no second separator.
    EXPECT_FALSE(logic.FilterKey(ProjectField::F2, QStringLiteral("1,5"), u'.'));
}

// The design form's fields have no typing limit, yet take no more than the check form's fields hold (six characters,
// eight for F2), as from a file: an absurd force typed never reaches the search, which would name D1 for it.
TEST_F(DesignRoadTest, AbsurdTypedValuesAreRefusedAndTheSearchNamesNoValueForThem) {
    // This is 1e308, which still fits into a double. Reading the number therefore succeeds, and
    // only the range check can refuse it.
    const QString absurd = QStringLiteral("1") + QString(308, u'0');
    for (ProjectField field : {ProjectField::Diam, ProjectField::LeftHook, ProjectField::RightHook, ProjectField::F0,
                               ProjectField::F1, ProjectField::F2, ProjectField::H, ProjectField::L2}) {
        EXPECT_FALSE(logic.FieldChanged(field, absurd)) << int(field);
    }
    // Nine digits are one too many for F2 and eight are the most it takes. The field is then set
    // back to 100 for the search below.
    EXPECT_FALSE(logic.FieldChanged(ProjectField::F2, QStringLiteral("100000000")));
    EXPECT_TRUE(logic.FieldChanged(ProjectField::F2, QStringLiteral("99999999")));
    EXPECT_TRUE(logic.FieldChanged(ProjectField::F2, QStringLiteral("100")));
    // The refused values never reached the state, so D1 is still the default 20.
    EXPECT_DOUBLE_EQ(f.core.state.D1, 20);
    EXPECT_DOUBLE_EQ(f.core.state.F2, 100);
    // "OK" reads the hooks from their fields: one the field refused takes the focus again.
    EXPECT_EQ(logic.ClickOk(), DesignClick::Refused);
    // The click stops at the first bad hook, the left one. The right hook is reported only after
    // the left one is corrected, so two clicks are needed to see both.
    EXPECT_EQ(logic.FocusField(), ProjectField::LeftHook);
    ASSERT_TRUE(logic.FieldChanged(ProjectField::LeftHook, QStringLiteral("30")));
    EXPECT_EQ(logic.ClickOk(), DesignClick::Refused);
    EXPECT_EQ(logic.FocusField(), ProjectField::RightHook);
    ASSERT_TRUE(logic.FieldChanged(ProjectField::RightHook, QStringLiteral("30")));
    EXPECT_DOUBLE_EQ(f.core.state.L_Right_Hook, 30);
    // The fields for D1, F0, F1, H and L2 were last given the absurd text as well, yet the search
    // runs: for them the click uses the values kept in the state.
    EXPECT_EQ(logic.ClickOk(), DesignClick::Searched);
    EXPECT_TRUE(f.prompter.messages.isEmpty()) << f.prompter.messages.join(u'\n').toStdString();
}

TEST_F(DesignRoadTest, ForceOrderAndHookLengthsAreCheckedBeforeTheSearch) {
    ASSERT_TRUE(logic.FieldChanged(ProjectField::F0, QStringLiteral("10")));
    ASSERT_TRUE(logic.FieldChanged(ProjectField::F1, QStringLiteral("10")));
    EXPECT_EQ(logic.ClickOk(), DesignClick::Searched) << "F1 = F0 is allowed";

    // F1 = 5 is now less than F0 = 10. The mark and the focus go to F0, not to the field changed
    // last, and typing into F0 is compared with F1 from then on: 6 is still too much, 5 clears it.
    ASSERT_TRUE(logic.FieldChanged(ProjectField::F1, QStringLiteral("5")));
    EXPECT_EQ(logic.ClickOk(), DesignClick::Refused);
    EXPECT_EQ(redFields(), QList<ProjectField>{ProjectField::F0});
    EXPECT_EQ(logic.FocusField(), ProjectField::F0);
    EXPECT_FALSE(logic.FieldChanged(ProjectField::F0, QStringLiteral("6"))) << "red while above F1";
    EXPECT_TRUE(logic.FieldChanged(ProjectField::F0, QStringLiteral("5")));
    EXPECT_TRUE(redFields().isEmpty());

    // F1 equals F2 here, and that is refused, unlike F1 = F0 above: the allowed order is F0 <= F1
    // < F2.
    ASSERT_TRUE(logic.FieldChanged(ProjectField::F1, QStringLiteral("100")));
    EXPECT_EQ(logic.ClickOk(), DesignClick::Refused);
    EXPECT_EQ(redFields(), QList<ProjectField>{ProjectField::F1});

    ASSERT_TRUE(logic.FieldChanged(ProjectField::F1, QStringLiteral("50")));
    // Zero passes the check of the hook's own field, so the click has to catch it. The same goes
    // for F2 = 0.005, which is positive but too small to calculate with.
    ASSERT_TRUE(logic.FieldChanged(ProjectField::LeftHook, QStringLiteral("0")));
    EXPECT_EQ(logic.ClickOk(), DesignClick::Impossible);
    ASSERT_TRUE(logic.FieldChanged(ProjectField::LeftHook, QStringLiteral("30")));
    ASSERT_TRUE(logic.FieldChanged(ProjectField::F2, QStringLiteral("0.005")));
    EXPECT_EQ(logic.ClickOk(), DesignClick::Impossible);
    // Only the two "Impossible" clicks spoke to the user; the refused ones before them showed just
    // the red field and the focus.
    EXPECT_EQ(f.prompter.messages.size(), 2);
    EXPECT_TRUE(f.prompter.messages.last().endsWith(QStringLiteral("Невозможно произвести расчет!")));
}

TEST_F(DesignRoadTest, WantedLengthMustHoldTwoWireDiametersAndTheHooks) {
    // The limit depends on the wire diameter that the strength needs, so it is asked from the same
    // calculation and not written as a number. For a wire of 2 it would be 2 * 2 + 60 = 64.
    const double d = spring::StrengthDiameter(f.core);
    ASSERT_GT(d, 0);
    const QString exact = QString::number(2 * d + 60, 'f', 2);
    ASSERT_TRUE(logic.FieldChanged(ProjectField::L2, exact));
    // The test asks only that the length is not refused. Whether the search then finds a spring
    // for so short a length is another matter, so "Searched" is not demanded.
    EXPECT_NE(logic.ClickOk(), DesignClick::Refused) << exact.toStdString();
    EXPECT_TRUE(redFields().isEmpty());
    // One step of 0.01 below the limit, the length and both hooks turn red together, because any
    // of them could be changed to make room.
    ASSERT_TRUE(logic.FieldChanged(ProjectField::L2, QString::number(2 * d + 60 - 0.01, 'f', 2)));
    EXPECT_EQ(logic.ClickOk(), DesignClick::Refused);
    EXPECT_EQ(redFields(), (QList<ProjectField>{ProjectField::LeftHook, ProjectField::RightHook, ProjectField::L2}));
    EXPECT_EQ(logic.FocusField(), ProjectField::L2);
    // Correcting the length alone clears all three marks, as they belong to one condition.
    ASSERT_TRUE(logic.FieldChanged(ProjectField::L2, QStringLiteral("125")));
    EXPECT_TRUE(redFields().isEmpty());
}

// The stage that fits the wire to the stroke and the length is capped: the wait window closes and the
// user reads the message.
TEST_F(DesignRoadTest, SearchAtItsRoundCapClosesTheWaitWindowWithTheMessage) {
    ProjectCalcWindow window(f.core, f.plugin, nullptr);
    // A single round is too few for the default spring, so the search gives up at its limit at
    // once and the test need not find values that never settle.
    window.Logic().searchRoundLimit = 1;
    window.show();
    window.ClickOk();
    EXPECT_EQ(window.WaitWindow(), nullptr);
    ASSERT_EQ(f.prompter.messages.size(), 1);
    EXPECT_EQ(f.prompter.messages[0], QStringLiteral("Tensel | Невозможно произвести расчет!"));
    // The form stays open after the failure, so the user can change the values and try again.
    EXPECT_TRUE(window.isVisible());
}

TEST_F(DesignRoadTest, StrongForceOnASmallSpringNamesTheOuterDiameter) {
    ProjectCalcWindow window(f.core, f.plugin, nullptr);
    window.show();
    window.Edit(ProjectField::Diam)->setText(QStringLiteral("2"));
    // In Qt setText does not send textEdited, only real typing does. The signal is sent by hand so
    // that the logic learns of the new value; otherwise it would still calculate with the old
    // diameter.
    emit window.Edit(ProjectField::Diam)->textEdited(QStringLiteral("2"));
    window.Edit(ProjectField::F2)->setText(QStringLiteral("5000"));
    emit window.Edit(ProjectField::F2)->textEdited(QStringLiteral("5000"));
    window.ClickOk();
    EXPECT_EQ(window.WaitWindow(), nullptr);
    // There is exactly one message and it names the value to change. The bare text of a floating
    // point error must not get through to the user.
    ASSERT_EQ(f.prompter.messages.size(), 1);
    EXPECT_TRUE(f.prompter.messages[0].contains(QStringLiteral("D1"))) << f.prompter.messages[0].toStdString();
    EXPECT_FALSE(f.prompter.messages[0].contains(QStringLiteral("Invalid floating point")));
    EXPECT_TRUE(window.Logic().IsRed(ProjectField::Diam));
    EXPECT_EQ(window.Logic().FocusField(), ProjectField::Diam);
}

TEST_F(DesignRoadTest, ResultFormOfOneEntryShowsOnlyTheBlankOwnRow) {
    f.core.candidates.count = 1;
    // The candidate arrays count from 1, so with a count of 1 this entry is both the first and the
    // last, that is, the user's own row. Its 2 and 10 must not show, and the row cannot be
    // selected until the user has confirmed a variant.
    f.core.candidates.d[1] = 2;
    f.core.candidates.n[1] = 10;
    spring::ResultLogic result(f.core, f.plugin);
    ASSERT_EQ(result.RowCount(), 1);
    for (int c = 0; c < spring::ResultLogic::ColumnCount; ++c) {
        EXPECT_TRUE(result.Cell(c, 0).trimmed().isEmpty()) << c;
    }
    EXPECT_FALSE(result.SelectCell(0));
}

// "Подробно" on d 2, n 10 with hooks 30 and 30: the plug-in's own template, the free length with both
// hooks, the 19-line "*.ces" with the computed stroke and length, loaded back by the design form.
TEST_F(DesignRoadTest, DetailedReportSavesInputDataTheFormsLoadBack) {
    // The report needs the template files, so they are installed before anything is printed.
    f.InstallReportTemplates();
    ASSERT_EQ(logic.ClickOk(), DesignClick::Searched);
    QTemporaryDir out;
    spring::ResultWindow window(f.core, f.plugin, nullptr);
    // The own variant lives in the last entry, whose index is the count itself since the arrays
    // start at 1. Filling it and confirming it stands in for the user's typing and gives a spring
    // with known results.
    const int last = f.core.candidates.count;
    f.core.candidates.d[last] = 2;
    f.core.candidates.n[last] = 10;
    window.Logic().ConfirmOwnVariant();
    // ViewData waits until the preview closes, so these steps are queued to run inside it. F1 is
    // pressed while the preview is open, as its help topic is checked after the return, and
    // reject() lets ViewData go on.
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
    EXPECT_EQ(f.plugin.lastHelpTopic, 29);
    const QString text = plugins::testing::PdfText(out.filePath(QStringLiteral("spring.pdf")));
    // The numbers belong together: L0 = (10 + 1) * 2 + 60 = 82, and with the stroke 37.15 the
    // length is 82 + 37.15 = 119.15. The report also adds the wire diameter to the material name
    // with a dash, hence "Б-2-2".
    for (const char* expected : {"Расчет пружины растяжения", "Материал и диаметр проволоки: Проволока Б-2-2", "82,00",
                                 "30,0", "119,15", "37,15"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    }
    const QStringList lines = ResultFileLines(out.filePath(QStringLiteral("spring.ces")));
    ASSERT_EQ(lines.size(), 19);
    // The file keeps the material name alone, without the diameter that the report adds to it.
    EXPECT_EQ(lines[0], QStringLiteral("Проволока Б-2"));
    EXPECT_EQ(lines[10], QStringLiteral("37.15")) << "the computed stroke";
    EXPECT_EQ(lines[11], QStringLiteral("119.15")) << "the computed length";
    EXPECT_EQ(lines[16], QStringLiteral("10.00"));
    EXPECT_EQ(lines[17], QStringLiteral("2.00"));

    // A second form logic over the same state loads the file. It must now hold 37.15 and 119.15,
    // where the form had started with 35 and 125.
    ProjectCalcLogic design(f.core, f.plugin);
    design.LoadInputData(out.filePath(QStringLiteral("spring.ces")));
    EXPECT_DOUBLE_EQ(f.core.state.targetH, 37.15);
    EXPECT_DOUBLE_EQ(f.core.state.targetL2, 119.15);
    EXPECT_DOUBLE_EQ(f.core.state.L_Left_Hook, 30);
    EXPECT_EQ(design.Text(ProjectField::L2), QStringLiteral("119,15"));
    EXPECT_EQ(f.core.state.materialName, QStringLiteral("Проволока Б-2"));

    // The help topics of the shared forms are the plug-in's.
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("ButtonHelp")), Qt::LeftButton);
    // The topic changes from the preview's 29 to the result form's 80, so the value cannot be left
    // over from the F1 key above.
    EXPECT_EQ(f.plugin.lastHelpTopic, 80);
}

TEST_F(DesignRoadTest, ConfirmationWritesTheModeFileAndTheExtensionSpringFile) {
    ASSERT_EQ(logic.ClickOk(), DesignClick::Searched);
    spring::ResultLogic result(f.core, f.plugin);
    // A row has to be selected first: the confirmation writes the values of the chosen spring.
    ASSERT_TRUE(result.SelectCell(0));
    ASSERT_TRUE(result.Confirm(nullptr));
    EXPECT_EQ(ResultFileLines(f.DataFolder() + QStringLiteral("spr_pro.tas")), QStringList{QStringLiteral("proj")});
    const QStringList spring = ResultFileLines(f.DataFolder() + QStringLiteral("Tensel.tas"));
    ASSERT_EQ(spring.size(), 26);
    const SpringState& s = f.core.state;
    // The file lines count from 0 here and keep the padding to eight characters. The coils and the
    // stroke have one decimal, the free length two.
    EXPECT_EQ(spring[6], FormatFixed(8, 1, s.n));
    EXPECT_EQ(spring[7], FormatFixed(8, 1, s.H));
    EXPECT_EQ(spring[10], FormatFixed(8, 2, s.L0));
    // The free length is built from the chosen spring, whatever the search found, and rounded to
    // 0.01. With 10 coils of wire 2 it would be 11 * 2 + 60 = 82.
    EXPECT_DOUBLE_EQ(s.L0, RoundToStep(0.01, (s.n + 1) * s.d + 60));
}

TEST_F(DesignRoadTest, MaterialNamesLoadAsReadWhenListedElseCutAtTheLastDash) {
    const QStringList base = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("0.100"), QStringLiteral("20.00"),
                              QStringLiteral("25.0"), QStringLiteral("35.0"), QStringLiteral("1.00"), QStringLiteral("2.00"),
                              QStringLiteral("100.00"), QStringLiteral("35.00"), QStringLiteral("125.00"),
                              QStringLiteral("78500"), QStringLiteral("8000"), QStringLiteral("0.00"), QStringLiteral("0.00"),
                              QStringLiteral("10.00"), QStringLiteral("2.00"), QStringLiteral("82.00")};
    // This name is in the material list, so its dash belongs to it and nothing is cut off.
    logic.LoadInputData(f.WriteInputFile(QStringLiteral("a.ces"), QStringList{QStringLiteral("51ХФА-Ш")} + base));
    EXPECT_EQ(f.core.state.materialName, QStringLiteral("51ХФА-Ш"));
    EXPECT_EQ(logic.MaterialEntries()[logic.MaterialIndex()], QStringLiteral("51ХФА-Ш"));
    EXPECT_EQ(f.core.state.Klass, 1);
    EXPECT_DOUBLE_EQ(f.core.state.L_Right_Hook, 25);
    EXPECT_DOUBLE_EQ(f.core.state.L_Left_Hook, 35);
    EXPECT_EQ(logic.Text(ProjectField::F0), QStringLiteral("1,00"));
    // This name is not in the list. Cutting it at the last dash drops the diameter and gives
    // "Проволока Б-2", which is how a name with the diameter added finds its material.
    logic.LoadInputData(f.WriteInputFile(QStringLiteral("b.ces"), QStringList{QStringLiteral("Проволока Б-2-2")} + base));
    EXPECT_EQ(f.core.state.materialName, QStringLiteral("Проволока Б-2"));
    // A dash at the very start or the very end is no place to cut: the first would leave an empty
    // name, and after the second there is nothing to drop. Both names stay as read.
    EXPECT_EQ(LoadedMaterialName(QStringLiteral("-Б"), {}), QStringLiteral("-Б"));
    EXPECT_EQ(LoadedMaterialName(QStringLiteral("Б-"), {}), QStringLiteral("Б-"));
}

TEST_F(DesignRoadTest, UnreadableInputFileNamesItAndChangesNothing) {
    // The fourth line holds a valid clearance of 0.05 and the fifth is no number. The good value
    // is thus read before the fault is met, which lets the checks below show that nothing is
    // stored until the whole file has been accepted.
    const QString path = f.WriteInputFile(QStringLiteral("short.ces"), {QStringLiteral("51ХФА-Ш"), QStringLiteral("1"),
                                                                        QStringLiteral("2"), QStringLiteral("0.05"),
                                                                        QStringLiteral("abc")});
    // A copy, not a reference: it has to keep the values from before the load.
    const SpringState before = f.core.state;
    try {
        logic.LoadInputData(path);
        // Reached only when loading threw nothing.
        FAIL() << "no error";
    } catch (const PluginError& e) {
        // The message must tell the user both which file and which line is at fault.
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(path)) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("строка 5: «abc» не число"))) << e.what();
    }
    EXPECT_EQ(f.core.state.materialName, before.materialName);
    EXPECT_DOUBLE_EQ(f.core.state.Clearance, before.Clearance);
    EXPECT_EQ(logic.Text(ProjectField::Clearance), QStringLiteral("0,100"));
    // A file that cannot be opened ends in the same kind of error, so callers need to catch only
    // one type.
    EXPECT_THROW(logic.LoadInputData(f.DataFolder() + QStringLiteral("missing.ces")), PluginError);
}

// A value its field would refuse when typed (or G, Ro, which every calculation divides by or multiplies with)
// refuses the file, naming the line; the state keeps every value it had.
using plugins::spring::testing::OutOfRangeLine;
// DesignRoadTest already derives from gtest's Test, so only the parameter interface is added; a
// second Test base would make the class ambiguous.
class TenselInputRangeTest : public DesignRoadTest, public ::testing::WithParamInterface<OutOfRangeLine> {};

TEST_P(TenselInputRangeTest, AValueOutsideItsFieldsRangeRefusesTheFile) {
    // name, Klass, Typ, Clearance, D1, right hook, left hook, F0, F1, F2, H, L2, G, Ro, InpTau, ΔN, n, d, L0
    QStringList lines = {QStringLiteral("51ХФА-Ш"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("0.100"),
                         QStringLiteral("20.00"), QStringLiteral("25.0"), QStringLiteral("35.0"), QStringLiteral("1.00"),
                         QStringLiteral("2.00"), QStringLiteral("100.00"), QStringLiteral("35.00"), QStringLiteral("125.00"),
                         QStringLiteral("78500"), QStringLiteral("8000"), QStringLiteral("0.00"), QStringLiteral("0.00"),
                         QStringLiteral("10.00"), QStringLiteral("2.00"), QStringLiteral("82.00")};
    // The good and the bad file differ in a single line, so a refusal can only be due to that
    // line.
    const QString good = f.WriteInputFile(QStringLiteral("good.ces"), lines);
    const OutOfRangeLine c = GetParam();
    lines[c.line - 1] = QString::fromLatin1(c.text);
    const QString bad = f.WriteInputFile(QStringLiteral("range.ces"), lines);
    plugins::spring::testing::ExpectOnlyTheLineRefused([&](const QString& file) { logic.LoadInputData(file); },
                                                       f.core.state, good, bad, c);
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
    ProjectCalcWindow window(f.core, f.plugin, nullptr);
    window.setWindowTitle(f.plugin.FormCaption(spring::SpringRoad::Project));
    window.show();
    EXPECT_EQ(window.MaterialBox()->currentText(), QStringLiteral("Проволока Б-2"));
    EXPECT_TRUE(window.grab().save(ScreenshotPath(QStringLiteral("tensel-design-form.png"))));
    spring::ResultLogic result(f.core, f.plugin);
    // The callback is empty because only the help button of this window is pressed. Its topic, 77,
    // differs from those of the result form and the preview.
    spring::UserDataWindow own(result, [] {}, nullptr);
    QTest::mouseClick(own.findChild<QPushButton*>(QStringLiteral("ButtonHelp")), Qt::LeftButton);
    EXPECT_EQ(f.plugin.lastHelpTopic, 77);
}

}  // namespace
}  // namespace plugins::tensel

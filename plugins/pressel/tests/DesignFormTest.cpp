// The design form: its fields and their checks, the material box, the end types, loading saved input
// data and "OK" with its refusals and its wait window.
#include "plugins/spring/tests/InputFileRefusal.h"
#include "platform/testing/RequiredTool.h"
#include "platform/testing/WindowWaiting.h"
#include "plugins/common/PluginError.h"
#include "plugins/common/widgets/PluginHost.h"
#include "plugins/common/tests/TypedKeys.h"
#include "plugins/pressel/ProjectCalcLogic.h"
#include "plugins/pressel/ProjectCalcWindow.h"
#include "plugins/pressel/tests/PresselWindowTestSupport.h"
#include "plugins/spring/MaterialLink.h"

#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace plugins;
using namespace plugins::pressel;
using namespace plugins::spring;
using plugins::pressel::testing::PresselFixture;

namespace {

class DesignFormTest : public ::testing::Test {
protected:
    PresselFixture f;
    ProjectCalcLogic logic{f.core, f.plugin};

    QList<ProjectField> redFields() const { return spring::testing::RedFields(logic); }
};

// A picker that answers as the outside one would, and remembers what it was sent.
class ScriptedPicker : public MaterialPicker {
public:
    bool Call(QWidget*, const QString& request, QString& answerText, int& statusValue) override {
        requests.push_back(request);
        answerText = answer;
        statusValue = status;
        return reachable;
    }
    QStringList requests;
    QString answer;
    int status = 1;
    bool reachable = true;
};

TEST_F(DesignFormTest, CreationShowsTheDefaults) {
    EXPECT_EQ(f.plugin.modeText, QStringLiteral("proj"));
    const struct {
        ProjectField field;
        const char* text;
    } shown[] = {{ProjectField::Klass, "2"},        {ProjectField::Type, "2"},    {ProjectField::Diam, "20,00"},
                 {ProjectField::Clearance, "0,100"}, {ProjectField::F1, "0,00"},   {ProjectField::F2, "100,00"},
                 {ProjectField::H, "35,00"},         {ProjectField::L2, "35,00"}};
    for (const auto& s : shown) {
        EXPECT_EQ(logic.Text(s.field), QString::fromLatin1(s.text)) << int(s.field);
    }
    EXPECT_EQ(logic.Ns2Text(), QStringLiteral("0,750"));
    EXPECT_EQ(logic.EndTypePosition(), 4);
    EXPECT_EQ(logic.MaterialEntries(), f.plugin.materialLists[1]);
    EXPECT_EQ(f.core.state.materialName, QStringLiteral("Проволока Б-2"));
    EXPECT_TRUE(logic.OkEnabled());
    EXPECT_FALSE(logic.OtherMaterialButtonVisible());
}

TEST_F(DesignFormTest, ClassThreeMovesTheCategoryAndOffersListG) {
    ASSERT_TRUE(logic.FieldChanged(ProjectField::Type, QStringLiteral("4")));
    ASSERT_TRUE(logic.FieldChanged(ProjectField::Klass, QStringLiteral("3")));
    EXPECT_EQ(f.core.state.Typ, 3);
    EXPECT_EQ(logic.Text(ProjectField::Type), QStringLiteral("3"));
    EXPECT_EQ(logic.MaterialEntries(), f.plugin.materialLists[6]);
    EXPECT_EQ(logic.MaterialIndex(), 0);
    EXPECT_EQ(f.core.state.materialName, QStringLiteral("60С2А"));
    // The category stays within 2..3 now; a text that is no class gives class 1.
    logic.FieldChanged(ProjectField::Type, QStringLiteral("1"));
    EXPECT_EQ(logic.Text(ProjectField::Type), QStringLiteral("2"));
    logic.FieldChanged(ProjectField::Klass, QStringLiteral("x"));
    EXPECT_EQ(f.core.state.Klass, 1);
    logic.FieldChanged(ProjectField::Klass, QStringLiteral("7"));
    EXPECT_EQ(logic.Text(ProjectField::Klass), QStringLiteral("3"));
}

TEST_F(DesignFormTest, EqualForcesTurnOnlyF1Red) {
    ASSERT_TRUE(logic.FieldChanged(ProjectField::F1, QStringLiteral("100")));
    EXPECT_EQ(logic.ClickOk(), DesignClick::Refused);
    EXPECT_EQ(redFields(), QList<ProjectField>{ProjectField::F1});
    EXPECT_EQ(logic.FocusField(), ProjectField::F1);
    EXPECT_FALSE(logic.AutoSelect(ProjectField::F1));
    EXPECT_TRUE(f.plugin.calculationRunFlag) << "set even for a refused click";
    EXPECT_EQ(f.core.candidates.count, 0) << "nothing else happens";
    // A red F1 keeps the focus while it is not below F2, and turns black when it is.
    EXPECT_FALSE(logic.FieldChanged(ProjectField::F1, QStringLiteral("150")));
    EXPECT_TRUE(logic.IsRed(ProjectField::F1));
    EXPECT_TRUE(logic.FieldChanged(ProjectField::F1, QStringLiteral("10")));
    EXPECT_TRUE(redFields().isEmpty());
}

TEST_F(DesignFormTest, FieldChecks) {
    const struct {
        ProjectField field;
        const char* text;
        bool valid;
    } cases[] = {
        {ProjectField::Diam, "2", true},       {ProjectField::Diam, "1.99", false},
        {ProjectField::Diam, "", false},       {ProjectField::F1, "0", true},
        {ProjectField::F2, "0", false},        {ProjectField::H, "0.5", true},
        {ProjectField::L2, ".", false},        {ProjectField::Clearance, "0.05", true},
        {ProjectField::Clearance, "0.3", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(logic.FieldChanged(c.field, QString::fromLatin1(c.text)), c.valid) << int(c.field) << " " << c.text;
    }
    // Only the clearance turns red; the refused texts leave the last valid values.
    EXPECT_EQ(redFields(), QList<ProjectField>{ProjectField::Clearance});
    EXPECT_DOUBLE_EQ(f.core.state.D1, 2);
    EXPECT_DOUBLE_EQ(f.core.state.F2, 100);
    logic.FieldChanged(ProjectField::Klass, QStringLiteral("3"));
    EXPECT_TRUE(logic.FieldChanged(ProjectField::Clearance, QStringLiteral("0.3")));
    EXPECT_TRUE(redFields().isEmpty());
}

TEST_F(DesignFormTest, KeyFilter) {
    const struct {
        const char* text;
        char16_t key;
        int limit;
        char16_t result;  // 0: dropped
    } cases[] = {
        {"1", u',', 6, u','}, {"1", u'.', 6, u','},   {"1,5", u'.', 6, 0},  {"1,5", u',', 6, 0},
        {"1.5", u',', 6, 0},  {"12", u'a', 6, 0},
        {"12", u'-', 6, 0},   {"123456", u'7', 6, 0}, {"123456", u'\b', 6, u'\b'},
        {"1234567", u'8', 8, u'8'}, {"12345", u'6', 0, u'6'},
    };
    for (const auto& c : cases) {
        const auto passed = FilterNumberKey(QString::fromLatin1(c.text), QChar(c.key), c.limit);
        EXPECT_EQ(passed.value_or(QChar(u'\0')).unicode(), c.result) << c.text << " + " << int(c.key);
    }
}

TEST_F(DesignFormTest, OtherMaterialWaitsForAnAllowableStress) {
    const int other = int(logic.MaterialEntries().indexOf(QStringLiteral("Другой материал")));
    logic.MaterialChosen(other);
    EXPECT_TRUE(f.core.state.otherMaterial);
    EXPECT_TRUE(logic.OtherMaterialButtonVisible());
    EXPECT_FALSE(logic.OkEnabled());

    ScriptedPicker picker;
    picker.status = 0;
    logic.PickOtherMaterial(picker, nullptr);
    EXPECT_FALSE(logic.OkEnabled());
    picker.status = 1;
    picker.answer = QStringLiteral("Бронза#8400.000#1#0.000#0#41000.000#1#0.000#0#300.000#1#0.000#0#0.000#0#");
    logic.PickOtherMaterial(picker, nullptr);
    EXPECT_TRUE(logic.OkEnabled());
    EXPECT_EQ(f.core.state.materialName, QStringLiteral("Бронза"));
    EXPECT_DOUBLE_EQ(f.core.AllowableStress(1), 300);

    logic.MaterialChosen(0);
    EXPECT_FALSE(logic.OtherMaterialButtonVisible());
    EXPECT_TRUE(logic.OkEnabled());
}

TEST_F(DesignFormTest, LoadedEndCoilsSelectTheirEndType) {
    const auto load = [&](const QByteArray& n2n3) {
        const QString path = f.DataFolder() + QStringLiteral("input.ccs");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // name, Klass, Typ, Clearance, D1, n2, n3, F1, F2, H, L2, G, Ro, InpTau, ΔN, n, d, L0
        file.write("60\xD1" "2\xC0\r\n1\r\n3\r\n0.15\r\n30\r\n" + n2n3 + "10\r\n200\r\n20\r\n40\r\n80000\r\n7850\r\n0\r\n0\r\n8\r\n3\r\n60\r\n");
        file.close();
        logic.LoadInputData(path);
    };
    load("0.75\r\n0.75\r\n");
    EXPECT_EQ(logic.EndTypePosition(), 4);
    EXPECT_EQ(logic.EndTypePicture(), 4);
    EXPECT_EQ(logic.Text(ProjectField::Diam), QStringLiteral("30,00"));
    EXPECT_EQ(logic.Text(ProjectField::Clearance), QStringLiteral("0,150"));
    EXPECT_EQ(logic.MaterialEntries(), f.plugin.materialLists[2]);
    EXPECT_EQ(f.core.state.materialName, QStringLiteral("60С2А"));
    EXPECT_DOUBLE_EQ(f.core.state.G, 80000);

    load("1\r\n0\r\n");
    EXPECT_EQ(logic.EndTypePosition(), 1);
    load("0.6\r\n0\r\n");
    EXPECT_EQ(logic.EndTypePicture(), 0) << "no picture for coils of no end type";
    EXPECT_EQ(logic.Ns2Text(), QStringLiteral("0,600"));

    // A value that is no number refuses the file; nothing of it is taken.
    QFile bad(f.DataFolder() + QStringLiteral("bad.ccs"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("X\r\n2\r\n2\r\n0.2\r\nabc\r\n");
    bad.close();
    EXPECT_THROW(logic.LoadInputData(bad.fileName()), PluginError);
    EXPECT_DOUBLE_EQ(f.core.state.Clearance, 0.15);
    EXPECT_DOUBLE_EQ(f.core.state.D1, 30);
}

// A value its field would refuse when typed, its length limit included (or G, Ro, which every calculation divides
// by or multiplies with), refuses the file whole, naming the line; the same file in range loads before and after.
using plugins::spring::testing::OutOfRangeLine;
class PresselInputRangeTest : public DesignFormTest, public ::testing::WithParamInterface<OutOfRangeLine> {
protected:
    QString write(const QString& name, const QStringList& lines) {
        const QString path = f.DataFolder() + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines.join(QStringLiteral("\r\n")).toLocal8Bit());
        return path;
    }
};

TEST_P(PresselInputRangeTest, AValueOutsideItsFieldsRangeRefusesTheFileWhole) {
    // name, Klass, Typ, Clearance, D1, n2, n3, F1, F2, H, L2, G, Ro, InpTau, ΔN, n, d, L0: each other than the
    // form's defaults, so that a value taken from a refused file shows.
    QStringList lines = {QStringLiteral("X"), QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("0.15"),
                         QStringLiteral("30"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("10"),
                         QStringLiteral("200"), QStringLiteral("20"), QStringLiteral("40"), QStringLiteral("80000"),
                         QStringLiteral("7850"), QStringLiteral("300"), QStringLiteral("1"), QStringLiteral("8"),
                         QStringLiteral("3"), QStringLiteral("60")};
    const QString good = write(QStringLiteral("good.ccs"), lines);
    const OutOfRangeLine c = GetParam();
    lines[c.line - 1] = QString::fromLatin1(c.text);
    const QString bad = write(QStringLiteral("range.ccs"), lines);
    plugins::spring::testing::ExpectOnlyTheLineRefused([&](const QString& file) { logic.LoadInputData(file); },
                                                       f.core.state, good, bad, c);
}

INSTANTIATE_TEST_SUITE_P(Lines, PresselInputRangeTest,
                         ::testing::Values(OutOfRangeLine{12, "0"}, OutOfRangeLine{12, "-78500"}, OutOfRangeLine{13, "0"},
                                           OutOfRangeLine{13, "-1"}, OutOfRangeLine{4, "0.9"}, OutOfRangeLine{5, "1"},
                                           OutOfRangeLine{5, "1000000"}, OutOfRangeLine{8, "-5"},
                                           OutOfRangeLine{8, "1000000"}, OutOfRangeLine{9, "0"},
                                           OutOfRangeLine{9, "100000000"}, OutOfRangeLine{10, "-20"},
                                           OutOfRangeLine{11, "0"}, OutOfRangeLine{11, "1e7"}, OutOfRangeLine{14, "-300"},
                                           OutOfRangeLine{15, "1e308"}, OutOfRangeLine{15, "-100000"},
                                           OutOfRangeLine{15, "1000000"}, OutOfRangeLine{16, "0"},
                                           OutOfRangeLine{16, "1000000"}, OutOfRangeLine{17, "-3"}, OutOfRangeLine{17, "0"},
                                           OutOfRangeLine{18, "-1"}, OutOfRangeLine{18, "1000000"}),
                         plugins::spring::testing::OutOfRangeLineName());


// "Загрузить данные" with a file that cannot be loaded: the message, after the handler's own prefix, names the file
// and what is wrong with it in the user's words; the system's reason stays in brackets.
TEST_F(DesignFormTest, AFileThatCannotBeLoadedIsNamedInTheUsersWords) {
    ProjectCalcWindow window(f.core, f.plugin, nullptr);
    const QString missing = f.DataFolder() + QStringLiteral("missing.ccs");
    window.LoadInputData(missing);
    QFile bad(f.DataFolder() + QStringLiteral("bad.ccs"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("X\r\n1\r\n3\r\n0.15\r\n30\r\n1\r\n0\r\n10\r\n200\r\n20\r\n40\r\n80000\r\n7850\r\n0\r\n1e308\r\n");
    bad.close();
    window.LoadInputData(bad.fileName());
    ASSERT_EQ(f.prompter.messages.size(), 2);
    const QString prefix = QStringLiteral("Pressel | My Handler caught: ");
    EXPECT_TRUE(f.prompter.messages[0].startsWith(prefix + QStringLiteral("Не удалось открыть файл ") + missing + QStringLiteral(" (")))
        << f.prompter.messages[0].toStdString();
    EXPECT_TRUE(f.prompter.messages[0].endsWith(u')')) << f.prompter.messages[0].toStdString();
    EXPECT_EQ(f.prompter.messages[1],
              prefix + QStringLiteral("Файл ") + bad.fileName() + QStringLiteral(" не загружен: строка 15: «1e308» вне допустимых значений"));
}

TEST_F(DesignFormTest, RoundLimitClosesTheWaitWindowAndSaysTheCalculationIsImpossible) {
    logic.searchRoundLimit = 0;
    QStringList events;
    const DesignClick click = logic.ClickOk([&](bool show) {
        events.push_back(show ? QStringLiteral("wait shown") : QStringLiteral("wait closed"));
        if (!show) {
            events.append(f.prompter.messages);
        }
    });
    EXPECT_EQ(click, DesignClick::Impossible);
    EXPECT_EQ(events, (QStringList{QStringLiteral("wait shown"), QStringLiteral("wait closed")}));
    EXPECT_EQ(f.prompter.messages, QStringList{QStringLiteral("Pressel | Невозможно произвести расчет!")});
    EXPECT_EQ(f.prompter.icons.value(0), MessageIcon::Error);
}

// A wanted length shorter than the spring's ends: the stage stops, the wait window closes, and the
// message names the length to change instead of a floating-point error.
TEST_F(DesignFormTest, LengthThatHoldsNoCoilsIsNamedAndFocused) {
    ProjectCalcWindow window(f.core, f.plugin, nullptr);
    window.show();
    window.Edit(ProjectField::L2)->setText(QStringLiteral("3"));
    emit window.Edit(ProjectField::L2)->textEdited(QStringLiteral("3"));
    ASSERT_DOUBLE_EQ(f.core.state.targetL2, 3);
    window.ClickOk();
    EXPECT_EQ(window.WaitWindow(), nullptr);
    ASSERT_EQ(f.prompter.messages.size(), 1);
    EXPECT_EQ(f.prompter.messages[0].toStdString(), "Pressel | Невозможно произвести расчет!\nИзмените значение L2.");
    EXPECT_TRUE(window.Logic().IsRed(ProjectField::L2));
    EXPECT_EQ(window.Logic().FocusField(), ProjectField::L2);
    EXPECT_TRUE(window.Logic().FieldChanged(ProjectField::L2, QStringLiteral("35")));
    EXPECT_FALSE(window.Logic().IsRed(ProjectField::L2));
}

// The nearest standard diameter of the stroke search is often the one the allowable stress gave: its two variants
// are then found twice, and each is listed once.
TEST_F(DesignFormTest, EveryVariantIsListedOnce) {
    for (const auto& [field, text] : {std::pair{ProjectField::Diam, "20"}, {ProjectField::Clearance, "0.1"},
                                      {ProjectField::F1, "0"}, {ProjectField::F2, "100"}, {ProjectField::H, "35"},
                                      {ProjectField::L2, "35"}}) {
        ASSERT_TRUE(logic.FieldChanged(field, QString::fromLatin1(text))) << text;
    }
    ASSERT_EQ(logic.ClickOk(), DesignClick::Searched);
    const CandidateLists& c = f.core.candidates;
    ASSERT_GE(c.count, 2);
    for (int i = 1; i < c.count; ++i) {
        for (int j = 1; j < i; ++j) {
            EXPECT_FALSE(c.d[std::size_t(i)] == c.d[std::size_t(j)] && c.n[std::size_t(i)] == c.n[std::size_t(j)])
                << "rows " << j << " and " << i << ": d " << c.d[std::size_t(i)] << ", n " << c.n[std::size_t(i)];
        }
    }
}

TEST_F(DesignFormTest, WindowShowsOnlyF1RedAndIsPictured) {
    ProjectCalcWindow window(f.core, f.plugin, nullptr);
    window.setWindowTitle(f.plugin.FormCaption(SpringRoad::Project));
    window.show();
    ASSERT_TRUE(suite::testing::WaitForExposed(window.windowHandle()));
    window.grab().save(plugins::pressel::testing::ScreenshotPath(QStringLiteral("design-form.png")));

    QLineEdit* f1 = window.Edit(ProjectField::F1);
    f1->setFocus();
    f1->selectAll();
    QTest::keyClicks(f1, QStringLiteral("100"));
    EXPECT_EQ(f1->text(), QStringLiteral("100"));
    QTest::mouseClick(window.OkButton(), Qt::LeftButton);
    EXPECT_EQ(f1->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_EQ(window.Edit(ProjectField::F2)->palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(window.Edit(ProjectField::Clearance)->palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(QApplication::focusWidget(), f1);

    // "," goes in as typed and "." as the comma the window shows numbers with; a seventh character does not go in.
    QLineEdit* diam = window.Edit(ProjectField::Diam);
    diam->setFocus();
    diam->clear();
    QTest::keyClicks(diam, QStringLiteral("25,5x1234"));
    EXPECT_EQ(diam->text(), QStringLiteral("25,512"));
    EXPECT_DOUBLE_EQ(f.core.state.D1, 25.512);
    diam->clear();
    QTest::keyClicks(diam, QStringLiteral("22.5"));
    EXPECT_EQ(diam->text(), QStringLiteral("22,5"));
    EXPECT_DOUBLE_EQ(f.core.state.D1, 22.5);
    diam->clear();
    QTest::keyClicks(diam, QStringLiteral("25,512"));
    EXPECT_DOUBLE_EQ(f.core.state.D1, 25.512);

    // Class 3 with category 4 through the widgets.
    QTest::keyClicks(window.Edit(ProjectField::Type), QStringLiteral("\b4"));
    window.Edit(ProjectField::Klass)->setText(QString());
    QTest::keyClicks(window.Edit(ProjectField::Klass), QStringLiteral("3"));
    EXPECT_EQ(window.Edit(ProjectField::Type)->text(), QStringLiteral("3"));
    EXPECT_EQ(window.MaterialBox()->currentText(), QStringLiteral("60С2А"));
}

// Ctrl+L opens the file dialog of "Загрузить данные": a file name typed right after it, back to back, is all in the
// dialog's name field, as it is on the other platform where keys wait for the window that has the keyboard.
class DesignFormOnDisplay : public DesignFormTest {};

TEST_F(DesignFormOnDisplay, TheNameTypedRightAfterCtrlLIsAllInTheFileDialog) {
    SUITE_REQUIRE_DISPLAY();
    SUITE_REQUIRE_PROGRAM(xdotool, "xdotool", "xdotool");
    ApplicationScope call;
    ProjectCalcWindow window(f.core, f.plugin, nullptr);
    ASSERT_TRUE(plugins::testing::ShowWithKeyboard(window));
    const QStringList keys{QStringLiteral("ctrl+l"), QStringLiteral("i"), QStringLiteral("n"), QStringLiteral("p"),
                           QStringLiteral("u"),      QStringLiteral("t"), QStringLiteral("period"), QStringLiteral("c"),
                           QStringLiteral("c"),      QStringLiteral("s")};
    EXPECT_EQ(plugins::testing::TypedIntoOpenedWindow(xdotool, window, keys, QStringLiteral("QFileDialog"),
                                                      QStringLiteral("fileNameEdit"), QStringLiteral("input.ccs")),
              QStringLiteral("input.ccs"));
}

}  // namespace

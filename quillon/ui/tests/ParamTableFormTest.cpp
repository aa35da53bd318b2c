#include "quillon/ui/ParamTableForm.h"
#include "quillon/ui/ParamTableWindow.h"
#include "quillon/ui/tests/UiTestSupport.h"

#include "quillon/component/BrowserWindow.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/ParamTable.h"
#include "quillon/component/TreeNodes.h"

#include "platform/testing/ControlsShown.h"
#include "platform/testing/WindowWaiting.h"
#include "platform/testing/Waiting.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLocale>
#include <QTableView>

#include <gtest/gtest.h>

namespace quillon {
namespace {

// The scripted side of a modal window: the loop runs the script and ends with the result it set.
class ScriptedView : public ModalView {
public:
    std::function<void()> script;
    int result = 0;
    int Exec() override {
        result = 0;
        if (script)
            script();
        return result;
    }
    void Done(int r) override { result = r; }
};

// The main window as the table window sees it: only its command.
class CommandHolder : public BrowserWindow {
public:
    void initForm(SISystemState&) override {}
    bool initEx() override { return true; }
    int ShowModal() override { return 0; }
};

class UiParamTableFormTest : public testing::InProcessContentTest {
protected:
    void SetUp() override {
        InProcessContentTest::SetUp();
        LoadCatalog();
    }
    ParamTable& table(const char* oid, const char* ort) {
        AbstractNode* node = Instantized(QLatin1String(oid));
        EXPECT_NE(node, nullptr);
        auto* part = dynamic_cast<AbstractPartNode*>(node);
        ParamTable* pt = part->GetInstanceHolder()->GetPTByOrtName(QString::fromUtf8(ort));
        EXPECT_NE(pt, nullptr);
        return *pt;
    }
    int column(ParamTable& pt, const char* name) {
        const int col = pt.ColumnByName(QString::fromUtf8(name));
        EXPECT_GE(col, 0) << name;
        return col;
    }
    CommandHolder main;
};

TEST_F(UiParamTableFormTest, AFilterLeavingNoRowKeepsTheTotalAndTheFilterLists) {
    ParamTable& pt = table("CLS_BOLT_GOST7798", "Основные параметры");
    ParamTableForm form(&state, &main);
    form.AssignPT(&pt, &state, {255});
    form.FillTableFromPT();
    EXPECT_EQ(form.TotalText(), QStringLiteral("Всего: 39"));
    const int diameter = column(pt, "[Резьба]Диаметр резьбы, мм");
    const int length = column(pt, "[Размеры]Длина, мм");
    form.ApplyFilter(diameter, QStringLiteral("6"));
    EXPECT_EQ(form.TotalText(), QStringLiteral("Всего: 6"));
    const QStringList lengths = form.FilterItems(length);
    EXPECT_EQ(lengths, QStringList({"*", "30", "35", "40", "45", "50", "60"}));
    // Choosing the item the cell shows already changes nothing.
    form.ApplyFilter(diameter, QStringLiteral("6"));
    EXPECT_EQ(form.Rows().Count(), 6);
    // Filters set together that no row meets (no M6 bolt is 160 long): the list empties, the window keeps
    // its total and filter lists.
    form.ApplyFilter(diameter, QStringLiteral("*"));
    const QStringList allLengths = form.FilterItems(length);
    pt.SetFilter(diameter, QStringLiteral("6"));
    pt.SetFilter(length, QStringLiteral("160"));
    ASSERT_EQ(pt.GetFilter(length), QStringLiteral("160"));
    pt.GenerateTable();
    form.FillTableFromPT();
    EXPECT_EQ(form.Rows().Count(), 0);
    EXPECT_EQ(form.TotalText(), QStringLiteral("Всего: 39"));
    EXPECT_EQ(form.FilterItems(length), allLengths);
}

TEST_F(UiParamTableFormTest, ARejectedFreeValueKeepsThePreviousFilter) {
    ParamTable& pt = table("CLS_HOLE_ISO273", "Основные параметры");
    ParamTableForm form(&state, &main);
    form.AssignPT(&pt, &state, {255});
    form.FillTableFromPT();
    const int depth = column(pt, "Глубина, мм [1;200]");
    ASSERT_TRUE(form.IsFreeColumn(depth));
    form.ApplyFilter(depth, QStringLiteral("12,5"));
    EXPECT_EQ(pt.GetFilter(depth), QStringLiteral("12.5"));
    EXPECT_EQ(form.Rows().Count(), 15);
    // Out of its range: the server is not even asked, the old value stays and the list is refilled with it.
    form.ApplyFilter(depth, QStringLiteral("500"));
    EXPECT_EQ(pt.GetFilter(depth), QStringLiteral("12.5"));
    EXPECT_EQ(form.FilterText(depth), DisplayValueText(QStringLiteral("12.5")));
    EXPECT_EQ(form.Rows().Count(), 15);
}

// The filter row speaks the display separator too: a list's numbers, the value a free cell holds and the measured
// value show it; a number chosen or typed with it (or with ".") is the table's number.
TEST_F(UiParamTableFormTest, TheFilterRowShowsAndTakesTheDisplayDecimalSeparator) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    ParamTable& bolt = table("CLS_BOLT_GOST7798", "Основные параметры");
    ParamTableForm form(&state, &main);
    form.AssignPT(&bolt, &state, {255});
    form.FillTableFromPT();
    const int pitch = column(bolt, "[Резьба]Шаг резьбы, мм");
    EXPECT_TRUE(form.FilterItems(pitch).contains(QStringLiteral("1,25"))) << form.FilterItems(pitch).join(u'|').toStdString();
    EXPECT_FALSE(form.FilterItems(pitch).join(u'|').contains(u'.'));
    form.ApplyFilter(pitch, QStringLiteral("1,25"));
    EXPECT_EQ(bolt.GetFilter(pitch), QStringLiteral("1.25"));
    EXPECT_EQ(form.FilterText(pitch), QStringLiteral("1,25"));
    EXPECT_EQ(form.Rows().Count(), 7);
    // The same choice again changes nothing; "*" lets every row through again.
    form.ApplyFilter(pitch, QStringLiteral("1,25"));
    EXPECT_EQ(form.Rows().Count(), 7);
    form.ApplyFilter(pitch, QStringLiteral("*"));
    EXPECT_EQ(form.Rows().Count(), 39);
    form.ShowMeasureValue(QStringLiteral("37.5"));
    EXPECT_EQ(form.Controls().Text(QStringLiteral("edMeasureValue")), QStringLiteral("37,5"));

    ParamTable& hole = table("CLS_HOLE_ISO273", "Основные параметры");
    ParamTableForm free(&state, &main);
    free.AssignPT(&hole, &state, {255});
    free.FillTableFromPT();
    const int depth = column(hole, "Глубина, мм [1;200]");
    free.ApplyFilter(depth, QStringLiteral("12,5"));
    EXPECT_EQ(hole.GetFilter(depth), QStringLiteral("12.5"));
    EXPECT_EQ(free.FilterText(depth), QStringLiteral("12,5"));
    free.ApplyFilter(depth, QStringLiteral("13.5"));
    EXPECT_EQ(free.FilterText(depth), QStringLiteral("13,5"));
    QLocale::setDefault(before);
}

// The separator is the component's setting: the system's locale does not change it.
TEST_F(UiParamTableFormTest, NumbersShowTheComponentsDecimalSeparatorWhateverTheLocale) {
    ParamTable& pt = table("CLS_HOLE_ISO273", "Основные параметры");
    const int depth = column(pt, "Глубина, мм [1;200]");
    ASSERT_TRUE(pt.SetFreeValue(depth, QStringLiteral("12.5")));
    pt.GenerateTable();
    const QLocale before;
    for (const auto& [locale, expected] : {std::pair{"ru_RU", "12,5"}, std::pair{"en_US", "12,5"}, std::pair{"C", "12,5"}}) {
        QLocale::setDefault(QLocale(QLatin1String(locale)));
        ParamTableForm form(&state, &main);
        form.AssignPT(&pt, &state, {255});
        form.FillTableFromPT();
        ASSERT_GT(form.Rows().Count(), 0);
        EXPECT_EQ(form.Rows().Cell(0, depth), QString::fromLatin1(expected)) << locale;
    }
    QLocale::setDefault(before);
}

TEST_F(UiParamTableFormTest, ModalResultsOfTheButtonsAndKeys) {
    ParamTable& pt = table("CLS_BOLT_GOST7798", "Основные параметры");
    ScriptedView view;
    ParamTableForm form(&state, &main);
    form.SetView(&view);
    form.AssignPT(&pt, &state, {255});
    form.FillTableFromPT();
    // OK with a row gives 43; a double click 42; Cancel 2; Esc in the filter row -1.
    const auto runWith = [&](const std::function<void()>& script) {
        view.script = script;
        return form.ShowModal();
    };
    EXPECT_EQ(runWith([&] { form.btnApplyClick(); }), ParamTableForm::mrOk);
    EXPECT_EQ(runWith([&] { form.RowDoubleClick(); }), ParamTableForm::mrDoubleClick);
    EXPECT_EQ(runWith([&] { form.btnCancelClick(); }), ParamTableForm::mrCancel);
    EXPECT_EQ(runWith([&] { form.FilterEscape(); }), ParamTableForm::mrFilterEscape);
    main.Command = 3 * 256;
    EXPECT_EQ(runWith([&] { form.MeasureClick(ParamTableForm::mtDiameter); }), ParamTableForm::mrMeasure);
    EXPECT_EQ(main.Command, 3 * 256 + 3);
    // A focused row is the table's selected row at once (a cancelled window leaves it so).
    form.FocusRow(4);
    EXPECT_EQ(pt.SelectedRow(), form.Rows().Row(4));
    form.FocusMiddleRow();
    EXPECT_EQ(form.SelectedRow(), 19);
    // No row chosen: OK does not close.
    ParamTableForm empty(&state, &main);
    empty.SetView(&view);
    view.script = [&] { empty.btnApplyClick(); };
    EXPECT_EQ(empty.ShowModal(), 0);
}

TEST_F(UiParamTableFormTest, TheMeasureGroupShowsOnlyWithMeasureFlags) {
    for (quint32 flags : {0u, 1u, 2u, 4u, 8u, 16u, 32u, 64u, 31u}) {
        state.ShowParams = flags;
        ParamTableForm form(&state, &main);
        const bool shown = (flags & 31u) != 0;
        for (const char* name : {"tbMeasureLength", "tbMeasureWidth", "tbMeasureDiameter", "tbMeasureAngle",
                                 "tbMeasureThread", "tbMeasureSeparator"})
            EXPECT_EQ(form.Controls().Visible(QLatin1String(name)), shown) << flags << " " << name;
    }
    state.DocumentID = QStringLiteral("2D");
    EXPECT_FALSE(ParamTableForm(&state, &main).Controls().Enabled(QStringLiteral("tbMeasureThread")));
    state.DocumentID = QStringLiteral("3DSolid");
    EXPECT_TRUE(ParamTableForm(&state, &main).Controls().Enabled(QStringLiteral("tbMeasureThread")));
}

TEST_F(UiParamTableFormTest, TheColumnLayoutFollowsTheFilterGrid) {
    ParamTable& pt = table("CLS_BOLT_GOST7798", "Основные параметры");
    ParamTableForm form(&state, &main);
    form.AssignPT(&pt, &state, {1});
    EXPECT_EQ(form.FilterLayout().ColumnVisibleIndex(1), -1);
    EXPECT_EQ(form.FilterLayout().ColumnVisibleIndex(2), 1);
    form.FilterLayout().MoveColumn(5, 0);
    form.FilterColumnMoved();
    EXPECT_EQ(form.TableLayout().LogicalAt(0), 5);
    form.FilterColumnResized(5, 140);
    EXPECT_EQ(form.TableLayout().At(5).width, 140);
    // Sorting by a column keeps the chosen row chosen.
    form.FillTableFromPT();
    form.FocusRow(0);
    PTRow* chosen = form.Rows().Row(0);
    form.SortByColumn(column(pt, "[Размеры]Длина, мм"), Qt::DescendingOrder);
    EXPECT_EQ(form.Rows().Row(form.SelectedRow()), chosen);
    EXPECT_EQ(form.Rows().Cell(0, column(pt, "[Размеры]Длина, мм")), QStringLiteral("90"));
}

TEST_F(UiParamTableFormTest, TheWidgetShowsTheFiltersAndPassesAChoiceOn) {
    ParamTable& pt = table("CLS_BOLT_GOST7798", "Основные параметры");
    ParamTableForm form(&state, &main);
    form.AssignPT(&pt, &state, {255});
    form.FillTableFromPT();
    ParamTableDialog dialog(form, nullptr);
    const int diameter = column(pt, "[Резьба]Диаметр резьбы, мм");
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("filterCombo%1").arg(diameter));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), "*");
    const int at = combo->findText(QStringLiteral("10"));
    ASSERT_GE(at, 0);
    emit combo->activated(at);
    EXPECT_EQ(form.Rows().Count(), 11);
    EXPECT_EQ(dialog.RowGrid()->model()->rowCount(), 11);
    EXPECT_EQ(dialog.RowGrid()->currentIndex().row(), 0);
    dialog.resize(800, 500);
    EXPECT_TRUE(dialog.grab().save(testing::ScreenshotFolder() + QStringLiteral("/ParamTableWindow.png")));
}

// The table's headers are its columns' names in words with their units, whole (on two lines where one is too wide),
// the tip the whole name; on a screen of 1024 x 768 and on one of 1280 x 1024 the window opens wide enough for all
// seven columns of a stud's table: the list does not scroll sideways and cuts no value.
TEST_F(UiParamTableFormTest, TheHeadersAreWordsWithUnitsAndEveryColumnIsShownWhole) {
    ParamTable& pt = table("CLS_STUD_GOST22032", "Основные параметры");
    ParamTableForm form(&state, &main);
    form.AssignPT(&pt, &state, {});
    form.FillTableFromPT();
    const int pitch = column(pt, "[Резьба]Шаг резьбы ввинчиваемого конца, мм");
    EXPECT_EQ(form.FilterHeader(column(pt, "[Размеры]Длина, мм")), QStringLiteral("Длина, мм"));
    EXPECT_EQ(form.FilterHeader(pitch), QStringLiteral("Шаг резьбы ввинчиваемого конца, мм"));
    ParamTableDialog dialog(form, nullptr);
    const QHeaderView* header = dialog.FilterGrid()->horizontalHeader();
    const QString shown = header->model()->headerData(pitch, Qt::Horizontal).toString();
    EXPECT_EQ(QString(shown).replace(u'\n', u' '), form.FilterHeader(pitch));
    EXPECT_EQ(header->model()->headerData(pitch, Qt::Horizontal, Qt::ToolTipRole).toString(),
              QStringLiteral("[Резьба]Шаг резьбы ввинчиваемого конца, мм"));
    dialog.show();
    ASSERT_TRUE(suite::testing::WaitForExposed(dialog.windowHandle()));
    for (const QSize screen : {QSize(1024, 768), QSize(1280, 1024)}) {
        dialog.FitColumnsOn(QRect(QPoint(0, 0), screen));
        const auto faultsShown = [&] {
            QStringList faults = suite::testing::CellTextsNotShown(*dialog.RowGrid()) + suite::testing::TextsNotShown(dialog);
            for (int col = 0; col < header->count(); ++col)
                if (header->sectionSize(col) < header->sectionSizeHint(col))
                    faults << QStringLiteral("header \"%1\" cut").arg(header->model()->headerData(col, Qt::Horizontal).toString());
            return faults;
        };
        suite::testing::WaitUntil([&] { return faultsShown().isEmpty(); });
        EXPECT_LE(dialog.frameGeometry().width(), screen.width());
        const QStringList faults = faultsShown();
        EXPECT_TRUE(faults.isEmpty()) << screen.width() << "x" << screen.height() << ":\n" << faults.join(u'\n').toStdString();
        EXPECT_TRUE(dialog.grab().save(testing::ScreenshotFolder() +
                                       QStringLiteral("/ParamTableWindow-%1x%2.png").arg(screen.width()).arg(screen.height())));
    }
}

}  // namespace
}  // namespace quillon

/*
 * Checks a table view whose rows are untyped object pointers from a caller's list and whose cells
 * are supplied by callbacks. The data source turns rows into objects, the controller holds the
 * columns, the focus and the events, and the tests read and write through the Qt model in front of
 * them. A cell request passes the row's object and the column's binding index to OnGetValueEvent,
 * and an edit goes the other way through OnSetValueEvent. The last test covers the variant whose
 * rows are strings with attached objects.
 */
#include "materials/controls/ListDataSource.h"

#include <gtest/gtest.h>

namespace materials {
namespace {

struct GridRowObject {
    QString name;
    int weight;
};

class ControlsListView : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* caption : {"Имя", "Вес", "Примечание"}) view.AddColumn(QString::fromUtf8(caption));
        // Set before Loaded, which raises it; attached afterwards it would leave prepared empty.
        view.GetDataController().OnPrepareColumn = [this](TListColumn& c) { prepared << c.Caption; };
        view.Loaded();
    }
    QVariant Cell(int row, int column) const {
        return view.model()->data(view.model()->index(row, column), Qt::DisplayRole);
    }
    void ShowNamesAndWeights() {
        view.GetDataController().OnGetValueEvent = [](TCustomListDataSource*, void* o, int, int binding) -> QVariant {
            auto* row = static_cast<GridRowObject*>(o);
            // Both branches are wrapped in QVariant because a QString and an int have no common
            // type for the conditional operator.
            return binding == 0 ? QVariant(row->name) : QVariant(row->weight);
        };
    }

    // The objects and the list are declared before the view, so they are still alive when the view
    // is destroyed.
    GridRowObject a{"a", 1}, b{"b", 2}, c{"c", 3};
    TList list;
    TListTableView view;
    QStringList prepared;
};

TEST_F(ControlsListView, LoadingBindsColumnsByTheirIndexAndPreparesEach) {
    const auto& columns = view.GetDataController().Columns();
    ASSERT_EQ(columns.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(columns[i].BindingIndex, i);
        // The weight column is bound as a string as well: loading does not look at the values.
        // BindColumn is the way to give a column another type.
        EXPECT_EQ(columns[i].ValueType, QMetaType(QMetaType::QString));
    }
    EXPECT_EQ(prepared, (QStringList{"Имя", "Вес", "Примечание"}));
}

TEST_F(ControlsListView, NoListNoRowsAndNewEntriesOnlyAfterDataChanged) {
    EXPECT_EQ(view.model()->rowCount(), 0);
    list << &a << &b;
    view.GetDataSource()->SetList(&list);
    EXPECT_EQ(view.model()->rowCount(), 2);
    list << &c;
    // A plain list sends no signal, so the view keeps its old count of 2 although the list now has
    // three entries.
    EXPECT_EQ(view.model()->rowCount(), 2);
    // No second SetList is needed: the source refers to the caller's list instead of copying it,
    // so that list must live as long as the source uses it.
    view.DataChanged();
    EXPECT_EQ(view.model()->rowCount(), 3);
    EXPECT_EQ(view.GetDataSource()->GetObject(2), &c);
    // With three entries, index 3 is one past the end and gives null.
    EXPECT_EQ(view.GetDataSource()->GetObject(3), nullptr);
    view.GetDataSource()->SetList(nullptr);
    EXPECT_EQ(view.model()->rowCount(), 0);
}

TEST_F(ControlsListView, CellsComeFromTheOwnersEventWithRowObjectAndBinding) {
    list << &a << &b;
    view.GetDataSource()->SetList(&list);
    EXPECT_EQ(Cell(1, 0).toString(), QString()) << "without the event every cell is empty";
    ShowNamesAndWeights();
    EXPECT_EQ(Cell(1, 0).toString(), QStringLiteral("b"));
    EXPECT_EQ(Cell(1, 1).toInt(), 2);
}

TEST_F(ControlsListView, EditsGoToTheOwnerOrAreDropped) {
    list << &a;
    view.GetDataSource()->SetList(&list);
    ShowNamesAndWeights();
    // Without a set event the model answers false, which tells an editor that the value was not
    // taken, and the object keeps its name.
    EXPECT_FALSE(view.model()->setData(view.model()->index(0, 0), QStringLiteral("z"), Qt::EditRole));
    EXPECT_EQ(Cell(0, 0).toString(), QStringLiteral("a"));
    view.GetDataController().OnSetValueEvent = [](TCustomListDataSource*, void* o, int, int binding, const QVariant& v) {
        if (binding == 0) static_cast<GridRowObject*>(o)->name = v.toString();
    };
    EXPECT_TRUE(view.model()->setData(view.model()->index(0, 0), QStringLiteral("z"), Qt::EditRole));
    EXPECT_EQ(a.name, QStringLiteral("z"));
}

TEST_F(ControlsListView, ABooleanColumnIsACheckBoxPostedAtOnce) {
    struct Row {
        bool on;
    } first{true}, second{false};
    TList rows{&first, &second};
    // A view of its own, since the fixture's columns are already bound as strings. Loaded is not
    // called here; BindColumn prepares the column instead.
    TListTableView checks;
    checks.AddColumn(QString());
    checks.BindColumn(0, QMetaType(QMetaType::Bool));
    checks.GetDataSource()->SetList(&rows);
    checks.GetDataController().OnGetValueEvent = [](TCustomListDataSource*, void* o, int, int) -> QVariant {
        return static_cast<Row*>(o)->on;
    };
    QAbstractItemModel& model = *checks.model();
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model.data(model.index(1, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::DisplayRole).isValid()) << "no text beside the box";
    checks.GetDataController().OnSetValueEvent = [](TCustomListDataSource*, void* o, int, int, const QVariant& v) {
        static_cast<Row*>(o)->on = v.toBool();
    };
    // Both directions are tried, second from false to true and first from true to false, and the
    // objects are read right after setData, with no separate posting step.
    EXPECT_TRUE(model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(second.on);
    EXPECT_TRUE(model.setData(model.index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(first.on);
}

TEST_F(ControlsListView, FocusFollowsObjectsInTheList) {
    list << &a << &b;
    view.GetDataSource()->SetList(&list);
    TCustomListDataController& controller = view.GetDataController();
    EXPECT_TRUE(controller.FocusObject(&b));
    EXPECT_EQ(controller.GetFocusedIndex(), 1);
    // An object that is not in the list leaves the focus where it was, at row 1, instead of
    // clearing it.
    EXPECT_FALSE(controller.FocusObject(&c));
    EXPECT_EQ(controller.GetFocusedIndex(), 1);
}

TEST(ControlsStringListView, RowsCarryTheStringsObjectsAndColumnsAreBoundInCode) {
    GridRowObject x{"x", 0};
    TStringList strings{{QStringLiteral("first"), nullptr}, {QStringLiteral("second"), &x}, {QStringLiteral("third"), &x}};
    TStringListTableView view;
    view.AddColumn(QStringLiteral("Текст"));
    view.BindColumn(0, QMetaType(QMetaType::QString));
    view.GetDataSource()->SetStrings(&strings);
    // The event goes by the row number because the object cannot tell the rows apart: the first
    // string has none, and the other two share x.
    view.GetDataController().OnGetValueEvent = [&](TCustomListDataSource*, void*, int row, int) -> QVariant {
        return strings[row].Text;
    };
    EXPECT_EQ(view.model()->rowCount(), 3);
    // x is attached to rows 1 and 2, and the search gives the first match.
    EXPECT_EQ(view.GetDataSource()->GetRecordIndex(&x), 1);
    EXPECT_EQ(view.model()->data(view.model()->index(2, 0), Qt::DisplayRole).toString(), QStringLiteral("third"));
}

}  // namespace
}  // namespace materials

// Contexts, property-definition filters and the ordering of values, driven as a user drives them.

#include "materials/model/ModelCast.h"
#include "materials/propdefs/PropDefManagerLogic.h"
#include "materials/propvalues/ContextWindows.h"
#include "materials/propvalues/OrderingProperties.h"
#include "materials/propvalues/PropDefFilters.h"
#include "materials/propvalues/tests/PropValuesFixture.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QTreeWidget>

namespace materials::catalogtest {
namespace {

// ---- ordering ----

TEST(OrderingProperties, DMovedToTheTopUserDefinedWithoutTemplateWritesUDIOMinus) {
    // The key reads from left to right: A for alphabetical or U for user defined, the three rows
    // in their order, then + or - for the template. "AIOD+" is thus alphabetical, rows I, O, D,
    // with the template.
    TOrderingPropertiesLogic logic(QStringLiteral("AIOD+"));
    EXPECT_TRUE(logic.Alphabetical());
    EXPECT_EQ(logic.Rows(), u"IOD"_qs);
    // Row 2 of "IOD" is D, the last one, so it can move up but not down.
    logic.Focus(2);
    EXPECT_TRUE(logic.TemplateVisible());
    EXPECT_FALSE(logic.CanMoveDown());
    // The focus travels with the moved row: IOD becomes IDO and then DIO, and D is focused at row
    // 0.
    logic.MoveUp();
    logic.MoveUp();
    EXPECT_EQ(logic.Focused(), 0);
    EXPECT_FALSE(logic.CanMoveUp());
    // The row order is kept while the kind is alphabetical.
    EXPECT_EQ(logic.Data(), u"ADIO+"_qs);
    logic.SetAlphabetical(false);
    logic.SetByTemplate(false);
    EXPECT_EQ(logic.Data(), u"UDIO-"_qs);
    // What this dialog never writes is read as the default.
    EXPECT_EQ(TOrderingPropertiesLogic(QStringLiteral("XX")).Data(), u"AIOD+"_qs);
    EXPECT_EQ(TOrderingPropertiesLogic(QStringLiteral("UIIO+")).Data(), u"AIOD+"_qs);
}

// Three property groups nested in one another, Механические, Прочность and Твёрдость, with
// Тепловые beside them. The depth lets the filter tests see marks pass through a middle level, and
// the fourth group shows where a sub-tree ends.
class ValuesWindowsTest : public PropValuesFixture {
protected:
    ValuesWindowsTest() {
        group = PropGroup(QStringLiteral("Механические"), common);
        strength = PropGroup(QStringLiteral("Прочность"), common, group);
        hardness = PropGroup(QStringLiteral("Твёрдость"), common, strength);
        thermal = PropGroup(QStringLiteral("Тепловые"), common);
    }
    om::Object* group;
    om::Object* strength;
    om::Object* hardness;
    om::Object* thermal;
};

TEST_F(ValuesWindowsTest, ANewUserGetsTheDefaultOrderAndOkWritesTheKey) {
    // No key was written by this test before, so asking for it is already enough to get one with
    // the default order.
    TConfigKey* key = SortPropertiesKey(*space);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->data(), u"AIOD+"_qs);
    Script({[](QDialog& d) {
        auto& w = dynamic_cast<TfrmOrderingProperties&>(d);
        w.UserButton()->setChecked(true);
        EXPECT_TRUE(w.RowsPanel()->isVisible());
        // The same steps as in the logic test above, now through the widgets: D starts at row 2
        // and two moves take it to the top.
        w.Rows()->setCurrentRow(2);
        w.UpAction()->trigger();
        w.UpAction()->trigger();
        EXPECT_TRUE(w.TemplateAction()->isVisible());
        w.TemplateAction()->setChecked(false);
        Shot(w, QStringLiteral("OrderingProperties"));
        // Accepted is returned without a click on OK, so the key is written because of the
        // dialog's result.
        return int(QDialog::Accepted);
    }});
    EXPECT_TRUE(ExecuteOrderingProperties(*space));
    EXPECT_EQ(SortPropertiesKey(*space)->data(), u"UDIO-"_qs);
}

// ---- filters ----

TEST_F(ValuesWindowsTest, TogglingTakesWholeSubTreesAndNamesMustBeNew) {
    TPropDefFilterLogic logic(*space);
    logic.Load();
    // With no filter there is nothing to delete, nor can node 0 be selected; both are checked
    // before the first filter is added.
    EXPECT_FALSE(logic.CanDelete());
    EXPECT_FALSE(logic.CanSelect(0));
    ASSERT_TRUE(logic.AddFilter(QStringLiteral("Прочность")));
    EXPECT_EQ(logic.Chosen(), u"Прочность"_qs);
    // Node order: Механические, Прочность, Твёрдость, Тепловые.
    ASSERT_EQ(logic.Nodes().size(), 4u);
    logic.Toggle(2);  // Твёрдость alone
    EXPECT_EQ(logic.MarkOf(2), TPropDefFilterLogic::mkMarked);
    // Механические is two levels above the marked node, so a partial mark must climb past the
    // direct parent.
    EXPECT_EQ(logic.MarkOf(0), TPropDefFilterLogic::mkPartly);
    logic.Toggle(0);  // partly marked: the whole sub-tree in
    for (int node : {0, 1, 2}) EXPECT_EQ(logic.MarkOf(node), TPropDefFilterLogic::mkMarked) << node;
    // Тепловые is beside the toggled sub-tree, not in it, and must keep its state.
    EXPECT_EQ(logic.MarkOf(3), TPropDefFilterLogic::mkNone);
    logic.Toggle(0);  // marked: the whole sub-tree out, the descendant marked on its own too
    for (int node : {0, 1, 2}) EXPECT_EQ(logic.MarkOf(node), TPropDefFilterLogic::mkNone) << node;
    // Its own name again is refused.
    EXPECT_FALSE(logic.RenameFilter(QStringLiteral("Прочность")));
    EXPECT_EQ(boxes.Last().Text, u"Фильтр \"Прочность\" уже существует"_qs);
    // Adding is held to the same rule as renaming. The single name at the end shows that the
    // refused filter left nothing behind.
    EXPECT_FALSE(logic.AddFilter(QStringLiteral("Прочность")));
    EXPECT_TRUE(logic.RenameFilter(QStringLiteral("Механика")));
    EXPECT_EQ(logic.FilterNames(), QStringList{u"Механика"_qs});
}

TEST_F(ValuesWindowsTest, OkWithoutChangesAnswersFalse) {
    {
        // The inner block ends this logic before the dialog opens. The filter itself stays in the
        // space, as the count of one at the end shows.
        TPropDefFilterLogic logic(*space);
        logic.Load();
        logic.AddFilter(QStringLiteral("Тепло"));
        logic.Toggle(3);
    }
    Script({[](QDialog& d) {
        auto& w = dynamic_cast<TfrmPropDefFilter&>(d);
        ProcessEvents();
        Shot(w, QStringLiteral("PropDefFilter"));
        // Accepted with nothing altered, to show that the answer depends on a change and not on OK
        // alone.
        return int(QDialog::Accepted);
    }});
    QString name = QStringLiteral("x");
    EXPECT_FALSE(ExecutePropDefFilterManager(*space, name));
    EXPECT_EQ(GetPropDefFilterList(*space).size(), 1u);
}

// ---- contexts ----

class ContextsTest : public ValuesWindowsTest {
protected:
    // The base constructor has already run, so its Механические group can take the note definition
    // used by the values here.
    ContextsTest() {
        contexts = Group(QStringLiteral("ContextGroup"), QStringLiteral("Условия"));
        sub = Group(QStringLiteral("ContextGroup"), QStringLiteral("Испытания"), contexts);
        winter = Leaf(QStringLiteral("Context"), QStringLiteral("Зима"), contexts);
        summer = Leaf(QStringLiteral("Context"), QStringLiteral("Лето"), contexts);
        metals = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Металлы"));
        steel = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 45"), metals);
        note = Leaf(QStringLiteral("PropDef"), QStringLiteral("Примечание"), group);
        note->set(u"propType", om::Value(qint32(2)));
    }
    // Returns the new value so that a test can follow its context link after a reassignment or
    // deletion.
    TPropValue* Value(om::Object* holder, om::Object* context, const QString& text) {
        auto* v = system->create<TPropValue>();
        v->setPropDef(ModelCast<TPropDef>(note));
        v->setPropHavingObject(ModelCast<TPropHavingObject>(holder));
        v->setContext(ModelCast<TContext>(context));
        v->setFormatType(4);
        v->setTextValue(text);
        return v;
    }
    om::Object* contexts;
    om::Object* sub;
    om::Object* winter;
    om::Object* summer;
    om::Object* metals;
    om::Object* steel;
    om::Object* note;
};

TEST_F(ContextsTest, SelectingCancelledAnswersTheGivenContextAndAGroupCannotBeChosen) {
    Script({[](QDialog&) { return int(QDialog::Rejected); }});
    // A cancelled choice keeps what the caller had: winter stays winter here, and null stays null
    // below.
    EXPECT_EQ(SelectContext(*space, ModelCast<TContext>(winter), false), ModelCast<TContext>(winter));
    Script({[](QDialog&) { return int(QDialog::Rejected); }});
    EXPECT_EQ(SelectContext(*space, nullptr, true), nullptr);
    Script({[this](QDialog& d) {
        auto& w = dynamic_cast<TfrmContextManager&>(d);
        auto& tree = *static_cast<TCatalogTreeModel*>(w.TreeView()->model());
        // The window opens with the given context as the current node.
        EXPECT_EQ(tree.ObjectAt(w.TreeView()->currentIndex()), winter);
        // Испытания is a group: it can be the current node, but OK stays disabled until a context
        // such as Лето is chosen.
        w.TreeView()->setCurrentIndex(tree.Locate(sub));
        EXPECT_FALSE(w.OkButton()->isEnabled());
        w.TreeView()->setCurrentIndex(tree.Locate(summer));
        EXPECT_TRUE(w.OkButton()->isEnabled());
        EXPECT_EQ(w.OkButton()->text(), u"Вы&брать"_qs);
        Shot(w, QStringLiteral("ContextManager"));
        w.OkButton()->click();
        return d.result();
    }});
    EXPECT_EQ(SelectContext(*space, ModelCast<TContext>(winter), false), ModelCast<TContext>(summer));
}

TEST_F(ContextsTest, AGroupCannotBePastedIntoItsOwnSubGroup) {
    TContextManagerLogic logic(*space, true, false, nullptr);
    logic.Select(logic.Locate(contexts));
    logic.Cut();
    logic.Select(logic.Locate(sub));
    // Испытания lies inside the cut group, so pasting there would make the group its own ancestor.
    EXPECT_FALSE(logic.CanPaste());
    EXPECT_FALSE(logic.Action(QStringLiteral("ActionPaste"))->isEnabled());
    logic.Select(logic.Locate(sub));
    // A second cut replaces the first: what is pasted below is Испытания and no longer its parent.
    logic.Cut();
    om::Object* other = Group(QStringLiteral("ContextGroup"), QStringLiteral("Прочие"));
    // This group was created after the logic, and the tree must still find it.
    logic.Select(logic.Locate(other));
    EXPECT_TRUE(logic.CanPaste());
    logic.Paste();
    EXPECT_EQ(LinkOf(sub, u"partOf"), other);
    // A group with members cannot be deleted.
    logic.Select(logic.Locate(contexts));
    // Испытания has moved away, but the two contexts Зима and Лето are still in this group.
    EXPECT_FALSE(logic.Action(QStringLiteral("ActionDelete"))->isEnabled());
}

TEST_F(ContextsTest, ReassigningMovesEverySelectedValueAndPairsOnlyShowWithoutHeaders) {
    TPropValue* a = Value(steel, winter, QStringLiteral("а"));
    om::Object* brass = Leaf(QStringLiteral("Material"), QStringLiteral("Латунь"), metals);
    TPropValue* b = Value(brass, winter, QStringLiteral("б"));
    TContextPropertiesLogic logic(*space, ModelCast<TContext>(winter), true);
    ASSERT_EQ(logic.Objects().Count(), 2);
    // Reassign asks for the new context in the context window, so its script must be set
    // beforehand.
    Script({[this](QDialog& d) {
        auto& w = dynamic_cast<TfrmContextManager&>(d);
        auto& tree = *static_cast<TCatalogTreeModel*>(w.TreeView()->model());
        w.TreeView()->setCurrentIndex(tree.Locate(summer));
        w.OkButton()->click();
        return d.result();
    }});
    // One choice in one window applies to both values, though they belong to different materials.
    EXPECT_TRUE(logic.Reassign({a, b}, a));
    EXPECT_EQ(a->context(), ModelCast<TContext>(summer));
    EXPECT_EQ(b->context(), ModelCast<TContext>(summer));
    // The list is counted only after pending events have run. Both values now point to Лето, so
    // the list of Зима must be empty.
    ProcessEvents();
    EXPECT_EQ(logic.Objects().Count(), 0);
    // A context used only by an assembly's value: only the pairs tab, no headers.
    om::Object* assembly = system->create(u"Assembly");
    // Both earlier values were moved to Лето, so this one is the only value left with Зима. That
    // is what leaves just the pairs tab.
    Value(assembly, winter, QStringLiteral("пара"));
    TContextPropertiesLogic pairs(*space, ModelCast<TContext>(winter), false);
    TfrmContextProperties window(pairs);
    EXPECT_FALSE(window.Tabs()->isTabVisible(0));
    EXPECT_TRUE(window.Tabs()->isTabVisible(1));
    EXPECT_FALSE(window.Tabs()->tabBar()->isVisible());
    EXPECT_FALSE(window.EditAction()->isVisible());
}

TEST_F(ContextsTest, DeletingAContextWithValuesShowsThemAndTheValuesStay) {
    TPropValue* a = Value(steel, summer, QStringLiteral("а"));
    // This context has a value, so a dialog is shown first, and accepting it lets the deletion go
    // on.
    Script({[](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), u"Удаление объекта"_qs);
        Shot(d, QStringLiteral("CanDeleteContext"));
        return int(QDialog::Accepted);
    }});
    EXPECT_TRUE(DeleteContextWithCheck(*space, ModelCast<TContext>(summer)));
    EXPECT_TRUE(Deleted(summer));
    EXPECT_FALSE(a->isDeleted());
    // The value outlives its context and is left with a null link, not with one to a deleted
    // object.
    EXPECT_EQ(a->context(), nullptr);
    // Without values: the delete question alone.
    boxes.Answer(idYes);
    // The answer for the message box is set beforehand, because the question is asked inside this
    // call.
    EXPECT_TRUE(DeleteContextWithCheck(*space, ModelCast<TContext>(winter)));
    EXPECT_TRUE(Deleted(winter));
}

}  // namespace
}  // namespace materials::catalogtest

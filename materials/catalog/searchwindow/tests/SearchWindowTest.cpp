/*
 * Drives the search window, its condition editor and its context window over a small catalog and
 * checks both what they show and what they find. A typical test adds a condition to the window's
 * logic, brings the view up to date, runs the search and then compares the results with the
 * widgets. Message boxes go to a scripted service that records the texts and gives prepared
 * answers, so no test waits for a user. Some tests also save pictures of the windows to a folder
 * set by the build.
 */
#include "materials/catalog/core/Extensions.h"
#include "materials/catalog/search/SearchDefs.h"
#include "materials/catalog/searchwindow/SearchWindow.h"
#include "platform/testing/ControlsShown.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/MessageDialogs.h"
#include "materials/controls/BoldBar.h"
#include "materials/foundation/MessageService.h"
#include "materials/space/MeasurementManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

namespace materials::catalogtest {
namespace {

// A catalog of a few materials with instances, searched through the window.
class CatalogSearchWindowTest : public CatalogFixture {
protected:
    // The window is made last, over a catalog that is already filled: a group of steels, one
    // sortament with one size, and a single instance made of that size and one steel.
    CatalogSearchWindowTest() {
        steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
        // Names run from "Сталь 10" to "Сталь 39", and materials[i] is "Сталь" with the number 10
        // + i. The tests count on this: materials[10] is "Сталь 20".
        for (int i = 0; i < 30; ++i)
            materials.push_back(Leaf(QStringLiteral("Material"), QStringLiteral("Сталь %1").arg(10 + i), steels));
        bars = Group(QStringLiteral("SortamentGroup"), QStringLiteral("Прокат"));
        round = Leaf(QStringLiteral("Sortament"), QStringLiteral("Круг"), bars);
        d10 = TypoSize(round, QStringLiteral("10"));
        e20 = Instance(Pair(round, materials[10]), d10, QStringLiteral("Круг 10 Сталь 20"));
        window = std::make_unique<TfrmSearch>(*space);
    }
    // Adds the condition through the logic, which the window does not notice by itself, so
    // SyncView has to follow before the widgets are looked at.
    TSearchCondition* AddNameCondition(const QString& text) {
        TSearchCondition* c = window->Logic().NewCondition(-1);
        c->Text = text;
        window->SyncView();
        return c;
    }

    TScriptedMessageService boxes;
    // Declared after boxes and so destroyed before it; the service never outlives its scope while
    // installed.
    TMessageServiceScope scope{boxes};
    om::Object *steels, *bars, *round, *d10, *e20;
    std::vector<om::Object*> materials;
    std::unique_ptr<TfrmSearch> window;
};

TEST_F(CatalogSearchWindowTest, ObjectTypeIsLockedWhileConditionsExistAndAnEmptyResultIsSaid) {
    EXPECT_TRUE(window->ObjectTypeBox()->isEnabled());
    // No object in the catalog has this text, so the search below ends empty.
    AddNameCondition(QStringLiteral("нет такого"));
    EXPECT_FALSE(window->ObjectTypeBox()->isEnabled());
    window->RunSearch();
    EXPECT_TRUE(window->Logic().Results().empty());
    // Asserted, not only expected, because Last needs at least one recorded box.
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Поиск не дал результатов"));
    // The caption is read after pending events have run.
    ProcessEvents();
    EXPECT_EQ(window->FoundItem()->Caption(), QStringLiteral("Найдено объектов: 0"));
    // The answer must be ready before DeleteConditions asks its question, and the row must be
    // selected for there to be something to delete.
    boxes.Answer(idYes);
    window->Conditions()->selectRow(0);
    window->DeleteConditions();
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Удалить условие поиска?"));
    // With its only condition gone, the object type can be changed again.
    EXPECT_TRUE(window->ObjectTypeBox()->isEnabled());
}

// At the window's own size the count of what was found is in view, not in the overflow menu of a bar.
TEST_F(CatalogSearchWindowTest, TheCountOfFoundObjectsIsVisibleAtTheDefaultSize) {
    AddNameCondition(QStringLiteral("Сталь"));
    window->show();
    window->RunSearch();
    ProcessEvents();
    EXPECT_TRUE(window->FoundItem()->Caption().startsWith(QStringLiteral("Найдено объектов: ")));
    QWidget* shown = nullptr;
    // The count may sit in one of several bars. widgetForAction gives null for a bar that does not
    // hold the action, and a widget pushed into the overflow menu is not visible, so shown stays
    // null unless the count is really in view.
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        if (QWidget* w = bar->widgetForAction(window->FoundItem()); w && w->isVisible()) shown = w;
    ASSERT_NE(shown, nullptr) << "the count is in no bar's view";
    // The widget's rectangle is brought into the window's coordinates, so it can be compared with
    // the window's own.
    const QRect inWindow(shown->mapTo(window.get(), QPoint(0, 0)), shown->size());
    EXPECT_TRUE(window->rect().contains(inWindow));
    EXPECT_GE(shown->width(), shown->sizeHint().width()) << "the whole text is shown";
}

TEST_F(CatalogSearchWindowTest, AStopAskedDuringTheSearchKeepsWhatWasFoundAndClosingIsRefused) {
    // Lower case finds the steels named "Сталь", so the search does not depend on case.
    AddNameCondition(QStringLiteral("сталь"));
    bool closeRefused = false;
    int checks = 0;
    TSearchWindowLogic& l = window->Logic();
    // The window's own handler is kept and called first; without it the window would no longer
    // react to the progress of its search.
    const auto progress = l.OnProgress;
    l.OnProgress = [&](int code, int value) {
        progress(code, value);
        // Acts on the second report with code 1, when the search is already under way, and only
        // once, because checks goes on counting.
        if (code == 1 && ++checks == 2) {
            // "Выход" during the search: the window stays, the next check asks.
            closeRefused = !window->close();
            boxes.Answer(idYes);
        }
    };
    window->show();
    window->RunSearch();
    // The search has returned by now, so the flag tells what close answered in the middle of it.
    EXPECT_TRUE(closeRefused);
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Shown().front().Text, QStringLiteral("Остановить поиск?"));
    EXPECT_FALSE(l.Results().empty());
    EXPECT_LT(l.Results().size(), materials.size() + 1);
    // The toolbar counts what the list shows.
    ProcessEvents();
    EXPECT_EQ(window->FoundItem()->Caption(), QStringLiteral("Найдено объектов: %1").arg(l.VisibleResults().size()));
    // A condition's check box turns it off at once.
    QAbstractItemModel& rows = *window->Conditions()->model();
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.data(rows.index(0, 1)).toString(), l.Context().Condition(0)->Presentation());
    // Column 0 carries the check box. The change reaches the condition through the model, with no
    // editor and no Apply.
    ASSERT_TRUE(rows.setData(rows.index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(l.Context().Condition(0)->Enabled);
    // The same call that was refused during the search succeeds once it is over.
    EXPECT_TRUE(window->close());
}

TEST_F(CatalogSearchWindowTest, TheConditionEditorCleansSqlLikeTextsAndChecksNumbers) {
    TSearchCondition* c = window->Logic().NewCondition(-1);
    TfrmSearchConditionEditor editor(*space, *c, 0);
    EXPECT_EQ(editor.SearchTypeBox()->currentText(), QStringLiteral("наименованию объекта"));
    editor.SqlLikeBox()->setChecked(true);
    // The C++ literal holds one quote and one backslash. Both are dropped and the percent sign
    // stays, because it is a LIKE wildcard: the field ends up with "сталь%".
    editor.TextEdit()->setText(QStringLiteral("ст'а\\ль%"));
    EXPECT_EQ(editor.TextEdit()->text(), QStringLiteral("сталь%"));
    EXPECT_EQ(boxes.Last().Text,
              QStringLiteral("Условие поиска в режиме SQL LIKE не должно содержать следующие символы:\n'  \\"));
    ASSERT_TRUE(editor.Apply());
    EXPECT_EQ(c->Operation, toSQLLike);
    EXPECT_EQ(c->Text, QStringLiteral("сталь%"));
    // A property-value condition without a property keeps OK off; the property button waits for the manager.
    editor.SearchTypeBox()->setCurrentIndex(SearchTypeIndex(sotMaterials, stPropValue));
    EXPECT_FALSE(editor.OkEnabled());
    EXPECT_FALSE(editor.PropertyButton()->isEnabled());
    // View mode: read-only, the cancel button only closes.
    TfrmSearchConditionEditor view(*space, *c, 2);
    EXPECT_FALSE(view.OkEnabled());
    EXPECT_EQ(view.CancelButton()->text(), QStringLiteral("&Закрыть"));
    // The text is locked in view mode even though the condition could be edited in the other
    // modes.
    EXPECT_FALSE(view.TextEdit()->isEnabled());
}

// The condition editor opens with the focus in its text (what is typed and Enter make the condition, never an
// empty one) and shows every control whole at its default size.
TEST_F(CatalogSearchWindowTest, TheConditionEditorOpensWithTheFocusInItsTextAndShowsItsControls) {
    TSearchCondition* c = window->Logic().NewCondition(-1);
    TfrmSearchConditionEditor editor(*space, *c, 0);
    editor.show();
    ProcessEvents();
    // focusWidget names the child that has the focus within this window, so the check holds even
    // if the system does not make the window active.
    EXPECT_EQ(editor.focusWidget(), editor.TextEdit());
    // An empty list means that no control was found cut off or out of view.
    EXPECT_EQ(suite::testing::ControlsNotShown(editor), QStringList());
    editor.close();
}

// Strengths kept in pascals, the basic unit of the shipped catalogue: a condition is typed in the unit chosen beside
// the number (the user's unit first) and compared in pascals.
TEST_F(CatalogSearchWindowTest, ANumericConditionNamesItsUnitAndIsSearchedInTheBasicUnit) {
    om::Object* entity = ShippedUnits().FindEntityByKey(QStringLiteral("PRESSURE_TENSILE_STRENGTH"));
    ASSERT_NE(entity, nullptr);
    // Makes megapascals the user's unit for this entity, which the editor is then expected to
    // choose by itself.
    entity->set(u"userUnitID", QStringLiteral("MPA"));
    om::Object* strength = system->create(u"PropDef");
    strength->set(u"name", QStringLiteral("Временное сопротивление σв"));
    strength->set(u"propType", qint32(0));
    strength->set(u"MEntityReference", QStringLiteral("PRESSURE_TENSILE_STRENGTH"));
    // Stored in pascals: 330 MPa for "Сталь 10" and 600 MPa for "Сталь 11". The other materials
    // have no value of this property.
    for (const auto& [material, pascals] : {std::pair{materials[0], 330e6}, {materials[1], 600e6}}) {
        om::Object* value = system->create(u"PropValue");
        value->set(u"propDef", strength);
        value->set(u"propHavingObject", material);
        value->set(u"formatType", qint32(1));
        // The same number goes into all three members, so the outcome does not depend on which of
        // them the comparison reads.
        for (const char16_t* member : {u"bu_Origin", u"bu_Min", u"bu_Max"}) value->set(QStringView(member), pascals);
    }
    TSearchCondition* c = window->Logic().NewCondition(-1);
    {
        // The block ends the editor's life before the condition is searched and opened again.
        TfrmSearchConditionEditor editor(*space, *c, 0);
        // There is no unit to choose until a numeric property has been taken.
        EXPECT_FALSE(editor.UnitBox()->isEnabled());
        editor.SearchTypeBox()->setCurrentIndex(SearchTypeIndex(sotMaterials, stPropValue));
        // Gives the property to the editor directly, without its property button.
        ASSERT_TRUE(editor.TakePropDef(strength));
        EXPECT_TRUE(editor.UnitBox()->isEnabled());
        EXPECT_EQ(editor.UnitBox()->currentText(), QStringLiteral("МПа"));
        EXPECT_GE(editor.UnitBox()->findText(QStringLiteral("Па")), 0);
        EXPECT_GE(editor.UnitBox()->findText(QStringLiteral("ГПа")), 0);
        editor.NumericOperationBox()->setCurrentIndex(2);  // "Больше"
        editor.NumberEdit()->setText(QStringLiteral("500"));
        ASSERT_TRUE(editor.Apply());
    }
    EXPECT_EQ(TextOf(c->MUnit, u"ID"), QStringLiteral("MPA"));
    EXPECT_EQ(c->Presentation(), QStringLiteral("Временное сопротивление σв > 500 МПа"));
    window->SyncView();
    window->RunSearch();
    // 500 MPa is 500e6 Pa, which lies between 330e6 and 600e6. Without the conversion the bare 500
    // would be below both values and both materials would be found.
    EXPECT_EQ(window->Logic().Results(), TSearchList{materials[1]});
    // A condition stored without a unit holds pascals: it opens with them chosen.
    c->MUnit = nullptr;
    TfrmSearchConditionEditor stored(*space, *c, 1);
    EXPECT_EQ(stored.UnitBox()->currentText(), QStringLiteral("Па"));
}

TEST_F(CatalogSearchWindowTest, ResultsShowAsListAndTreeAndPicturesAreSaved) {
    const QDir folder(QStringLiteral(SUITE_CATALOG_SHOT_DIR));
    // The type is set in the logic and in the box alike, and before the condition is added,
    // because a condition locks the box.
    window->Logic().SetObjectType(sotSortamentEx);
    window->ObjectTypeBox()->setCurrentIndex(sotSortamentEx);
    window->Logic().SetNode(1, steels);
    // Only one instance exists, "Круг 10 Сталь 20", and its name contains this text.
    AddNameCondition(QStringLiteral("20"));
    window->show();
    window->RunSearch();
    ASSERT_EQ(window->Logic().Results().size(), 1u);
    window->ResultList()->selectRow(0);
    EXPECT_EQ(window->CurrentResult(), e20);
    ProcessEvents();
    EXPECT_TRUE(window->grab().save(folder.filePath(QStringLiteral("SearchWindow-List.png"))));
    window->ShowResultsAsTree(true);
    window->ResultTree()->expandAll();
    ASSERT_EQ(window->ResultTree()->topLevelItemCount(), 1);
    ProcessEvents();
    EXPECT_TRUE(window->grab().save(folder.filePath(QStringLiteral("SearchWindow-Tree.png"))));
    // The locate handler gets the instance's reference.
    QString located;
    // Replaces the handler that would show the object elsewhere; it keeps the reference in a local
    // and reports success.
    window->Logic().Locate = [&](const QString& reference) {
        located = reference;
        return true;
    };
    window->ShowResultsAsTree(false);
    // The row is selected again after the switch back from the tree, because the action works on
    // the current result.
    window->ResultList()->selectRow(0);
    window->Action(QStringLiteral("ActionFind"))->trigger();
    EXPECT_EQ(located, TextOf(e20, u"simpleLocation"));

    TfrmSearchConditionEditor editor(*space, *window->Logic().Context().Condition(0), 1);
    editor.show();
    ProcessEvents();
    EXPECT_TRUE(editor.grab().save(folder.filePath(QStringLiteral("SearchConditionEditor.png"))));
    TfrmSearchContext context(*space);
    context.SetObjectType(sotSortamentEx);
    context.SetNode(steels);
    EXPECT_EQ(context.ContextText(), QStringLiteral("Стали"));
    context.show();
    ProcessEvents();
    EXPECT_TRUE(context.grab().save(folder.filePath(QStringLiteral("SearchContext.png"))));
    context.Collapse();
    // Even with instances as the object type, this context is a material group, so collapsing it
    // widens the search to all materials.
    EXPECT_EQ(context.ContextText(), QStringLiteral("Материалы.Все"));
}

// The assignment action is visible only with results and enabled only in edit mode. One selected
// row or a tree item is sent as the request's start object, and several rows are sent together as
// a list.
TEST_F(CatalogSearchWindowTest, CategoriesAreAssignedInEditModeToTheCurrentResultOrToSeveralRows) {
    std::vector<om::Object*> single;
    std::vector<std::vector<om::Object*>> lists;
    std::vector<bool> editable;
    TExtensionSet windows(space->Extensions());
    // Registers an opener that only records its requests. Its second function accepts materials
    // and also null.
    windows.Add<TOpener>(
        extid::CategoriesAssign,
        [&](TOpenRequest& request) {
            // The two kinds of request are told apart by Objects: filled for several rows, empty
            // for a single one, which then comes in Start.
            if (!request.Objects.empty()) lists.push_back(request.Objects);
            else single.push_back(request.Start);
            editable.push_back(request.Editable);
            return true;
        },
        [](const om::Object* object) { return !object || IsKindOf(object, u"Material"); });
    QAction* categories = window->Action(QStringLiteral("ActionCategoriesManager"));
    window->SyncView();
    EXPECT_FALSE(categories->isVisible()) << "no results yet";
    AddNameCondition(QStringLiteral("Сталь 2"));
    window->RunSearch();
    // "Сталь 2" matches "Сталь 20" to "Сталь 29", ten of the thirty steels.
    ASSERT_EQ(window->Logic().Results().size(), 10u);
    window->ResultList()->selectRow(0);
    EXPECT_TRUE(categories->isVisible());
    EXPECT_FALSE(categories->isEnabled()) << "read mode";

    window->SetEditMode(true);
    window->ResultList()->selectRow(1);
    ASSERT_TRUE(categories->isEnabled());
    // Kept before the trigger, so the recorded object is compared with what was current at that
    // moment.
    om::Object* second = window->CurrentResult();
    categories->trigger();
    EXPECT_EQ(single, std::vector<om::Object*>{second});
    window->ResultList()->selectAll();
    categories->trigger();
    // Ten selected rows make one request with ten objects, not ten requests.
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists.front().size(), 10u);
    window->ShowResultsAsTree(true);
    window->ResultTree()->expandAll();
    // The top of the tree is a group, so the first child is followed down to an item without
    // children, which is asserted below to be a material.
    QTreeWidgetItem* item = window->ResultTree()->topLevelItem(0);
    while (item && item->childCount() > 0) item = item->child(0);
    window->ResultTree()->setCurrentItem(item);
    ASSERT_TRUE(IsKindOf(window->CurrentResult(), u"Material"));
    ASSERT_TRUE(categories->isEnabled());
    categories->trigger();
    EXPECT_EQ(single.size(), 2u) << "the tree page assigns to the current result";
    EXPECT_EQ(single.back(), window->CurrentResult());
    // Compares the flags of all the recorded requests at once: each must have asked for an
    // editable window.
    EXPECT_EQ(editable, std::vector<bool>(editable.size(), true));
}

// The results tree lists below a processing or a material what the result view names: the material pairs of a
// processing when materials are searched in processing groups (view 3), the sortaments of a material with their
// processing when processings are searched in material groups (view 9).
TEST_F(CatalogSearchWindowTest, TheResultsTreeListsBelowProcessingsAndMaterialsWhatTheResultViewNames) {
    om::Object* rolling = Group(QStringLiteral("ProcessingGroup"), QStringLiteral("Прокатка"));
    om::Object* hot = Leaf(QStringLiteral("Processing"), QStringLiteral("Горячекатаный"), rolling);
    // This link puts the sortament under the processing; both views below depend on it.
    round->set(u"processing", hot);
    struct Case {
        int objectType;
        om::Object* node;
        QString text;
        int view;
        om::Object* parentOfList;
        QString childPrefix;
        om::Object* related;
    };
    // The fixture has already asked for this pair. The checks below expect exactly one child, and
    // that child to be this object.
    om::Object* pair = Pair(round, materials[10]);
    // The first case looks for materials within a processing group and expects pairs under the
    // processing. The second looks for processings within a material group and expects sortaments
    // under the material.
    const Case cases[] = {
        {sotMaterials, rolling, QStringLiteral("20"), 3, hot, QStringLiteral("Сталь 20 ("), materials[10]},
        {sotProcessings, steels, QStringLiteral("Гор"), 9, materials[10], QStringLiteral("Горячекатаный ("), hot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        // A new window for each case, because the condition of the previous one would keep the
        // object type locked.
        window = std::make_unique<TfrmSearch>(*space);
        window->Logic().SetObjectType(c.objectType);
        window->Logic().SetNode(1, c.node);
        AddNameCondition(c.text);
        window->RunSearch();
        ASSERT_FALSE(window->Logic().Results().empty());
        EXPECT_EQ(window->Logic().TreeView(), c.view);
        const auto children = window->Logic().TreeChildren(c.parentOfList);
        ASSERT_EQ(children.size(), 1u);
        EXPECT_TRUE(children[0].Text.startsWith(c.childPrefix)) << children[0].Text.toStdString();
        // The listed object stands for the material (view 3: the pair) or the processing (view 9: the sortament).
        EXPECT_EQ(children[0].Object, c.view == 3 ? pair : round);
        // A listed child leads back to an object of the kind that was searched for: "Сталь 20" for
        // the pair, "Горячекатаный" for the sortament.
        EXPECT_EQ(window->Logic().RelatedObject(children[0].Object), c.related);
        // The widget shows the same levels: group, leaf, the view's list.
        window->ShowResultsAsTree(true);
        QTreeWidgetItem* top = window->ResultTree()->topLevelItem(0);
        ASSERT_NE(top, nullptr);
        QTreeWidgetItem* leaf = top->childCount() ? top->child(0) : nullptr;
        // Follows the first children down until an item carries the wanted object, which the tree
        // keeps as a pointer under Qt::UserRole. It also stops at an item without children, and
        // the child count checked below then fails.
        while (leaf && leaf->data(0, Qt::UserRole).value<void*>() != c.parentOfList && leaf->childCount())
            leaf = leaf->child(0);
        ASSERT_NE(leaf, nullptr);
        ASSERT_EQ(leaf->childCount(), 1);
        EXPECT_EQ(leaf->child(0)->text(0), children[0].Text);
    }
    // Applicability: only the applicable material stays in the list while the toggle is on.
    window = std::make_unique<TfrmSearch>(*space);
    AddNameCondition(QStringLiteral("Сталь 1"));
    window->RunSearch();
    // Taken before the toggle: "Сталь 1" matches "Сталь 10" to "Сталь 19", so ten are visible.
    const size_t all = window->Logic().VisibleResults().size();
    ASSERT_GT(all, 1u);
    // Marks "Сталь 11" alone as applicable, which leaves nine of the ten to be hidden.
    materials[1]->set(u"ability", 1);
    window->Action(QStringLiteral("ActionAbilityOnly"))->trigger();
    ASSERT_EQ(window->Logic().VisibleResults().size(), 1u);
    EXPECT_EQ(window->Logic().VisibleResults().front(), materials[1]);
    EXPECT_EQ(window->ResultList()->model()->rowCount(), int(window->Logic().VisibleResults().size()));
    // What the toggle hides is told with the mode: a search that shows less is no search that found less.
    EXPECT_FALSE(window->HiddenLabel()->isHidden());
    EXPECT_EQ(window->HiddenLabel()->text(),
              QStringLiteral("Не показаны объекты, удовлетворяющие условиям (%1 шт.): включен режим \"Показать объекты "
                             "с учетом применяемости\"").arg(all - 1));
    // Triggering the action a second time turns the mode off, and the message goes with it.
    window->Action(QStringLiteral("ActionAbilityOnly"))->trigger();
    EXPECT_TRUE(window->HiddenLabel()->isHidden());
}

// A condition file that cannot be loaded is told by a box of the search window, which stays in front of the main
// window it blocks, also when the system gives the activity to the main window as the file dialog closes.
// A condition of a very long text shows its beginning in its row: the whole text, laid out at every repaint,
// froze the window.
TEST_F(CatalogSearchWindowTest, AConditionRowShowsABoundedText) {
    AddNameCondition(QString(200000, u'я'));
    AddNameCondition(QStringLiteral("сталь"));
    const QString row = window->Conditions()->model()->index(0, 1).data().toString();
    // One character more than the limit, for the ellipsis that marks the cut.
    EXPECT_EQ(row.size(), kConditionRowChars + 1);
    EXPECT_TRUE(row.endsWith(u'…'));
    // With the ellipsis taken off, the row must be the exact beginning of the full presentation,
    // which the condition itself still keeps whole.
    EXPECT_TRUE(window->Logic().Context().Condition(0)->Presentation().startsWith(row.chopped(1)));
    // A text within the limit is shown whole, with no ellipsis.
    EXPECT_EQ(window->Conditions()->model()->index(1, 1).data().toString(),
              window->Logic().Context().Condition(1)->Presentation());
}

TEST_F(CatalogSearchWindowTest, TheErrorOfABadConditionFileBelongsToTheSearchWindow) {
    // A message service that notes, at the moment each box is asked for, which widget would own
    // it, and answers OK so that nothing blocks.
    class OwnerRecorder : public TMessageService {
    public:
        int ShowMessageBox(const QString& text, const QString&, int) override {
            owners.push_back(MessageBoxOwner());
            texts << text;
            return idOK;
        }
        std::vector<QWidget*> owners;
        QStringList texts;
    } recorder;
    // Takes over from the fixture's service until the end of this test. Declared after recorder,
    // so it is destroyed before it.
    TMessageServiceScope recording(recorder);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("conditions.xml"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 99 is no known object type, so loading must fail with the message checked below.
        file.write("<conditionList objectType=\"99\" contextType=\"0\"/>");
    }
    QWidget main;
    main.show();
    // Plays the main window, which competes with the search window for owning the box.
    GetFormManager().SetClient(&main);
    window->show();
    // Scheduled before the action is triggered, because the trigger does not return while the file
    // dialog is open. The timer fires inside the dialog's own event loop and finds it as the
    // active modal widget.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(path);
        // QFileDialog declares accept as protected. Called through the base class it is public,
        // and the call is virtual, so the file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
        // Imitates a system that activates the main window as the file dialog closes, the moment
        // at which the owner of the box could be mistaken.
        QApplication::setActiveWindow(&main);
    });
    window->Action(QStringLiteral("ActionLoadConditions"))->trigger();
    // Exactly one box, and it belongs to the search window although the main window was made
    // active.
    EXPECT_EQ(recorder.owners, std::vector<QWidget*>{window.get()});
    ASSERT_EQ(recorder.texts.size(), 1);
    EXPECT_TRUE(recorder.texts.front().endsWith(QStringLiteral("Тип объектов поиска не распознан: 99")))
        << recorder.texts.front().toStdString();
    // The form manager was given the address of a local widget, so it has to let go of it before
    // the test returns.
    GetFormManager().Reset();
}

}  // namespace
}  // namespace materials::catalogtest

/*
 * Exercises the search for analogues, first through TObjectAnalogsLogic alone and then through the
 * TfrmObjectAnalogs window built over it. A search starts from a material or from one of its
 * values, turns the source's values into condition rows, and keeps the objects of the ticked kinds
 * that match the ticked rows. The fixture's numbers are chosen so that each candidate differs from
 * the source in a known row, which makes every result list predictable by hand. Message boxes are
 * answered by a scripted service, while the progress indicator and the registry are reached
 * through global accessors, so tests that change them have to put them back. The last fixture
 * repeats the search on the demo catalog instead of hand-made objects.
 */
#include "materials/catalog/analogs/AnalogsWindow.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/foundation/MessageService.h"
#include "materials/foundation/RegistryXML.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace materials::catalogtest {
namespace {

// Steels and a sortament with their densities and hardnesses; "Сталь 20" is the source.
class CatalogAnalogsTest : public CatalogFixture {
protected:
    // As density/hardness, the objects are: Сталь 20, Сталь 45 and Круг 7850/200; Сталь 10
    // 7850/150; Лист 7850 with no hardness; Латунь 8500 with no hardness. Against the source Сталь
    // 20, only Сталь 45 and Круг agree on both. The expected lists below depend on these numbers,
    // so changing one here changes what several tests should find.
    CatalogAnalogsTest() {
        om::Object* defs = Group(QStringLiteral("PropDefGroup"), QStringLiteral("Общие"));
        density = Leaf(QStringLiteral("PropDef"), QStringLiteral("Плотность"), defs);
        hardness = Leaf(QStringLiteral("PropDef"), QStringLiteral("Твердость"), defs);
        for (om::Object* d : {density, hardness}) d->set(u"propType", qint32(0));
        steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
        alloys = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Сплавы"));
        s20 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
        s45 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 45"), steels);
        s10 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 10"), steels);
        brass = Leaf(QStringLiteral("Material"), QStringLiteral("Латунь"), alloys);
        om::Object* bars = Group(QStringLiteral("SortamentGroup"), QStringLiteral("Прокат"));
        round = Leaf(QStringLiteral("Sortament"), QStringLiteral("Круг"), bars);
        sheet = Leaf(QStringLiteral("Sortament"), QStringLiteral("Лист"), bars);
        for (om::Object* o : {s20, s45, s10, round, sheet}) Value(o, density, 7850);
        for (om::Object* o : {s20, s45, round}) Value(o, hardness, 200);
        Value(s10, hardness, 150);
        Value(brass, density, 8500);
    }
    // A handler installed by a test can capture that test's locals by reference, and the indicator
    // itself outlives the test. Clearing it here, even after a failed assertion ended the test
    // early, keeps later progress reports from calling into destroyed objects.
    ~CatalogAnalogsTest() override { GetProgressIndicator().SetHandler(false, nullptr); }
    om::Object* Value(om::Object* owner, om::Object* definition, double number) {
        om::Object* v = CreateNumberValue(*system, owner, definition, number, number);
        return v;
    }
    // Sorting makes the comparison independent of the order in which the search collected its
    // results. Expected lists must therefore be written in sorted order too, with Круг ahead of
    // Сталь 45.
    static QStringList Names(const TSearchList& list) {
        QStringList names;
        for (om::Object* o : list) names << TextOf(o, u"name");
        names.sort();
        return names;
    }

    TScriptedMessageService boxes;
    // Declared after boxes because it holds a reference to it: members are built in this order and
    // destroyed in reverse, so the scope ends while the service still exists.
    TMessageServiceScope scope{boxes};
    QTemporaryDir dir;
    // Plain pointers to objects of the fixture's object system, all assigned in the constructor;
    // the fixture does not delete them.
    om::Object *density, *hardness, *steels, *alloys, *s20, *s45, *s10, *brass, *round, *sheet;
};

TEST_F(CatalogAnalogsTest, AnObjectIsFoundOnlyWhenItMatchesEveryTickedRowWithinItsKind) {
    TObjectAnalogsLogic logic(*space, s20);
    EXPECT_EQ(logic.Caption(), QStringLiteral("Поиск аналога \"Сталь 20\""));
    // One row for each value the source holds, density at index 0 and hardness at index 1. The
    // later SetRowTicked calls in this test and the next rely on that order.
    ASSERT_EQ(logic.Rows().size(), 2u);
    EXPECT_EQ(TextOf(LinkOf(logic.Rows()[0], u"propDef"), u"name"), QStringLiteral("Плотность"));
    EXPECT_TRUE(logic.RowTicked(0) && logic.RowTicked(1));
    EXPECT_FALSE(logic.RowInherited(0));
    EXPECT_TRUE(logic.ClassTicked(aiMaterials));
    EXPECT_FALSE(logic.ClassTicked(aiSortaments));
    // A material as source starts with only the materials ticked, so without this call Круг could
    // not appear among the results although its values match.
    logic.SetClassTicked(aiSortaments, true);
    logic.Search();
    // The source and the temporary material match themselves and still are no analogues.
    EXPECT_EQ(Names(logic.Results()), (QStringList{QStringLiteral("Круг"), QStringLiteral("Сталь 45")}));
    EXPECT_EQ(logic.CountText(), QStringLiteral("Найдено объектов: 2"));
    EXPECT_TRUE(logic.ConditionsStatus().isEmpty());
    // One row: Сталь 10 and Лист match too; a changed tick says the conditions changed.
    logic.SetRowTicked(1, false);
    bool changed = false;
    EXPECT_EQ(logic.ConditionsStatus(&changed), QStringLiteral("Условия поиска изменились"));
    EXPECT_TRUE(changed);
    // A new search takes the current ticks as its own conditions. That is why the status, which
    // reported a change just before, is empty again afterwards.
    logic.Search();
    EXPECT_EQ(Names(logic.Results()), (QStringList{QStringLiteral("Круг"), QStringLiteral("Лист"),
                                                  QStringLiteral("Сталь 10"), QStringLiteral("Сталь 45")}));
    EXPECT_TRUE(logic.ConditionsStatus().isEmpty());
    // Nothing ticked: no search, nothing to save.
    logic.TickAll(false);
    EXPECT_FALSE(logic.CanFind());
    // Inverting from nothing ticked gives every row ticked, so the search becomes possible again.
    logic.InvertTicks();
    EXPECT_TRUE(logic.CanFind());
    // The rows are still ticked at this point. CanFind needs at least one kind as well as at least
    // one row, so clearing all kinds alone is enough to turn it off.
    for (int item = 0; item < aiCount; ++item) logic.SetClassTicked(item, false);
    EXPECT_FALSE(logic.CanFind());
}

TEST_F(CatalogAnalogsTest, AValueOfAGroupReachesItsMaterialsAndAStopKeepsWhatTheFirstConditionFound) {
    // The value is put on the group, not on a material. Латунь and Бронза have no hardness of
    // their own, so they can match 200 only by inheriting it from Сплавы.
    om::Object* group = Value(alloys, hardness, 200);
    Q_UNUSED(group);
    Leaf(QStringLiteral("Material"), QStringLiteral("Бронза"), alloys);
    TObjectAnalogsLogic logic(*space, s20);
    logic.SetClassTicked(aiSortaments, true);
    // Latunь holds 8500 itself and inherits hardness 200 from its group: it fails the density row.
    logic.Search();
    EXPECT_EQ(Names(logic.Results()), (QStringList{QStringLiteral("Круг"), QStringLiteral("Сталь 45")}));
    // With density unticked only hardness 200 counts. Латунь and Бронза now match through their
    // group, Сталь 45 and Круг through their own values, and Сталь 10 stays out with 150.
    logic.SetRowTicked(0, false);
    logic.Search();
    EXPECT_EQ(Names(logic.Results()), (QStringList{QStringLiteral("Бронза"), QStringLiteral("Круг"),
                                                  QStringLiteral("Латунь"), QStringLiteral("Сталь 45")}));
    // Stopped at the first position: the first condition of the first kind is all that counts.
    logic.SetRowTicked(0, true);
    // The stop is requested before the same report is handed to HandleProgress, so the request is
    // already pending when the logic handles that position.
    GetProgressIndicator().SetHandler(false, [&](TProgressCode code, int value, const QString& text) {
        if (code == pcPosition) logic.RequestStop();
        return logic.HandleProgress(code, value, text);
    });
    // The answer has to be scripted before Search, because the question about stopping is asked
    // while the search is still running.
    boxes.Answer(idYes);
    logic.Search();
    EXPECT_TRUE(logic.Stopped());
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Прервать поиск?"));
    // Only density 7850 on materials was applied. Сталь 10 is therefore listed although its
    // hardness of 150 would have failed the second row, and Круг is missing because the sortaments
    // were never reached.
    EXPECT_EQ(Names(logic.Results()), (QStringList{QStringLiteral("Сталь 10"), QStringLiteral("Сталь 45")}));
    EXPECT_EQ(logic.ConditionsStatus(), QStringLiteral("Поиск был прерван. Не все условия учтены."));
}

TEST_F(CatalogAnalogsTest, AValueAsSourceAndInheritedRowsAndNothingFound) {
    // The group of property definitions is a local of the fixture's constructor, so it is reached
    // here through the partOf link of density.
    om::Object* strength = Leaf(QStringLiteral("PropDef"), QStringLiteral("Прочность"), LinkOf(density, u"partOf"));
    strength->set(u"propType", qint32(0));
    // Сталь 45 has no strength of its own. The value on its group is what gives the search started
    // from it an inherited row further down.
    Value(steels, strength, 300);
    om::Object* own = nullptr;
    // Picks the source's own density value out of its value list, to serve as the starting point
    // of a search in place of the whole object.
    for (om::Object* v : space->ListOf(s20, u"propValue"))
        if (LinkOf(v, u"propDef") == density) own = v;
    TObjectAnalogsLogic byValue(*space, own, s20);
    // Only the start of the caption is compared; the text inside the brackets is left open.
    EXPECT_TRUE(byValue.Caption().startsWith(QStringLiteral("Поиск аналога \"Плотность\" [")));
    ASSERT_EQ(byValue.Rows().size(), 1u);
    EXPECT_TRUE(byValue.RowTicked(0));
    EXPECT_TRUE(byValue.ClassTicked(aiMaterials));
    byValue.Search();
    // When a value is the source, the material holding it is not left out: Сталь 20 is listed with
    // the others that have density 7850. Compare the first test, where the material itself is the
    // source and is excluded.
    EXPECT_EQ(Names(byValue.Results()),
              (QStringList{QStringLiteral("Сталь 10"), QStringLiteral("Сталь 20"), QStringLiteral("Сталь 45")}));
    // Inherited values are rows too, unticked, with the object that holds them.
    TObjectAnalogsLogic byObject(*space, s45);
    int inherited = -1;
    // Steels carry a single group value, so at most one row is inherited. The loop would keep the
    // last one if there were more.
    for (int i = 0; i < int(byObject.Rows().size()); ++i)
        if (byObject.RowInherited(i)) inherited = i;
    ASSERT_GE(inherited, 0);
    EXPECT_FALSE(byObject.RowTicked(inherited));
    EXPECT_EQ(byObject.RowHolder(inherited), steels);
    // The temporary material lives while the window does.
    om::Object* temp = byObject.TempObject();
    EXPECT_EQ(TextOf(temp, u"name"), QStringLiteral("$$$_tempObject"));
    byObject.SetClassTicked(aiMaterials, false);
    byObject.SetClassTicked(aiShapes, true);
    // Forgets the messages shown so far, so that the check below can only be met by a box this
    // search brings up.
    boxes.Clear();
    byObject.Search();
    EXPECT_TRUE(byObject.Results().empty());
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Поиск не дал результатов"));
}

TEST_F(CatalogAnalogsTest, ConditionsAreSavedOneFilePerKindAndTheTreeShowsGroupsAboveResults) {
    TObjectAnalogsLogic logic(*space, s20);
    logic.SetClassTicked(aiSortaments, true);
    logic.SetClassTicked(aiShapes, true);
    // The given path is a pattern, not a file that gets written: the name of each ticked kind goes
    // in brackets before the extension, so a.xml becomes a(Материалы).xml and so on. The returned
    // paths follow the order of the kinds.
    const QStringList written = logic.SaveConditions(dir.filePath(QStringLiteral("a.xml")));
    EXPECT_EQ(written, (QStringList{dir.filePath(QStringLiteral("a(Материалы).xml")),
                                    dir.filePath(QStringLiteral("a(Сортаменты).xml")),
                                    dir.filePath(QStringLiteral("a(Формы).xml"))}));
    for (const QString& file : written) {
        ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        // Both ticked rows go into each file, whatever its kind, so every file repeats the density
        // and the hardness condition.
        EXPECT_EQ(text.count("<condition "), 2) << text.toStdString();
        EXPECT_TRUE(text.contains("numberValue=\"7850\"")) << text.toStdString();
    }
    // Unticked before searching so that the tree has one kind that took no part. Its node stays in
    // place, disabled, which keeps the ai constants usable as indexes into the tree.
    logic.SetClassTicked(aiShapes, false);
    logic.Search();
    const auto& tree = logic.Tree();
    ASSERT_EQ(tree.size(), size_t(aiCount));
    EXPECT_EQ(tree[aiMaterials].Text, QStringLiteral("Материалы"));
    EXPECT_TRUE(tree[aiMaterials].Enabled);
    EXPECT_FALSE(tree[aiShapes].Enabled);
    // The levels are kind, group, object. Сплавы has no result in it and gets no node, so Стали is
    // the only child.
    ASSERT_EQ(tree[aiMaterials].Children.size(), 1u);
    EXPECT_EQ(tree[aiMaterials].Children[0].Object, steels);
    ASSERT_EQ(tree[aiMaterials].Children[0].Children.size(), 1u);
    EXPECT_EQ(tree[aiMaterials].Children[0].Children[0].Object, s45);
    ASSERT_EQ(tree[aiSortaments].Children.size(), 1u);
    EXPECT_EQ(tree[aiSortaments].Children[0].Children.at(0).Object, round);
}

TEST_F(CatalogAnalogsTest, TheWindowSearchesShowsListAndTreeAndLetsGoOfTheIndicatorWhenItCloses) {
    TfrmObjectAnalogs window(*space, s20, nullptr);
    QString located;
    window.SetLocate([&](const QString& reference) {
        located = reference;
        return true;
    });
    window.ClassBox(aiSortaments)->setChecked(true);
    window.show();
    EXPECT_TRUE(GetProgressIndicator().HasHandler());
    EXPECT_TRUE(window.FindButton()->isEnabled());
    window.FindOrStop();
    ASSERT_EQ(window.ResultList()->topLevelItemCount(), 2);
    EXPECT_EQ(window.Count()->text().trimmed(), QStringLiteral("Найдено объектов: 2"));
    // Nothing was made current before this. The two actions checked next work on the current
    // result, and ActionFind passes its reference to the callback given to SetLocate.
    window.ResultList()->setCurrentItem(window.ResultList()->topLevelItem(0));
    EXPECT_TRUE(window.Action(QStringLiteral("ActionFind"))->isEnabled());
    EXPECT_TRUE(window.Action(QStringLiteral("ActionAddToSelected"))->isEnabled());
    window.Action(QStringLiteral("ActionFind"))->trigger();
    EXPECT_FALSE(located.isEmpty());
    // Lets pending layout and paint events run before the window is grabbed. The save fails, and
    // with it the check, if the screenshot directory does not exist, since saving a pixmap does
    // not create directories.
    ProcessEvents();
    EXPECT_TRUE(window.grab().save(QDir(QStringLiteral(SUITE_CATALOG_SHOT_DIR)).filePath(QStringLiteral("AnalogsList.png"))));
    window.ShowResultsAsTree(true);
    window.ResultTree()->expandAll();
    EXPECT_EQ(window.ResultTree()->topLevelItemCount(), aiCount);
    // The path reads kind Материалы, group Стали, then the object, the same three levels the
    // logic's tree has.
    EXPECT_EQ(window.ResultTree()->topLevelItem(0)->child(0)->child(0)->text(0), QStringLiteral("Сталь 45"));
    ProcessEvents();
    EXPECT_TRUE(window.grab().save(QDir(QStringLiteral(SUITE_CATALOG_SHOT_DIR)).filePath(QStringLiteral("AnalogsTree.png"))));
    // Unticking every row disables the search and the saving; the status tells the conditions changed.
    window.Action(QStringLiteral("ActionUnSelectAll"))->trigger();
    EXPECT_FALSE(window.FindButton()->isEnabled());
    EXPECT_FALSE(window.Action(QStringLiteral("ActionSaveConditions"))->isEnabled());
    EXPECT_EQ(window.StatusText()->text(), QStringLiteral("Условия поиска изменились"));
    // A single ticked row is enough to make the search available again.
    window.Grid()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(window.FindButton()->isEnabled());
    window.close();
    EXPECT_FALSE(GetProgressIndicator().HasHandler());
}


TEST_F(CatalogAnalogsTest, PanelSettingsReadBackAsWrittenAndADamagedOrMissingOneKeepsTheWindowsOwn) {
    // A registry object of its own, so nothing written here reaches the global one that the
    // windows use.
    TRegistryXML registry;
    registry.OpenKey(QStringLiteral("\\startup\\TfrmObjectAnalogs"));
    TAnalogsSettings fresh;
    fresh.Load(registry);
    // Zero stands for a size that is not stored, which leaves the window to use its own.
    EXPECT_EQ(fresh.SettingsHeight, 0);
    EXPECT_EQ(fresh.SubPropertiesWidth, 0);
    EXPECT_FALSE(fresh.ViewSubProperties) << "the object-properties panel starts hidden";
    // Sizes never measured are not written; the toggle always is.
    fresh.Save(registry);
    // Reading with a default of -1 tells a missing entry from a stored zero: had Save written the
    // 0, this would return 0.
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("pnSettings.Height"), -1), -1);
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("pnSubProperties.Width"), -1), -1);
    EXPECT_TRUE(registry.ToXML().contains("ActionViewSubProperties.Checked"));
    TAnalogsSettings stored{231, 187, true};
    stored.Save(registry);
    TAnalogsSettings read;
    read.Load(registry);
    EXPECT_EQ(read.SettingsHeight, 231);
    EXPECT_EQ(read.SubPropertiesWidth, 187);
    EXPECT_TRUE(read.ViewSubProperties);
    // A hand-edited or damaged configuration.
    registry.WriteString(QStringLiteral("pnSettings.Height"), QStringLiteral("высокий"));
    registry.WriteInteger(QStringLiteral("pnSubProperties.Width"), -40);
    registry.WriteString(QStringLiteral("ActionViewSubProperties.Checked"), QStringLiteral("maybe"));
    // The object still holds 231, 187 and true from the previous load. Expecting 0, 0 and false
    // shows that Load replaces each field when its entry is unusable instead of leaving the old
    // value: a word for a height, a negative width and a word for a toggle all count as not
    // stored.
    read.Load(registry);
    EXPECT_EQ(read.SettingsHeight, 0);
    EXPECT_EQ(read.SubPropertiesWidth, 0);
    EXPECT_FALSE(read.ViewSubProperties);
}

TEST_F(CatalogAnalogsTest, TheObjectPropertiesPanelShowsTheCurrentResultsOwnAndInheritedValues) {
    om::Object* strength = Leaf(QStringLiteral("PropDef"), QStringLiteral("Прочность"), LinkOf(density, u"partOf"));
    strength->set(u"propType", qint32(0));
    Value(steels, strength, 300);
    TObjectAnalogsLogic logic(*space, s20);
    TExpressionListModel& values = logic.SubProperties();
    EXPECT_EQ(values.Count(), 0);
    // The list is read after events have been processed, here and for the next result. Clearing
    // with nullptr below is expected to take effect at once, without that step.
    logic.SetCurrentResult(s45);
    ProcessEvents();
    ASSERT_EQ(values.Count(), 3);
    // The rows come in name order with own and inherited values mixed: Прочность, held by the
    // group and created last, stands between the two values Сталь 45 holds itself.
    EXPECT_EQ(values.CellText(0, 0), QStringLiteral("Плотность"));
    EXPECT_EQ(values.CellText(1, 0), QStringLiteral("Прочность")) << "inherited from the group";
    EXPECT_EQ(values.CellText(2, 0), QStringLiteral("Твердость"));
    // A sortament-material link stands for its material; nothing current shows nothing.
    logic.SetCurrentResult(Pair(round, s10));
    ProcessEvents();
    EXPECT_EQ(values.Root(), s10);
    logic.SetCurrentResult(nullptr);
    EXPECT_EQ(values.Count(), 0);
}

TEST_F(CatalogAnalogsTest, TheWindowReopensWithThePanelsAsTheyWereLeft) {
    TRegistryXML& registry = GetRegistryXML();
    // The windows below save into the global registry, so its whole content is kept first and
    // loaded back at the end.
    const QByteArray kept = registry.ToXML();
    int settingsHeight = 0;
    {
        TfrmObjectAnalogs window(*space, s20, nullptr);
        window.show();
        EXPECT_TRUE(window.SubPropertiesPanel()->isHidden()) << "hidden until the user shows it";
        EXPECT_FALSE(window.Action(QStringLiteral("ActionViewSubProperties"))->isChecked());
        EXPECT_FALSE(window.Action(QStringLiteral("ActionInheritedSubInfo"))->isVisible());
        window.Action(QStringLiteral("ActionViewSubProperties"))->trigger();
        EXPECT_FALSE(window.SubPropertiesPanel()->isHidden());
        EXPECT_TRUE(window.Action(QStringLiteral("ActionInheritedSubInfo"))->isVisible());
        // Measured only after the panel has been shown, because a splitter reports a size of 0 for
        // a hidden widget.
        const QList<int> results = window.ResultsSplitter()->sizes();
        // The total is kept, so the splitter has no surplus or shortage to spread and the second
        // panel gets exactly 210. With sizes of 600 and 200, for example, this sets 590 and 210.
        window.ResultsSplitter()->setSizes({results[0] + results[1] - 210, 210});
        const QList<int> settings = window.SettingsSplitter()->sizes();
        window.SettingsSplitter()->setSizes({180, settings[0] + settings[1] - 180});
        // Read back instead of assuming 180, since the splitter may adjust the request to the
        // minimum sizes of its widgets.
        settingsHeight = window.SettingsSplitter()->sizes()[0];
        window.FindOrStop();
        window.ResultList()->setCurrentItem(window.ResultList()->topLevelItem(0));
        ProcessEvents();
        EXPECT_GT(window.SubPropertiesGrid()->model()->rowCount(), 0) << "the values of the current result";
        window.close();
    }
    registry.OpenKey(QStringLiteral("\\startup\\TfrmObjectAnalogs"));
    // The default is the opposite of the expected value, so a missing entry fails the check. The
    // same holds for the read with a default of true after the second window.
    EXPECT_TRUE(registry.ReadBool(QStringLiteral("ActionViewSubProperties.Checked"), false));
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("pnSubProperties.Width"), 0), 210);
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("pnSettings.Height"), 0), settingsHeight);
    {
        TfrmObjectAnalogs window(*space, s20, nullptr);
        window.show();
        EXPECT_FALSE(window.SubPropertiesPanel()->isHidden());
        EXPECT_TRUE(window.Action(QStringLiteral("ActionViewSubProperties"))->isChecked());
        EXPECT_EQ(window.ResultsSplitter()->sizes()[1], 210);
        EXPECT_EQ(window.SettingsSplitter()->sizes()[0], settingsHeight);
        window.FindOrStop();
        window.ResultList()->setCurrentItem(window.ResultList()->topLevelItem(0));
        ProcessEvents();
        EXPECT_TRUE(window.grab().save(
            QDir(QStringLiteral(SUITE_CATALOG_SHOT_DIR)).filePath(QStringLiteral("AnalogsObjectProperties.png"))));
        // Hidden, the panel keeps its width for the next time it is shown.
        window.Action(QStringLiteral("ActionViewSubProperties"))->trigger();
        EXPECT_TRUE(window.SubPropertiesPanel()->isHidden());
        window.close();
    }
    registry.OpenKey(QStringLiteral("\\startup\\TfrmObjectAnalogs"));
    EXPECT_FALSE(registry.ReadBool(QStringLiteral("ActionViewSubProperties.Checked"), true));
    // The panel was hidden when the window closed and a splitter would report 0 for it then, so
    // the stored 210 has to come from the width it had before hiding.
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("pnSubProperties.Width"), 0), 210);
    // Every check in this test is an EXPECT, which carries on after a failure. An ASSERT would
    // return early, skip this line and leave the changed panel settings to later tests.
    registry.LoadXML(QString::fromUtf8(kept));
}

}  // namespace
}  // namespace materials::catalogtest

namespace materials::catalogtest {
namespace {

// The demo catalog's road: the analog of 40Х by its strength and its kinds of rolled product (its density left out,
// which the analog's standard gives no value of here) is 40ХН.
class CatalogDemoAnalogsTest : public CatalogFixture {
protected:
    // Same cleanup as in the first fixture: the global indicator must not keep a handler from a
    // finished test.
    ~CatalogDemoAnalogsTest() override { GetProgressIndicator().SetHandler(false, nullptr); }
    TScriptedMessageService boxes;
    TMessageServiceScope scope{boxes};
};

TEST_F(CatalogDemoAnalogsTest, TheAnalogOf40XByItsStrengthIs40XN) {
    // The catalog has to be loaded before the source is looked up and the logic is built from it.
    LoadDemoCatalog(*space);
    om::Object* source = nullptr;
    for (om::Object* m : space->EvaluateList(QStringLiteral("Material.allInstances"), nullptr))
        if (TextOf(m, u"name") == QStringLiteral("40Х")) source = m;
    ASSERT_NE(source, nullptr);
    TObjectAnalogsLogic logic(*space, source);
    int density = -1;
    // The row is looked up by the name of its property because the demo data, unlike the hand-made
    // fixture, gives no fixed position to rely on.
    for (size_t i = 0; i < logic.Rows().size(); ++i)
        if (TextOf(LinkOf(logic.Rows()[i], u"propDef"), u"name") == QStringLiteral("Плотность")) density = int(i);
    ASSERT_GE(density, 0);
    // Every ticked row must match, so a candidate without a density value would be rejected as
    // long as this row stays ticked.
    logic.SetRowTicked(density, false);
    logic.Search();
    QStringList found;
    for (om::Object* o : logic.Results()) found << TextOf(o, u"name");
    // The list is compared without sorting, which works because exactly one result is expected;
    // the source 40Х itself must not be in it.
    EXPECT_EQ(found, QStringList{QStringLiteral("40ХН")});
}

}  // namespace
}  // namespace materials::catalogtest

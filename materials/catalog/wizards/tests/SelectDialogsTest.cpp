/*
 * Drives the selection dialogs for instances, groups, materials and documents over a small catalog
 * built in memory. Most tests put a TModalRunnerScope in place first and then call the function
 * that executes the dialog; the lambda receives that dialog, clicks through it and returns its
 * result, after which the test compares what the caller got. Values seen inside the lambda are
 * kept in locals of the test, since the dialog is gone from reach afterwards. The remaining tests
 * build the logic or the window directly, without a modal run.
 */
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/wizards/DocumSelect.h"
#include "materials/catalog/wizards/GroupSelect.h"
#include "materials/catalog/wizards/MaterialSelect.h"
#include "materials/catalog/wizards/SortamentExSelect.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/services/UndoManager.h"

#include <QLabel>
#include <QCheckBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

namespace materials::catalogtest {
namespace {

// The catalog shared by the tests: one sortament, two materials in a nested group, and a pair of
// the sortament with each material. Only the pair with s20 has instances, three of them, so p45
// serves as the pair that has nothing to choose.
class SelectDialogsTest : public CatalogFixture {
protected:
    SelectDialogsTest() {
        // The undo manager gets the object system before the space gets the undo manager, and both
        // before the first object is made.
        undo.SetSystemHandle(system.get());
        space->SetUndoManager(&undo);
        bars = Group(QStringLiteral("SortamentGroup"), QStringLiteral("Прокат"));
        round = Leaf(QStringLiteral("Sortament"), QStringLiteral("Круг"), bars);
        steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
        carbon = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Углеродистые"), steels);
        s20 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), carbon);
        s45 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 45"), carbon);
        p20 = Pair(round, s20);
        p45 = Pair(round, s45);
        // Gives p20 the instances "Круг 10 Сталь 20", "Круг 12 Сталь 20" and "Круг 14 Сталь 20";
        // the tests below rely on these names and on their count.
        for (const char* d : {"10", "12", "14"})
            Instance(p20, TypoSize(round, QString::fromLatin1(d)), QStringLiteral("Круг %1 Сталь 20").arg(QLatin1String(d)));
    }
    // Makes the node of the object current and the only selected one, as a click does.
    static void Click(TfrmTreeSelect& window, om::Object* object, bool add = false) {
        // The node is looked up through the window's logic, so an object its tree does not show
        // fails here under its own name. The assertion leaves only this function, which is why it
        // must return void.
        const QModelIndex node = window.BaseLogic().LocateNode(object);
        ASSERT_TRUE(node.isValid()) << TextOf(object, u"name").toStdString();
        // Expands from the nearest parent up to the root, so the node is not left inside a
        // collapsed branch.
        for (QModelIndex p = node.parent(); p.isValid(); p = p.parent()) window.Tree()->expand(p);
        // ClearAndSelect drops the earlier selection, so a test's successive clicks do not add up
        // to a multiple selection.
        window.Tree()->selectionModel()->setCurrentIndex(
            node, add ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect);
    }
    // The texts of the top-level rows in tree order; with no parent index given, rowCount and
    // index work on the root, so nested groups do not appear.
    static QStringList RootTexts(TCatalogTreeModel& tree) {
        QStringList out;
        for (int i = 0; i < tree.rowCount(); ++i) out << tree.TextAt(tree.index(i, 0));
        return out;
    }

    TUndoManager undo{QStringLiteral("CustomDummy")};
    om::Object *bars, *round, *steels, *carbon, *s20, *s45, *p20, *p45;
};

TEST_F(SelectDialogsTest, InstancePickHandsEveryInstanceOfAPairAndReturnsTheLast) {
    std::vector<QString> picked;
    // The scope has to exist before the dialog is executed. The cast to a reference throws if
    // another kind of dialog is opened, so a wrong window cannot pass unnoticed.
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto& window = dynamic_cast<TfrmSortamentExSelect&>(dialog);
        window.show();
        // The button follows the selection: a sortament offers no instance choice, p45 is a pair
        // without instances, and p20 has three.
        Click(window, round);
        EXPECT_FALSE(window.SelectButton()->isEnabled());
        Click(window, p45);
        EXPECT_FALSE(window.SelectButton()->isEnabled());
        Click(window, p20);
        EXPECT_TRUE(window.SelectButton()->isEnabled());
        window.SelectButton()->click();
        return dialog.result();
    });
    om::Object* last = ExecuteSortamentExSelect(*space, [&](om::Object* x) { picked.push_back(TextOf(x, u"name")); });
    // One press on the pair calls the callback three times, for 10, 12 and 14 in that order, and
    // the function returns the object of the last call.
    EXPECT_EQ(picked, (std::vector<QString>{"Круг 10 Сталь 20", "Круг 12 Сталь 20", "Круг 14 Сталь 20"}));
    EXPECT_EQ(TextOf(last, u"name"), QStringLiteral("Круг 14 Сталь 20"));
}

TEST_F(SelectDialogsTest, ContinuedInstancePicksReachTheCallbackAndCloseReturnsNothing) {
    std::vector<om::Object*> picked;
    // Sorted by name, so index 0 is the instance of size 10 and index 2 that of size 14, whatever
    // order the link holds them in.
    std::vector<om::Object*> instances = space->EvaluateList(QStringLiteral("sortamentEx->orderby(name)"), p20);
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto& window = dynamic_cast<TfrmSortamentExSelect&>(dialog);
        window.show();
        // With continued input on, a choice reaches the callback but leaves the window open, which
        // lets the second choice follow in the same run.
        window.ContinuedSelectBox()->setChecked(true);
        Click(window, instances[0]);
        window.Logic().ActionSelect()->trigger();
        Click(window, instances[2]);
        window.Logic().ActionSelect()->trigger();
        EXPECT_TRUE(window.isVisible());
        window.CancelButton()->click();
        return dialog.result();
    });
    // Closing with the cancel button makes the return value null, yet the two objects already
    // handed to the callback stay delivered. A caller using continued input must therefore take
    // its objects from the callback, not from the result.
    EXPECT_EQ(ExecuteSortamentExSelect(*space, [&](om::Object* x) { picked.push_back(x); }), nullptr);
    EXPECT_EQ(picked, (std::vector<om::Object*>{instances[0], instances[2]}));
}

TEST_F(SelectDialogsTest, GroupSelectListsTheTopGroupsOfTheConditionAndFindsByKind) {
    // One group of type 1 that the condition must filter out, and two of type 2, one placed inside
    // the other. The nested group matches the condition too, but must not turn up among the roots.
    CreateDocumentGroup(*system, QStringLiteral("Стандарты на материалы"), 1);
    om::Object* sortDocs = CreateDocumentGroup(*system, QStringLiteral("Стандарты на сортамент"), 2);
    om::Object* inner = CreateDocumentGroup(*system, QStringLiteral("Прокат"), 2);
    inner->set(u"partOf", sortDocs);
    int help = -1;
    QStringList roots;
    TModalRunnerScope runner([&](QDialog& dialog) {
        // The help context and the root texts are read before anything is clicked, and checked
        // only after the run.
        auto& window = dynamic_cast<TfrmGroupSelect&>(dialog);
        help = HelpContextOf(&window);
        roots = RootTexts(window.Logic().Tree());
        window.show();
        // Nothing is selected yet, so there is no group to return.
        EXPECT_FALSE(window.SelectButton()->isEnabled());
        Click(window, inner);
        window.SelectButton()->click();
        return dialog.result();
    });
    EXPECT_EQ(SelectGroup(*space, nullptr, QStringLiteral("Выбор группы документов"), 0, nullptr,
                          QStringLiteral("groupType=2"), QStringLiteral("GOSTGroup")),
              inner);
    EXPECT_EQ(help, 703);
    EXPECT_EQ(roots, QStringList{QStringLiteral("Стандарты на сортамент")});

    // A row gives the group class, the condition, the domain number and the find kind expected for
    // them.
    struct Case {
        const char* cls;
        const char* condition;
        int domain;
        int kind;
    };
    // The kind depends on more than the class: GOSTGroup gives 21 without a condition, 22 for
    // groupType=1 and 24 for groupType=4, and PropDefGroup gives 13 with domain 2 but -1 without
    // one. Letter case is ignored for "gostgroup" and "materialgroup", while "legacygroup" gives
    // -1 where "LegacyGroup" gives 7.
    for (const Case& c : {Case{"GOSTGroup", "", -1, 21}, Case{"gostgroup", "groupType=1", -1, 22},
                          Case{"GOSTGroup", "groupType=4", -1, 24}, Case{"PropDefGroup", "", 2, 13},
                          Case{"PropDefGroup", "", -1, -1}, Case{"materialgroup", "", -1, 0},
                          Case{"SortamentGroup", "", -1, 6}, Case{"LegacyGroup", "", -1, 7},
                          Case{"legacygroup", "", -1, -1}, Case{"CoatingGroup", "", -1, 19},
                          Case{"SupplierGroup", "", -1, -1}})
        EXPECT_EQ(GroupSelectFindKind(QString::fromLatin1(c.cls), QString::fromLatin1(c.condition), c.domain), c.kind)
            << c.cls << " " << c.condition;
}

TEST_F(SelectDialogsTest, MaterialSelectTakesGroupsWithDirectMaterialsAndWaitsForItsDocument) {
    TMaterialSelectSettings settings;
    std::vector<std::vector<om::Object*>> choices;
    // The callback copies the materials of each choice, so the test can tell two choices of one
    // run apart.
    InitMaterialSelectSettings(settings, [&](TMaterialSelectSettings& s) { choices.push_back(s.Materials); });
    settings.ShowNewObjects = true;  // the test's catalog is not saved
    EXPECT_EQ(settings.HelpContext, 39);
    EXPECT_TRUE(settings.AllowGroups && settings.MultiSelect && settings.ShowContinuous);
    om::Object* tu = CreateDocument(*system, QStringLiteral("GOST_TU"), QStringLiteral("ТУ 14-1"), QString(),
                                    CreateDocumentGroup(*system, QStringLiteral("ТУ"), 4));
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto& window = dynamic_cast<TfrmMaterialSelect&>(dialog);
        window.show();
        Click(window, steels);  // its materials are all in a subgroup
        EXPECT_FALSE(window.SelectButton()->isEnabled());
        Click(window, carbon);
        EXPECT_TRUE(window.SelectButton()->isEnabled());
        // Continued input keeps the window open between the two choices. The group gives its
        // direct materials, s20 and s45, as the first choice; the second is s45 alone.
        window.ContinuedSelectBox()->setChecked(true);
        window.SelectButton()->click();
        Click(window, s45);
        window.SelectButton()->click();
        // The settings are changed directly here, so UpdateActions has to be called for the button
        // to take notice. Asking for a document disables it although s45 is still selected, and
        // supplying one enables it again.
        window.Logic().Settings().ShowDocument = true;
        window.Logic().UpdateActions();
        EXPECT_FALSE(window.SelectButton()->isEnabled());
        window.Logic().Settings().Document = tu;
        window.Logic().UpdateActions();
        EXPECT_TRUE(window.SelectButton()->isEnabled());
        dialog.reject();
        return dialog.result();
    });
    SelectMaterials(*space, settings);
    // Exactly two choices: rejecting the dialog adds none. The size is asserted first because the
    // lines below index into the vector.
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0], (std::vector<om::Object*>{s20, s45}));
    EXPECT_EQ(choices[1], (std::vector<om::Object*>{s45}));
    // The settings keep the last choice even though the dialog ended by being rejected.
    EXPECT_EQ(settings.Materials, (std::vector<om::Object*>{s45}));

    // The same group that could be chosen a moment ago must now leave the button disabled.
    settings.AllowGroups = false;
    TModalRunnerScope noGroups([&](QDialog& dialog) {
        auto& window = dynamic_cast<TfrmMaterialSelect&>(dialog);
        Click(window, carbon);
        EXPECT_FALSE(window.SelectButton()->isEnabled());
        dialog.reject();
        return dialog.result();
    });
    SelectMaterials(*space, settings);

    // The document of technical conditions shows by its designation.
    settings.ShowDocument = true;
    settings.Document = tu;
    // Built directly, with no modal run, because only the text filled in from the settings is
    // checked. The comparison covers the start of the text, so whatever follows the designation is
    // left open.
    TfrmMaterialSelect withDocument(*space, settings);
    EXPECT_TRUE(withDocument.DocumentEdit()->text().startsWith(u"ТУ 14-1")) << withDocument.DocumentEdit()->text().toStdString();
}

// A disabled "Выбрать" says what it waits for, under the tree and as the button's hint: a material (or a group giving
// materials), then the document of technical conditions the caller asked for; nothing once it may choose.
TEST_F(SelectDialogsTest, MaterialSelectSaysWhatItsChoiceWaitsFor) {
    TMaterialSelectSettings settings;
    InitMaterialSelectSettings(settings, [](TMaterialSelectSettings&) {});
    settings.ShowNewObjects = true;
    settings.ShowDocument = true;
    om::Object* tu = CreateDocument(*system, QStringLiteral("GOST_TU"), QStringLiteral("ТУ 14-1"), QString(),
                                    CreateDocumentGroup(*system, QStringLiteral("ТУ"), 4));
    QStringList waits, labels;
    QString hint;
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto& window = dynamic_cast<TfrmMaterialSelect&>(dialog);
        window.show();
        // Records the logic's text and the label's text side by side; a hidden label counts as
        // empty. A widget is visible only once its window is, so the window must be shown before
        // the first call.
        auto note = [&] {
            waits << window.Logic().SelectWaitText();
            labels << (window.WaitingText()->isVisible() ? window.WaitingText()->text() : QString());
        };
        // Three states are noted in turn: nothing selected, a material selected but no document,
        // and both present. Each must give its own text, the last an empty one.
        note();
        Click(window, s45);
        note();
        // Taken in the second state, where the hint must equal the text that asks for the
        // document.
        hint = window.Logic().ActionSelect()->toolTip();
        EXPECT_FALSE(window.SelectButton()->isEnabled());
        window.Logic().Settings().Document = tu;
        window.Logic().UpdateActions();
        note();
        EXPECT_TRUE(window.SelectButton()->isEnabled());
        dialog.reject();
        return dialog.result();
    });
    SelectMaterials(*space, settings);
    ASSERT_EQ(waits.size(), 3);
    EXPECT_EQ(waits[0], QStringLiteral("Выделите в дереве материал или группу с материалами."));
    EXPECT_EQ(waits[1], QStringLiteral("Выберите документ на ТУ для выбранных материалов: кнопка \"...\" справа от поля."));
    EXPECT_EQ(hint, waits[1]);
    EXPECT_EQ(labels[0], waits[0]);
    EXPECT_EQ(labels[1], waits[1]);
    EXPECT_TRUE(waits[2].isEmpty());
    EXPECT_TRUE(labels[2].isEmpty()) << "the note goes once the choice may be made";
}

TEST_F(SelectDialogsTest, UnsavedMaterialsAreHiddenUnlessAsked) {
    TMaterialSelectSettings settings;
    InitMaterialSelectSettings(settings, {});
    // The fixture's materials are never saved. With ShowNewObjects left as the initialisation sets
    // it, the group itself is still found but has no rows beneath it.
    TMaterialSelectLogic hidden(*space, settings);
    const QModelIndex group = hidden.Tree().Locate(carbon);
    ASSERT_TRUE(group.isValid());
    // The children are requested before counting, so that a count of 0 speaks of hidden materials
    // and not of a branch nobody has loaded.
    hidden.Tree().EnsureChildren(group);
    EXPECT_EQ(hidden.Tree().rowCount(group), 0);
    settings.ShowNewObjects = true;
    // A second logic is built after the flag is set, and its own tree is asked for the index,
    // since an index belongs to the model that made it. The two rows are s20 and s45.
    TMaterialSelectLogic shown(*space, settings);
    const QModelIndex shownGroup = shown.Tree().Locate(carbon);
    shown.Tree().EnsureChildren(shownGroup);
    EXPECT_EQ(shown.Tree().rowCount(shownGroup), 2);
}

TEST_F(SelectDialogsTest, DocumentSelectShowsTheProxiesOfOneKindAndChoosesAProxyOnly) {
    // Two groups of different types with a document in each; choosing for GOST_Mat must leave only
    // the first group among the roots.
    om::Object* matDocs = CreateDocumentGroup(*system, QStringLiteral("Стандарты на материалы"), 1);
    om::Object* tuDocs = CreateDocumentGroup(*system, QStringLiteral("ТУ"), 4);
    om::Object* gost = CreateDocument(*system, QStringLiteral("GOST_Mat"), QStringLiteral("ГОСТ 1050-88"),
                                      QStringLiteral("Прокат сортовой"), matDocs);
    CreateDocument(*system, QStringLiteral("GOST_TU"), QStringLiteral("ТУ 14-1"), QString(), tuDocs);
    // The class name maps to a group type regardless of letter case here, and the plain GOST gives
    // 0.
    EXPECT_EQ(DocumentGroupTypeOf(QStringLiteral("GOST_SORT")), 2);
    EXPECT_EQ(DocumentGroupTypeOf(QStringLiteral("GOST")), 0);
    QStringList roots;
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto& window = dynamic_cast<TfrmDocumSelect&>(dialog);
        window.show();
        roots = RootTexts(window.Logic().Tree());
        EXPECT_EQ(window.Logic().CurrentElement(), gost);  // focused on show
        EXPECT_TRUE(window.SelectButton()->isEnabled());
        // A group alone is no valid choice, so the button goes off; the document has to be clicked
        // again before the action is triggered.
        Click(window, matDocs);
        EXPECT_FALSE(window.SelectButton()->isEnabled());
        Click(window, gost);
        window.Logic().ActionSelect()->trigger();
        return dialog.result();
    });
    EXPECT_EQ(SelectDocument(*space, gost, QStringLiteral("GOST_Mat"), QStringLiteral("Выбор документа")), gost);
    EXPECT_EQ(roots, QStringList{QStringLiteral("Стандарты на материалы")});
}

TEST_F(SelectDialogsTest, PicturesOfTheSelectionDialogs) {
    // The folder is fixed when the test is built and must exist and be writable, because saving a
    // picture does not create it and a failed save fails the test.
    const QDir folder(QStringLiteral(SUITE_CATALOG_SHOT_DIR));
    auto shoot = [&](TfrmTreeSelect& window, om::Object* focus, const char* name) {
        window.show();
        if (focus) Click(window, focus);
        // Pending layout and paint events are handled before the grab, so the picture shows the
        // window after the click.
        ProcessEvents();
        EXPECT_TRUE(window.grab().save(folder.filePath(QString::fromLatin1(name))));
    };
    TfrmSortamentExSelect instances(*space, {});
    // Taking the front element requires a non-empty list, which the three instances of p20
    // provide.
    shoot(instances, space->EvaluateList(QStringLiteral("sortamentEx"), p20).front(), "SortamentExSelect.png");
    // The button row fits: "Непрерывный ввод" is not cut.
    EXPECT_GE(instances.ContinuedSelectBox()->width(), instances.ContinuedSelectBox()->sizeHint().width());
    TMaterialSelectSettings settings;
    InitMaterialSelectSettings(settings, {});
    settings.ShowNewObjects = true;
    // A document is asked for but none is set, so with s45 selected the picture is of a window
    // still waiting for it.
    settings.ShowDocument = true;
    TfrmMaterialSelect materials(*space, settings);
    shoot(materials, s45, "MaterialSelect.png");
    TfrmGroupSelect groups(*space, QStringLiteral("MaterialGroup"), {}, nullptr, 0);
    groups.setWindowTitle(QStringLiteral("Выбор группы"));
    shoot(groups, carbon, "GroupSelect.png");
}

}  // namespace
}  // namespace materials::catalogtest

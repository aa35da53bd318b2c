// The follow-up after saving and the deletions, through an object space connected to a catalog database of the
// test's own, on SQLite and on PostgreSQL.

#include "materials/admin/AdminBinding.h"
#include "materials/model/tests/ServiceStandIns.h"
#include "materials/admin/ApplyAbility.h"
#include "materials/admin/ApplyUpdates.h"
#include "materials/admin/CanDeleteObject.h"
#include "materials/admin/CompositeTools.h"
#include "materials/admin/MaterialAbilityManager.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/MainWindowLogic.h"
#include "materials/catalog/sortament/RenameSortamentEx.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/forms/WizardForm.h"
#include "materials/catalog/core/tests/CatalogDatabaseFixture.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/forms/ManagedForm.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/ModelServices.h"
#include "materials/services/UserConfig.h"
#include "materials/services/UndoManager.h"
#include "materials/space/CatalogMapping.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"
#include "materials/sql/tests/SqlTestDatabase.h"
#include "materials/modules/material/CoatingLogic.h"
#include "materials/modules/material/GlueLogic.h"

#include <QLabel>
#include <QLineEdit>

#include <map>

namespace materials::admintest {
namespace {

// Edits a catalog through the object model and then reads the stored rows back with plain SQL, so
// a check does not rest on the objects in memory alone. Each test gets its own object space with
// the admin binding attached, and a catalog space over the same object system and undo manager, so
// edits, roll-backs and saves all meet in one transaction stack. A hook on the follow-up window
// counts its runs. Objects are created inside an edit, whose end saves them and starts the
// follow-up; message boxes and modal windows are answered by scripts set up before the edit that
// raises them.
class AdminDatabaseTest : public catalogtest::CatalogDatabaseTest {
protected:
    void SetUp() override {
        CatalogDatabaseTest::SetUp();
        // A skip in the base set-up only returns from that function, so it has to be asked about
        // here before anything connects.
        if (IsSkipped()) return;
        objectSpace = std::make_unique<TObjectSpace>();
        // A failed connection leaves this method at once and the test body is not run; the admin
        // binding and the catalog space then stay null.
        ASSERT_TRUE(Connect(*objectSpace)) << GetCoreObject().ErrorText().toStdString();
        admin = std::make_unique<TAdminBinding>(*objectSpace);
        // The catalog space is built on the system and the evaluator's model as they are now, so a
        // test that reloads the object space has to build a new one.
        space = std::make_unique<TCatalogSpace>(*objectSpace->GetSystem(), &objectSpace->Evaluator()->model());
        space->SetUndoManager(objectSpace->UndoManager());
        // The hook belongs to the window class and not to one window, and it captures this
        // fixture; it must be taken off before the fixture dies.
        TfrmApplyUpdates::SetBeforeCloseHook([this](TfrmApplyUpdates& window) {
            ++followUps;
            lastStatus = window.StatusLabel()->text();
        });
    }
    void TearDown() override {
        // Cleared first, so that no window closing during the rest of the tear-down calls into
        // this fixture.
        TfrmApplyUpdates::SetBeforeCloseHook(nullptr);
        // The catalog space and the binding were built on the object space, so they go before it.
        // Resetting is harmless for a pointer that an unfinished set-up left null.
        space.reset();
        admin.reset();
        objectSpace.reset();
    }
    // Asks the object space anew on each call, so it also gives the right system after a reload; a
    // reference kept from before one must not be used.
    om::System& System() { return *objectSpace->GetSystem(); }
    TUndoManager& Undo() { return *objectSpace->UndoManager(); }
    // The stored options of a row of a table by its name.
    int StoredOptions(const QString& table, const QString& name) {
        // Both values are put in by one call of arg, so a percent sign in the name is not taken
        // for a place marker. The name is not escaped: it must hold no single quote.
        return Rows(QStringLiteral("SELECT OPTIONS FROM %1 WHERE NAME='%2'").arg(table, name));
    }
    // A null group makes an element at the top of its tree. Called inside RunEdit, which saves the
    // new element when the edit ends.
    om::Object* Make(const char16_t* cls, const QString& name, om::Object* group) {
        return CreateTreeElement(System(), QString::fromUtf16(cls), name, group);
    }

    // Declared first of the three and so destroyed last, which keeps the order of the tear-down
    // even without it.
    std::unique_ptr<TObjectSpace> objectSpace;
    std::unique_ptr<TAdminBinding> admin;
    std::unique_ptr<TCatalogSpace> space;
    // Starts at zero for each test, as GoogleTest makes a new fixture object for every one.
    int followUps = 0;
    QString lastStatus;
};

// Follows one counter through each way of ending a transaction: 1 after the first edit, still 1
// after a roll-back and an inner commit, 2 after the outer commit, still 2 after a roll-back with
// persistent changes, and 3 after a direct save.
TEST_P(AdminDatabaseTest, TheFollowUpRunsAfterACommitOrSaveNeverAfterARollBackOrAnInnerCommit) {
    om::Object *steels = nullptr, *st3 = nullptr;
    space->RunEdit(QStringLiteral("test"), [&] {
        steels = Make(u"MaterialGroup", QStringLiteral("Стали"), nullptr);
        st3 = Make(u"Material", QStringLiteral("Ст3сп"), steels);
        // Only the material is flagged. The group's bit checked below must therefore come from the
        // follow-up, which works its way up from the material.
        st3->set(u"ability", qint32(1));
    });
    EXPECT_EQ(followUps, 1);
    // The options hold other bits too, so only the applicability bit is compared.
    EXPECT_EQ(StoredOptions(QStringLiteral("ABSTREENODE"), QStringLiteral("Стали")) & kAbilityBit, kAbilityBit)
        << "the group's mark was saved with the material";
    EXPECT_EQ(StoredOptions(QStringLiteral("MATERIAL"), QStringLiteral("Ст3сп")) & kAbilityBit, kAbilityBit);
    // The follow-up has used up its list; an entry left here would be worked through again after
    // the next save.
    EXPECT_EQ(GetApplyAbilityList().Count(), 0);
    // A roll-back runs nothing.
    Undo().Start();
    st3->set(u"ability", qint32(0));
    // Puts the flag back to 1, so setting it to 0 in the next block is a real change again.
    Undo().RollBack();
    EXPECT_EQ(followUps, 1);
    // An inner commit runs nothing; the outer one runs it once.
    Undo().Start();
    Undo().Start();
    // Made in the inner block but saved only when the outer one commits; until then the counter
    // stays at 1.
    st3->set(u"ability", qint32(0));
    Undo().Commit();
    EXPECT_EQ(followUps, 1);
    Undo().Commit();
    EXPECT_EQ(followUps, 2);
    EXPECT_EQ(StoredOptions(QStringLiteral("ABSTREENODE"), QStringLiteral("Стали")) & kAbilityBit, 0)
        << "the flag went off and nothing else in the group is applicable";
    // A roll-back that writes what an inner block made persistent runs nothing either.
    Undo().Start();
    Undo().Start();
    st3->set(u"name", QStringLiteral("Ст3пс"));
    // Ends the inner block and keeps its change, so the single roll-back that follows closes the
    // outer block.
    Undo().MakePersistent();
    Undo().RollBack();
    EXPECT_EQ(followUps, 2);
    // A save without property-having objects finishes at once.
    om::Object* description = System().create(u"Description");
    // Shows that the description is the only thing waiting to be saved, so the third follow-up can
    // be caused by nothing else.
    ASSERT_EQ(System().dirtyCount(), 1);
    Undo().UpdateDatabase();
    EXPECT_FALSE(description->isNew());
    // The window still opens and closes when there is nothing to work out, and the hook counts
    // that run as well.
    EXPECT_EQ(followUps, 3);
    EXPECT_EQ(GetApplyAbilityList().Count(), 0);
}

// A group wizard cancelled (its new group rolled back and freed), then another one finished: the follow-up lists
// no longer hold the freed group, the follow-up runs and the second group is written. Both wizards are run as the
// selection windows run them, their changes made persistent: with no transaction around them that is a commit.
TEST_P(AdminDatabaseTest, AGroupOfACancelledWizardLeavesTheFollowUpListsAndTheNextWizardSavesItsGroup) {
    om::Object* metals = nullptr;
    space->RunEdit(QStringLiteral("test"), [&] { metals = Make(u"MaterialGroup", QStringLiteral("Металлы"), nullptr); });
    // Creating the parent group has already run the follow-up, so the later check compares with
    // this count and not with zero.
    const int followUpsBefore = followUps;
    const auto wizardOf = [&](const QString& name, bool finish) {
        return [this, name, finish](QDialog& dialog) {
            // The cast to a reference throws if some other dialog is opened, which fails the test
            // instead of driving the wrong window.
            auto& form = dynamic_cast<TStdWizardForm&>(dialog);
            form.ShowAndStart();
            form.findChild<QLineEdit*>(QStringLiteral("edName"))->setText(name);
            if (finish) {
                // The first step leads to the summary and the second one finishes the wizard.
                form.Logic().ActionNext();  // the summary
                form.Logic().ActionNext();
            } else {
                // The answer has to be waiting before the cancel, which asks its question while it
                // runs.
                boxes.Answer(idYes);  // yes, the changes go
                form.Logic().ActionCancel();
            }
            return dialog.result();
        };
    };
    {
        TModalRunnerScope runner(wizardOf(QStringLiteral("Лишняя"), false));
        EXPECT_EQ(ExecuteGroupWizard(*space, 0, QStringLiteral("MaterialGroup"), true, nullptr, metals, nullptr), nullptr);
    }
    // The live objects are collected first, and the listed pointers are only compared with them,
    // never followed: a stale one would point to freed memory.
    const std::vector<om::Object*> live = System().allInstances(*System().typeSystem().classInfo(u"AbsTreeElement"));
    for (om::Object* listed : GetApplyCompositeList().Objects())
        EXPECT_NE(std::find(live.begin(), live.end(), listed), live.end()) << "a freed object stays listed";
    for (om::Object* listed : GetApplyAbilityList().Objects())
        EXPECT_NE(std::find(live.begin(), live.end(), listed), live.end()) << "a freed object stays listed";
    {
        TModalRunnerScope runner(wizardOf(QStringLiteral("Стали"), true));
        EXPECT_NE(ExecuteGroupWizard(*space, 0, QStringLiteral("MaterialGroup"), true, nullptr, metals, nullptr), nullptr);
    }
    // The finished wizard ran outside any transaction, so making its group persistent counted as a
    // commit and started the follow-up.
    EXPECT_GT(followUps, followUpsBefore);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM ABSTREENODE WHERE NAME='Стали'")), 1);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM ABSTREENODE WHERE NAME='Лишняя'")), 0);
}

// Inside a window's transaction (a selection window opened from a wizard), the group of a finished wizard made
// persistent outlives the cancel of that window and is written by it.
TEST_P(AdminDatabaseTest, AGroupMadePersistentInsideAnotherEditOutlivesItsCancel) {
    om::Object* metals = nullptr;
    space->RunEdit(QStringLiteral("test"), [&] { metals = Make(u"MaterialGroup", QStringLiteral("Металлы"), nullptr); });
    // Stands for the transaction of the window from which the wizard is opened.
    Undo().Start();
    // An ordinary change of the outer block, made so that the roll-back has something to drop
    // beside the group it must keep.
    metals->set(u"name", QStringLiteral("Металлы и сплавы"));
    {
        TModalRunnerScope runner([](QDialog& dialog) {
            auto& form = dynamic_cast<TStdWizardForm&>(dialog);
            form.ShowAndStart();
            form.findChild<QLineEdit*>(QStringLiteral("edName"))->setText(QStringLiteral("Стали"));
            form.Logic().ActionNext();  // the summary
            form.Logic().ActionNext();
            return dialog.result();
        });
        EXPECT_NE(ExecuteGroupWizard(*space, 0, QStringLiteral("MaterialGroup"), true, nullptr, metals, nullptr), nullptr);
    }
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM ABSTREENODE WHERE NAME='Стали'")), 0) << "written by the window";
    // Writes the group made persistent inside and undoes the rename. The parent is therefore found
    // below under its old name, while the new group is there although the outer window was
    // cancelled.
    Undo().RollBack();
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM ABSTREENODE WHERE NAME='Стали'")), 1);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM ABSTREENODE WHERE NAME='Металлы'")), 1);
}

// The follow-up compares each material's flag with its usable instances. One material that
// disagrees brings a question in a message box; two bring the window that lists them.
TEST_P(AdminDatabaseTest, ForbiddingTheLastInstanceOfAFlaggedMaterialAsksWhetherToSwitchItsFlagOff) {
    om::Object *st3 = nullptr, *st45 = nullptr, *instance = nullptr, *other = nullptr;
    space->RunEdit(QStringLiteral("test"), [&] {
        om::Object* steels = Make(u"MaterialGroup", QStringLiteral("Стали"), nullptr);
        st3 = Make(u"Material", QStringLiteral("Ст3сп"), steels);
        st45 = Make(u"Material", QStringLiteral("Сталь 45"), steels);
        st3->set(u"ability", qint32(1));
        st45->set(u"ability", qint32(1));
        om::Object* round = Make(u"Sortament", QStringLiteral("Круг"),
                                 Make(u"SortamentGroup", QStringLiteral("Сортовой прокат"), nullptr));
        // Each flagged material gets exactly one allowed instance, so flags and instances agree at
        // first and no question is asked. Forbidding that one instance is then enough to make its
        // material disagree.
        instance = CreateSortamentEx(System(), EnsureSortamentMaterial(round, st3), CreateTypoSize(System(), round, QStringLiteral("10")),
                                     QStringLiteral("10"), sesAllowed);
        other = CreateSortamentEx(System(), EnsureSortamentMaterial(round, st45),
                                  CreateTypoSize(System(), round, QStringLiteral("12")), QStringLiteral("12"), sesAllowed);
    });
    ASSERT_TRUE(boxes.Shown().empty());
    // Queued before the edit, since the question is raised by the follow-up that runs when the
    // edit is saved.
    boxes.Answer(idYes);
    space->RunEdit(QStringLiteral("test"), [&] { instance->set(u"options", qint32(sesForbidden)); });
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Все экземпляры сортаментов материала Ст3сп удалены\nлибо имеют статус "
                                                 "\"Запрещен к применению\".\n\nОтключить у материала признак \"Применяемость\"?"));
    // A yes clears both the material's own flag and the applicability bit in its stored options.
    EXPECT_EQ(Rows(QStringLiteral("SELECT ABILITY FROM MATERIAL WHERE NAME='Ст3сп'")), 0);
    EXPECT_EQ(StoredOptions(QStringLiteral("MATERIAL"), QStringLiteral("Ст3сп")) & kAbilityBit, 0);
    // Two mismatched materials get the review window.
    int reviews = 0;
    QStringList listed;
    // Takes the place of the modal run: notes the rows, switches them all on and accepts. The cast
    // throws if a different window is opened.
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto& window = dynamic_cast<TfrmMaterialAbilityManager&>(dialog);
        ++reviews;
        for (int row = 0; row < window.Logic().Count(); ++row) listed << window.Logic().Text(row);
        window.Logic().SetAll(true);
        return int(QDialog::Accepted);
    });
    space->RunEdit(QStringLiteral("test"), [&] {
        // The two materials now disagree in opposite directions: the first has flag 0 with one
        // usable instance, the second has flag 1 with none.
        instance->set(u"options", qint32(sesAllowed));   // Ст3сп: usable again, flag off
        other->set(u"options", qint32(sesForbidden));    // Сталь 45: flag on, nothing usable
    });
    EXPECT_EQ(reviews, 1);
    EXPECT_EQ(listed.size(), 2);
    // Switching on all rows gives the first material its flag and leaves the second one's on,
    // though it has no usable instance: what the user picks in the window is stored as picked.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE ABILITY=1")), 2) << "both switched on in the window";
}

// The marks are checked on tables of different kinds (materials, tree groups, sortaments, their
// members, pairs and documents), then compared with what the main window shows.
TEST_P(AdminDatabaseTest, TheDemoCatalogTakesItsApplicabilityFromTheFollowUp) {
    LoadDemoCatalog(*space);
    EXPECT_GE(followUps, 1);
    struct Row {
        const char* table;
        const char* name;
    };
    // Both texts are narrow literals: the table names are plain Latin, the element names are read
    // as UTF-8.
    const Row rows[] = {
        {"MATERIAL", "Сталь 45"},        {"MATERIAL", "Д16"},
        {"ABSTREENODE", "Стали"},        {"ABSTREENODE", "Стали легированные конструкционные (ГОСТ 4543)"},
        {"ABSTREENODE", "Цветные металлы и сплавы"}, {"ABSTREENODE", "Сортовой прокат"},
        {"ABSTREENODE", "Формы проката"}, {"ABSTREENODE", "Виды обработки"},
        {"ABSTREENODE", "Документы на материалы"}, {"ABSTREENODE", "Документы на сортаменты"},
        {"ABSTREENODE", "Документы на ТУ"}, {"SORTAMENT", "Круг"}, {"SORTAMENT", "Лист алюминиевый"},
        {"SORTAMENTMEMBER", "Уголок равнополочный"}, {"SORTAMENTMEMBER", "Холоднокатаный"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(StoredOptions(QString::fromLatin1(row.table), QString::fromUtf8(row.name)) & kAbilityBit, kAbilityBit)
            << row.table << " " << row.name;
    // Compares all rows with those that have the bit of value 8 set. Options of 9 give 9/8 = 1 and
    // 1%2 = 1, so the row counts; options of 16 give 2 and 0, so it does not.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTMATERIAL")),
              Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTMATERIAL WHERE (OPTIONS/8)%2=1")))
        << "every pair has usable instances";
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM GOST_PROXY")),
              Rows(QStringLiteral("SELECT COUNT(*) FROM GOST_PROXY WHERE (OPTIONS/8)%2=1")))
        << "every document is used";
    // The main window's applicability check shows the same trees; a group holding nothing applicable is left out.
    TMainWindowLogic logic(*space);
    // The same two groups stay with the filter on, because both hold something applicable.
    EXPECT_EQ(logic.Tree(mtMaterial).rowCount(), 2);
    logic.Action(QStringLiteral("ActionAbilityOnly"))->setChecked(true);
    EXPECT_EQ(logic.Tree(mtMaterial).rowCount(), 2);
    EXPECT_EQ(logic.Tree(mtSortament).rowCount(), 3);
    space->RunEdit(QStringLiteral("test"), [&] { Make(u"MaterialGroup", QStringLiteral("Прочие"), nullptr); });
    // The count is read after the tree has taken its waiting changes, so 2 means the empty group
    // was filtered out and not that it has yet to arrive.
    logic.Tree(mtMaterial).ApplyPendingChanges();
    EXPECT_EQ(logic.Tree(mtMaterial).rowCount(), 2);
    logic.Action(QStringLiteral("ActionAbilityOnly"))->setChecked(false);
    // With the filter off the new empty group shows as the third row, which proves that it was in
    // the tree's data all along.
    EXPECT_EQ(logic.Tree(mtMaterial).rowCount(), 3);
}

// Checks a deletion both in the tables of the classes and in BOLD_OBJECT, the table with a row for
// every object, where a forgotten row would otherwise go unnoticed.
TEST_P(AdminDatabaseTest, DeletingASortamentLeavesNoRowOfItsInstancesTypoSizesPairsOrTheirObjects) {
    om::Object *round = nullptr, *st3 = nullptr;
    space->RunEdit(QStringLiteral("test"), [&] {
        st3 = Make(u"Material", QStringLiteral("Ст3сп"), Make(u"MaterialGroup", QStringLiteral("Стали"), nullptr));
        om::Object* st45 = Make(u"Material", QStringLiteral("Сталь 45"), LinkOf(st3, u"partOf"));
        round = Make(u"Sortament", QStringLiteral("Круг"), Make(u"SortamentGroup", QStringLiteral("Сортовой прокат"), nullptr));
        // Two materials with three sizes each give two pairs and six instances. A typo-size is
        // made for each instance, so there are six of these as well.
        for (om::Object* material : {st3, st45}) {
            om::Object* pair = EnsureSortamentMaterial(round, material);
            for (const char* size : {"10", "12", "16"})
                CreateSortamentEx(System(), pair, CreateTypoSize(System(), round, QString::fromLatin1(size)),
                                  QString::fromLatin1(size), sesAllowed);
        }
    });
    ASSERT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTEX")), 6);
    // The ids of the sortament, its pairs, typo-sizes and instances.
    QStringList ids{QString::number(round->dbId())};
    for (om::Object* pair : round->list(u"sortamentMaterial")) {
        ids << QString::number(pair->dbId());
        for (om::Object* instance : pair->list(u"sortamentEx")) ids << QString::number(instance->dbId());
    }
    for (om::Object* size : round->list(u"typoSizeValue")) ids << QString::number(size->dbId());
    ASSERT_GE(ids.size(), 1 + 2 + 6 + 6) << "and the sortament's own first typo-size";
    const QString objects = QStringLiteral("SELECT COUNT(*) FROM BOLD_OBJECT WHERE BOLD_ID IN (%1)").arg(ids.join(u','));
    // The stored count must equal the length of the list, so every id is known to have a row
    // before the deletion. Without this, the later count of 0 would prove nothing.
    ASSERT_EQ(Rows(objects), ids.size());
    ASSERT_TRUE(DeleteObjectWithCheck(round, nullptr, true, {}, false, 0));
    // The tables can be expected to be quite empty, as this was the only sortament.
    for (const char* table : {"SORTAMENTEX", "TYPOSIZEVALUE", "SORTAMENTMATERIAL", "SORTAMENT"})
        EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), 0) << table;
    EXPECT_EQ(Rows(objects), 0);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM MATERIAL")), 2) << "the materials stay";
    EXPECT_EQ(StoredOptions(QStringLiteral("MATERIAL"), QStringLiteral("Ст3сп")) & kAbilityBit, 0)
        << "the deletion's save ran the follow-up over what lost its instances";
    // The deletion must close each transaction it opened, or later edits would be nested in it and
    // not saved.
    EXPECT_FALSE(Undo().InTransaction());
}

// The link window of a deletion reads the tools' links of a catalog just opened: the parts a material is glued with,
// the parts a glue joins and the coatings assigned to a material, as stored.
TEST_P(AdminDatabaseTest, TheLinkWindowListsTheToolLinksOfAReloadedCatalog) {
    // Builds one gluing of three members and one coating on the steel. The steel should later list
    // nylon and zinc, and the epoxy should list the two parts it joins.
    space->RunEdit(QStringLiteral("test"), [&] {
        om::Object* group = Make(u"MaterialGroup", QStringLiteral("Материалы"), nullptr);
        om::Object* steel = Make(u"Material", QStringLiteral("Сталь 20"), group);
        om::Object* nylon = Make(u"Material", QStringLiteral("Капрон"), group);
        om::Object* epoxy = Make(u"Material", QStringLiteral("Эпоксидный клей"), group);
        auto* glue = System().create<TAssembly>();
        glue->setExtApp(EnsureGluingExtApp(*space));
        for (om::Object* part : {steel, nylon, epoxy}) {
            auto* member = System().create<TAssemblyMember>();
            member->setAssembly(glue);
            member->setRefPHO(ModelCast<TPropHavingObject>(part));
            // The status tells the glue from the parts: 1 for the epoxy, 0 for the steel and the
            // nylon. The two lists read below depend on it.
            member->setStatus(part == epoxy ? 1 : 0);
        }
        auto* kinds = System().create<TCoatingGroup>();
        kinds->setName(QStringLiteral("Металлические"));
        auto* zinc = System().create<TCoating>();
        zinc->setName(QStringLiteral("Цинковое"));
        zinc->setPartOf(kinds);
        FindOrCreateExtAppAssembly(EnsureCoatingExtApp(*space), ModelCast<TPropHavingObject>(steel), zinc, true);
    });
    // Dropped before the reload, as it was built on the system that the reload replaces. Pointers
    // to objects from before the reload must not be used either, so the materials are looked up
    // again by name.
    space.reset();
    ASSERT_TRUE(objectSpace->Reload());
    space = std::make_unique<TCatalogSpace>(*objectSpace->GetSystem(), &objectSpace->Evaluator()->model());
    space->SetUndoManager(objectSpace->UndoManager());
    // The name is bound as a variable and not written into the expression, so it needs no quoting.
    // Gives null when nothing matches and the first hit when several do.
    const auto named = [this](const char* name) {
        const std::vector<om::Object*> found =
            space->EvaluateList(QStringLiteral("Material.allInstances->select(name=varName)"), nullptr,
                                {{QStringLiteral("varName"), om::ocl::Value(QString::fromUtf8(name))}});
        return found.empty() ? nullptr : found.front();
    };
    // The tools' lists under "Инструменты", each with the texts of its rows.
    const auto tools = [](om::Object* material) {
        // Builds the tree of links without showing a window. The tree has three levels here: the
        // root, the titled lists and their rows.
        TCanDeleteObjectLogic logic(material, nullptr, true);
        logic.Build();
        // A list enters the map only with its first row, so a title that is found has at least one
        // row.
        std::map<QString, QStringList> lists;
        for (const TLinkNode& root : logic.Roots())
            if (root.Text == QStringLiteral("Инструменты"))
                for (const TLinkNode& list : root.Children)
                    for (const TLinkNode& row : list.Children) lists[list.Text] << row.Text;
        return lists;
    };
    om::Object* steel = named("Сталь 20");
    om::Object* epoxy = named("Эпоксидный клей");
    ASSERT_TRUE(steel && epoxy);
    const std::map<QString, QStringList> steelTools = tools(steel);
    // An assertion, because reading a missing title with at() would throw.
    ASSERT_EQ(steelTools.count(QStringLiteral("Склеивается с...")), 1u);
    // The steel's partners leave out both the steel itself and the epoxy, which is the glue of
    // that joint and not a part.
    EXPECT_EQ(steelTools.at(QStringLiteral("Склеивается с...")), QStringList{QStringLiteral("Капрон")});
    ASSERT_EQ(steelTools.count(QStringLiteral("Имеет назначенные покрытия")), 1u);
    EXPECT_EQ(steelTools.at(QStringLiteral("Имеет назначенные покрытия")), QStringList{QStringLiteral("Цинковое")});
    const std::map<QString, QStringList> glueTools = tools(epoxy);
    ASSERT_EQ(glueTools.count(QStringLiteral("Является клеем для...")), 1u);
    QStringList glued = glueTools.at(QStringLiteral("Является клеем для..."));
    // Sorted so that the check does not depend on the order in which the members are loaded.
    glued.sort();
    EXPECT_EQ(glued, (QStringList{QStringLiteral("Капрон"), QStringLiteral("Сталь 20")}));
}

// The names of the sortament instances follow a renamed material after the save: through the model and saved with
// the follow-up, or, while the list writes directly, by SQL on the list's own connection.
TEST_P(AdminDatabaseTest, TheFollowUpRenamesTheInstancesOfARenamedMaterial) {
    TStandInDesignations designations(ModelServicesOf(System()));
    // Stands in for the designation service with a name that follows the material: for a material
    // called Ст3пс it gives "Ст3пс круг". Other classes get an empty text.
    designations.buildDesignation = [](om::Object& object, int) {
        om::Object* material = LinkOf(LinkOf(&object, u"sortamentMaterial"), u"material");
        return object.isA(u"SortamentEx") ? TextOf(material, u"name") + QStringLiteral(" круг") : QString();
    };
    om::Object *st3 = nullptr, *instance = nullptr, *plain = nullptr;
    space->RunEdit(QStringLiteral("test"), [&] {
        om::Object* steels = Make(u"MaterialGroup", QStringLiteral("Стали"), nullptr);
        st3 = Make(u"Material", QStringLiteral("Ст3сп"), steels);
        om::Object* sortament = Make(u"Sortament", QStringLiteral("Круг"), Make(u"SortamentGroup", QStringLiteral("Прокат"), nullptr));
        om::Object* docs = CreateDocumentGroup(System(), QStringLiteral("ТУ"), 4);
        om::Object* size = CreateTypoSize(System(), sortament, QStringLiteral("10"));
        // The first pass makes an instance of Ст0 whose pattern has no fields; the second makes
        // one of Ст3сп whose pattern reads the material's name. Only the second should follow a
        // renamed material.
        for (int named = 0; named < 2; ++named) {
            om::Object* tu = CreateDocument(System(), QStringLiteral("GOST_TU"), QStringLiteral("ТУ %1").arg(named), QString(), docs);
            om::Object* pattern = System().create(u"DesignationPattern");
            pattern->set(u"owner", tu);
            tu->set(u"designationPattern", pattern);
            if (named) {
                om::Object* field = System().create(u"FieldDef");
                field->set(u"designationPattern", pattern);
                field->set(u"fieldType", 0);
                field->set(u"expression", QStringLiteral("sortamentMaterial.material.name"));
            }
            om::Object* material = named ? st3 : Make(u"Material", QStringLiteral("Ст%1").arg(named), steels);
            om::Object* pair = EnsureSortamentMaterial(sortament, material);
            pair->set(u"gost_TU", tu);
            (named ? instance : plain) = CreateSortamentEx(System(), pair, size, QStringLiteral("старое имя"));
        }
    });
    // Reads the name over the test's own connection, so it sees what was stored and not what the
    // model holds.
    const auto stored = [&](om::Object* object) {
        return sqltest::SqlTestScalar(connection_, QStringLiteral("SELECT NAME FROM SORTAMENTEX WHERE BOLD_ID = %1").arg(object->dbId())).toString();
    };
    // The new patterns named every instance of their documents.
    EXPECT_EQ(stored(plain), QStringLiteral("Ст0 круг"));
    // A name typed by hand is not overwritten by the follow-up of its own save, nor by that of the
    // other material's rename.
    space->RunEdit(QStringLiteral("test"), [&] { plain->set(u"name", QStringLiteral("своё имя")); });
    space->RunEdit(QStringLiteral("test"), [&] { st3->set(u"name", QStringLiteral("Ст3пс")); });
    EXPECT_EQ(stored(instance), QStringLiteral("Ст3пс круг"));
    EXPECT_EQ(stored(plain), QStringLiteral("своё имя"));
    EXPECT_EQ(RenameSortamentExList().Count(), 0);
    TRenameSortamentExList& renames = RenameSortamentExList();
    // The list is shared by the whole program, so the switch is put back right after the edit.
    renames.DirectWrite = true;
    space->RunEdit(QStringLiteral("test"), [&] { st3->set(u"name", QStringLiteral("Ст3кп")); });
    renames.DirectWrite = false;
    EXPECT_EQ(stored(instance), QStringLiteral("Ст3кп круг"));
    // The model must show the name written by SQL, and nothing may be left dirty, or a later save
    // would write the instance once more.
    EXPECT_EQ(TextOf(instance, u"name"), QStringLiteral("Ст3кп круг"));
    EXPECT_EQ(System().dirtyCount(), 0);
}

// Deleting a designation mask renames, after the save, the instances of the patterns whose fields are masked.
TEST_P(AdminDatabaseTest, ADeletedMaskKeyRenamesTheInstancesOfMaskedPatterns) {
    TStandInDesignations designations(ModelServicesOf(System()));
    // The name counts the masks there are.
    designations.buildDesignation = [](om::Object& object, int) {
        if (!object.isA(u"SortamentEx")) return QString();
        int masks = 0;
        for (om::Object* key : object.objectSystem().allInstances(*object.objectSystem().typeSystem().classInfo(u"ConfigKey")))
            if (!key->isDeleted() && TextOf(key, u"data") == QLatin1String("dpmask")) ++masks;
        return QStringLiteral("круг %1").arg(masks);
    };
    om::Object *mask = nullptr, *instance = nullptr;
    space->RunEdit(QStringLiteral("test"), [&] {
        om::Object* masks = GetUserConfigKey(objectSpace->GetSysConfig(), QStringLiteral("designationPatternMasks"), QString());
        mask = OpenChildConfigKey(masks, QStringLiteral("Ст"));
        mask->set(u"data", QStringLiteral("dpmask"));
        om::Object* steel = Make(u"Material", QStringLiteral("Ст3сп"), Make(u"MaterialGroup", QStringLiteral("Стали"), nullptr));
        om::Object* sortament = Make(u"Sortament", QStringLiteral("Круг"), Make(u"SortamentGroup", QStringLiteral("Прокат"), nullptr));
        om::Object* tu = CreateDocument(System(), QStringLiteral("GOST_TU"), QStringLiteral("ТУ 1"), QString(),
                                        CreateDocumentGroup(System(), QStringLiteral("ТУ"), 4));
        om::Object* pattern = System().create(u"DesignationPattern");
        pattern->set(u"owner", tu);
        tu->set(u"designationPattern", pattern);
        om::Object* field = System().create(u"FieldDef");
        field->set(u"designationPattern", pattern);
        field->set(u"fieldType", 0);
        // The field reads the material's name, the value that a mask applies to; with the masked
        // option below it ties this pattern to the mask keys.
        field->set(u"expression", QStringLiteral("sortamentMaterial.material.name"));
        field->set(u"options", 1);  // masked
        om::Object* pair = EnsureSortamentMaterial(sortament, steel);
        pair->set(u"gost_TU", tu);
        instance = CreateSortamentEx(System(), pair, CreateTypoSize(System(), sortament, QStringLiteral("10")), QStringLiteral("круг"));
    });
    const auto stored = [&] {
        return sqltest::SqlTestScalar(connection_, QStringLiteral("SELECT NAME FROM SORTAMENTEX WHERE BOLD_ID = %1").arg(instance->dbId())).toString();
    };
    // The instance was created as plain "круг", so the number shows that the follow-up has already
    // named it once.
    EXPECT_EQ(stored(), QStringLiteral("круг 1"));
    space->RunEdit(QStringLiteral("test"), [&] { mask->deleteObject(); });
    EXPECT_EQ(stored(), QStringLiteral("круг 0"));
    // While the masks are not watched (the user declined the synchronisation), the names stay as they are.
    om::Object* again = nullptr;
    // Holds for one follow-up only. The edit adds a mask, so a rename would give "круг 1"; the
    // name staying at "круг 0" shows that none took place.
    RenameSortamentExList().WatchMaskKeys = false;
    space->RunEdit(QStringLiteral("test"), [&] {
        again = OpenChildConfigKey(GetUserConfigKey(objectSpace->GetSysConfig(), QStringLiteral("designationPatternMasks"), QString()),
                                   QStringLiteral("Сталь"));
        again->set(u"data", QStringLiteral("dpmask"));
    });
    EXPECT_EQ(stored(), QStringLiteral("круг 0"));
    EXPECT_TRUE(RenameSortamentExList().WatchMaskKeys) << "the follow-up watches the masks again";
}

// Runs every test above once for each kind of database the helper lists, with the kind in the
// test's name.
INSTANTIATE_TEST_SUITE_P(Kinds, AdminDatabaseTest, sqltest::SqlTestKinds(), sqltest::SqlTestKindName);

}  // namespace
}  // namespace materials::admintest

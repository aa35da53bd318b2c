/*
 * Drives the sortament wizards, frames and selection windows against a live database and judges
 * them by what ends up in its tables. A test builds its model objects inside edit blocks of one
 * object space, answers the modal dialogs from a callback, then counts rows in SQL or connects a
 * second object space that shares nothing in memory with the first. Dialog callbacks have to be in
 * force before the call that opens the dialog, because that call returns when the dialog is done.
 * Row counts are taken after the edit block has ended, since they look at the database and not at
 * the model. The same bodies run once per kind of database through the instantiations at the end.
 */
#include "materials/catalog/sortament/SortamentWindows.h"
#include "materials/catalog/wizards/WizardWindows.h"
#include "materials/catalog/sortament/AllowedTypoSizes.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/sortament/SortamentConfirm.h"
#include "materials/catalog/sortament/SortamentMembers.h"
#include "materials/catalog/sortament/SortamentPropDefs.h"
#include "materials/catalog/sortament/SortamentWizard.h"
#include "materials/catalog/sortament/SortamentTypoSizes.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/catalog/core/tests/CatalogDatabaseFixture.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/forms/WizardForm.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/UndoManager.h"
#include "materials/space/CatalogPersistence.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"
#include "materials/sql/tests/SqlTestDatabase.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>

#include <algorithm>

namespace materials::catalogtest {
namespace {

// The sortament windows over an object space connected to a catalog database of the test's own, on each kind of
// database.
class SortamentDatabaseTest : public CatalogDatabaseTest {
protected:
    // A skip raised in the base SetUp returns from that function alone, so this one has to ask
    // IsSkipped itself before it tries to connect. The order that follows matters: the catalog
    // space is built over the system and evaluator of the connected object space, and the
    // extension sets are built over the catalog space.
    void SetUp() override {
        CatalogDatabaseTest::SetUp();
        if (IsSkipped()) return;
        objectSpace = std::make_unique<TObjectSpace>();
        ASSERT_TRUE(Connect(*objectSpace)) << GetCoreObject().ErrorText().toStdString();
        space = std::make_unique<TCatalogSpace>(*objectSpace->GetSystem(), &objectSpace->Evaluator()->model());
        // The catalog space and the object space share one undo manager, so a test can ask
        // objectSpace->UndoManager() whether an edit made through the catalog space has left a
        // transaction open.
        space->SetUndoManager(objectSpace->UndoManager());
        // The common objects are made in one edit block. No sortament is among them, which lets
        // the tests expect exact totals such as one result of Sortament.allInstances or two rows
        // in SORTAMENTPROPDEF.
        space->RunEdit(QStringLiteral("test"), [&] {
            om::System& system = space->System();
            group = CreateTreeElement(system, QStringLiteral("SortamentGroup"), QStringLiteral("Прокат"), nullptr);
            om::Object* standards = CreateDocumentGroup(system, QStringLiteral("Стандарты"), 2);
            gost = CreateDocument(system, QStringLiteral("GOST_SORT"), QStringLiteral("ГОСТ 2590-2006"), QString(), standards);
            tu = CreateDocument(system, QStringLiteral("GOST_TU"), QStringLiteral("ГОСТ 1050-2013"), QString(), standards);
            om::Object* steels = CreateTreeElement(system, QStringLiteral("MaterialGroup"), QStringLiteral("Стали"), nullptr);
            st20 = CreateTreeElement(system, QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
            st45 = CreateTreeElement(system, QStringLiteral("Material"), QStringLiteral("Сталь 45"), steels);
            om::Object* sizes = CreateTreeElement(system, QStringLiteral("PropDefGroup"), QStringLiteral("Размеры"), nullptr);
            // The group gets the domain of sortament properties, and diameter and length are
            // created beneath it, so both belong to the definitions that can serve as defined
            // sizes.
            sizes->set(u"propDefDomainNative", SortamentPropDefDomain(*space));
            diameter = CreateTreeElement(system, QStringLiteral("PropDef"), QStringLiteral("Диаметр"), sizes);
            length = CreateTreeElement(system, QStringLiteral("PropDef"), QStringLiteral("Длина"), sizes);
            om::Object* shapes = CreateTreeElement(system, QStringLiteral("ShapeGroup"), QStringLiteral("Формы"), nullptr);
            circle = CreateTreeElement(system, QStringLiteral("Shape"), QStringLiteral("Круг"), shapes);
            square = CreateTreeElement(system, QStringLiteral("Shape"), QStringLiteral("Квадрат"), shapes);
            processings = CreateTreeElement(system, QStringLiteral("ProcessingGroup"), QStringLiteral("Обработки"), nullptr);
        });
        // A typo-size window of a test stands for the program's.
        typoSizes = std::make_unique<TExtensionSet>(space->Extensions());
        // This set is separate from typoSizes so that a test can drop and rebuild the program's
        // windows without losing an opener it has registered in the other set.
        windows = std::make_unique<TExtensionSet>(space->Extensions());
        InstallWizardWindows(*windows);
        InstallSortamentWindows(*windows);
    }
    // Releases in the reverse order of SetUp: the extension sets refer to the extensions of the
    // space, and the space refers to the system of the object space. After a skipped SetUp the
    // pointers are null and the resets do nothing.
    void TearDown() override {
        windows.reset();
        typoSizes.reset();
        space.reset();
        objectSpace.reset();
    }
    // Drops null entries and objects already marked as deleted. The result is a fresh vector, so a
    // caller can delete the objects it is looping over without disturbing the loop.
    std::vector<om::Object*> Living(const std::vector<om::Object*>& list) {
        std::vector<om::Object*> out;
        for (om::Object* o : list)
            if (o && !o->isDeleted()) out.push_back(o);
        return out;
    }

    std::unique_ptr<TObjectSpace> objectSpace;
    std::unique_ptr<TCatalogSpace> space;
    std::unique_ptr<TExtensionSet> typoSizes;
    std::unique_ptr<TExtensionSet> windows;
    // Plain pointers to model objects, filled in by SetUp and not freed here. They belong to the
    // first object space; a test with a second one has to find its counterparts there, for example
    // by database id.
    om::Object *group = nullptr, *gost = nullptr, *tu = nullptr, *st20 = nullptr, *st45 = nullptr,
               *diameter = nullptr, *length = nullptr, *circle = nullptr, *square = nullptr, *processings = nullptr;
};

// A sortament made through the wizard (two defined sizes, two material links), its typo-sizes made by the window
// that follows, then two sizes excluded for one material: a second connection reads the same.
TEST_P(SortamentDatabaseTest, ASortamentOfTheWizardReadsBackWithItsSizesLinksAndExclusions) {
    // The test's typo-size window stands for the program's: the program's other windows come again without it.
    windows.reset();
    // Stands in for the typo-size window that follows the wizard, with the new sortament arriving
    // as request.Start. It leaves three typo-sizes with a diameter and a length value on each, six
    // PropValue objects in total, and the count of 3 in TYPOSIZEVALUE below relies on the
    // placeholder being gone.
    typoSizes->Add<TOpener>(extid::TypoSizes, [&](TOpenRequest& request) {
        TCatalogSpace& on = request.Space;
        om::Object* sortament = request.Start;
        on.RunEdit(QStringLiteral("test"), [&] {
            // A new sortament's placeholder typo-size gives way to the sizes of the standard.
            for (om::Object* placeholder : Living(on.ListOf(sortament, u"typoSizeValue"))) placeholder->deleteObject();
            for (const char* size : {"10", "12", "14"}) {
                om::Object* t = CreateTypoSize(on.System(), sortament, QString::fromLatin1(size));
                for (om::Object* d : {diameter, length}) {
                    om::Object* v = on.System().create(u"PropValue");
                    v->set(u"propDef", d);
                    v->set(u"propHavingObject", t);
                }
            }
        });
        return true;
    });
    // The fixture installs the full set of sortament windows; here InstallSortamentWizards takes
    // its place, so that the opener registered above is the one that answers for typo-sizes.
    windows = std::make_unique<TExtensionSet>(space->Extensions());
    InstallWizardWindows(*windows);
    InstallSortamentWizards(*windows);
    om::Object* created = nullptr;
    {
        // The callback runs in place of the modal loop and its return value is the dialog's
        // result. The cast to a reference throws if some other dialog comes up, so an unexpected
        // window fails the test instead of being mistaken for the wizard. The inner block ends the
        // scope before the next runner is set.
        TModalRunnerScope runner([&](QDialog& dialog) {
            auto& form = dynamic_cast<TStdWizardForm&>(dialog);
            form.ShowAndStart();
            auto* w = dynamic_cast<TSortamentWizard*>(TMaterialsWizard::FindMaterialsWizard(QStringLiteral("TfrmSortamentWizard")));
            form.findChild<QComboBox*>(QStringLiteral("edName"))->setEditText(QStringLiteral("Круг"));
            w->Sortament()->set(u"gost_SORT", gost);
            w->Sortament()->set(u"shape", circle);
            TSortamentPropDefFrameLogic& frame = form.findChild<TfrmSortamentPropDef*>()->Logic();
            // The length goes in before the diameter on purpose: the order of adding sets the
            // position stored in options, and the read-back below expects length 1 and diameter 2,
            // which is not the order in which the fixture created them.
            frame.AddDefinedSizeWithValues(length);
            frame.AddDefinedSizeWithValues(diameter);
            w->AddChosenMaterials({st20, st45}, tu);
            form.Logic().ActionOK();
            return dialog.result();
        });
        // Returns once the callback has pressed OK and the typo-size opener has run, so the
        // sortament is complete with its sizes when the checks start.
        created = ExecuteSortamentWizard(*space, 0, nullptr, group);
    }
    ASSERT_NE(created, nullptr);
    // The wizard must have closed its own transaction by now; the row counts that follow are meant
    // to see finished work.
    EXPECT_FALSE(objectSpace->UndoManager()->InTransaction());
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTPROPDEF")), 2);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTMATERIAL")), 2);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM TYPOSIZEVALUE")), 3);
    // Steel 45 only in size 12.
    om::Object* pair45 = nullptr;
    // The links are searched by material because the order in which the two steels were linked is
    // not something to rely on here.
    for (om::Object* link : space->ListOf(created, u"sortamentMaterial"))
        if (LinkOf(link, u"material") == st45) pair45 = link;
    ASSERT_NE(pair45, nullptr);
    {
        TModalRunnerScope runner([&](QDialog& dialog) {
            auto& window = dynamic_cast<TfrmAllowedTSV&>(dialog);
            TAllowedTypoSizesLogic& logic = window.Logic();
            // Sizes start out marked as allowed, so it is enough to clear the marks of the others:
            // "10" and "14" are cleared and "12" is left alone.
            for (om::Object* size : logic.AllSizes())
                if (TextOf(size, u"itemValue") != u"12") logic.SetMark(size, false);
            window.OkClick();
            return dialog.result();
        });
        space->RunEdit(QStringLiteral("test"), [&] { EXPECT_TRUE(EditAllowedTypoSizes(*space, pair45, 1)); });
    }
    // The table holds exclusions, not permissions. Steel 45 loses "10" and "14", which gives two
    // rows, and steel 20 has no restriction and so adds none.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SMTSV")), 2);

    // A second object space on the same database starts with none of the objects above in memory,
    // so whatever it shows was really stored.
    TObjectSpace reader;
    ASSERT_TRUE(Connect(reader));
    TCatalogSpace readerSpace(*reader.GetSystem(), &reader.Evaluator()->model());
    std::vector<om::Object*> found = readerSpace.EvaluateList(QStringLiteral("Sortament.allInstances"), nullptr);
    // An assertion and not an expectation, because front() on an empty vector is undefined.
    ASSERT_EQ(found.size(), 1u);
    om::Object* s = found.front();
    EXPECT_EQ(TextOf(s, u"nameAndDocument"), QStringLiteral("Круг ГОСТ 2590-2006"));
    EXPECT_EQ(TextOf(LinkOf(s, u"shape"), u"name"), QStringLiteral("Круг"));
    QStringList sizes;
    // The options field carries the 1-based position of a defined size. Joining it to the name
    // checks the order and the numbering in a single comparison.
    for (om::Object* link : OrderedDefinedSizes(readerSpace, s))
        sizes << QStringLiteral("%1 %2").arg(TextOf(LinkOf(link, u"propDef"), u"name")).arg(IntOf(link, u"options"));
    EXPECT_EQ(sizes, (QStringList{QStringLiteral("Длина 1"), QStringLiteral("Диаметр 2")}));
    QStringList links;
    // The explicit orderby makes the result independent of the order in which the database returns
    // rows, so the lists can be compared as they stand.
    for (om::Object* link : readerSpace.EvaluateList(QStringLiteral("sortamentMaterial->orderby(material.name)"), s)) {
        QStringList allowed;
        for (om::Object* size : readerSpace.EvaluateList(QStringLiteral("allowedTSV->orderby(itemValue)"), link))
            allowed << TextOf(size, u"itemValue");
        links << TextOf(LinkOf(link, u"material"), u"name") + u'|' + TextOf(LinkOf(link, u"gost_TU"), u"displayValue") +
                     u'|' + AllowedTypoSizesText(link) + u'|' + allowed.join(u',');
    }
    // The allowed sizes are what remains after the exclusions: steel 20 keeps 10, 12 and 14 and
    // reads as unrestricted, while steel 45 has 10 and 14 taken away, which leaves 12 and the text
    // for a limited list.
    EXPECT_EQ(links, (QStringList{QStringLiteral("Сталь 20|ГОСТ 1050-2013|Все|10,12,14"),
                                  QStringLiteral("Сталь 45|ГОСТ 1050-2013|Ограниченный список|12")}));
}

// Deleting a defined size through the frame removes exactly one value per typo-size in the database and renumbers
// the rest; the ordering window's cancel takes its moves back.
TEST_P(SortamentDatabaseTest, DeletingADefinedSizeRemovesOneValuePerTypoSizeFromTheDatabase) {
    om::Object* s = nullptr;
    space->RunEdit(QStringLiteral("test"), [&] {
        s = CreateTreeElement(space->System(), QStringLiteral("Sortament"), QStringLiteral("Круг"), group);
        s->set(u"gost_SORT", gost);
        TSortamentPropDefFrameLogic frame(*space);
        frame.SetSortament(s);
        // The typo-sizes are made before the defined sizes are added, so that
        // AddDefinedSizeWithValues finds them and gives a value to each. With the placeholder
        // there are six typo-sizes, hence six diameters and six lengths.
        for (int i = 0; i < 5; ++i) CreateTypoSize(space->System(), s, QString::number(10 + i));
        frame.AddDefinedSizeWithValues(diameter);
        frame.AddDefinedSizeWithValues(length);
    });
    const int typoSizes = int(Living(space->ListOf(s, u"typoSizeValue")).size());
    // Taken before the deletion as the base for the difference checked below. The deletion should
    // lower it by six, one diameter for each of the six typo-sizes.
    const int before = Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE"));
    EXPECT_EQ(typoSizes, 6);  // the placeholder of a new sortament and five sizes
    space->RunEdit(QStringLiteral("test"), [&] {
        TSortamentPropDefFrameLogic frame(*space);
        frame.SetSortament(s);
        // Answers the deletion question with yes directly, so no dialog is opened and no modal
        // runner is needed.
        frame.Confirm = [](const QString&) { return true; };
        // Row 0 is the diameter, since it was added first.
        frame.FocusRow(0);
        frame.DeleteSelectedDefinedSizes();
    });
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE")), before - typoSizes);
    TObjectSpace reader;
    ASSERT_TRUE(Connect(reader));
    TCatalogSpace readerSpace(*reader.GetSystem(), &reader.Evaluator()->model());
    const std::vector<om::Object*> read = readerSpace.EvaluateList(QStringLiteral("Sortament.allInstances"), nullptr);
    ASSERT_EQ(read.size(), 1u);
    // The totals alone would also fit if one typo-size had lost two values and another none. Going
    // through them one by one shows that the diameter is gone and the length is still there
    // exactly once on each.
    for (om::Object* t : readerSpace.ListOf(read.front(), u"typoSizeValue")) {
        QStringList names;
        for (om::Object* v : readerSpace.ListOf(t, u"propValue")) names << TextOf(LinkOf(v, u"propDef"), u"name");
        EXPECT_EQ(names.count(QStringLiteral("Диаметр")), 0) << TextOf(t, u"itemValue").toStdString();
        EXPECT_EQ(names.count(QStringLiteral("Длина")), 1) << TextOf(t, u"itemValue").toStdString();
    }
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTPROPDEF")), 1);
    // One row is left, so the query yields its options value directly: the length moved from
    // position 2 to 1 when the diameter in front of it went away.
    EXPECT_EQ(Rows(QStringLiteral("SELECT OPTIONS FROM SORTAMENTPROPDEF")), 1);
}

// A sortament read afresh (its typo-sizes' values not read): deleting a defined size removes the last value of that
// definition on each typo-size, a value given the definition in memory counting, and only those; the values of the
// other definition are not read for it; the other size is renumbered.
TEST_P(SortamentDatabaseTest, DeletingADefinedSizeOfAStoredSortamentReadsAndRemovesOnlyItsLastValues) {
    om::Object* s = nullptr;
    std::vector<om::Object*> sizes;
    om::Object* extra = nullptr;
    space->RunEdit(QStringLiteral("test"), [&] {
        s = CreateTreeElement(space->System(), QStringLiteral("Sortament"), QStringLiteral("Круг"), group);
        // The placeholder is removed here so that the test deals with exactly three typo-sizes,
        // whose values it can follow by id.
        for (om::Object* placeholder : Living(space->ListOf(s, u"typoSizeValue"))) placeholder->deleteObject();
        for (const char* size : {"10", "12", "14"}) sizes.push_back(CreateTypoSize(space->System(), s, QString::fromLatin1(size)));
        TSortamentPropDefFrameLogic frame(*space);
        frame.SetSortament(s);
        frame.AddDefinedSizeWithValues(diameter);
        frame.AddDefinedSizeWithValues(length);
        // A second diameter on "12", the later one.
        extra = space->System().create(u"PropValue");
        extra->set(u"propDef", diameter);
        extra->set(u"propHavingObject", sizes[1]);
    });
    // Gives the database id of the first living value with that definition, or -1 if there is
    // none. On "12", which has two diameters, this has to be the earlier one; the assertion on the
    // id of extra below confirms it.
    auto valueOf = [&](om::Object* typoSize, om::Object* propDef) {
        for (om::Object* v : Living(space->ListOf(typoSize, u"propValue")))
            if (LinkOf(v, u"propDef") == propDef) return v->dbId();
        return qint64(-1);
    };
    const qint64 diameter10 = valueOf(sizes[0], diameter), diameter12 = valueOf(sizes[1], diameter),
                 diameter14 = valueOf(sizes[2], diameter), length10 = valueOf(sizes[0], length),
                 length12 = valueOf(sizes[1], length), length14 = valueOf(sizes[2], length);
    ASSERT_GT(extra->dbId(), diameter12);
    // Both assertions check the starting point of the test: "last value" can be told by rising ids
    // only if extra comes after the first diameter of "12" and the length of "14" comes after its
    // diameter.
    ASSERT_GT(length14, diameter14);
    const int before = Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE"));

    TObjectSpace reader;
    ASSERT_TRUE(Connect(reader));
    TCatalogSpace readerSpace(*reader.GetSystem(), &reader.Evaluator()->model());
    // This reader also edits, unlike the one that merely reads back, so its space is given an undo
    // manager too.
    readerSpace.SetUndoManager(reader.UndoManager());
    om::System& readerSystem = *reader.GetSystem();
    om::Object* stored = readerSpace.EvaluateList(QStringLiteral("Sortament.allInstances"), nullptr).at(0);
    const om::ClassInfo& valueClass = *readerSystem.typeSystem().classInfo(u"PropValue");
    readerSpace.RunEdit(QStringLiteral("test"), [&] {
        // The length of "14" becomes a diameter in memory: the last diameter there.
        om::Object* changed = reader.Persistence()->LoadWhere(valueClass, QStringLiteral("BOLD_ID = ?"), {length14}).at(0);
        // Objects of the two object spaces are distinct even when they stand for the same row, so
        // the diameter of the reader is found by its database id and the pointer from the fixture
        // is not used.
        om::Object* readerDiameter = nullptr;
        for (om::Object* d : readerSpace.EvaluateList(QStringLiteral("PropDef.allInstances"), nullptr))
            if (d->dbId() == diameter->dbId()) readerDiameter = d;
        ASSERT_NE(readerDiameter, nullptr);
        // The change is made in the same edit block as the deletion. A search for diameters in the
        // database alone could still see this value as a length, so the deletion has to take the
        // state in memory into account.
        changed->set(u"propDef", readerDiameter);
        TSortamentPropDefFrameLogic frame(readerSpace);
        frame.SetSortament(stored);
        frame.Confirm = [](const QString&) { return true; };
        frame.FocusRow(0);
        frame.DeleteSelectedDefinedSizes();
    });
    // Looks an object up among those in memory; null means that the value was not loaded. The
    // length of "14" is left out because the test loaded it itself. These two checks come before
    // anything else that could read the lengths.
    EXPECT_EQ(readerSystem.objectByDbId(length10), nullptr);
    EXPECT_EQ(readerSystem.objectByDbId(length12), nullptr);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE")), before - 3);
    // Asks the database by id, so the answer does not depend on what either object space holds in
    // memory.
    const auto present = [&](qint64 id) {
        return Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE WHERE BOLD_ID = %1").arg(id)) == 1;
    };
    // On "10" the single diameter goes. On "12" the later one, extra, goes and the first stays. On
    // "14" the former length is now the last diameter, so it goes and the original diameter stays.
    // That makes the three rows missing from the total.
    EXPECT_FALSE(present(diameter10));
    EXPECT_TRUE(present(diameter12));
    EXPECT_FALSE(present(extra->dbId()));
    EXPECT_TRUE(present(diameter14));
    EXPECT_FALSE(present(length14));
    EXPECT_TRUE(present(length10));
    EXPECT_TRUE(present(length12));
    // A removed value must also lose its row in the common object table, or an entry without a
    // value would be left behind there.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM BOLD_OBJECT WHERE BOLD_ID IN (%1, %2, %3)")
                       .arg(diameter10)
                       .arg(extra->dbId())
                       .arg(length14)),
              0);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTPROPDEF")), 1);
    EXPECT_EQ(Rows(QStringLiteral("SELECT OPTIONS FROM SORTAMENTPROPDEF")), 1);
}

// A processing made from the processing selection inside an open edit block is made persistent: it is then the
// focused element, is what "Выбрать" returns and reaches the database even when the block is rolled back.
TEST_P(SortamentDatabaseTest, AProcessingMadeInTheSelectionIsStoredAtOnceAndChosen) {
    // The outer block plays the part of a wizard that is still open while the user picks a
    // processing.
    TUndoManager& undo = *objectSpace->UndoManager();
    undo.Start(QStringLiteral("wizard"));
    om::Object* chosen = nullptr;
    {
        // One callback serves two dialogs. Triggering the add action in the selection opens the
        // wizard form, so the callback is entered a second time while the first call is still
        // waiting inside trigger().
        TModalRunnerScope runner([&](QDialog& dialog) {
            if (auto* form = dynamic_cast<TStdWizardForm*>(&dialog)) {
                form->ShowAndStart();
                form->findChild<QComboBox*>(QStringLiteral("edName"))->setEditText(QStringLiteral("Калиброванный"));
                form->Logic().ActionOK();
                return dialog.result();
            }
            auto& select = dynamic_cast<TfrmSortamentMemberSelect&>(dialog);
            // The group is focused first so that the add action has a place to put the new
            // processing.
            select.Logic().ShowObject(processings);
            select.Logic().ActionAddMember()->trigger();
            // The action being enabled right after the wizard closes shows that the new processing
            // has taken the focus from the group.
            EXPECT_TRUE(select.Logic().ActionSelect()->isEnabled());
            select.Logic().ActionSelect()->trigger();
            return dialog.result();
        });
        chosen = SelectProcessing(*space, nullptr);
    }
    // Rolled back before the checks, so that an object living merely in the open block would be
    // gone by the time its name and its row are looked up.
    undo.RollBack();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(TextOf(chosen, u"name"), QStringLiteral("Калиброванный"));
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTMEMBER WHERE NAME='Калиброванный'")), 1);
}

// The shape guard on stored instances: the instances of the sortament come by the database; changing a shape the
// TU document's pattern shows asks, and "&Нет" keeps the shape.
TEST_P(SortamentDatabaseTest, TheShapeGuardFindsStoredInstancesThroughTheDatabase) {
    om::Object* s = nullptr;
    space->RunEdit(QStringLiteral("test"), [&] {
        om::System& system = space->System();
        s = CreateTreeElement(system, QStringLiteral("Sortament"), QStringLiteral("Круг"), group);
        s->set(u"gost_SORT", gost);
        s->set(u"shape", circle);
        om::Object* t10 = CreateTypoSize(system, s, QStringLiteral("10"));
        // The TU document is set on the link between sortament and material, not on the sortament.
        // The instance made from this link gets to the pattern through that document.
        om::Object* pair = EnsureSortamentMaterial(s, st20);
        pair->set(u"gost_TU", tu);
        CreateSortamentEx(system, pair, t10, QStringLiteral("Круг 10 Сталь 20"), 0);
        om::Object* pattern = system.create(u"DesignationPattern");
        pattern->set(u"owner", tu);
        om::Object* field = system.create(u"FieldDef");
        field->set(u"designationPattern", pattern);
        field->set(u"fieldType", qint32(0));
        // The path starts at the instance and ends at the name of the shape. This is what makes
        // the shape part of the designation and gives the guard a reason to ask.
        field->set(u"expression", QStringLiteral("sortamentMaterial.sortament.shape.name"));
    });
    TObjectSpace reader;
    ASSERT_TRUE(Connect(reader));
    TCatalogSpace readerSpace(*reader.GetSystem(), &reader.Evaluator()->model());
    readerSpace.SetUndoManager(reader.UndoManager());
    om::Object* stored = readerSpace.EvaluateList(QStringLiteral("Sortament.allInstances"), nullptr).at(0);
    int warnings = 0;
    // Serves the wizard and the question that ClearShape raises from inside it. The question is
    // answered with No while ClearShape is still running, so the shape can be checked on the next
    // line.
    TModalRunnerScope runner([&](QDialog& dialog) {
        if (auto* form = dynamic_cast<TStdWizardForm*>(&dialog)) {
            form->ShowAndStart();
            auto* w = dynamic_cast<TSortamentWizard*>(TMaterialsWizard::FindMaterialsWizard(QStringLiteral("TfrmSortamentWizard")));
            w->ClearShape();
            EXPECT_NE(LinkOf(w->Sortament(), u"shape"), nullptr);
            form->Logic().Wizard()->Abort();
            return dialog.result();
        }
        auto& warning = dynamic_cast<TfrmSortWizardYesNoMore&>(dialog);
        ++warnings;
        warning.NoButton()->click();
        return dialog.result();
    });
    ExecuteSortamentWizard(readerSpace, 1, stored, nullptr);
    // Exactly one question: none would mean that the stored instance was missed, and more would
    // mean that the user is asked again for the same change.
    EXPECT_EQ(warnings, 1);
}

// The demo catalog puts its rolled-stock sizes into the sortament-properties domain: the selection of defined sizes
// offers them.
class DemoSizesDatabaseTest : public CatalogDatabaseTest {};

TEST_P(DemoSizesDatabaseTest, TheDemoCatalogsSizesAreOfferedAsDefinedSizes) {
    if (IsSkipped()) return;
    TObjectSpace demoSpace;
    ASSERT_TRUE(Connect(demoSpace));
    TCatalogSpace demo(*demoSpace.GetSystem(), &demoSpace.Evaluator()->model());
    demo.SetUndoManager(demoSpace.UndoManager());
    LoadDemoCatalog(demo);
    QStringList roots, offered;
    // Collects the names of the root groups and of their direct children, then rejects the
    // selection, as the test is about what is offered and not about a choice.
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto& select = dynamic_cast<TfrmSortamentPropDefSelect&>(dialog);
        TCatalogTreeModel& tree = select.Logic().Tree();
        for (int i = 0; i < tree.rowCount(); ++i) {
            const QModelIndex group = tree.index(i, 0);
            roots << tree.TextAt(group);
            // The tree fills a group on demand, so its children have to be requested before
            // rowCount(group) can tell how many there are.
            tree.EnsureChildren(group);
            for (int j = 0; j < tree.rowCount(group); ++j) offered << tree.TextAt(tree.index(j, 0, group));
        }
        dialog.reject();
        return dialog.result();
    });
    SelectSortamentPropDefs(demo, nullptr, nullptr);
    // The comparison is with a list of one, so a group from another domain showing up among the
    // roots would fail the test as well.
    EXPECT_EQ(roots, QStringList{QStringLiteral("Размеры проката")});
    EXPECT_TRUE(offered.contains(QStringLiteral("Диаметр d"))) << offered.join(u',').toStdString();
}

// A TEST_P body runs for the parameters given here; the generator supplies the kinds of database
// and the name function makes the kind readable in the test's name.
INSTANTIATE_TEST_SUITE_P(Kinds, DemoSizesDatabaseTest, sqltest::SqlTestKinds(), sqltest::SqlTestKindName);

INSTANTIATE_TEST_SUITE_P(Kinds, SortamentDatabaseTest, sqltest::SqlTestKinds(), sqltest::SqlTestKindName);

}  // namespace
}  // namespace materials::catalogtest

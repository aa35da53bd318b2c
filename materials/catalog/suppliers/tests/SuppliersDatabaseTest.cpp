// The applicability editor and the suppliers window over a catalog database of the test's own, on each kind of
// database: what they change reads back from the database.

#include "materials/catalog/suppliers/AbilityEditor.h"
#include "materials/catalog/search/AnalogSearch.h"
#include "materials/catalog/wizards/DocumWizard.h"
#include "materials/catalog/wizards/MaterialWizard.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/search/FastFind.h"
#include "materials/catalog/wizards/MaterialsWizard.h"
#include "materials/catalog/search/SearchDefs.h"
#include "materials/catalog/search/SearchEngine.h"
#include "materials/catalog/wizards/SupplierSelect.h"
#include "materials/catalog/wizards/SupplierWizard.h"
#include "materials/catalog/suppliers/SuppliersWindow.h"
#include "materials/catalog/wizards/SortamentExSelect.h"
#include "materials/catalog/wizards/MaterialSelect.h"
#include "materials/properties/DescriptionEditor.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/catalog/wizards/tests/WizardsDatabaseFixture.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/forms/WizardForm.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/BusinessModel.h"
#include "materials/services/UndoManager.h"
#include "materials/space/CatalogMapping.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"
#include "materials/space/ObjectSpaceTools.h"
#include "materials/sql/tests/SqlTestDatabase.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTextCursor>
#include <QTreeView>

#include <map>

namespace materials::catalogtest {
namespace {

// The applicability editor on a material group collects from the database (instances in blocks), and its changes
// and deletions read back the same through a second object space.
TEST_P(CatalogWizardDatabaseTest, ApplicabilityChangesOfTheEditorReadBackFromTheDatabase) {
    om::Object* steels = nullptr;
    om::Object* round = nullptr;
    // Латунь lies in a separate root group but has an instance in the same sortament as Сталь 20.
    // An edit that starts from the steels must therefore leave it alone, while one that starts
    // from the sortament must reach it. All three instances start at status 2.
    space->RunEdit(QStringLiteral("test"), [&] {
        om::System& sys = space->System();
        steels = CreateTreeElement(sys, QStringLiteral("MaterialGroup"), QStringLiteral("Стали"), nullptr);
        om::Object* carbon = CreateTreeElement(sys, QStringLiteral("MaterialGroup"), QStringLiteral("Углеродистые"), steels);
        om::Object* s20 = CreateTreeElement(sys, QStringLiteral("Material"), QStringLiteral("Сталь 20"), carbon);
        om::Object* alloys = CreateTreeElement(sys, QStringLiteral("MaterialGroup"), QStringLiteral("Сплавы"), nullptr);
        om::Object* brass = CreateTreeElement(sys, QStringLiteral("Material"), QStringLiteral("Латунь"), alloys);
        brass->set(u"ability", qint32(0));
        om::Object* bars = CreateTreeElement(sys, QStringLiteral("SortamentGroup"), QStringLiteral("Прокат"), nullptr);
        round = CreateTreeElement(sys, QStringLiteral("Sortament"), QStringLiteral("Круг"), bars);
        om::Object* d10 = CreateTypoSize(sys, round, QStringLiteral("10"));
        om::Object* d12 = CreateTypoSize(sys, round, QStringLiteral("12"));
        CreateSortamentEx(sys, EnsureSortamentMaterial(round, s20), d10, QStringLiteral("Круг 10 Сталь 20"), 2);
        CreateSortamentEx(sys, EnsureSortamentMaterial(round, s20), d12, QStringLiteral("Круг 12 Сталь 20"), 2);
        CreateSortamentEx(sys, EnsureSortamentMaterial(round, brass), d10, QStringLiteral("Круг 10 Латунь"), 2);
        s20->set(u"ability", qint32(0));
    });
    // Opens a new object space on every call, so the values come from the database and not from
    // objects already loaded in the editing space. Each entry is a name and a number, such as
    // "Латунь=0": the flag for a material, the status for an instance. Sorting makes the result
    // independent of the query order.
    auto readBack = [&](const char* expression) {
        TObjectSpace reader;
        EXPECT_TRUE(Connect(reader));
        TCatalogSpace readerSpace(*reader.GetSystem(), &reader.Evaluator()->model());
        QStringList out;
        for (om::Object* o : readerSpace.EvaluateList(QString::fromLatin1(expression), nullptr))
            out << TextOf(o, u"name") + u'=' + QString::number(IntOf(o, o->isA(u"Material") ? u"ability" : u"options"));
        out.sort();
        return out;
    };
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto& editor = dynamic_cast<TfrmAbilityEditor&>(dialog);
        editor.SetMaterialsOn(true);
        editor.SetInstanceChoice(aicRestricted);
        editor.Confirm();
        return dialog.result();
    });
    // A fresh space reads the group from the database, as after a start.
    TObjectSpace editing;
    ASSERT_TRUE(Connect(editing));
    TCatalogSpace editSpace(*editing.GetSystem(), &editing.Evaluator()->model());
    // The editor opens and commits its undo block through the catalog space, which therefore needs
    // the undo manager of the object space that it edits.
    editSpace.SetUndoManager(editing.UndoManager());
    om::Object* group = nullptr;
    // The group made above belongs to another object space and can't be passed to this one, so its
    // counterpart is looked up by name. Of the root groups Стали and Сплавы, the first is taken;
    // Углеродистые is left out by the filter because it has a parent.
    for (om::Object* g : editSpace.EvaluateList(QStringLiteral("MaterialGroup.allInstances->select(partOf=nil)"), nullptr))
        if (TextOf(g, u"name") == QStringLiteral("Стали")) group = g;
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(ExecuteAbilityEditor(editSpace, 0, group));
    // Сталь 20 is found through its subgroup and goes from 0 to 1, and its two instances go from 2
    // to 1. The brass and its instance keep 0 and 2.
    EXPECT_EQ(readBack("Material.allInstances"), (QStringList{"Латунь=0", "Сталь 20=1"}));
    EXPECT_EQ(readBack("SortamentEx.allInstances"),
              (QStringList{"Круг 10 Латунь=2", "Круг 10 Сталь 20=1", "Круг 12 Сталь 20=1"}));

    TModalRunnerScope remove([&](QDialog& dialog) {
        auto& editor = dynamic_cast<TfrmAbilityEditor&>(dialog);
        editor.SetMaterialsOn(false);
        editor.SetInstanceChoice(aicDelete);
        editor.Confirm();
        return dialog.result();
    });
    om::Object* sortament = nullptr;
    // Just one sortament was created, so the last one found is the right one.
    for (om::Object* s : editSpace.EvaluateList(QStringLiteral("Sortament.allInstances"), nullptr)) sortament = s;
    // The second edit runs in the same space, on top of the committed first one.
    ASSERT_TRUE(ExecuteAbilityEditor(editSpace, 6, sortament));
    // Starting from the sortament also takes the brass instance, so all three are gone. Сталь 20
    // falls back from 1 to 0, and Латунь was at 0 already.
    EXPECT_EQ(readBack("SortamentEx.allInstances"), QStringList());
    EXPECT_EQ(readBack("Material.allInstances"), (QStringList{"Латунь=0", "Сталь 20=0"}));
}

// The suppliers window over the database: the links chosen in the selection dialogs and the commentary of a link
// (saved when the focus moves to another entry and when the window closes) read back the same through a second
// object space; the applicability check stays a switch in memory.
TEST_P(CatalogWizardDatabaseTest, SuppliersWindowLinksCommentariesAndApplicabilityReadBackFromTheDatabase) {
    om::Object *supplier = nullptr, *s20 = nullptr, *s45 = nullptr, *pair = nullptr;
    // One pair with two instances gives the instance dialog a node that stands for more than one
    // object. Сталь 45 has no pair and is needed only as a second material to link.
    space->RunEdit(QStringLiteral("test"), [&] {
        om::System& sys = space->System();
        om::Object* plants = CreateTreeElement(sys, QStringLiteral("SupplierGroup"), QStringLiteral("Заводы"), nullptr);
        supplier = CreateTreeElement(sys, QStringLiteral("Supplier"), QStringLiteral("ММК"), plants);
        om::Object* steels = CreateTreeElement(sys, QStringLiteral("MaterialGroup"), QStringLiteral("Стали"), nullptr);
        s20 = CreateTreeElement(sys, QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
        s45 = CreateTreeElement(sys, QStringLiteral("Material"), QStringLiteral("Сталь 45"), steels);
        om::Object* bars = CreateTreeElement(sys, QStringLiteral("SortamentGroup"), QStringLiteral("Прокат"), nullptr);
        om::Object* round = CreateTreeElement(sys, QStringLiteral("Sortament"), QStringLiteral("Круг"), bars);
        pair = EnsureSortamentMaterial(round, s20);
        CreateSortamentEx(sys, pair, CreateTypoSize(sys, round, QStringLiteral("10")), QStringLiteral("Круг 10 Сталь 20"), 0);
        CreateSortamentEx(sys, pair, CreateTypoSize(sys, round, QStringLiteral("12")), QStringLiteral("Круг 12 Сталь 20"), 0);
    });
    // What a second object space reads: each link with its commentary, and the applicability check.
    auto readBack = [&] {
        // A new space per call, so a commentary still held by the window and not yet saved can't
        // show up in the result.
        TObjectSpace reader;
        EXPECT_TRUE(Connect(reader));
        TCatalogSpace readerSpace(*reader.GetSystem(), &reader.Evaluator()->model());
        QStringList out;
        for (const char* links : {"SupplierMaterial", "SupplierSortamentEx"})
            for (om::Object* link : readerSpace.EvaluateList(QString::fromLatin1(links) + QStringLiteral(".allInstances"), nullptr)) {
                // The commentary is loaded from the link itself, because it belongs to the
                // supplier's relation with the material or instance and not to either end of it.
                TDescriptionEditorLogic commentary;
                commentary.SetOwnerObject(link);
                om::Object* linked = LinkOf(link, link->isA(u"SupplierMaterial") ? u"material" : u"sortamentEx");
                out << TextOf(LinkOf(link, u"supplier"), u"name") + u'/' + TextOf(linked, u"name") + u'|' +
                           commentary.Document().toPlainText();
            }
        // Sorted before the configuration is added, so the links come first and the check always
        // follows them. With four links it is entry 4.
        out.sort();
        for (om::Object* config : readerSpace.EvaluateList(QStringLiteral("UserConfig.allInstances->select(isCurrent)"), nullptr))
            out << QStringLiteral("abilityChecked=%1").arg(config->get(u"abilityChecked").toBool());
        return out;
    };
    // Writes into the document of whichever entry the commentary currently belongs to. A new
    // cursor stands at the start of the document, which is enough here since each text goes into
    // an empty commentary.
    auto type = [](TfrmSuppliers& window, const QString& text) {
        QTextCursor cursor(&window.Commentary()->Logic().Document());
        cursor.insertText(text);
    };

    // Made directly and not through ShowSuppliers, so the test owns the window and decides when it
    // is destroyed.
    auto window = std::make_unique<TfrmSuppliers>(*space);
    TSuppliersLogic& l = window->Logic();
    window->show();
    // The supplier, the edit mode, the tab and the focus are set before the first action, because
    // the add action links to the shown supplier and the commentary must be editable right after
    // it.
    l.ShowObject(supplier);
    l.SetEditMode(true);
    l.SetActiveTab(stMaterials);
    l.SetFocusKind(sfMaterials);
    // One runner answers both add actions and tells the dialogs apart by their type. The material
    // dialog gets its selection put straight into the settings and handed over through OnSelect,
    // without going through its tree.
    TModalRunnerScope runner([&](QDialog& dialog) {
        if (auto* materials = dynamic_cast<TfrmMaterialSelect*>(&dialog)) {
            materials->Logic().Settings().Materials = {s20, s45};
            materials->Logic().Settings().OnSelect(materials->Logic().Settings());
            dialog.accept();
        } else if (auto* instances = dynamic_cast<TfrmSortamentExSelect*>(&dialog)) {
            instances->show();
            const QModelIndex node = instances->BaseLogic().LocateNode(pair);
            EXPECT_TRUE(node.isValid());
            // The parents are expanded so that the node of the pair is visible before it becomes
            // current and the button is clicked. Choosing the pair links both of its instances.
            for (QModelIndex p = node.parent(); p.isValid(); p = p.parent()) instances->Tree()->expand(p);
            instances->Tree()->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
            instances->SelectButton()->click();
        }
        return dialog.result();
    });
    l.Action(QStringLiteral("ActionAddMaterial"))->trigger();
    // Adding leaves the last new link current, here the one to Сталь 45, so the text typed next
    // lands there and not at Сталь 20.
    ASSERT_TRUE(window->Commentary()->Logic().IsEditable());
    type(*window, QStringLiteral("Сертификат 3.1"));
    // Leaving the materials moves the commentary to another entry, and that is what saves the
    // certificate text; no explicit save is called.
    l.SetActiveTab(stInstances);
    l.SetFocusKind(sfInstances);
    l.Action(QStringLiteral("ActionAddSortEx"))->trigger();
    // Again the last added link is current. A failed assertion stops the test here, before the
    // text could go to the wrong instance.
    ASSERT_EQ(TextOf(l.CurrentEntry(stInstances), u"name"), QStringLiteral("Круг 12 Сталь 20"));
    type(*window, QStringLiteral("Поставка по договору 12"));
    // The focus moves to the other instance: the commentary typed so far is saved.
    l.SetListCurrent(stInstances, 0);
    // Each commentary must sit at its own link, and the two links that got no text must be empty:
    // a text saved to the newly focused entry instead of the one left would show up here.
    EXPECT_EQ(readBack(), (QStringList{QStringLiteral("ММК/Круг 10 Сталь 20|"), QStringLiteral("ММК/Круг 12 Сталь 20|Поставка по договору 12"),
                                       QStringLiteral("ММК/Сталь 20|"), QStringLiteral("ММК/Сталь 45|Сертификат 3.1"),
                                       QStringLiteral("abilityChecked=0")}));
    // A commentary typed last is saved when the window closes.
    type(*window, QStringLiteral("Без резки"));
    window->close();
    // Row 0 has been current since the last focus change, so the text belongs to Круг 10 Сталь 20,
    // which also sorts first. If the list were empty, value would give an empty string and fail
    // the check without a crash.
    EXPECT_EQ(readBack().value(0), QStringLiteral("ММК/Круг 10 Сталь 20|Без резки"));

    // The applicability check is a switch of the running program in the user's configuration: held in memory,
    // nothing to save and no undo step; a second space keeps its own.
    window->show();
    QAction* ability = l.Action(QStringLiteral("ActionShowAbility"));
    // Must be off at the start, since the trigger below toggles it and the test expects it to end
    // up on.
    ASSERT_FALSE(ability->isChecked());
    TUndoManager& undo = *objectSpace->UndoManager();
    // Taken just before the switch and compared afterwards, so the check doesn't depend on what
    // the earlier edits left in the count.
    const int dirty = undo.GetDirtyCount();
    ability->trigger();
    om::Object* config = space->EvaluateList(QStringLiteral("UserConfig.allInstances->select(isCurrent)"), nullptr).at(0);
    EXPECT_TRUE(config->get(u"abilityChecked").toBool());
    EXPECT_EQ(undo.GetDirtyCount(), dirty);
    EXPECT_EQ(undo.Level(), 0);
    // Entry 4 follows the four links. The reader still sees 0 although the running space holds
    // true, so the switch did not reach the database.
    EXPECT_EQ(readBack().value(4), QStringLiteral("abilityChecked=0"));
    // No message box may have appeared during the whole run, including both closings with a typed
    // commentary.
    EXPECT_TRUE(boxes.Shown().empty());
    window->close();
    window.reset();
}

// Runs both tests above once for every database kind that the SQL test support offers; without it
// the parameterized bodies would not be executed.
INSTANTIATE_TEST_SUITE_P(Kinds, CatalogWizardDatabaseTest, sqltest::SqlTestKinds(), sqltest::SqlTestKindName);

}  // namespace
}  // namespace materials::catalogtest

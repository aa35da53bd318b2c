// The pickers of a classifier leaf's catalog counterpart: the sortament-instance picker and the prototype picker,
// through their logic and their windows, over a small catalog in memory.

#include "materials/catalog/classifier/ClassifierEditors.h"
#include "materials/catalog/search/FastFind.h"
#include "materials/catalog/core/FontManagedPages.h"
#include "materials/catalog/classifier/PrototypeSelect.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/controls/SearchBox.h"
#include "materials/forms/CommonUtils.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/ManagedForm.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/APIClasses.h"
#include "materials/services/UndoManager.h"

#include <QAction>
#include <QDir>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTreeView>

namespace materials::catalogtest {
namespace {

// Each test gets a fresh catalog of two materials, one sortament, a pair of that sortament with
// each material, two typo-sizes and three instances. e12 and e45 share the size d12 but belong to
// different pairs, so a test can tell a wrong pair from a wrong size.
class PrototypeSelectTest : public CatalogFixture {
protected:
    PrototypeSelectTest() {
        EnsureApplication();
        // The fast find state is reached through a global accessor and would outlive a test, so it
        // is reset here and again in the destructor.
        GetFastFind().Reset();
        undo.SetSystemHandle(system.get());
        space->SetUndoManager(&undo);
        steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
        st20 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
        st45 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 45"), steels);
        round = Leaf(QStringLiteral("Sortament"), QStringLiteral("Круг"),
                     Group(QStringLiteral("SortamentGroup"), QStringLiteral("Сортовой прокат")));
        pair = Pair(round, st20);
        pair45 = Pair(round, st45);
        d10 = TypoSize(round, QStringLiteral("10"));
        d12 = TypoSize(round, QStringLiteral("12"));
        e10 = Instance(pair, d10, QStringLiteral("Круг 10 / Сталь 20"));
        e12 = Instance(pair, d12, QStringLiteral("Круг 12 / Сталь 20"));
        e45 = Instance(pair45, d12, QStringLiteral("Круг 12 / Сталь 45"));
        // The leaf starts in instance mode with no prototype. Tests that need material mode or a
        // mapped leaf overwrite extClassID or protoType before they build the logic, which is
        // given the leaf in its constructor.
        leaf = system->create(u"ClassificationLeaf");
        leaf->set(u"designation", QStringLiteral("Круг 12"));
        leaf->set(u"extClassID", QStringLiteral("SORTAMENTEX"));
    }
    ~PrototypeSelectTest() override { GetFastFind().Reset(); }

    // The objects of the tree's nodes below a node (present children only), depth first.
    std::vector<om::Object*> Nodes(TTreeSelectLogic& logic, const QModelIndex& parent = {}) {
        std::vector<om::Object*> out;
        TCatalogTreeModel& tree = logic.Tree();
        // The children are ensured before they are counted, because the loop below relies on
        // rowCount alone and would pass over a branch that has not been filled.
        tree.EnsureChildren(parent);
        for (int row = 0; row < tree.rowCount(parent); ++row) {
            const QModelIndex node = tree.index(row, 0, parent);
            out.push_back(tree.ObjectAt(node));
            // A node is pushed before its subtree, so the result reads from the top down: a group,
            // its first material, that material's pair, then the next material.
            for (om::Object* o : Nodes(logic, node)) out.push_back(o);
        }
        return out;
    }
    // The fatal check leaves only this helper when the object has no node; the calling test goes
    // on and fails at its own expectations about the current node.
    void Pick(TTreeSelectLogic& logic, om::Object* object) {
        const QModelIndex node = logic.LocateNode(object);
        ASSERT_TRUE(node.isValid());
        logic.SetCurrent(node);
    }

    TUndoManager undo{QStringLiteral("CustomDummy")};
    TScriptedMessageService boxes;
    // The scope is built from a reference to boxes, so it must stay declared after it: members are
    // constructed in this order and destroyed in reverse.
    TMessageServiceScope boxScope{boxes};
    // Plain pointers to objects made through the base fixture's helpers and its system. They are
    // filled in the constructor body, and the fixture itself deletes none of them.
    om::Object *steels, *st20, *st45, *round, *pair, *pair45, *d10, *d12, *e10, *e12, *e45, *leaf;
};

TEST_F(PrototypeSelectTest, InstancePickerKeepsOnlyAnInstanceOfItsPairAndFocusesIt) {
    {
        // e45 has the size d12, which pair's own e12 also uses, yet it belongs to pair45. The pair
        // decides, so the preselection is dropped rather than matched by size.
        TSelectSortamentExLogic other(*space, pair, true, e45);
        EXPECT_EQ(other.Preselected(), nullptr);
        // Without a preselection the first typo-size stays focused.
        other.AfterShow();
        EXPECT_EQ(other.TypoSizes().GetFocused(), d10);
        // The current instance follows the focused typo-size: d10 within this pair leads to e10.
        EXPECT_EQ(other.Instances().GetCurrent(), e10);
    }
    TSelectSortamentExLogic logic(*space, pair, true, e12);
    EXPECT_EQ(logic.Preselected(), e12);
    EXPECT_EQ(logic.MaterialText(), st20->get(u"nameAndDocument").toString());
    EXPECT_EQ(logic.SortamentText(), round->get(u"nameAndDocument").toString());
    // No window is shown here, so the test makes the call itself; the focus on d12 and e12 is
    // checked only after it.
    logic.AfterShow();
    EXPECT_EQ(logic.TypoSizes().GetFocused(), d12);
    EXPECT_EQ(logic.Instances().GetCurrent(), e12);
    EXPECT_EQ(logic.Sizes().Root(), d12);
    // The window's lists: the corrected caption, insert (the instance wizard) and choose on.
    ASSERT_EQ(logic.TypoSizeActions().size(), 4);
    // Both list sizes are checked fatally because the lines below index into the lists, up to
    // position 6 of the instance actions; a shorter list would be read out of bounds.
    ASSERT_EQ(logic.InstanceActions().size(), 8);
    EXPECT_EQ(logic.TypoSizeActions()[1]->text(), u"Показать типоразмеры с учетом применяемости");
    EXPECT_TRUE(logic.TypoSizeActions()[1]->isChecked());
    QAction* insert = logic.InstanceActions()[0];
    EXPECT_TRUE(insert->isVisible());
    EXPECT_TRUE(insert->isEnabled());
    EXPECT_TRUE(logic.ChooseAction()->isEnabled());
    EXPECT_TRUE(logic.InstanceActions()[6]->isEnabled());  // favourites
}

TEST_F(PrototypeSelectTest, TheInstanceFramesChoiceClosesThePickerWithTheInstance) {
    // The frame hands its instance to the form manager's chooser: the open picker.
    TModalRunnerScope runner([&](QDialog& dialog) {
        // The lambda receives the dialog that the Execute function would run modally, drives it as
        // a user would, and gives back the dialog's result code.
        auto* window = dynamic_cast<TfrmSelectSortamentEx*>(&dialog);
        EXPECT_NE(window, nullptr);
        // A lambda that returns int cannot use the ASSERT macros, which return nothing. Hence a
        // plain expectation followed by this guard, so that an unexpected dialog fails the test
        // without a null pointer being used.
        if (!window) return int(QDialog::Rejected);
        window->show();
        window->AfterShow();
        ProcessEvents();
        EXPECT_EQ(window->Logic().Instances().GetCurrent(), e12);
        EXPECT_TRUE(window->ChooseButton()->isEnabled());
        // click() has no effect on a disabled button, so the enabled state is checked first;
        // otherwise a failure would show up only as a wrong result.
        window->ChooseButton()->click();
        return window->result();
    });
    EXPECT_EQ(ExecuteSelectSortamentEx(*space, pair, true, e12), e12);
    // Left with "В&ыход": nothing.
    TModalRunnerScope leave([&](QDialog& dialog) {
        auto* window = dynamic_cast<TfrmSelectSortamentEx*>(&dialog);
        window->ExitButton()->click();
        return window->result();
    });
    // The preselected e12 is not handed back when the user leaves. The prototype picker differs
    // here: it returns the leaf's existing prototype on exit.
    EXPECT_EQ(ExecuteSelectSortamentEx(*space, pair, true, e12), nullptr);
}

TEST_F(PrototypeSelectTest, MaterialModeOffersMaterialsOnlyAndSelectsAMaterial) {
    // Other tests write this value in capitals; the mixed-case spelling has to switch the picker
    // to material mode as well.
    leaf->set(u"extClassID", QStringLiteral("Material"));
    TLegacySelectPrototypeLogic logic(*space, *leaf);
    EXPECT_TRUE(logic.MaterialMode());
    const std::vector<om::Object*> nodes = Nodes(logic);
    // The pairs are left out, although in instance mode they stand under their materials in the
    // same tree.
    EXPECT_EQ(nodes, (std::vector<om::Object*>{steels, st20, st45}));
    EXPECT_FALSE(logic.ActionSelect()->isEnabled());
    // A group can be asked about but not chosen: inform is on while select stays off.
    Pick(logic, steels);
    EXPECT_FALSE(logic.ActionSelect()->isEnabled());
    EXPECT_TRUE(logic.ActionInform()->isEnabled());
    Pick(logic, st45);
    EXPECT_EQ(logic.FoundMaterial(), st45);
    EXPECT_EQ(logic.FoundSortament(), nullptr);
    EXPECT_TRUE(logic.ActionSelect()->isEnabled());
    // Dragged out, a node carries its object's reference.
    std::unique_ptr<QMimeData> drag(logic.Tree().mimeData({logic.CurrentNode()}));
    // A Qt model's mimeData gives its result to the caller, who must delete it, hence the
    // unique_ptr. It may also be null, so the check is fatal before the text is read.
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->text(), st45->get(u"simpleLocation").toString());
    bool closed = false;
    // Without a window around the logic, this callback is the only sign that the picker would have
    // closed.
    logic.OnAccept = [&] { closed = true; };
    logic.ActionSelect()->trigger();
    EXPECT_TRUE(closed);
    EXPECT_EQ(logic.Result(), st45);
}

TEST_F(PrototypeSelectTest, InstanceModeNeedsTheSortamentAndChoosesInTheInstancePicker) {
    TLegacySelectPrototypeLogic logic(*space, *leaf);
    EXPECT_FALSE(logic.MaterialMode());
    const std::vector<om::Object*> nodes = Nodes(logic);
    // Each pair comes directly after the material it belongs to, so picking a pair settles the
    // material and the sortament together.
    EXPECT_EQ(nodes, (std::vector<om::Object*>{steels, st20, pair, st45, pair45}));
    std::vector<std::pair<om::Object*, om::Object*>> asked;
    om::Object* answer = nullptr;
    // Replaces the real instance picker. It records what it was asked and returns the current
    // value of answer, which is captured by reference so that the test can change the reply
    // between two calls.
    logic.SelectInstance = [&](om::Object* p, om::Object* preselected) {
        asked.emplace_back(p, preselected);
        return answer;
    };
    bool closed = false;
    logic.OnAccept = [&] { closed = true; };
    Pick(logic, st20);
    // A material alone is not enough in this mode, as it names no sortament; select comes on only
    // at the pair.
    EXPECT_FALSE(logic.ActionSelect()->isEnabled());
    Pick(logic, pair);
    EXPECT_EQ(logic.FoundMaterial(), st20);
    EXPECT_EQ(logic.FoundSortament(), round);
    ASSERT_TRUE(logic.ActionSelect()->isEnabled());
    // Nothing chosen in the instance picker: the window stays.
    logic.Select();
    EXPECT_FALSE(closed);
    EXPECT_EQ(logic.Result(), nullptr);
    answer = e10;
    logic.Select();
    EXPECT_TRUE(closed);
    EXPECT_EQ(logic.Result(), e10);
    // Both calls of Select reached the instance picker, the refused one included. The first got no
    // preselection because the leaf has no prototype.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], std::make_pair(pair, static_cast<om::Object*>(nullptr)));
}

TEST_F(PrototypeSelectTest, ALeafMappedToAnInstanceOpensTheInstancePickerAtOnce) {
    // The prototype is set before the logic is built, so the logic starts out with e12 as its
    // result.
    leaf->set(u"protoType", e12);
    TLegacySelectPrototypeLogic logic(*space, *leaf);
    std::vector<std::pair<om::Object*, om::Object*>> asked;
    logic.SelectInstance = [&](om::Object* p, om::Object* preselected) {
        asked.emplace_back(p, preselected);
        // What the pair's node shows while the instance picker is open.
        EXPECT_EQ(logic.CurrentElement(), pair);
        return e10;
    };
    bool closed = false;
    logic.OnAccept = [&] { closed = true; };
    EXPECT_EQ(logic.Result(), e12);
    // Showing is enough to open the instance picker: nobody picks a node or triggers select. The
    // pair passed to it is found from e12, and e12 goes along as the preselection.
    logic.AfterShow();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::make_pair(pair, e12));
    EXPECT_TRUE(closed);
    // The instance chosen in the inner picker replaces the prototype the logic started with.
    EXPECT_EQ(logic.Result(), e10);
}

TEST_F(PrototypeSelectTest, LeavingWithoutAChoiceKeepsThePrototype) {
    leaf->set(u"extClassID", QStringLiteral("MATERIAL"));
    leaf->set(u"protoType", st20);
    int shown = 0;
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto* window = dynamic_cast<TfrmLegacySelectPrototype*>(&dialog);
        EXPECT_NE(window, nullptr);
        if (!window) return int(QDialog::Rejected);
        ++shown;
        window->Logic().AfterShow();
        // The prototype is shown; another material is picked, but the user leaves.
        EXPECT_EQ(window->Logic().CurrentElement(), st20);
        EXPECT_EQ(window->Tree()->currentIndex().data().toString(), st20->get(u"nameAndDocument").toString());
        // Moves the current node to another material without confirming it. Only the select action
        // may turn the current node into the result.
        window->Logic().ShowObject(st45);
        window->Logic().ActionExit()->trigger();
        return window->result();
    });
    // Leaving gives the leaf's own prototype: neither null nor the st45 that was last shown.
    EXPECT_EQ(ExecuteLegacySelectPrototype(*space, *leaf), st20);
    EXPECT_EQ(shown, 1);
    // The leaf window's select button: nothing changes.
    TClassLeafEditorLogic editor(*space, *leaf, 1);
    // The same runner is still in force, so the editor's picker is driven by the lambda above and
    // shown goes from 1 to 2. That count proves the window did open and the link stayed by choice.
    editor.Select();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(leaf->get(u"protoType").toObject(), st20);
}

TEST_F(PrototypeSelectTest, TheLeafWindowsSelectButtonLinksWhatThePickerChose) {
    leaf->set(u"extClassID", QStringLiteral("MATERIAL"));
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto* window = dynamic_cast<TfrmLegacySelectPrototype*>(&dialog);
        if (!window) return int(QDialog::Rejected);
        window->Logic().ShowObject(st45);
        // The counterpart of the previous test: the same move to st45, this time confirmed, so the
        // editor has to write the new link into the leaf.
        window->SelectButton()->click();
        return window->result();
    });
    TClassLeafEditorLogic editor(*space, *leaf, 1);
    editor.Select();
    EXPECT_EQ(leaf->get(u"protoType").toObject(), st45);
}

TEST_F(PrototypeSelectTest, FavouritesOfferTheLeafsKindsAndMayAnswerAnInstanceInMaterialMode) {
    leaf->set(u"extClassID", QStringLiteral("MATERIAL"));
    leaf->set(u"protoType", st20);
    TLegacySelectPrototypeLogic logic(*space, *leaf);
    // The enabled API classes hang on a current set that is shared. Choosing a favourite must swap
    // in a set of its own and put this one back afterwards; otherwise the narrowed choice would
    // leak to other callers.
    TAPIElements* before = GetCurrentAPIElements();
    bool asked = false;
    logic.ChooseFavourite = [&] {
        asked = true;
        EXPECT_NE(GetCurrentAPIElements(), before);
        EXPECT_TRUE(IsAPIClassEnabled(QStringLiteral("Material")));
        // Instances are enabled even for a material leaf, which is why the answer below may be e45
        // and still be accepted.
        EXPECT_TRUE(IsAPIClassEnabled(QStringLiteral("SortamentEx")));
        EXPECT_FALSE(IsAPIClassEnabled(QStringLiteral("Sortament")));
        // The favourite comes back as a location text, not as a pointer; the logic has to resolve
        // it to the object that Result() then returns.
        return e45->get(u"simpleLocation").toString();
    };
    int closed = 0;
    logic.OnAccept = [&] { ++closed; };
    logic.ActionSelected()->trigger();
    EXPECT_TRUE(asked);
    EXPECT_EQ(GetCurrentAPIElements(), before);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(logic.Result(), e45);
    // An instance leaf is offered instances only; nothing chosen keeps the result and still closes.
    leaf->set(u"extClassID", QStringLiteral("SORTAMENTEX"));
    TLegacySelectPrototypeLogic instances(*space, *leaf);
    instances.ChooseFavourite = [&] {
        EXPECT_FALSE(IsAPIClassEnabled(QStringLiteral("Material")));
        EXPECT_TRUE(IsAPIClassEnabled(QStringLiteral("SortamentEx")));
        return QString();
    };
    // Both logics add to the same counter, so 2 below means that each of them closed once.
    instances.OnAccept = [&] { ++closed; };
    instances.Favourites();
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(instances.Result(), st20);
}

TEST_F(PrototypeSelectTest, FastFindSearchesTheMaterials) {
    leaf->set(u"extClassID", QStringLiteral("MATERIAL"));
    TfrmLegacySelectPrototype window(*space, *leaf);
    TlxSearchBoxController& box = window.SearchBox()->Controller();
    // The method and the text are put into the controller first, because FastFind is given nothing
    // else to search by. With a contains search, 45 fits the name of st45 and not that of st20.
    box.Methods.SetCurrent(lmContain);
    box.SearchEdit.SetText(QStringLiteral("45"));
    EXPECT_TRUE(window.Logic().FastFind(box, btNext));
    EXPECT_EQ(window.Logic().CurrentElement(), st45);
    EXPECT_EQ(GetFastFind().Kind(), 17);
    EXPECT_TRUE(window.Logic().ActionSelect()->isEnabled());
}

// The materials tree takes the user's page of the materials tree: its font, and the colours of applicable and other
// objects while the page asks for them.
TEST_F(PrototypeSelectTest, TheTreeTakesTheMaterialsPagesFontAndColours) {
    TAbilityFontManagedPage* page = FontManagedPages().FindAbilityPage(fmpMaterial);
    ASSERT_NE(page, nullptr);
    // The page belongs to shared settings, so its values are kept and put back at the end. The
    // only fatal check stands before the first change, so a failed expectation later does not skip
    // the restoring.
    const bool checked = page->Checked;
    const TColor yes = page->ColorAbilited, no = page->ColorNotAbilited;
    // A copy by value: changing the point size through page->Font() below leaves it as it was.
    const QFont font = page->Font();
    page->Checked = true;
    page->ColorAbilited = RGBColor(0, 128, 0);
    page->ColorNotAbilited = RGBColor(128, 128, 128);
    page->Font().setPointSize(15);
    // The two materials get opposite values so that each of the two colours has a node to appear
    // on.
    st20->set(u"ability", qint32(1));
    st45->set(u"ability", qint32(0));
    {
        leaf->set(u"extClassID", QStringLiteral("MATERIAL"));
        TfrmLegacySelectPrototype window(*space, *leaf);
        window.show();
        EXPECT_EQ(window.Tree()->font().pointSize(), 15);
        TCatalogTreeModel& tree = window.Logic().Tree();
        const QModelIndex applicable = window.Logic().LocateNode(st20);
        const QModelIndex other = window.Logic().LocateNode(st45);
        EXPECT_EQ(tree.data(applicable, Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 0));
        EXPECT_EQ(tree.data(other, Qt::ForegroundRole).value<QColor>(), QColor(128, 128, 128));
        // Switched off while the window is open: the tree must look at the page on each request
        // for data, and give no colour at all instead of a default one.
        page->Checked = false;
        EXPECT_FALSE(tree.data(other, Qt::ForegroundRole).isValid());
    }
    page->Checked = checked;
    page->ColorAbilited = yes;
    page->ColorNotAbilited = no;
    page->Font() = font;
}

TEST_F(PrototypeSelectTest, PicturesOfThePickers) {
    // The folder comes from the build as a string literal. Saving a picture does not create
    // folders, so a missing one fails the save expectations below.
    const QDir folder(QStringLiteral(SUITE_CATALOG_SHOT_DIR));
    TdmCommonUtils commonUtils;  // the pictures of the commands
    {
        TfrmSelectSortamentEx window(*space, pair, true, e12);
        window.show();
        window.AfterShow();
        ProcessEvents();
        EXPECT_EQ(window.Logic().Instances().GetCurrent(), e12);
        EXPECT_TRUE(window.grab().save(folder.filePath(QStringLiteral("ClassifierInstancePicker.png"))));
    }
    {
        leaf->set(u"protoType", e12);
        TfrmLegacySelectPrototype window(*space, *leaf);
        // The leaf is mapped to an instance, so AfterShow asks for the instance picker at once.
        // Answering null keeps the prototype window open on the pair, ready to be pictured,
        // instead of starting a nested dialog.
        window.Logic().SelectInstance = [](om::Object*, om::Object*) { return static_cast<om::Object*>(nullptr); };
        window.show();
        window.Logic().AfterShow();
        ProcessEvents();
        EXPECT_EQ(window.Logic().CurrentElement(), pair);
        EXPECT_TRUE(window.grab().save(folder.filePath(QStringLiteral("ClassifierPrototypePicker.png"))));
    }
}

}  // namespace
}  // namespace materials::catalogtest

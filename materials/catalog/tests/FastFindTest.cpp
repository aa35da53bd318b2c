/*
 * Drives fast find the way the toolbar does: text and method go into the search box's controller,
 * a button press goes through the main window logic, and the tests read back the selected tree
 * node, the button states and the message boxes. The hits live in one shared object behind
 * GetFastFind(), so a first press runs the query and later presses walk the stored entries from
 * the selected node. The end of an undo block drops those entries, and the next press searches
 * again. The last test puts the supplier selection form through the same search with its own box
 * and logic.
 */
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/search/FastFind.h"
#include "materials/catalog/MainWindowLogic.h"
#include "materials/catalog/wizards/SupplierSelect.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/controls/SearchBox.h"
#include "materials/foundation/MessageService.h"
#include "materials/services/UndoManager.h"
#include "materials/services/UserConfig.h"

#include <QMainWindow>
#include <QToolBar>

namespace materials::catalogtest {
namespace {

// A catalog with a search box whose buttons fast find sets.
class CatalogFastFindTest : public CatalogFixture {
protected:
    // The shared hits are cleared first, so that a test does not start with entries of an earlier
    // test's objects. The undo manager is attached and its OnChange set before the tree elements
    // are created.
    CatalogFastFindTest() {
        GetFastFind().Reset();
        undo.SetSystemHandle(system.get());
        space->SetUndoManager(&undo);
        // What the object space does after every finished undo block.
        undo.OnChange = [](TUndoManager&, quint8) { GetFastFind().Reset(); };
        // The object name given here and the one passed to SetBarName below are the same text;
        // change them together.
        window.addToolBar(QStringLiteral("Поиск"))->setObjectName(QStringLiteral("barSearch"));
        box = new TlxSearchBoxBarManager(&window, QStringLiteral("SearchBox"));
        box->SetBarManager(&window);
        box->SetBarName(QStringLiteral("barSearch"));
        steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
        st20 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
        st45 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 45"), steels);
        logic = std::make_unique<TMainWindowLogic>(*space);
    }
    // The body runs before the members and the base fixture are destroyed, so the entries, which
    // hold object pointers, are dropped while those objects still exist.
    ~CatalogFastFindTest() override { GetFastFind().Reset(); }
    void Search(TlxLocatorMethod method, const QString& text) {
        C().Methods.SetCurrent(method);
        C().SearchEdit.SetText(text);
    }
    // True when the press selected a hit; false when there was nothing to search, nothing found,
    // or no hit further in that direction.
    bool Press(TlxButtonType button) { return logic->FastFind(C(), button); }
    om::Object* Selected() { return logic->GetNodeSubject(logic->ActiveTab(), logic->SelectedNode()); }
    TlxSearchBoxController& C() { return box->Controller(); }
    // Enabled states in the fixed order first, prior, next, last, which the expected lists below
    // rely on.
    QList<bool> Buttons() {
        QList<bool> on;
        for (TlxButtonType b : {btFirst, btPrior, btNext, btLast}) on << box->ButtonItem(b)->isEnabled();
        return on;
    }

    TUndoManager undo{QStringLiteral("CustomDummy")};
    TScriptedMessageService boxes;
    // Declared after boxes, so it is built later and destroyed earlier: the scope does not outlive
    // the service it refers to.
    TMessageServiceScope boxScope{boxes};
    QMainWindow window;
    TlxSearchBoxBarManager* box = nullptr;
    om::Object *steels, *st20, *st45;
    std::unique_ptr<TMainWindowLogic> logic;
};

TEST_F(CatalogFastFindTest, BeginFromBuildsTheMaterialsExpressionOnTheUpperCasedText) {
    // The expression upper-cases the object's side alone, so varArgument has to arrive in upper
    // case already. Kind 0 unites groups, materials and sortament materials, each compared by its
    // own attribute.
    EXPECT_EQ(FastFindExpression(0, lmBeginFrom, ffVisible),
              QStringLiteral("(MaterialGroup.allInstances->select(name.subString(1,varArgument.length).toUpper=varArgument))"
                             "->union(Material.allInstances->select(displayValue.subString(1,varArgument.length).toUpper=varArgument))"
                             "->union(SortamentMaterial.allInstances->select(sortament.displayValue.subString(1,varArgument.length).toUpper=varArgument))"));
    // With ffGroupsOnly the expression keeps the group class and has no union with the leaves.
    EXPECT_EQ(FastFindExpression(28, lmContain, ffGroupsOnly),
              QStringLiteral("SupplierGroup.allInstances->select(name.regExpMatch(varArgument))"));
    // A kind without an expression gives an empty string, and so does the out-of-range -1.
    for (int none : {7, 10, 18, 20, 26, 27, -1}) EXPECT_TRUE(FastFindExpression(none, lmContain, 0).isEmpty()) << none;
    // "ст" begins "Стали", "Сталь 20" and "Сталь 45", hence three entries, with the group ahead of
    // its materials.
    Search(lmBeginFrom, QStringLiteral("ст"));
    EXPECT_TRUE(Press(btFirst));
    EXPECT_EQ(Selected(), steels);
    EXPECT_EQ(GetFastFind().Entries().size(), 3u);
    EXPECT_TRUE(Press(btNext));
    EXPECT_EQ(Selected(), st20);
    EXPECT_TRUE(Press(btLast));
    EXPECT_EQ(Selected(), st45);
    // On the last hit the way back stays open while next and last are off.
    EXPECT_EQ(Buttons(), (QList<bool>{true, true, false, false}));
    EXPECT_FALSE(Press(btNext));  // beyond the last: no message
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(CatalogFastFindTest, SqlLikeWildcardsAndContainsTakeTheTextAsItIs) {
    Leaf(QStringLiteral("Material"), QStringLiteral("Сталь (улучшенная)"), steels);
    // "*" becomes "%" and "?" becomes "_". "%45_" needs one more character after 45, which "Сталь
    // 45" lacks, so just the translated text is checked here; without the "?" the next search
    // finds it.
    Search(lmSQLLike, QStringLiteral("*45?"));
    Press(btFirst);
    EXPECT_EQ(GetFastFind().Text(), QStringLiteral("%45_"));
    Search(lmSQLLike, QStringLiteral("*45"));
    EXPECT_TRUE(Press(btFirst));
    EXPECT_EQ(Selected(), st45);
    // Brackets are no pattern: "contains" is a plain substring, case ignored.
    Search(lmContain, QStringLiteral("(УЛУЧ"));
    EXPECT_TRUE(Press(btFirst));
    EXPECT_EQ(TextOf(Selected(), u"name"), QStringLiteral("Сталь (улучшенная)"));
    // An apostrophe is only text to the search.
    Search(lmFullHit, QStringLiteral("Сталь' or 1=1"));
    EXPECT_FALSE(Press(btFirst));
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Не найдено ни одного объекта, удовлетворяющего условию поиска."));
}

// A material that is not applicable, hidden by the user's applicability mode: fast find does not say that nothing
// matches, it says that what matches is hidden and by which mode; an applicable one it finds.
TEST_F(CatalogFastFindTest, AMatchTheApplicabilityModeHidesIsNamedAsHiddenWithTheMode) {
    om::Object* config = CreateUserConfig(*system, QStringLiteral("user"));
    config->set(u"isCurrent", true);
    // This switch turns the mode on; the message expected below names it as the reason.
    config->set(u"abilityChecked", true);
    steels->set(u"options", qint32(8));  // applicable: it holds an applicable material
    st20->set(u"ability", qint32(1));
    st45->set(u"ability", qint32(0));
    // The flags above were set directly on the objects, so the tree is refreshed before the search
    // compares its hits with what is shown.
    logic->Refresh(false);
    Search(lmContain, QStringLiteral("сталь 45"));
    EXPECT_FALSE(Press(btFirst));
    ASSERT_FALSE(boxes.Shown().empty());
    // The count is 1 because "сталь 45" matches st45 alone, the material whose ability is 0.
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Объекты, удовлетворяющие условию поиска (1 шт.), не показаны в дереве.\n"
                                                "Причина:\n- включен режим \"Показать материалы с учетом применяемости\""));
    Search(lmContain, QStringLiteral("сталь 20"));
    EXPECT_TRUE(Press(btFirst));
    EXPECT_EQ(Selected(), st20);
    // Nothing that matches at all is still "not found".
    Search(lmContain, QStringLiteral("латунь"));
    EXPECT_FALSE(Press(btFirst));
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Не найдено ни одного объекта, удовлетворяющего условию поиска."));
}

TEST_F(CatalogFastFindTest, EntriesFollowTreeOrderGroupsFirstAndNamesIgnoringCase) {
    om::Object* letters = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Буквы"));
    om::Object* b = Leaf(QStringLiteral("Material"), QStringLiteral("Б"), letters);
    om::Object* a = Leaf(QStringLiteral("Material"), QStringLiteral("а"), letters);
    om::Object* sub = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Я"), letters);
    // "_" stands for exactly one character, so the one-letter names match while "Буквы" and the
    // steels stay out.
    Search(lmSQLLike, QStringLiteral("_"));
    ASSERT_TRUE(Press(btFirst));
    std::vector<om::Object*> order;
    for (const TFastFind::TEntry& e : GetFastFind().Entries()) order.push_back(e.Object);
    // "Я" comes first because it is a group, although its letter sorts last. Then "а" precedes "Б"
    // since case is ignored; by character code the capital "Б" (U+0411) would come before "а"
    // (U+0430).
    EXPECT_EQ(order, (std::vector<om::Object*>{sub, a, b}));
    EXPECT_EQ(Selected(), sub);
    Press(btNext);
    EXPECT_EQ(Selected(), a);
    // Moved by hand, the selection is where the next press starts.
    logic->SelectNode(mtMaterial, logic->Tree(mtMaterial).Locate(b));
    // The last press had landed on a, from where next would reach b and return true. It returns
    // false because the search starts from b, selected by hand and last in order.
    EXPECT_FALSE(Press(btNext));
    EXPECT_TRUE(Press(btPrior));
    EXPECT_EQ(Selected(), a);
}

TEST_F(CatalogFastFindTest, ANextPressReusesTheHitsUntilAnUndoBlockEnds) {
    Search(lmContain, QStringLiteral("сталь"));
    Press(btFirst);
    // Taken after the first press, so that the comparison below counts just the queries of the
    // later ones.
    const int queries = GetFastFind().Queries();
    Press(btNext);
    // "сталь" is contained in the two materials but not in "Стали", so this press already runs
    // past the last hit; even that does not query again.
    Press(btNext);
    EXPECT_EQ(GetFastFind().Queries(), queries);
    // Finishing the edit calls OnChange, which resets fast find: the entries go and the four
    // buttons turn off.
    space->RunEdit(QStringLiteral("rename"), [&] { st45->set(u"name", QStringLiteral("Сталь 45Л")); });
    EXPECT_TRUE(GetFastFind().Entries().empty());
    EXPECT_EQ(Buttons(), (QList<bool>{false, false, false, false}));
    Press(btLast);
    // With no entries left, btLast searches anew and goes straight to the last hit, at the cost of
    // one query.
    EXPECT_EQ(GetFastFind().Queries(), queries + 1);
    EXPECT_EQ(Selected(), st45);
}

TEST_F(CatalogFastFindTest, NoKindOrNoTextSearchesNothingAndSaysNothing) {
    // Compared with its starting value and not with zero, because the counter belongs to the
    // shared object.
    const int queries = GetFastFind().Queries();
    Search(lmContain, QString());
    EXPECT_FALSE(Press(btFirst));
    // This tab has no fast find kind, so even a text that would match elsewhere starts no query.
    logic->SetActiveTab(mtLegacy);
    Search(lmContain, QStringLiteral("сталь"));
    EXPECT_FALSE(Press(btFirst));
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(GetFastFind().Queries(), queries);
    EXPECT_EQ(TMainWindowLogic::FastFindKindOfTab(mtGost), 8);
    EXPECT_EQ(TMainWindowLogic::FastFindKindOfTab(mtSortament), 6);
}

TEST_F(CatalogFastFindTest, ASortamentOfTwoTechnicalConditionsHasThreePlacesInTheDocumentsTree) {
    om::Object* sortDocs = CreateDocumentGroup(*system, QStringLiteral("Документы на сортаменты"), 2);
    om::Object* tuDocs = CreateDocumentGroup(*system, QStringLiteral("Документы на ТУ"), 4);
    om::Object* gost = Document(QStringLiteral("GOST_SORT"), QStringLiteral("ГОСТ 2590-2006"), sortDocs);
    om::Object* tu1 = Document(QStringLiteral("GOST_TU"), QStringLiteral("ГОСТ 1050-2013"), tuDocs);
    om::Object* tu2 = Document(QStringLiteral("GOST_TU"), QStringLiteral("ГОСТ 4543-2016"), tuDocs);
    om::Object* bars = Group(QStringLiteral("SortamentGroup"), QStringLiteral("Сортовой прокат"));
    om::Object* round = Leaf(QStringLiteral("Sortament"), QStringLiteral("Круглый"), bars);
    // The sortament names its own document directly, while the technical conditions hang on its
    // pairs with materials: one place under gost, one under tu1 and one under tu2.
    round->set(u"gost_SORT", gost);
    Pair(round, st20)->set(u"gost_TU", tu1);
    Pair(round, st45)->set(u"gost_TU", tu2);
    logic->SetActiveTab(mtGost);
    Search(lmBeginFrom, QStringLiteral("Круглый"));
    ASSERT_TRUE(Press(btFirst));
    int places = 0;
    // Adds one for each entry that points at round, so hits on other objects do not change the
    // count.
    for (const TFastFind::TEntry& e : GetFastFind().Entries()) places += e.Object == round;
    EXPECT_EQ(places, 3);
    EXPECT_EQ(Selected(), round);
}

TEST_F(CatalogFastFindTest, TheSupplierSelectionSearchesSupplierGroupsAndSuppliers) {
    om::Object* plants = Group(QStringLiteral("SupplierGroup"), QStringLiteral("Заводы"));
    om::Object* mmk = Leaf(QStringLiteral("Supplier"), QStringLiteral("ММК"), plants);
    TfrmSupplierSelect select(*space);
    TlxSearchBoxController& c = select.SearchBox()->Controller();
    EXPECT_TRUE(select.SearchBox()->GetSearchEdit()->isEnabled());
    EXPECT_FALSE(select.SearchBox()->ButtonItem(btFirst)->isVisible());
    c.SearchEdit.SetText(QStringLiteral("ммк"));
    // btNext with no hits yet begins the search itself, which matters here because the form hides
    // btFirst. The lower-case text still finds "ММК".
    EXPECT_TRUE(select.Logic().FastFind(c, btNext));
    EXPECT_EQ(select.Logic().CurrentElement(), mmk);
    EXPECT_TRUE(select.Logic().ActionSelect()->isEnabled());
}

}  // namespace
}  // namespace materials::catalogtest

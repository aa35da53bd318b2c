/*
 * Checks search conditions from the smallest piece up: set texts and caption tables first, then
 * single conditions against catalog objects in memory, then a context that joins conditions, and
 * last the XML they are stored as. The fixture keeps one context, and its helper adds conditions
 * to it and hands back pointers. Tests then change a condition in place between assertions, so the
 * order of assignments matters: each expectation rests on what the lines before it left set. The
 * file tests go through a temporary directory and compare the whole error message, path included.
 */
#include "platform/testing/RequiredTool.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/search/SearchConditions.h"
#include "materials/catalog/search/SearchDefs.h"
#include "materials/catalog/core/StringSet.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/foundation/Exception.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace materials::catalogtest {
namespace {

// Traces one text through the parser: three items are trimmed and upper-cased, the repeated one
// collapses, and the rest come out in sorted order, so СТАЛЬ 20 precedes СТАЛЬ 45 although it was
// typed second. Text without brackets, such as x, gives an empty set and no error.
TEST(CatalogStringSetTest, SetTextsAreGroupsOfTrimmedUpperCasedItemsHeldOnce) {
    TStringSet set;
    set.SetAsText(QStringLiteral("[Сталь 45, сталь 20,Сталь 45]"));
    EXPECT_EQ(set.Items(), (QStringList{QStringLiteral("СТАЛЬ 20"), QStringLiteral("СТАЛЬ 45")}));
    set.SetAsText(QStringLiteral("[]"));
    EXPECT_TRUE(set.Items().isEmpty());
    set.SetAsText(QStringLiteral("x"));
    EXPECT_TRUE(set.Items().isEmpty());
    // Splitting breaks only at commas between groups: [a,b],[c] gives two groups, not three. The
    // brackets and the letter case stay as typed, unlike in SetAsText.
    EXPECT_EQ(TStringSet::SplitSetText(QStringLiteral("[a,b],[c]")), (QStringList{"[a,b]", "[c]"}));
    EXPECT_EQ(TStringSet::SplitSetText(QStringLiteral("[a b],[c]")), (QStringList{"[a b]", "[c]"}));
    EXPECT_TRUE(TStringSet::SplitSetText(QString()).isEmpty());
    TStringSet empty, a, ab, ac;
    a.SetAsText(QStringLiteral("[A]"));
    ab.SetAsText(QStringLiteral("[A,B]"));
    ac.SetAsText(QStringLiteral("[a,c]"));
    // The empty set is a subset of any set. The last case fails on C alone, since the lower-case a
    // has already become A.
    EXPECT_TRUE(empty.IsSubsetOf(a));
    EXPECT_TRUE(a.IsSubsetOf(ab));
    EXPECT_FALSE(ac.IsSubsetOf(ab));
}

// The number in each pair is a code, not a position: here the codes run 1, 6, 2, 0.
// SearchTypeIndex answers the other question, where a search type stands in the list for an object
// type. The size is asserted first because indexing a shorter list would be undefined.
TEST(CatalogSearchDefsTest, DocumentsAreSearchedByDesignationTitleDescriptionAndProperties) {
    const auto items = FillSearchTypes(sotDocuments);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], std::make_pair(QStringLiteral("обозначению"), 1));
    EXPECT_EQ(items[1], std::make_pair(QStringLiteral("наименованию объекта"), 6));
    EXPECT_EQ(items[2], std::make_pair(QStringLiteral("назначению (описанию) объекта"), 2));
    EXPECT_EQ(items[3], std::make_pair(QStringLiteral("значению свойства"), 0));
    EXPECT_EQ(SearchTypeIndex(sotSortamentEx, stStatus), 4);
    EXPECT_EQ(SearchTypeIndex(sotMaterialPairs, stName), 0);
    EXPECT_EQ(ObjectTypeCaption(128 + 6), QStringLiteral("Пары материалов"));
    // A type without a caption gives an empty text, not an error.
    EXPECT_TRUE(ObjectTypeCaption(8).isEmpty());
    EXPECT_EQ(OperationSymbol(4), QStringLiteral("<="));
    EXPECT_EQ(EnumOperationCaption(3), QStringLiteral("не содержит"));
}

// Conditions over catalog objects in memory.
class CatalogSearchConditionTest : public CatalogFixture {
protected:
    // The base fixture is constructed first, so space is ready when the context binds to it. The
    // object pointers hold nothing usable until this body runs, and the group must come before the
    // leaf placed in it.
    CatalogSearchConditionTest() : context(*space) {
        steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
        st20 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
    }
    om::Object* Definition(int type, const QString& name) {
        om::Object* d = system->create(u"PropDef");
        d->set(u"name", name);
        d->set(u"propType", qint32(type));
        return d;
    }
    // Ties a definition to the object that has the property. Matching the object itself depends on
    // the owner link; the bounds are left for the test to set.
    om::Object* Value(om::Object* owner, om::Object* definition) {
        om::Object* v = system->create(u"PropValue");
        v->set(u"propDef", definition);
        v->set(u"propHavingObject", owner);
        return v;
    }
    // Each call adds one more condition to the shared context, so it also counts in
    // context.Matches and in the saved file. Enabled is set because a disabled condition matches
    // everything and would make the assertions pass for no reason.
    TSearchCondition* Condition(int searchType, int operation, const QString& text = {}) {
        TSearchCondition* c = context.AddCondition();
        c->SearchType = searchType;
        c->Operation = operation;
        c->Text = text;
        c->Enabled = true;
        return c;
    }
    TSearchContext context;
    om::Object *steels, *st20;
};

// 15 lies inside 10..20, so the comparison holds for one part of the range and fails for the
// other. The strong test needs the whole range to satisfy it, the partial test only some of it.
TEST_F(CatalogSearchConditionTest, RangesMatchWholeOrInPart) {
    om::Object* strength = Definition(0, QStringLiteral("Прочность"));
    om::Object* value = Value(st20, strength);
    value->set(u"bu_Min", 10.0);
    value->set(u"bu_Max", 20.0);
    TSearchCondition* c = Condition(stPropValue, 2);
    c->PropDef = strength;
    c->CompareValue = 15;
    c->RangeStrong = true;
    EXPECT_FALSE(c->MatchesValue(value));
    c->RangeStrong = false;
    EXPECT_TRUE(c->MatchesValue(value));
    EXPECT_TRUE(c->Matches(st20));
    // Partial "Не равно" is the negation of partial "Равно": x outside the range.
    c->Operation = 1;
    EXPECT_FALSE(c->MatchesValue(value));
    // 25 is outside 10..20, so "not equal" now holds, and "equal" fails below with the same
    // number.
    c->CompareValue = 25;
    EXPECT_TRUE(c->MatchesValue(value));
    c->Operation = 0;
    EXPECT_FALSE(c->MatchesValue(value));
    EXPECT_EQ(c->Presentation(), QStringLiteral("Прочность = 0 (частичное вхождение)"));
}

TEST_F(CatalogSearchConditionTest, SetsMatchBySubsetIgnoringOrderAndCase) {
    TSearchCondition* c = Condition(stPropValue, 2, QStringLiteral("[A,B]"));
    EXPECT_TRUE(c->MatchesSet(QStringLiteral("[B,a,C]")));
    // Groups are tested one at a time and never merged: A and B are both present, but no single
    // group holds the two.
    EXPECT_FALSE(c->MatchesSet(QStringLiteral("[A],[B]")));
    // Operation 3 is the negation of 2: A and B are both in the group, so it fails.
    c->Operation = 3;
    EXPECT_FALSE(c->MatchesSet(QStringLiteral("[B,A,C]")));
    c->Operation = 0;
    EXPECT_TRUE(c->MatchesSet(QStringLiteral("[A,B]")));
    // Equality covers the whole value, so one matching group is not enough when another stands
    // beside it.
    EXPECT_FALSE(c->MatchesSet(QStringLiteral("[A,B],[C]")));
    // An empty condition text is an empty set, which any group contains.
    c->Text.clear();
    c->Operation = 2;
    EXPECT_TRUE(c->MatchesSet(QStringLiteral("[X]")));
}

// An empty prefix begins every text, yet an empty value is still refused, so objects without a
// name do not turn up. The later steps reuse the one condition with another operation and text,
// and letter case is ignored throughout.
TEST_F(CatalogSearchConditionTest, TextTestsNeverMatchAnEmptyValue) {
    TSearchCondition* c = Condition(stName, toBeginFrom, QString());
    EXPECT_TRUE(c->MatchesText(QStringLiteral("Сталь")));
    EXPECT_FALSE(c->MatchesText(QString()));
    c->Operation = toFullHit;
    c->Text = QStringLiteral("сталь 20");
    EXPECT_TRUE(c->Matches(st20));
    c->Operation = toContain;
    c->Text = QStringLiteral("ЛЬ 2");
    EXPECT_TRUE(c->Matches(st20));
    c->Operation = toSQLLike;
    // The star takes any run of characters and the question mark exactly one: here they stand for
    // "Ста" and "2" in "Сталь 20".
    c->Text = QStringLiteral("*ль ?0");
    EXPECT_TRUE(c->Matches(st20));
    // The quote and semicolon are ordinary pattern characters: nothing matches, no error arises,
    // and the presentation repeats them unchanged.
    c->Text = QStringLiteral("'; DROP");
    EXPECT_FALSE(c->Matches(st20));
    EXPECT_EQ(c->Presentation(), QStringLiteral("(Наименование)->SQLLike \"'; DROP\""));
    // The text that just failed now passes, because a disabled condition puts no limit on the
    // object.
    c->Enabled = false;
    EXPECT_TRUE(c->Matches(st20));
}

// The name "Сталь 20" contains 20 but not 45. Joined by "and" the pair fails until the second
// condition is disabled; joined by "or" the first one is enough.
TEST_F(CatalogSearchConditionTest, AndNeedsEveryEnabledConditionOrNeedsOne) {
    Condition(stName, toContain, QStringLiteral("20"));
    TSearchCondition* other = Condition(stName, toContain, QStringLiteral("45"));
    EXPECT_FALSE(context.Matches(st20));
    other->Enabled = false;
    EXPECT_TRUE(context.Matches(st20));
    other->Enabled = true;
    context.AsAnd = false;
    EXPECT_TRUE(context.Matches(st20));
    EXPECT_EQ(context.ResultView(), 1);
    context.ContextType = 2;
    context.ObjectType = 4;
    EXPECT_EQ(context.ResultView(), 12);
}

// The text carries the sequence that closes a CDATA section, which would end the section early if
// written as it stands. It must come back character for character.
TEST_F(CatalogSearchConditionTest, ConditionFilesRoundTripMarkupAndStayWellFormed) {
    TSearchCondition* c = Condition(stName, toContain, QStringLiteral("A&B ]]> <x>"));
    c->NumberValue = 12.5;
    Condition(stDescription, toFullHit, QStringLiteral("\"кавычки\" и 'апострофы'"));
    context.ContextNode1 = steels;
    const QString xml = context.AsXML();
    EXPECT_TRUE(xml.contains(QStringLiteral("documentType=\"-1\"")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<![CDATA[")));
    EXPECT_TRUE(xml.contains(QStringLiteral("numberValue=\"12.5\"")));

    // Loading into a second context on the same space lets the node be compared by pointer: its
    // stored reference has to resolve to the very same object.
    TSearchContext loaded(*space);
    loaded.LoadFromXML(xml);
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.Condition(0)->Text, QStringLiteral("A&B ]]> <x>"));
    EXPECT_EQ(loaded.Condition(1)->Text, QStringLiteral("\"кавычки\" и 'апострофы'"));
    EXPECT_DOUBLE_EQ(loaded.Condition(0)->NumberValue, 12.5);
    EXPECT_EQ(loaded.ContextNode1, steels);
    EXPECT_TRUE(loaded.Condition(0)->Enabled);

    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("условия.xml"));
    context.SaveToFile(file);
    SUITE_REQUIRE_PROGRAM(xmllint, "xmllint", "libxml2-utils");
    // An independent parser judges the file, since a loader could accept a mistake its own writer
    // makes. Exit code 0 means well-formed.
    EXPECT_EQ(QProcess::execute(xmllint, {QStringLiteral("--noout"), file}), 0);
    EXPECT_EQ(LoadSearchContext(*space, file)->Count(), 2);
}

struct BadFileCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    const char* xml;
    const char* reason = nullptr;  // told after the structure error, when more is known
};

class CatalogConditionFileTest : public CatalogSearchConditionTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(CatalogConditionFileTest, AFileThatIsNoConditionListIsRefusedNamingTheFile) {
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("bad.xml"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(GetParam().xml);
    // Closing flushes the buffered bytes; without it the loader could find an empty or partial
    // file.
    out.close();
    try {
        LoadSearchContext(*space, file);
        // FAIL records the failure and returns; it does not throw, so the handler below is not
        // entered.
        FAIL() << "loaded";
    } catch (const EMaterialsError& e) {
        QString expected = file + QStringLiteral("\n\nНеправильная структура файла!");
        if (GetParam().reason) expected += u'\n' + QString::fromUtf8(GetParam().reason);
        EXPECT_EQ(e.Message(), expected);
    }
}

// The first rows break the structure: cut-off markup, a missing attribute, or a value that is no
// whole number. The last three are well-formed but name an unknown type or unit, so the message
// gains a reason line. The unit case matters because 500 without its unit would be a different
// quantity.
INSTANTIATE_TEST_SUITE_P(
    Table, CatalogConditionFileTest,
    ::testing::Values(
        BadFileCase{"NotXml", "<conditionList objectType=\"0\""},
        BadFileCase{"NoObjectType", "<conditionList contextType=\"0\"/>"},
        BadFileCase{"ContextTypeNotANumber", "<conditionList objectType=\"0\" contextType=\"x\"/>"},
        BadFileCase{"NoSearchType",
                    "<conditionList objectType=\"0\" contextType=\"0\"><condition operation=\"0\" priority=\"0\"/></conditionList>"},
        BadFileCase{"OperationNotANumber", "<conditionList objectType=\"0\" contextType=\"0\"><condition searchType=\"1\" "
                                           "operation=\"1.5\" priority=\"0\"/></conditionList>"},
        BadFileCase{"UnknownObjectType", "<conditionList objectType=\"99\" contextType=\"0\"/>",
                    "Тип объектов поиска не распознан: 99"},
        BadFileCase{"NegativeObjectType", "<conditionList objectType=\"-1\" contextType=\"0\"/>",
                    "Тип объектов поиска не распознан: -1"},
        BadFileCase{"UnknownUnit",
                    "<conditionList objectType=\"0\" contextType=\"0\"><condition searchType=\"0\" operation=\"2\" "
                    "priority=\"0\" mUnitID=\"NOPE\" numberValue=\"500\"/></conditionList>",
                    "Единица измерения не найдена: NOPE"}),
    [](const ::testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

// A text of millions of characters froze the window that lays it out at every repaint: a file far beyond any
// list of typed conditions is refused, whatever it holds.
TEST_F(CatalogSearchConditionTest, AConditionFileLargerThanTheLimitIsRefused) {
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("large.xml"));
    // Head and tail form a valid list around the filler, so size is the only ground for refusal.
    const QByteArray head = "<conditionList objectType=\"0\" contextType=\"0\"><condition searchType=\"1\" operation=\"2\" "
                            "priority=\"0\" enabled=\"true\">";
    const QByteArray tail = "</condition></conditionList>";
    const auto write = [&](qint64 size) {
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(head + QByteArray(size - head.size() - tail.size(), 'a') + tail);
    };
    write(kMaxConditionFileBytes);
    EXPECT_EQ(LoadSearchContext(*space, file)->Count(), 1) << "a file of the limit's size is read";
    // One byte more of the same content: the limit itself is still allowed.
    write(kMaxConditionFileBytes + 1);
    try {
        LoadSearchContext(*space, file);
        FAIL() << "loaded";
    } catch (const EMaterialsError& e) {
        EXPECT_EQ(e.Message(), file + QStringLiteral("\n\nНеправильная структура файла!\nФайл больше %1 байт").arg(kMaxConditionFileBytes));
    }
}

TEST_F(CatalogSearchConditionTest, AMissingAsAndLoadsAsAndAndAPropertyReferenceMustNameADefinition) {
    context.LoadFromXML(QStringLiteral("<conditionList objectType=\"5\" contextType=\"1\"/>"));
    EXPECT_TRUE(context.AsAnd);
    EXPECT_EQ(context.ObjectType, 5);
    // The reference names an object that exists but is a group, so the refusal shows that the kind
    // of object is checked, not just its presence.
    const QString group = TSearchContext::ObjectReference(steels);
    EXPECT_TRUE(group.startsWith(QStringLiteral("MaterialGroup:")));
    TSearchContext other(*space);
    EXPECT_THROW(other.LoadFromXML(QStringLiteral("<conditionList objectType=\"0\" contextType=\"0\"><condition "
                                                  "searchType=\"0\" operation=\"0\" priority=\"0\" propDef=\"%1\"/>"
                                                  "</conditionList>")
                                       .arg(group)),
                 EMaterialsError);
    // An unparsable number reads as 0.
    TSearchContext numbers(*space);
    // A decimal comma is accepted, so 1,5 reads as 1.5. A bad numberValue does not refuse the
    // file, whereas a bad operation does.
    numbers.LoadFromXML(QStringLiteral("<conditionList objectType=\"0\" contextType=\"0\"><condition searchType=\"1\" "
                                       "operation=\"0\" priority=\"0\" numberValue=\"1,5\"/><condition searchType=\"1\" "
                                       "operation=\"0\" priority=\"0\" numberValue=\"abc\"/></conditionList>"));
    EXPECT_DOUBLE_EQ(numbers.Condition(0)->NumberValue, 1.5);
    EXPECT_DOUBLE_EQ(numbers.Condition(1)->NumberValue, 0);
}

}  // namespace
}  // namespace materials::catalogtest

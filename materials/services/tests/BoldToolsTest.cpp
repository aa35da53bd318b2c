/*
 * Tests the helpers that look objects up by id, combine id and object lists, write ids as text,
 * and fill lists from model expressions or query rows. The lookups run against a fake fetcher that
 * counts its questions, which shows whether memory or the database gave an answer. The expression
 * tests share one group of three materials, and the recordset test uses an in-memory SQLite table.
 */
#include "materials/services/BoldTools.h"
#include "ServicesTestSupport.h"

#include "platform/objectmodel/ocl/RuntimeModel.h"
#include "platform/testing/CaseName.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace materials;
using services_test::NewMaterial;

namespace {

// A database that answers for the ids it was told about and counts every question.
class CountingFetcher : public IObjectFetcher {
public:
    om::Object* FetchObjectById(qint64 id) override {
        // Counted before the search, so an id that is not found counts as a question too.
        ++questions;
        auto it = objects.find(id);
        return it == objects.end() ? nullptr : it->second;
    }
    void FetchObjects(const std::vector<om::Object*>& list) override { fetched += int(list.size()); }
    std::map<qint64, om::Object*> objects;
    int questions = 0;
    int fetched = 0;
};

class ServicesLookupFixture : public ::testing::Test {
protected:
    ServicesLookupFixture() { SetObjectFetcher(*system, &fetcher); }
    // The fetcher is declared after the system and so is destroyed first; detaching it here keeps
    // the system from holding a pointer to a dead object.
    ~ServicesLookupFixture() override { SetObjectFetcher(*system, nullptr); }
    std::unique_ptr<om::System> system = CreateBusinessSystem();
    CountingFetcher fetcher;
};

TEST_F(ServicesLookupFixture, TextsThatAreNoIdsGiveNothingWithoutAskingTheDatabase) {
    // The whole text has to be a non-negative number: leading digits, as in "12abc", are not
    // enough.
    for (const char* text : {"", "abc", "-1", "12abc"}) EXPECT_EQ(GetObjectById(*system, QString::fromUtf8(text)), nullptr) << text;
    EXPECT_EQ(fetcher.questions, 0);
}

TEST_F(ServicesLookupFixture, KnownIdsFromMemoryOthersFromTheDatabase) {
    om::Object* stored = NewMaterial(*system, QStringLiteral("a"));
    system->markSaved(stored, 12);
    EXPECT_EQ(GetObjectByIntId(*system, 12), stored);
    // Leading spaces do not stop the text from being read as 12, and the object in memory answers
    // without a question.
    EXPECT_EQ(GetObjectById(*system, QStringLiteral("  12")), stored);
    EXPECT_EQ(fetcher.questions, 0);
    // The object is loaded under id 40 but the fetcher offers it for 41, so a search of memory for
    // 41 finds nothing and the answer can come from the fetcher alone.
    om::Object* remote = system->loadObject(*system->typeSystem().classInfo(u"Material"), 40);
    fetcher.objects[41] = remote;
    EXPECT_EQ(GetObjectById(*system, QStringLiteral("41")), remote);
    EXPECT_EQ(GetObjectById(*system, QStringLiteral("77")), nullptr);
    EXPECT_EQ(fetcher.questions, 2);  // "41" and "77"
    // The map still holds 41, so the null below comes from the missing fetcher and not from a
    // missing entry.
    SetObjectFetcher(*system, nullptr);
    EXPECT_EQ(FetchObjectById(*system, 41), nullptr);  // no database
}

TEST(ServicesBoldToolsLists, SetOperationsChangeOnlyTheTarget) {
    using L = TObjectIdList;
    L target{1, 2, 3, 2};
    IntersectIdLists({}, target);
    EXPECT_TRUE(target.empty());  // an empty filter empties the target

    target = {5, 1, 2, 3};
    // The result keeps the target's order, 5 before 3, although the filter lists 3 first; the 9 is
    // not in the target and adds nothing.
    IntersectIdLists({3, 5, 9}, target);
    EXPECT_EQ(target, (L{5, 3}));

    target = {7, 7, 7, 8};
    // Two sevens in the source take away two of the three in the target, so one 7 stays beside the
    // 8.
    SubtractIdLists({7, 7}, target);  // one occurrence per source entry
    EXPECT_EQ(target, (L{7, 8}));

    target = {3, 1};
    // New ids are appended in source order: 2 is added, 1 is already there, 4 is added, and the
    // second 2 is by then a duplicate.
    UnionIdLists({2, 1, 4, 2}, target);
    EXPECT_EQ(target, (L{3, 1, 2, 4}));
}

TEST(ServicesBoldToolsLists, CombineByIdsGoesThroughTheSystemsObjects) {
    auto system = CreateBusinessSystem();
    om::Object* a = NewMaterial(*system, QStringLiteral("a"));
    om::Object* b = NewMaterial(*system, QStringLiteral("b"));
    om::Object* c = NewMaterial(*system, QStringLiteral("c"));
    // Just b gets a database id. The id mode must therefore also cope with a and c, which were
    // never marked saved.
    system->markSaved(b, 20);
    for (bool byIds : {false, true}) {
        TObjectVector target{a, b};
        // Operation 2 is union, 1 subtraction and 0 intersection; 3 leaves the target alone.
        // Starting from {a, b}, the target becomes {a, b, c}, then {a, c}, then {c}, and stays
        // {c}. Both modes must give the same lists in the same order.
        CombineObjectLists(*system, {c, a}, target, 2, byIds);
        EXPECT_EQ(target, (TObjectVector{a, b, c}));
        CombineObjectLists(*system, {b}, target, 1, byIds);
        EXPECT_EQ(target, (TObjectVector{a, c}));
        CombineObjectLists(*system, {c}, target, 0, byIds);
        EXPECT_EQ(target, (TObjectVector{c}));
        CombineObjectLists(*system, {a}, target, 3, byIds);
        EXPECT_EQ(target, (TObjectVector{c}));
    }
}

struct CommaCase {
    int start;
    int count;
    const char* text;
};
class ServicesIdListToCommaTextTable : public ::testing::TestWithParam<CommaCase> {};

// The old text is replaced even when no id is selected. A count past the end is cut to what is
// there: start 1 with count 10 gives "7,40", and start 3, just past the last id, gives an empty
// text.
TEST_P(ServicesIdListToCommaTextTable, Text) {
    QString text = QStringLiteral("old");
    IdListToCommaText({12, 7, 40}, GetParam().start, GetParam().count, text);
    EXPECT_EQ(text, QString::fromUtf8(GetParam().text));
}
INSTANTIATE_TEST_SUITE_P(Table, ServicesIdListToCommaTextTable, ::testing::Values(
    CommaCase{0, 10, "12,7,40"}, CommaCase{1, 1, "7"}, CommaCase{1, 10, "7,40"}, CommaCase{3, 10, ""},
    CommaCase{0, 0, ""}),
    [](const auto& info) { return suite::testing::CaseName("from", info.param.start, "count", info.param.count); });

class ServicesExpressionFixture : public ::testing::Test {
protected:
    std::unique_ptr<om::System> system = CreateBusinessSystem();
    om::ocl::RuntimeEvaluator ocl{*system};
    om::Object* group = system->create(u"MaterialGroup");
    ServicesExpressionFixture() {
        // Two of the names differ in case alone, which lets the search test tell a case-blind
        // match from an exact one.
        for (const char* name : {"Сталь", "Медь", "сталь"}) group->list(u"parts").add(NewMaterial(*system, QString::fromUtf8(name)));
    }
};

TEST_F(ServicesExpressionFixture, FillStringsAnswersThePositionOfTheSelectedText) {
    TObjectStrings strings;
    const auto root = om::ocl::RuntimeModel::value(group);
    EXPECT_EQ(FillStringsFromOCL(ocl.interpreter(), strings, root, QStringLiteral("parts.name"), {}), -1);
    EXPECT_EQ(strings.Texts, (QStringList{QStringLiteral("Сталь"), QStringLiteral("Медь"), QStringLiteral("сталь")}));
    // The answer is a zero-based position, so the second name gives 1; without a selected text the
    // call above gives -1.
    EXPECT_EQ(FillStringsFromOCL(ocl.interpreter(), strings, root, QStringLiteral("parts.name"),
                                 QStringLiteral("Медь")), 1);
    // An expression that does not parse gives -1 and also empties the strings left by the earlier
    // call.
    EXPECT_EQ(FillStringsFromOCL(ocl.interpreter(), strings, root, QStringLiteral("parts->nonsense("), {}), -1);
    EXPECT_TRUE(strings.Texts.isEmpty());
}

TEST_F(ServicesExpressionFixture, FindObjectsByMemberValueIgnoresCase) {
    TObjectVector found;
    const auto root = om::ocl::RuntimeModel::value(group);
    FindObjectsByMemberValue(ocl.interpreter(), found, root, QStringLiteral("parts"), QStringLiteral("name"),
                             QStringLiteral("СТАЛЬ"));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->get(u"name").toString(), QStringLiteral("Сталь"));
    // An empty value does not filter, so all three parts are found; an unknown member, in the next
    // call, finds none and clears the earlier result.
    FindObjectsByMemberValue(ocl.interpreter(), found, root, QStringLiteral("parts"), QStringLiteral("name"), {});
    EXPECT_EQ(found.size(), 3u);
    FindObjectsByMemberValue(ocl.interpreter(), found, root, QStringLiteral("parts"), QStringLiteral("noSuch"), {});
    EXPECT_TRUE(found.empty());
}

TEST(ServicesBoldToolsRecordset, IdsOfAColumnFromTheFirstRow) {
    {
        // The inner block destroys the query and the connection object before removeDatabase runs,
        // since Qt requires that no use of a connection is left when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("boldtools"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE T (NAME TEXT, BOLD_ID INTEGER)")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO T VALUES ('a', 12), ('b', 7), ('c', 40)")));
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT NAME, BOLD_ID FROM T ORDER BY NAME")));
        q.next();  // the routine starts from the first row wherever the query stands
        // The list starts with an id of its own to show that rows are appended: 1 stays in front
        // of 12, 7 and 40.
        TObjectIdList ids{1};
        std::vector<int> rows;
        // Column 1 is BOLD_ID, counted from zero, and the callback gets the row numbers from zero
        // as well.
        FillIdListFromRecordset(ids, q, 1, [&rows](int row) { rows.push_back(row); });
        EXPECT_EQ(ids, (TObjectIdList{1, 12, 7, 40}));
        EXPECT_EQ(rows, (std::vector<int>{0, 1, 2}));
        // A query without rows leaves the four ids in place, and the callback may be left out.
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT BOLD_ID FROM T WHERE 0")));
        FillIdListFromRecordset(ids, q, 0);
        EXPECT_EQ(ids.size(), 4u);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("boldtools"));
}

}  // namespace

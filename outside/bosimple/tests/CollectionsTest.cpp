/*
 * Builds requests, responses and attribute collections in memory and checks the rules callers rely
 * on: positions start at 0, a collection hands out the item itself rather than a copy, names may
 * repeat, and clearing empties an object in place. The tests share nothing, so they can run in any
 * order.
 */
#include "outside/bosimple/Error.h"
#include "outside/bosimple/RequestResponse.h"

#include <gtest/gtest.h>

using namespace outside::bosimple;

TEST(BoSimpleCollectionsTest, NewResponseIsEmptyAndAddReturnsTheNewItem) {
    Response response;
    EXPECT_EQ(response.Count(), 0);
    EXPECT_EQ(response.Attributes()->Count(), 0);

    const ObjectPtr added = response.Add(QStringLiteral("Method"), QStringLiteral("7"), QStringLiteral("M"));
    ASSERT_EQ(response.Count(), 1);
    EXPECT_EQ(response.Object(0), added);
    added->Attributes()->Add(QStringLiteral("URL"), QStringLiteral("a/"));
    EXPECT_EQ(response.Object(0)->Attributes()->Item(0)->AsString(), "a/");

    const ObjectPtr child = added->Objects()->Add(QStringLiteral("C"), QStringLiteral("1"), QStringLiteral("c"));
    EXPECT_EQ(added->Objects()->Item(0), child);
}

// With one object, 0 is the sole valid position: 1 equals the count and -1 lies below the range,
// and both must raise instead of giving null.
TEST(BoSimpleCollectionsTest, OutOfRangePositionsRaise) {
    Response response;
    EXPECT_THROW(response.Object(0), Error);
    response.Add(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("a"));
    EXPECT_NO_THROW(response.Object(0));
    EXPECT_THROW(response.Object(1), Error);
    EXPECT_THROW(response.Object(-1), Error);
    EXPECT_THROW(response.Attributes()->Item(0), Error);
}

TEST(BoSimpleCollectionsTest, AttributeByNameCreatesOnceAndAddAppendsDuplicates) {
    AttributeCollection attributes;
    // AttributeByName creates a missing attribute with an empty value, which reads as 0. The
    // second look-up differs in letter case and must find the same attribute, leaving the count at
    // 1.
    const AttributePtr created = attributes.AttributeByName(QStringLiteral("errorcode"));
    EXPECT_EQ(attributes.Count(), 1);
    EXPECT_TRUE(created->Value().isEmpty());
    EXPECT_EQ(created->AsInteger(), 0);
    EXPECT_EQ(attributes.AttributeByName(QStringLiteral("ErrorCode")), created);
    EXPECT_EQ(attributes.Count(), 1);

    // Add does not look for the name first, so there are now two, and look-up by name still gives
    // the earlier one.
    attributes.Add(QStringLiteral("errorcode"), 5);
    EXPECT_EQ(attributes.Count(), 2);
    EXPECT_EQ(attributes.AttributeByName(QStringLiteral("errorcode")), created);

    // Removal goes by identity: the second call fails although an attribute of the same name
    // remains, and that one, holding 5, is what Find then reaches.
    EXPECT_TRUE(attributes.Remove(created));
    EXPECT_FALSE(attributes.Remove(created));
    EXPECT_EQ(attributes.Find(QStringLiteral("errorcode"))->AsInteger(), 5);
    EXPECT_FALSE(attributes.Exists(QStringLiteral("missing")));
    EXPECT_EQ(attributes.Count(), 1);
}

TEST(BoSimpleCollectionsTest, SetErrorLeavesOneCodeAndOneMessage) {
    Response response;
    response.SetError(3, QStringLiteral("первая"));
    response.SetError(102, QStringLiteral("Ошибка сервера"));
    // Two calls would leave four attributes if SetError appended; it has to replace the earlier
    // pair.
    EXPECT_EQ(response.Attributes()->Count(), 2);
    EXPECT_EQ(response.Attributes()->AttributeByName(QStringLiteral("errorcode"))->AsInteger(), 102);
    EXPECT_EQ(response.Attributes()->AttributeByName(QStringLiteral("errormessage"))->AsString(),
              QStringLiteral("Ошибка сервера"));
    response.Clear();
    EXPECT_EQ(response.Attributes()->Count(), 0);
}

TEST(BoSimpleCollectionsTest, RequestClearKeepsTheNameAndQueryCarriesAPair) {
    Query query;
    query.Request()->SetName(QStringLiteral("getobject"));
    query.Request()->AttributeByName(QStringLiteral("OID"))->SetAsString(QStringLiteral("x"));
    query.Request()->Objects()->Add(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("a"));
    query.Request()->Clear();
    EXPECT_EQ(query.Request()->Name(), "getobject");
    EXPECT_EQ(query.Request()->Attributes()->Count(), 0);
    EXPECT_EQ(query.Request()->Objects()->Count(), 0);
    EXPECT_EQ(query.Response()->Count(), 0);
}

TEST(BoSimpleCollectionsTest, ObjectsAreCreatedByTheirClassIdentifiers) {
    // The cast gives null both for an unknown identifier and for an object of another class, so
    // creation and type are checked together.
    EXPECT_TRUE(std::dynamic_pointer_cast<Response>(CreateByClassId(QLatin1String(kResponseProgId))));
    EXPECT_TRUE(std::dynamic_pointer_cast<Request>(CreateByClassId(QLatin1String(kRequestClassId))));
    EXPECT_TRUE(std::dynamic_pointer_cast<Query>(CreateByClassId(QLatin1String(kQueryClassId))));
    EXPECT_TRUE(std::dynamic_pointer_cast<Object>(CreateByClassId(QLatin1String(kObjectClassId))));
    EXPECT_EQ(CreateByClassId(QStringLiteral("{00000000-0000-0000-0000-000000000000}")), nullptr);
}

/*
 * Checks the functions that copy or move requests, responses and attribute collections, and the
 * two that mark them. Targets of a copy or move start with leftover content, so an implementation
 * that merely appended would fail. Whole responses are compared by their XML text, which covers
 * nested objects and attributes at once.
 */
#include "outside/bosimple/Copy.h"
#include "outside/bosimple/ResponseXml.h"

#include <gtest/gtest.h>

using namespace outside::bosimple;

TEST(BoSimpleCopyTest, CopyAttributesClearsTheTargetAndKeepsControlCharacters) {
    AttributeCollection source;
    const QString marked = QString::fromUtf16(u"x\x01y\x02z\x03w\x04");
    source.Add(QStringLiteral("A"), marked)->Attributes()->Add(QStringLiteral("Sub"), 3);
    // The name A is repeated on purpose: a copy that looked names up instead of appending would
    // merge the two.
    source.Add(QStringLiteral("A"), true);
    AttributeCollection dest;
    dest.Add(QStringLiteral("old"), QStringLiteral("gone"));

    CopyAttributes(source, dest);
    ASSERT_EQ(dest.Count(), 2);
    EXPECT_EQ(dest.Item(0)->AsString(), marked);
    EXPECT_EQ(dest.Item(0)->Attributes()->Item(0)->AsInteger(), 3);
    EXPECT_TRUE(dest.Item(1)->AsBoolean());
    // Equal content is not enough: the target must hold attributes of its own, not the source's.
    EXPECT_NE(dest.Item(0), source.Item(0));
    EXPECT_FALSE(dest.Exists(QStringLiteral("old")));
}

TEST(BoSimpleCopyTest, CopyResponseCopiesObjectsAndAttributesDeeply) {
    Response source;
    const ObjectPtr parent = source.Add(QStringLiteral("Group"), QStringLiteral("1"), QStringLiteral("Группа"));
    parent->Objects()->Add(QStringLiteral("Item"), QStringLiteral("2"), QStringLiteral("Элемент"))
        ->Attributes()->Add(QStringLiteral("Mass"), 1.25);
    source.SetError(0, QString());
    Response dest;
    dest.Add(QStringLiteral("Stale"), QString(), QString());

    CopyResponse(source, dest);
    EXPECT_EQ(dest.XmlText(), source.XmlText());
    // After a deep copy, a change to the source object must not reach the target, which still
    // reads Group.
    source.Object(0)->SetClassID(QStringLiteral("Changed"));
    EXPECT_EQ(dest.Object(0)->ClassID(), "Group");
}

TEST(BoSimpleCopyTest, MoveResponseHandsOverTheObjectsAndCopiesTheAttributes) {
    Response source;
    const ObjectPtr parent = source.Add(QStringLiteral("Group"), QStringLiteral("1"), QStringLiteral("Группа"));
    parent->Objects()->Add(QStringLiteral("Item"), QStringLiteral("2"), QStringLiteral("Элемент"));
    source.SetError(3, QStringLiteral("Ошибка"));
    const QString expected = source.XmlText();
    Response dest;
    dest.Add(QStringLiteral("Stale"), QString(), QString());
    dest.Attributes()->Add(QStringLiteral("left over"));

    MoveResponse(source, dest);
    EXPECT_EQ(dest.XmlText(), expected);
    // Moving passes the same object on, children included, instead of cloning it, and leaves the
    // source without objects.
    EXPECT_EQ(dest.Object(0), parent);
    EXPECT_EQ(source.Count(), 0);
    // Moving a response onto itself must not empty it, as clearing the target first would.
    MoveResponse(dest, dest);
    EXPECT_EQ(dest.XmlText(), expected);
}

TEST(BoSimpleCopyTest, CopyRequestTakesNameAndAttributes) {
    Request source;
    source.SetName(QStringLiteral("selectproperty"));
    source.Attributes()->Add(QStringLiteral("Client"), 17);
    Request dest;
    dest.Attributes()->Add(QStringLiteral("left over"));
    CopyRequest(source, dest);
    EXPECT_EQ(dest.Name(), "selectproperty");
    ASSERT_EQ(dest.Attributes()->Count(), 1);
    EXPECT_EQ(dest.Attributes()->Item(0)->AsInteger(), 17);
}

TEST(BoSimpleCopyTest, MarkersNameObjectsAndCountCollections) {
    Object object(QStringLiteral("Material"), QStringLiteral("5"), QStringLiteral("Сталь"));
    SetObjectNameByMarker(object, QStringLiteral("Сталь 45"));
    EXPECT_EQ(object.ClassID(), QStringLiteral("Сталь 45{B88D54B1-6BB1-5458-964B-F7D34B99110F}"));

    AttributeCollection attributes;
    SetMarkerAttribute(attributes, 4);
    EXPECT_EQ(attributes.Item(0)->Name(), "{8218DC55-613B-5BA6-B951-4913C73836A6}");
    // Variant equality compares the type as well, so the count 4 has to be stored as text, not as
    // an integer.
    EXPECT_EQ(attributes.Item(0)->Value(), Variant(QStringLiteral("4")));
}

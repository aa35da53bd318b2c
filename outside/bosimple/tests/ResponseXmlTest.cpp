/*
 * Checks the XML form of responses and requests by writing, reading back and writing again, and by
 * feeding hand-written XML to the reader. richResponse supplies the broad sample for the round
 * trip and for the element names.
 */
#include "outside/bosimple/Error.h"
#include "outside/bosimple/ResponseXml.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace outside::bosimple;

namespace {

// A response with every feature the XML must carry: typed and nested attributes, control characters,
// line breaks, Cyrillic text, markup characters, objects two levels deep.
ResponsePtr richResponse() {
    auto response = std::make_shared<Response>();
    response->Attributes()->Add(QStringLiteral("errorcode"), 0);
    const AttributePtr nested = response->Attributes()->Add(QStringLiteral("PropType"), QStringLiteral("1"));
    nested->Attributes()->Add(QStringLiteral("M8"), QStringLiteral("Резьба <M8> & \"x\""));
    const ObjectPtr method = response->Add(QStringLiteral("Method"), QStringLiteral("42"), QStringLiteral("Метод"));
    // The literal is cut after each escape because b, c and d are hexadecimal digits: \x01b in one
    // piece would be read as the single character 0x1B.
    method->Attributes()->Add(QStringLiteral("Body"), QString::fromUtf16(u"a\x01" u"b\x02" u"c\x03" u"d\x04"));
    // An XML parser turns a plain carriage return and line feed into one line feed, so this text
    // survives only if the writer escapes the carriage return.
    method->Attributes()->Add(QStringLiteral("Lines"), QStringLiteral("one\r\ntwo\tthree\n"));
    method->Attributes()->Add(QStringLiteral("Empty"));
    const ObjectPtr child = method->Objects()->Add(QStringLiteral("Part"), QStringLiteral("1"), QString());
    child->Attributes()->Add(QStringLiteral("Size"), 12.5);
    return response;
}

}  // namespace

TEST(BoSimpleResponseXmlTest, ResponseToXmlToCloneToXmlIsIdentical) {
    const ResponsePtr source = richResponse();
    const QString xml = source->XmlText();
    Response clone;
    ReadResponseXml(xml, clone);
    EXPECT_EQ(clone.XmlText(), xml);

    // Equal texts alone would also pass if writer and reader lost the same thing, so values are
    // checked against the originals.
    const ObjectPtr method = clone.Object(0);
    EXPECT_EQ(method->Attributes()->Item(0)->AsString(), QString::fromUtf16(u"a\x01" u"b\x02" u"c\x03" u"d\x04"));
    EXPECT_EQ(method->Attributes()->Item(1)->AsString(), QStringLiteral("one\r\ntwo\tthree\n"));
    EXPECT_DOUBLE_EQ(method->Objects()->Item(0)->Attributes()->Item(0)->AsFloat(), 12.5);
    EXPECT_EQ(clone.Attributes()->Item(1)->Attributes()->Item(0)->AsString(), QStringLiteral("Резьба <M8> & \"x\""));
}

TEST(BoSimpleResponseXmlTest, UsesTheElementNamesClientsRead) {
    const QString xml = richResponse()->XmlText();
    for (const char* name : {"<object>", "<classid>", "<objectid>", "<displayname>", "<attributecollection>",
                             "<objectcollection>", "<attribute>"})
        EXPECT_TRUE(xml.contains(QLatin1String(name))) << name;
    // White space alone between two tags is not allowed, which rules out indented output.
    EXPECT_FALSE(xml.contains(QRegularExpression(QStringLiteral(">\\s+<"))));
}

TEST(BoSimpleResponseXmlTest, AttributeChildrenAreReadByPositionAndObjectFieldsByName) {
    Response response;
    ReadResponseXml(QStringLiteral(
        "<r><attributecollection><attribute><value>V</value><name>N</name></attribute></attributecollection>"
        "<objectcollection><object><displayname>D</displayname><classid>C</classid>"
        "<objectcollection><object><objectid>9</objectid></object></objectcollection></object>"
        "</objectcollection><ignored/></r>"),
                    response);
    // The first child becomes the name and the second the value whatever their tags say, so this
    // attribute is named V and holds N.
    EXPECT_EQ(response.Attributes()->Item(0)->Name(), "V");
    EXPECT_EQ(response.Attributes()->Item(0)->AsString(), "N");
    const ObjectPtr object = response.Object(0);
    EXPECT_EQ(object->ClassID(), "C");
    // The outer object has no objectid of its own; the 9 belongs to the nested object and must not
    // be taken for it.
    EXPECT_EQ(object->ObjectID(), "");
    EXPECT_EQ(object->Name(), "D");
    EXPECT_EQ(object->Objects()->Item(0)->ObjectID(), "9");
}

TEST(BoSimpleResponseXmlTest, RequestRoundTripAndMalformedXmlRaises) {
    Request request;
    request.SetName(QStringLiteral("getmethod"));
    request.Attributes()->Add(QStringLiteral("Location"), QStringLiteral("PART:X[a=1]"));
    Request copy;
    ReadRequestXml(WriteRequestXml(request), copy);
    EXPECT_EQ(copy.Name(), "getmethod");
    EXPECT_EQ(WriteRequestXml(copy), WriteRequestXml(request));

    Response response;
    // Both elements are left open, so parsing fails and the reader has to raise.
    EXPECT_THROW(ReadResponseXml(QStringLiteral("<r><attributecollection>"), response), Error);
}

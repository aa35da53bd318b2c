/*
 * Exercises the helpers that work on bare pugixml nodes and the TXMLElement wrapper around one
 * root element. The helper cases build a small tree in a document and compare its text from
 * GetNodeXML; the wrapper cases go from a text or file to attributes and XPath selections. Broken
 * or missing input leaves a wrapper without an element and raises nothing, while a bad XPath
 * expression or a wrong reference node raises EMaterialsError. Nodes are only handles into their
 * document, so the document has to outlive them.
 */
#include "materials/foundation/Exception.h"
#include "materials/foundation/XMLElement.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "FoundationTestPrinters.h"

using namespace materials;

TEST(XMLRoutinesTest, BooleansAreLowerCaseTrueAndFalse) {
    EXPECT_EQ(BoolToXMLText(true), QStringLiteral("true"));
    EXPECT_EQ(BoolToXMLText(false), QStringLiteral("false"));
    // Only the exact lower-case word is true. "1" is false here, although
    // TValueFormater::TextToBool takes it as true.
    EXPECT_TRUE(XMLTextToBool(QStringLiteral("true")));
    for (const char* text : {"TRUE", "True", "1", "", "false"})
        EXPECT_FALSE(XMLTextToBool(QString::fromLatin1(text))) << text;
}

TEST(XMLRoutinesTest, CDATAOnlyForMarkupCharacters) {
    EXPECT_EQ(ToCDATAText(QStringLiteral("a<b")), QStringLiteral("<![CDATA[a<b]]>"));
    EXPECT_EQ(ToCDATAText(QStringLiteral("x & y")), QStringLiteral("<![CDATA[x & y]]>"));
    // Quotes do not call for CDATA and come back unchanged, so such a text is fit for element
    // content but not for an attribute value in the same quotes.
    EXPECT_EQ(ToCDATAText(QStringLiteral("Лист \"А\" 'б'")), QStringLiteral("Лист \"А\" 'б'"));
    EXPECT_FALSE(NeedsCDATA(QStringLiteral("\t\n")));
    // What a writer built by concatenation reads back as the original text.
    auto xml = TXMLElement::CreateFromXML(QStringLiteral("<a>") + ToCDATAText(QStringLiteral("1 < 2 & 3")) +
                                          QStringLiteral("</a>"));
    EXPECT_EQ(QString::fromUtf8(xml.Element().text().get()), QStringLiteral("1 < 2 & 3"));
}

TEST(XMLRoutinesTest, AttributesOnNodes) {
    auto document = CreateDOMDocument();
    pugi::xml_node root = CreateXMLChild(*document, QStringLiteral("root"));
    ASSERT_TRUE(root);
    EXPECT_FALSE(HasXMLAttribute(pugi::xml_node(), QStringLiteral("a")));
    EXPECT_EQ(GetXMLAttribute(root, QStringLiteral("a"), QStringLiteral("нет")), QStringLiteral("нет"));
    SetXMLAttribute(root, QStringLiteral("a"), 5);
    // The second call replaces the value 5, so the text below shows a single attribute a.
    SetXMLAttribute(root, QStringLiteral("a"), QStringLiteral("Сталь"));
    AddXMLAttribute(root, QStringLiteral("b"), true);
    AddXMLAttribute(pugi::xml_node(), QStringLiteral("c"), 1);  // ignored
    EXPECT_EQ(GetXMLAttribute(root, QStringLiteral("a")), QStringLiteral("Сталь"));
    // Attributes come out in the order they were added, and the call on the null node left no
    // trace.
    EXPECT_EQ(GetNodeXML(root), QStringLiteral("<root a=\"Сталь\" b=\"true\"/>"));
}

TEST(XMLRoutinesTest, ChildrenOnlyUnderElementsAndDocuments) {
    auto document = CreateDOMDocument();
    pugi::xml_node root = CreateXMLChild(*document, QStringLiteral("root"));
    pugi::xml_node last = CreateXMLChildWithText(root, QStringLiteral("last"), QStringLiteral("a<b"));
    // The third argument is the node the new child goes in front of, so "first" precedes "last"
    // although it is created later.
    CreateXMLChild(root, QStringLiteral("first"), last);
    EXPECT_EQ(GetNodeXML(root), QStringLiteral("<root><first/><last>a&lt;b</last></root>"));
    // The text inside an element is a node of its own and cannot hold children, so the creating
    // calls below return a null node.
    pugi::xml_node text = last.first_child();
    ASSERT_EQ(text.type(), pugi::node_pcdata);
    EXPECT_FALSE(CreateXMLChild(text, QStringLiteral("x")));
    EXPECT_FALSE(CreateXMLChildWithText(text, QStringLiteral("x"), QStringLiteral("y")));
    EXPECT_FALSE(CreateXMLChild(pugi::xml_node(), QStringLiteral("x")));
    // A reference node that is not a child of the parent is an error of the caller.
    EXPECT_THROW(CreateXMLChild(last, QStringLiteral("x"), root), EMaterialsError);
}

// The text begins with a byte order mark and a stray word. CreateFromXML drops everything before
// the first tag, while LoadXML takes the text as it is and ends up without an element.
TEST(XMLElementTest, LeadingTextIsCutOnlyWhenCreatedFromXML) {
    const QString text = QStringLiteral("\xFEFFmusor<search mode=\"1\"><condition/><condition/></search>");
    auto created = TXMLElement::CreateFromXML(text);
    ASSERT_TRUE(created.HasElement());
    EXPECT_EQ(created.GetAttribute(QStringLiteral("mode")), QStringLiteral("1"));
    EXPECT_EQ(created.SelectNodes(QStringLiteral("//condition")).size(), 2u);

    TXMLElement loaded;
    loaded.LoadXML(text);
    // Without an element each question still has a plain answer: false, an empty string or an
    // empty node set.
    EXPECT_FALSE(loaded.HasElement());
    EXPECT_FALSE(loaded.HasAttribute(QStringLiteral("mode")));
    EXPECT_EQ(loaded.GetAttribute(QStringLiteral("mode")), QString());
    EXPECT_EQ(loaded.GetXML(), QString());
    EXPECT_EQ(loaded.SelectNodes(QStringLiteral("//condition")).size(), 0u);
}

TEST(XMLElementTest, MissingAttributeIsAddedEmpty) {
    auto xml = TXMLElement::CreateFromXML(QStringLiteral("<card name=\"Болт\"/>"));
    EXPECT_FALSE(xml.HasAttribute(QStringLiteral("code")));
    // Reading has a side effect: a missing attribute is added with an empty value and then appears
    // in GetXML. HasAttribute has to be asked before GetAttribute to learn whether it was there.
    EXPECT_EQ(xml.GetAttribute(QStringLiteral("code")), QString());
    EXPECT_TRUE(xml.HasAttribute(QStringLiteral("code")));
    EXPECT_EQ(xml.GetXML(), QStringLiteral("<card name=\"Болт\" code=\"\"/>"));
}

TEST(XMLElementTest, BrokenTextsLeaveNoElement) {
    // A complete first element is not enough: a second root or text after the root refuses the
    // whole input, and so does an unquoted attribute value.
    for (const char* text : {"", "no xml at all", "<a><b></a>", "<a/><b/>", "<a/>tail", "<a x=1/>"}) {
        auto xml = TXMLElement::CreateFromXML(QString::fromLatin1(text));
        EXPECT_FALSE(xml.HasElement()) << text;
        EXPECT_EQ(xml.GetXML(), QString()) << text;
    }
    // A later load into the same wrapper works again.
    auto xml = TXMLElement::CreateFromXML(QStringLiteral("<a"));
    xml.LoadXML(QStringLiteral("<?xml version=\"1.0\"?>\n<b v=\"2\"/>"));
    EXPECT_EQ(xml.GetAttribute(QStringLiteral("v")), QStringLiteral("2"));
}

TEST(XMLElementTest, ChildrenAreReadThroughTheirOwnXML) {
    auto xml = TXMLElement::CreateFromXML(
        QStringLiteral("<search><condition field=\"Код\" value=\"&lt;1&gt;\"/><condition field=\"Имя\"/></search>"));
    // A relative path is taken from the root element, so it finds the direct children of "search".
    const pugi::xpath_node_set nodes = xml.SelectNodes(QStringLiteral("condition"));
    ASSERT_EQ(nodes.size(), 2u);
    // The child is turned into text and parsed again, giving a wrapper with its own document. The
    // escaped value survives the round trip and reads as <1>.
    auto first = TXMLElement::CreateFromXML(GetNodeXML(nodes[0].node()));
    EXPECT_EQ(first.GetAttribute(QStringLiteral("value")), QStringLiteral("<1>"));
    EXPECT_THROW(xml.SelectNodes(QStringLiteral("//[")), EMaterialsError);
}

TEST(XMLElementTest, FilesInUnicodeAndSingleByteCodePages) {
    QTemporaryDir dir;
    const QString utf8File = dir.filePath(QStringLiteral("utf8.xml"));
    const QString cp1251File = dir.filePath(QStringLiteral("cp1251.xml"));
    {
        QFile file(utf8File);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // No encoding is declared here, so the bytes have to be read as UTF-8.
        file.write(QStringLiteral("<?xml version=\"1.0\"?><t name=\"Сталь\"/>").toUtf8());
    }
    {
        QStringEncoder encoder("windows-1251");
        // Skipping leaves the whole case, so the UTF-8 file is not checked either where the
        // converter is absent.
        if (!encoder.isValid()) GTEST_SKIP() << "no windows-1251 converter";
        QFile file(cp1251File);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The text is stored as single bytes, and its declaration is what tells the loader how to
        // decode them.
        file.write(encoder.encode(QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?><t name=\"Сталь\"/>")));
    }
    TXMLElement xml;
    xml.LoadFromFile(utf8File);
    EXPECT_EQ(xml.GetAttribute(QStringLiteral("name")), QStringLiteral("Сталь"));
    xml.LoadFromFile(cp1251File);
    EXPECT_EQ(xml.GetAttribute(QStringLiteral("name")), QStringLiteral("Сталь"));
    // A file that cannot be read clears the element of the previous load instead of keeping it.
    xml.LoadFromFile(dir.filePath(QStringLiteral("missing.xml")));
    EXPECT_FALSE(xml.HasElement());
}

/*
 * Checks the two halves of the object report: an XML description of a model object, then an XSLT
 * transformation of it into an HTML page. The first tests compare elements and rows of the XML for
 * several classes. The later ones follow the report logic and its window from the ticked sections
 * to the file that is opened. Another group runs templates that try to read, write or fetch beyond
 * what a report may and checks that nothing comes of it. The opener and the report folder are
 * shared by the whole process, so the fixture sets the opener up and cleans both afterwards.
 */
#include "materials/foundation/MessageService.h"
#include "materials/foundation/XMLElement.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/properties/HtmlReport.h"
#include "materials/properties/ObjectInfoXml.h"
#include "materials/properties/tests/DesignationFixture.h"

#include "platform/testing/OutsideProgram.h"
#include "platform/testing/RequiredTool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPdfWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>

#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

namespace materials::propertiestest {
namespace {

class ObjectInfoTest : public DesignationFixture {
protected:
    // Finished reports are recorded in opened instead of being shown on the desktop, so a test can
    // count them.
    ObjectInfoTest() { SetReportOpener([this](const QString& path) { opened.push_back(path); }); }
    // The opener is kept outside the fixture and its lambda holds a pointer to this object. It has
    // to be reset before the object is gone, or a later report would call into a destroyed
    // fixture.
    ~ObjectInfoTest() override {
        SetReportOpener({});
        RemoveObjectReportFiles();
    }
    static TXMLElement Parse(const QString& xml) { return TXMLElement::CreateFromXML(xml); }
    // The names come in document order, so a comparison with a list checks the order and finds
    // surplus elements too.
    static QStringList ChildNames(const TXMLElement& doc) {
        QStringList names;
        for (pugi::xml_node n : doc.Element().children()) names << QString::fromUtf8(n.name());
        return names;
    }
    // A missing element also gives an empty text, because pugixml returns null nodes that may be
    // read. Where presence matters, test the node itself.
    static QString ChildText(const TXMLElement& doc, const char* name) {
        return QString::fromUtf8(doc.Element().child(name).text().get());
    }
    om::Object* Group(const QString& cls, const QString& name) {
        om::Object* g = system->create(cls);
        g->set(u"name", om::Value(name));
        return g;
    }
    // The name may contain a subfolder, which must exist already. The file object closes on
    // return, so the data is on disk before another program or the transformation reads it.
    QString WriteFile(const QString& name, const QByteArray& data) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return path;
    }

    // A new sortament's placeholder size goes.
    static void DropSizes(TSortament* sortament) {
        // Works on a copy of the list, because each deletion changes the list in the sortament.
        for (om::Object* size : std::vector<om::Object*>(sortament->list(u"typoSizeValue").items())) size->deleteObject();
    }

    // Its destructor removes the folder with everything the test wrote into it.
    QTemporaryDir dir;
    std::vector<QString> opened;
};

TEST_F(ObjectInfoTest, AGroupWithEverySectionHasExactlyItsEightElements) {
    om::Object* parent = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
    om::Object* group = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Углеродистые"));
    group->set(u"partOf", om::Value(parent));
    const TXMLElement doc = Parse(BuildObjectInfoXml(group, QStringLiteral("Заголовок"), kAllObjectInfoSections, {}));
    EXPECT_EQ(ChildNames(doc), (QStringList{"ClassName", "ID", "DisplayHeader", "DisplayClassName", "ObjectPath",
                                            "Name", "Description", "Attributes"}));
    // The path names the groups above the object and leaves out the object's own name.
    EXPECT_EQ(ChildText(doc, "ObjectPath"), QStringLiteral("Стали"));
    EXPECT_EQ(ChildText(doc, "ClassName"), QStringLiteral("MaterialGroup"));
}

TEST_F(ObjectInfoTest, ASortamentWithoutSizesHasEmptySizesAndNoColumns) {
    TSortament* sortament = Sortament(QStringLiteral("Круг"), {NumberProp(QStringLiteral("Диаметр"))});
    // Without this the placeholder size made together with the sortament would appear as a row.
    DropSizes(sortament);
    const TXMLElement doc = Parse(BuildObjectInfoXml(sortament, {}, kAllObjectInfoSections, {}));
    // Has to be an assertion: if the element were missing, the null node would have no first child
    // either, and the next check would pass for the wrong reason.
    ASSERT_TRUE(doc.Element().child("TypedSizes"));
    EXPECT_FALSE(doc.Element().child("TypedSizes").first_child());
    EXPECT_EQ(ChildText(doc, "TypedSizesColCount"), QStringLiteral("0"));
}

TEST_F(ObjectInfoTest, ASortamentListsItsSizesUnderAHeaderOfItsProperties) {
    TPropDef* diameter = NumberProp(QStringLiteral("Диаметр"));
    TSortament* sortament = Sortament(QStringLiteral("Круг"), {diameter});
    DropSizes(sortament);
    TTypoSizeValue* size = TypoSize(sortament, QStringLiteral("10"));
    Number(size, diameter, 10);
    const TXMLElement doc = Parse(BuildObjectInfoXml(sortament, {}, kAllObjectInfoSections, {}));
    pugi::xml_node sizes = doc.Element().child("TypedSizes");
    EXPECT_EQ(QString::fromUtf8(sizes.child("thead").child("tr").first_child().text().get()), QStringLiteral("Типоразмер"));
    EXPECT_EQ(QString::fromUtf8(sizes.child("tr").first_child().text().get()), QStringLiteral("10"));
    // At least the column of the size itself and the one for the diameter.
    EXPECT_GE(ChildText(doc, "TypedSizesColCount").toInt(), 2);
}

// Sizes in the order of their keys, not of their making; columns in the order the sortament gives its properties,
// not the order they were added in; the auxiliary definition every size carries stays out of the table.
TEST_F(ObjectInfoTest, ASortamentsSizeTableFollowsKeysAndPropertyOrderWithoutTheAuxiliaryDefinition) {
    TPropDef* width = NumberProp(QStringLiteral("Ширина"));
    TPropDef* thickness = NumberProp(QStringLiteral("Толщина"));
    TSortament* sortament = Sortament(QStringLiteral("Полоса"), {width, thickness});
    DropSizes(sortament);
    // The links carry the order: thickness gets 1 and width 2, so thickness must come first
    // although width was added first.
    for (om::Object* link : sortament->list(u"sortamentPropDef").items())
        link->set(u"options", om::Value(link->get(u"propDef").toObject() == width ? 2 : 1));
    const struct {
        const char* key;
        double width, thickness;
    } sizes[] = {{"b", 20, 2}, {"c", 10, 3}, {"a", 15, 1}};
    for (const auto& s : sizes) {
        // This model helper creates the property values along with the size; the loop below only
        // fills them in.
        TTypoSizeValue* size = AddTypoSizeValue(sortament, false);
        size->setItemValue(QStringLiteral("%1x%2").arg(s.width).arg(s.thickness));
        // The sizes are made in the order b, c, a. Sorted by key they read 15x1, 20x2, 10x3, an
        // order that neither creation nor the widths nor the shown texts would give.
        size->setItemKey(QString::fromLatin1(s.key));
        for (TPropValue* value : size->propValue())
            if (value->propDef() != GetHiddenPropDef(*system))
                value->setBu_Origin(value->propDef() == width ? s.width : s.thickness);
        ASSERT_EQ(size->propValue().Count(), 3);  // the auxiliary value is there to be left out
    }
    const TXMLElement doc = Parse(BuildObjectInfoXml(sortament, {}, kAllObjectInfoSections, {}));
    // The whole element is compared as text, so an additional column for the auxiliary definition
    // or a changed cell order would show at once.
    EXPECT_EQ(GetNodeXML(doc.Element().child("TypedSizes")),
              QStringLiteral("<TypedSizes><thead><tr><th>Типоразмер</th><th>Толщина</th><th>Ширина</th></tr></thead>"
                             "<tr><td>15x1</td><td>1</td><td>15</td></tr>"
                             "<tr><td>20x2</td><td>2</td><td>20</td></tr>"
                             "<tr><td>10x3</td><td>3</td><td>10</td></tr></TypedSizes>"));
    EXPECT_EQ(ChildText(doc, "TypedSizesColCount"), QStringLiteral("3"));
}

TEST_F(ObjectInfoTest, ADocumentForMaterialsAndSortamentsSaysBothWithoutATrailingComma) {
    om::Object* gost = system->create(u"GOST");
    gost->set(u"name", om::Value(QStringLiteral("ГОСТ 380-2005")));
    // The same document is referred to once from the materials side and once from the sortaments
    // side, which is what puts both words into GOSTOn.
    system->create(u"GOST_Mat")->set(u"gost", om::Value(gost));
    system->create(u"GOST_Sort")->set(u"gost", om::Value(gost));
    const TXMLElement doc = Parse(BuildObjectInfoXml(gost, {}, kAllObjectInfoSections, {}));
    EXPECT_EQ(ChildText(doc, "GOSTOn"), QStringLiteral("материалы, сортаменты"));
    // These elements are expected even though the document lists nothing in some of them: a
    // section that was asked for is written out when empty.
    for (const char* name : {"GostMaterials", "GostSortaments", "GostSortamentExs", "URL", "Title"})
        EXPECT_TRUE(doc.Element().child(name)) << name;
}

TEST_F(ObjectInfoTest, AnInheritedValueRowStartsWithAnEmptyHeaderCell) {
    TPropDef* hardness = TextProp(QStringLiteral("Твердость"));
    om::Object* group = Group(QStringLiteral("SortamentGroup"), QStringLiteral("Прокат"));
    TSortament* sortament = Sortament(QStringLiteral("Лист"));
    sortament->set(u"partOf", om::Value(group));
    // The value is set on the group and never on the sortament, so it can reach the sortament's
    // table only by inheritance.
    TextValue(ModelCast<TPropHavingObject>(group), hardness, QStringLiteral("HB 150"));
    TextValue(ModelCast<TPropHavingObject>(sortament), TextProp(QStringLiteral("Покрытие")), QStringLiteral("нет"));
    const QString xml = BuildObjectInfoXml(sortament, {}, kAllObjectInfoSections, {});
    const TXMLElement doc = Parse(xml);
    pugi::xml_node row = doc.Element().child("Attributes").child("tr");
    // The sortament's own value comes first and its row starts with a plain cell; the inherited
    // one follows and starts with an empty header cell. The template tells the two apart by that
    // element name alone.
    ASSERT_TRUE(row);
    EXPECT_STREQ(row.first_child().name(), "td");
    row = row.next_sibling("tr");
    EXPECT_STREQ(row.first_child().name(), "th");
    EXPECT_STREQ(row.first_child().text().get(), "");
    EXPECT_EQ(QString::fromUtf8(row.first_child().next_sibling().text().get()), QStringLiteral("Твердость"));
    // The report keeps the mark: the inherited row's first cell is a header cell, the own row's a plain one.
    const QString html = TransformXml(xml, BuiltInObjectInfoXsl()).remove(u'\n');
    // The line breaks were removed above, so the cells can be matched as one string whatever the
    // layout of the page.
    EXPECT_TRUE(html.contains(QStringLiteral("<tr><td></td><td>Покрытие</td>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<tr><th></th><td>Твердость</td>"))) << html.toStdString();
}

TEST_F(ObjectInfoTest, TheDocumentPassesXmllint) {
    SUITE_REQUIRE_PROGRAM(xmllint, "xmllint", "libxml2-utils");
    // The name holds angle brackets, an ampersand and quotes, and the header an ampersand. The
    // document is well-formed only if all of these are escaped.
    TSortament* sortament = Sortament(QStringLiteral("Круг <&> \"кавычки\""), {NumberProp(QStringLiteral("Диаметр"))});
    const QString path = WriteFile(QStringLiteral("info.xml"), BuildObjectInfoXml(sortament, QStringLiteral("a&b"), kAllObjectInfoSections, {}).toUtf8());
    const auto run = suite::testing::RunProgram(xmllint, {QStringLiteral("--noout"), path});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
}

// ---- the report ----

TEST_F(ObjectInfoTest, AMissingOrBrokenTemplateGivesTheBuiltInOne) {
    EXPECT_FALSE(BuiltInObjectInfoXsl().isEmpty());
    // The folder has no Utils subfolder yet, which is the case of a missing template.
    EXPECT_EQ(LoadObjectInfoXsl(dir.path()), BuiltInObjectInfoXsl());
    QDir(dir.path()).mkdir(QStringLiteral("Utils"));
    // A template that exists but cannot be parsed must not stop the report: the built-in one is
    // used as if the file were absent.
    WriteFile(QStringLiteral("Utils/ObjectInfo.xsl"), "<xsl:stylesheet unclosed");
    EXPECT_EQ(LoadObjectInfoXsl(dir.path()), BuiltInObjectInfoXsl());
    const QByteArray own = "<?xml version=\"1.0\"?><xsl:stylesheet version=\"1.0\" "
                           "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template match=\"/\">own"
                           "</xsl:template></xsl:stylesheet>";
    QFile::remove(dir.filePath(QStringLiteral("Utils/ObjectInfo.xsl")));
    WriteFile(QStringLiteral("Utils/ObjectInfo.xsl"), own);
    // A readable template is returned exactly as written, not merged with the built-in one.
    EXPECT_EQ(LoadObjectInfoXsl(dir.path()), QString::fromUtf8(own));
}

TEST_F(ObjectInfoTest, PagesFollowTheClassOfTheObject) {
    om::Object* supplier = system->create(u"Supplier");
    EXPECT_EQ(TObjectHtmlReportLogic(supplier).Page(), QStringLiteral("Простая"));
    TPropDef* text = TextProp(QStringLiteral("Примечание"));
    EXPECT_EQ(TObjectHtmlReportLogic(text).Items().size(), 5u);
    om::Object* enumeration = system->create(u"PropDef");
    // The property type 1 adds a sixth section for the values of the property. The number in its
    // caption is their count, 0 for a new definition.
    enumeration->set(u"propType", om::Value(qint32(1)));
    TObjectHtmlReportLogic enumLogic(enumeration);
    ASSERT_EQ(enumLogic.Items().size(), 6u);
    EXPECT_EQ(enumLogic.Items().back().Caption, QStringLiteral("Значения свойства  (0)"));
    // A class without a page gets every section at once.
    TObjectHtmlReportLogic none(system->create(u"Context"));
    EXPECT_FALSE(none.HasDialog());
    EXPECT_EQ(none.Flags(), kAllObjectInfoSections);
}

TEST_F(ObjectInfoTest, TheReportWindowListsTheSectionsOfThePageTicked) {
    om::Object* supplier = system->create(u"Supplier");
    supplier->set(u"name", om::Value(QStringLiteral("Завод")));
    // The logic is examined after the window has closed, since accepting writes the ticked
    // sections back into it.
    TObjectHtmlReportLogic logic(supplier);
    TfrmHtmlReport window(logic);
    EXPECT_EQ(window.HeaderEdit()->text(), QStringLiteral("Объект: \"Завод\""));
    ASSERT_EQ(window.Sections()->count(), 4);
    EXPECT_EQ(window.Sections()->item(0)->text(), QStringLiteral("Входит в группу"));
    EXPECT_EQ(window.Sections()->item(3)->text(), QStringLiteral("Свойства  (0)"));
    EXPECT_EQ(window.Sections()->item(3)->checkState(), Qt::Checked);
    // Unticks the group section, the first of the four. The other three must then be the only bits
    // set in the flags.
    window.Sections()->item(0)->setCheckState(Qt::Unchecked);
    window.show();
    window.grab().save(QDir(QStringLiteral(SUITE_PROPERTIES_SHOT_DIR)).filePath(QStringLiteral("HtmlReport.png")));
    // Accepting makes the report and hands its path to the opener once.
    window.accept();
    ASSERT_EQ(opened.size(), 1u);
    // Each section has the bit of its own number, so the mask is built from the numbers of the
    // name, description and attributes sections.
    EXPECT_EQ(logic.Flags(), (quint64(1) << oiName) | (quint64(1) << oiDescription) | (quint64(1) << oiAttributes));
}

TEST_F(ObjectInfoTest, AReportTheDesktopCannotShowIsAnErrorAndTheWindowStays) {
    // The offscreen platform has no desktop opener: the program's own opener then meets a refusal.
    if (QGuiApplication::platformName() != u"offscreen") GTEST_SKIP() << "needs a platform without a desktop opener";
    // An empty function brings the program's own opener back in place of the fixture's recorder,
    // which would accept every path.
    SetReportOpener({});
    // Catches the message box that would otherwise wait for a user; the scope below makes it the
    // current service.
    TScriptedMessageService boxes;
    TMessageServiceScope scope{boxes};
    om::Object* supplier = system->create(u"Supplier");
    supplier->set(u"name", om::Value(QStringLiteral("Завод")));
    TObjectHtmlReportLogic logic(supplier);
    TfrmHtmlReport window(logic);
    window.show();
    window.accept();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // The box names the report's file and folder, so that the user can open it with a program of their choice.
    const QStringList lines = boxes.Last().Text.split(u'\n');
    ASSERT_EQ(lines.size(), 3) << boxes.Last().Text.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Нет приложения, ассоциированного с данным типом файлов."));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Файл: /")) && lines[1].endsWith(QStringLiteral(".html")))
        << lines[1].toStdString();
    // The first six characters are "Файл: ", the rest is the path. The report has to be there
    // although it could not be shown.
    EXPECT_TRUE(QFileInfo::exists(lines[1].mid(6))) << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("Папка: ") + QFileInfo(lines[1].mid(6)).absolutePath());
    EXPECT_TRUE(window.isVisible());
    // Accepting must neither close the window nor set its result when showing the report failed,
    // so the user can try again.
    EXPECT_NE(window.result(), int(QDialog::Accepted));
}

struct TStyleCase {
    const char* name;
    // Placed inside the style element of a small template, which is where ReadCellStyle looks for
    // it.
    const char* style;
    int size;
    QColor background;
    QColor color;
};
class CellStyleTest : public ::testing::TestWithParam<TStyleCase> {};
TEST_P(CellStyleTest, TheCellStyleOfTheTemplateGivesThePicturesFont) {
    const QString xsl = QStringLiteral("<xsl:stylesheet xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template "
                                       "match=\"ObjectInfo\"><xhtml><head><style>") +
                        QString::fromUtf8(GetParam().style) +
                        QStringLiteral("</style></head></xhtml></xsl:template></xsl:stylesheet>");
    const TCellStyle style = ReadCellStyle(xsl);
    EXPECT_EQ(style.FontSize, GetParam().size);
    EXPECT_EQ(style.Background, GetParam().background);
    EXPECT_EQ(style.Color, GetParam().color);
}
// Without a .Cell rule the defaults hold: 8 points, black on white. A size that is present but no
// number gives 0 instead of the default, whereas a colour that cannot be read does leave the
// default. Properties are read one by one, so a rule that sets only the background keeps the size
// 8.
INSTANTIATE_TEST_SUITE_P(
    Table, CellStyleTest,
    ::testing::Values(TStyleCase{"Absent", ".Other {font-size: 20pt;}", 8, Qt::white, Qt::black},
                      TStyleCase{"Unreadable", ".Cell {font-size: large;}", 0, Qt::white, Qt::black},
                      TStyleCase{"Points", ".Cell {font-size: 12pt; color: #0000FF}", 12, Qt::white, QColor(0, 0, 255)},
                      // Red is red: the digits are read in their CSS order.
                      TStyleCase{"RedBackground", ".Cell {background: #FF0000;}", 8, QColor(255, 0, 0), Qt::black},
                      TStyleCase{"BadColour", ".Cell {background: #XYZ;}", 8, Qt::white, Qt::black}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CellStyleOfTemplates, TheBuiltInTemplateAndOlderTemplatesGiveTheirCellStyle) {
    EXPECT_EQ(ReadCellStyle(BuiltInObjectInfoXsl()).FontSize, 10);
    // The page element inside the template may be html or xhtml, in capitals too; the style is
    // found under each of them.
    for (const char* element : {"html", "xhtml", "XHTML"}) {
        const QString xsl = QStringLiteral("<xsl:stylesheet xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template "
                                           "match=\"ObjectInfo\"><%1><head><style>.Cell {font-size: 14pt;}</style></head></%1>"
                                           "</xsl:template></xsl:stylesheet>")
                                .arg(QString::fromLatin1(element));
        EXPECT_EQ(ReadCellStyle(xsl).FontSize, 14) << element;
    }
}

TEST_F(ObjectInfoTest, NothingTickedLeavesTheHeaderAndClassRows) {
    om::Object* supplier = system->create(u"Supplier");
    supplier->set(u"name", om::Value(QStringLiteral("Завод")));
    TObjectHtmlReportLogic logic(supplier);
    // The loop takes the items by reference, so the ticks are removed in the logic itself; copies
    // would leave every section selected.
    for (TReportItem& item : logic.Items()) item.Checked = false;
    const QString path = logic.Make(dir.path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    // Only the class row is left in the left-hand column. The header and class do not belong to
    // the sections that can be ticked.
    EXPECT_EQ(html.count(QStringLiteral("class=\"LeftHeader\"")), 1);
    EXPECT_TRUE(html.contains(QStringLiteral("Объект: \"Завод\"")));
    EXPECT_TRUE(html.contains(QStringLiteral(">Класс<")));
}

TEST_F(ObjectInfoTest, TheReportIsWhatXsltprocMakesAndPassesXmllint) {
    SUITE_REQUIRE_PROGRAM(xsltproc, "xsltproc", "xsltproc");
    SUITE_REQUIRE_PROGRAM(xmllint, "xmllint", "libxml2-utils");
    TPropDef* def = TextProp(QStringLiteral("Марка"));
    const QString xml = BuildObjectInfoXml(def, QStringLiteral("Объект: \"Марка\""), kAllObjectInfoSections, {});
    const QString ours = TransformXml(xml, BuiltInObjectInfoXsl());
    const QString xmlPath = WriteFile(QStringLiteral("info.xml"), xml.toUtf8());
    const QString xslPath = WriteFile(QStringLiteral("ObjectInfo.xsl"), BuiltInObjectInfoXsl().toUtf8());
    const auto theirs = suite::testing::RunProgram(xsltproc, {xslPath, xmlPath});
    ASSERT_EQ(theirs.exitCode, 0) << theirs.errors.toStdString();
    // The text must be equal byte for byte, so the limits set on a report's transformation may not
    // change what an ordinary template produces.
    EXPECT_EQ(ours, QString::fromUtf8(theirs.output));
    const QString htmlPath = WriteFile(QStringLiteral("report.html"), ours.toUtf8());
    const auto lint = suite::testing::RunProgram(xmllint, {QStringLiteral("--html"), QStringLiteral("--noout"), htmlPath});
    EXPECT_EQ(lint.exitCode, 0) << lint.errors.toStdString();
    // xmllint reports a document it had to repair on its error stream and still ends with 0.
    EXPECT_TRUE(lint.errors.trimmed().isEmpty()) << lint.errors.toStdString();
    // The report prints: its PDF lies beside the pictures of the windows.
    QTextDocument document;
    // Qt's own document reads the page and prints it; the size check only shows that a file was
    // written.
    document.setHtml(ours);
    QPdfWriter pdf(QDir(QStringLiteral(SUITE_PROPERTIES_SHOT_DIR)).filePath(QStringLiteral("ObjectReport.pdf")));
    document.print(&pdf);
    EXPECT_GT(QFileInfo(QDir(QStringLiteral(SUITE_PROPERTIES_SHOT_DIR)).filePath(QStringLiteral("ObjectReport.pdf"))).size(), 0);
}

TEST_F(ObjectInfoTest, ATemplateCannotWriteFiles) {
    const QString target = dir.filePath(QStringLiteral("written.txt"));
    // Two ways of writing a file from a template are tried at once, the EXSLT element and
    // xsl:document. Both name the same target, because arg() replaces every %1.
    const QString xsl = QStringLiteral(
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
        "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\"><xsl:template match=\"/\">"
        "<exsl:document href=\"%1\">x</exsl:document><xsl:document href=\"%1\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">x</xsl:document>"
        "ok</xsl:template></xsl:stylesheet>").arg(target);
    // Both outcomes are accepted, an exception or an output without the file. What counts is that
    // the target does not exist afterwards.
    try {
        TransformXml(QStringLiteral("<ObjectInfo/>"), xsl);
    } catch (const std::exception&) {
        // Refusing the whole transformation is as good as refusing the write.
    }
    EXPECT_FALSE(QFileInfo::exists(target));
}

// A template replaced by the user reads files only from its own folder: its document() and xsl:include find what
// lies there, relative names starting in it, and nothing outside it (an absolute name, "..", a symbolic link
// out of it: the transformation fails); the built-in template reads no file at all.
TEST_F(ObjectInfoTest, ATemplateReadsFilesOnlyFromItsOwnFolder) {
    QDir(dir.path()).mkdir(QStringLiteral("Utils"));
    WriteFile(QStringLiteral("Utils/own.xml"), "<v>OWN-DATA</v>");
    WriteFile(QStringLiteral("Utils/part.xsl"),
              "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
              "<xsl:template name=\"part\">INCLUDED</xsl:template></xsl:stylesheet>");
    // Lies one level above the template folder, so it is close at hand but outside what a template
    // may read.
    const QString secret = WriteFile(QStringLiteral("secret.xml"), "<v>SECRET-DATA</v>");
    // The link itself stands inside the template folder and only its target is outside. Checking
    // the name without resolving the link would let it through.
    ASSERT_TRUE(QFile::link(secret, dir.filePath(QStringLiteral("Utils/link.xml"))));
    // Makes a stylesheet that reads the named document and includes part.xsl from its own folder.
    // The name is escaped because it goes into an attribute.
    const auto reading = [](const QString& name) {
        return QStringLiteral("<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                              "<xsl:include href=\"part.xsl\"/><xsl:template match=\"/\">"
                              "[<xsl:value-of select=\"document('%1')/v\"/>]<xsl:call-template name=\"part\"/>"
                              "</xsl:template></xsl:stylesheet>").arg(name.toHtmlEscaped());
    };
    const QString folder = ReportTemplateFolder(dir.path());
    // The permitted case comes first. Without it the checks below would also pass if templates
    // could read nothing whatever.
    EXPECT_TRUE(TransformXml(QStringLiteral("<ObjectInfo/>"), reading(QStringLiteral("own.xml")), folder)
                    .contains(QStringLiteral("[OWN-DATA]INCLUDED")));
    // Four ways to the same file: its absolute path, a file URL, a step up from the folder and the
    // link.
    for (const QString& name : {secret, QUrl::fromLocalFile(secret).toString(), QStringLiteral("../secret.xml"),
                                QStringLiteral("link.xml")}) {
        // Stays empty when the transformation throws, so the check after the try block holds for a
        // refusal as well.
        QString html;
        try {
            html = TransformXml(QStringLiteral("<ObjectInfo/>"), reading(name), folder);
        } catch (const std::exception&) {
            // Refusing the whole transformation is as good as refusing the read.
        }
        EXPECT_FALSE(html.contains(QStringLiteral("SECRET-DATA"))) << name.toStdString();
    }
    // Without a folder, as the built-in template runs, not even the file beside the working folder is read.
    QString html;
    try {
        html = TransformXml(QStringLiteral("<ObjectInfo/>"), reading(secret), QString());
    } catch (const std::exception&) {
    }
    EXPECT_FALSE(html.contains(QStringLiteral("SECRET-DATA")));
}

// The limits of a report hold for the report alone: afterwards, libxslt called directly in the same process reads
// a stylesheet file, what it includes and what its document() names, as the library's defaults allow, and writes.
TEST_F(ObjectInfoTest, AReportLeavesOtherUsersOfLibxsltTheirDefaults) {
    // A report is made first, so that any setting it left behind in the library would affect the
    // direct calls that follow.
    TransformXml(QStringLiteral("<ObjectInfo/>"), BuiltInObjectInfoXsl());
    WriteFile(QStringLiteral("data.xml"), "<v>THEIR-DATA</v>");
    WriteFile(QStringLiteral("part.xsl"),
              "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
              "<xsl:template name=\"part\">INCLUDED</xsl:template></xsl:stylesheet>");
    const QString written = dir.filePath(QStringLiteral("written.txt"));
    const QString style = WriteFile(
        QStringLiteral("theirs.xsl"),
        QStringLiteral("<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                       "<xsl:include href=\"part.xsl\"/><xsl:template match=\"/\">"
                       "[<xsl:value-of select=\"document('data.xml')/v\"/>]<xsl:call-template name=\"part\"/>"
                       "<xsl:document href=\"%1\" method=\"text\">x</xsl:document></xsl:template></xsl:stylesheet>")
            .arg(written.toHtmlEscaped())
            .toUtf8());
    // The encoded name is a temporary that lives until the end of this full expression, long
    // enough for the call to read it.
    xsltStylesheetPtr parsed = xsltParseStylesheetFile(reinterpret_cast<const xmlChar*>(QFile::encodeName(style).constData()));
    ASSERT_NE(parsed, nullptr) << "the stylesheet file was refused";
    // The 4 is the length of "<x/>" in bytes; the name given after it only labels the document.
    xmlDocPtr data = xmlReadMemory("<x/>", 4, "x.xml", nullptr, 0);
    xmlDocPtr result = xsltApplyStylesheet(parsed, data, nullptr);
    xmlChar* text = nullptr;
    int length = 0;
    // A failed transformation gives a null result. Then nothing is saved, the text stays empty and
    // the check below reports it.
    if (result) xsltSaveResultToString(&text, &length, result, parsed);
    const QString html = text ? QString::fromUtf8(reinterpret_cast<const char*>(text), length) : QString();
    xmlFree(text);
    xmlFreeDoc(result);
    xmlFreeDoc(data);
    // Releases the parsed stylesheet document too, so that one needs no call of its own.
    xsltFreeStylesheet(parsed);
    EXPECT_TRUE(html.contains(QStringLiteral("[THEIR-DATA]INCLUDED"))) << html.toStdString();
    // The written file proves that output from a stylesheet is allowed again, the counterpart of
    // the refusal inside a report.
    EXPECT_TRUE(QFileInfo::exists(written));
}

// A one-thread HTTP server on the loopback that answers every request with a stylesheet and counts the requests.
class TStylesheetServer {
public:
    // The port is left at 0, so the system picks a free one, and getsockname() then tells which.
    // If a step fails, the rest is skipped, no thread starts and Port() stays 0, which callers
    // have to check.
    TStylesheetServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 4) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            ::pipe(stop_) != 0)
            return;
        port_ = ntohs(address.sin_port);
        // Started last, when the listening socket and the pipe the thread uses are both in place.
        thread_ = std::thread([this] { Serve(); });
    }
    // One byte in the pipe wakes the thread from its wait, and the join lets it finish. Only then
    // are the descriptors closed, as the thread may use them until it ends.
    ~TStylesheetServer() {
        if (thread_.joinable()) {
            (void)!::write(stop_[1], "x", 1);
            thread_.join();
        }
        // Descriptors that were never opened are still -1 and are passed over.
        for (int fd : {listener_, stop_[0], stop_[1]})
            if (fd >= 0) ::close(fd);
    }
    int Port() const { return port_; }
    int Requests() const { return requests_; }

private:
    void Serve() {
        for (;;) {
            // Waits without a time limit for either a connection or the byte in the stop pipe.
            // Waiting on the listener alone could not be ended from the destructor.
            pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN)) return;
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            // Counted as soon as a connection is accepted, before anything is read, so a client
            // that connects and sends nothing is noticed too.
            ++requests_;
            // The content of the request does not matter, as every path gets the same answer; one
            // read is enough.
            char request[2048];
            (void)!::read(client, request, sizeof request);
            const std::string body =
                "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                "<xsl:template match=\"/\">FROM-THE-NETWORK</xsl:template></xsl:stylesheet>";
            // The length is taken from the body, and the connection is closed after the answer, so
            // a client knows where the stylesheet ends.
            const std::string answer = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                                       std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            (void)!::write(client, answer.data(), answer.size());
            ::close(client);
        }
    }
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    int port_ = 0;
    // Raised on the server's thread and read on the test's thread, hence atomic.
    std::atomic<int> requests_ = 0;
    std::thread thread_;
};

TEST_F(ObjectInfoTest, ATemplateCannotImportFromTheNetwork) {
    TStylesheetServer server;
    // Without a working server the count of requests would be 0 in any case and the test would
    // prove nothing.
    ASSERT_GT(server.Port(), 0);
    // Both elements load another stylesheet while the template is being parsed, before any
    // transformation starts.
    for (const char* element : {"import", "include"}) {
        const QString xsl = QStringLiteral(
            "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
            "<xsl:%1 href=\"http://127.0.0.1:%2/ObjectInfo.xsl\"/><xsl:template match=\"/\">ours</xsl:template>"
            "</xsl:stylesheet>").arg(QString::fromLatin1(element)).arg(server.Port());
        QString html;
        try {
            html = TransformXml(QStringLiteral("<ObjectInfo/>"), xsl);
        } catch (const std::exception&) {
            // Refusing the template is as good as refusing the import.
        }
        EXPECT_FALSE(html.contains(QStringLiteral("FROM-THE-NETWORK"))) << element;
    }
    // The count also covers a stylesheet that was fetched and then not used, which the output
    // alone would not reveal.
    EXPECT_EQ(server.Requests(), 0) << "the template reached the network while it was read";
}

TEST_F(ObjectInfoTest, ReportsGoToAPrivateFolderAndOnlyOurFilesAreRemoved) {
    const QString folder = ObjectReportFolder();
    ASSERT_FALSE(folder.isEmpty());
    struct stat st {};
    // lstat() does not follow a symbolic link, so a link that points to a folder would fail the
    // next check. The folder has to be a real one.
    ASSERT_EQ(lstat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Only the permission bits are compared: everything for the owner and nothing for the group or
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    om::Object* supplier = system->create(u"Supplier");
    // The folder passed to Make() is not where the report goes; the result lies in the private
    // report folder.
    const QString report = TObjectHtmlReportLogic(supplier).Make(dir.path());
    EXPECT_TRUE(report.startsWith(folder));
    EXPECT_TRUE(QFileInfo(report).fileName().startsWith(QStringLiteral("TMP{"))) << "an object without a name";
    // A named object's report is named after it, a second one beside the first.
    om::Object* named = system->create(u"Supplier");
    named->set(u"name", QStringLiteral("ММК/Магнитогорск"));
    const QString first = TObjectHtmlReportLogic(named).Make(dir.path());
    const QString second = TObjectHtmlReportLogic(named).Make(dir.path());
    // The slash in the name cannot stand in a file name and becomes an underscore. The second
    // report of the same object gets " (2)", so the first one is not overwritten.
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("ММК_Магнитогорск.html"));
    EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("ММК_Магнитогорск (2).html"));
    EXPECT_TRUE(first.startsWith(folder));
    // Has the ending of a report but was not made by the program, so the removal cannot go by
    // folder and ending alone.
    const QString foreign = QDir(folder).filePath(QStringLiteral("someone-else.html"));
    QFile f(foreign);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    RemoveObjectReportFiles();
    EXPECT_FALSE(QFileInfo::exists(report));
    EXPECT_TRUE(QFileInfo::exists(foreign));
    // The test has to delete this file itself, because the removal above leaves it in place by
    // design.
    QFile::remove(foreign);
}

}  // namespace
}  // namespace materials::propertiestest

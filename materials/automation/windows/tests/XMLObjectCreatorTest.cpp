// Catalog objects made from XML by another program ("createobjectbyxml" over the session bus), on SQLite and
// PostgreSQL: lists whose failed items leave nothing behind, the errors of each class with their texts, references
// made in place, documents, sortaments with their materials and typo-sizes, and the limits on what is read.

#include "materials/model/tests/ServiceStandIns.h"
#include "materials/automation/XMLObjectCreator.h"
#include "materials/automation/tests/AutomationBusFixture.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/model/ModelCast.h"
#include "materials/foundation/Exception.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/ModelServices.h"
#include "materials/services/UndoManager.h"
#include "materials/space/CatalogMapping.h"
#include "platform/testing/RussianLocale.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace materials::automationtest {
namespace {

namespace bo = outside::bosimple;

// The catalogue that the XML refers to, with helpers that write XML, send it and look at the
// outcome from two sides: the answer on the bus and the rows in the database. Cases that expect a
// refusal check both, since an error code alone does not show that nothing was stored.
class XMLObjectCreatorTest : public AutomationBusFixture {
protected:
    // Density, whose grams per cubic centimetre a thousand times the basic unit: a large number overflows.
    QString UnitsCatalogue() const override {
        // FromBasicFactor 0.001 means that a value in g/cm³ is divided by 0.001 to get kg/m³: 7.85
        // becomes 7850. For 1e308 the result would be 1e311, beyond the largest double of about
        // 1.8e308, so a number that is finite as text becomes infinite when converted.
        return QStringLiteral(
            "<MNatureCol><MNature ID=\"DENSITY\" Name=\"Плотность\"><MUnitCol>"
            "<BasicUnit ID=\"KG_M3\" Name=\"Килограмм на кубический метр\" Designation=\"кг/м³\"/>"
            "<DerivedUnit ID=\"G_CM3\" Name=\"Грамм на кубический сантиметр\" Designation=\"г/см³\" FromBasicFactor=\"0.001\"/>"
            "</MUnitCol></MNature></MNatureCol>");
    }
    void SetUp() override {
        AutomationBusFixture::SetUp();
        // Stops here when the base has skipped or failed, because a return inside the base's SetUp
        // does not end this one.
        if (IsSkipped() || HasFatalFailure()) return;
        om::System& s = System();
        steels = Group(QStringLiteral("Стали"));
        steel = Material(QStringLiteral("Сталь 20"), steels);
        sortaments = s.create<TSortamentGroup>();
        sortaments->setName(QStringLiteral("Прокат"));
        sortDocs = CreateDocumentGroup(s, QStringLiteral("Документы на сортамент"), 2);
        matDocs = CreateDocumentGroup(s, QStringLiteral("Документы на материалы"), 1);
        tuDocs = CreateDocumentGroup(s, QStringLiteral("Технические условия"), 4);
        // These two documents are the starting stock of the document tables; a later case counts
        // from them.
        gostSort = CreateDocument(s, QStringLiteral("GOST_SORT"), QStringLiteral("ГОСТ 2590-2006"), QString(), sortDocs);
        gostTU = CreateDocument(s, QStringLiteral("GOST_TU"), QStringLiteral("ГОСТ 1050-2013"), QString(), tuDocs);
        // An instance with a code, for the code test.
        om::Object* circle = CreateTreeElement(s, QStringLiteral("Sortament"), QStringLiteral("Лист"), sortaments);
        // Gives the database one row of SORTAMENTMATERIAL and one of SORTAMENTEX before a case
        // begins. Counts of 2 further down mean this row and one new one.
        om::Object* pair = EnsureSortamentMaterial(circle, steel);
        om::Object* instance = CreateSortamentEx(s, pair, CreateTypoSize(s, circle, QStringLiteral("2")), QStringLiteral("Лист 2"));
        instance->set(u"code", om::Value(QStringLiteral("K-100")));
        auto* props = s.create<TPropDefGroup>();
        props->setName(QStringLiteral("Общие"));
        // The domain separates the two groups of properties: density and MAG are in domain 0, the
        // diameter in domain 1. Only a property of domain 1 is accepted as a defining size of a
        // sortament.
        props->setPropDefDomainNative(ModelCast<TPropDefDomain>(space->GetPropDefDomain(0)));
        density = NumberProp(QStringLiteral("RO"));
        density->setPartOf(props);
        // Has to equal the ID of the nature in UnitsCatalogue(), so that G_CM3 can be named as the
        // unit of a density value.
        density->setMEntityReference(QStringLiteral("DENSITY"));
        magnetic = NumberProp(QStringLiteral("MAG"));
        magnetic->setPropType(3);
        magnetic->setPartOf(props);
        auto* sizes = s.create<TPropDefGroup>();
        sizes->setName(QStringLiteral("Размеры"));
        sizes->setPropDefDomainNative(ModelCast<TPropDefDomain>(space->GetPropDefDomain(1)));
        diameter = NumberProp(QStringLiteral("D"));
        diameter->setPartOf(sizes);
        Save();
    }

    // Counts over a connection of its own, so it sees what was stored and not what the object
    // space holds in memory. A statement that fails gives -1, which cannot be taken for the 0 that
    // many cases expect.
    int Rows(const QString& sql) {
        QSqlDatabase database = db->Open(QStringLiteral("check"));
        QSqlQuery q(database);
        if (!q.exec(sql) || !q.next()) return -1;
        return q.value(0).toInt();
    }
    // Sends the text over the bus and returns the request's code. The answer stays in
    // query->Response(), where AnswerNames and ErrorMessages read it, so they must be called
    // before the next request.
    int Create(const QString& xml, QString* message = nullptr) {
        return Request(QStringLiteral("createobjectbyxml"), {Text("xml", xml)}, message);
    }
    QStringList AnswerNames() const {
        QStringList names;
        for (const bo::ObjectPtr& object : query->Response()->Objects()->items()) names << object->Name();
        return names;
    }
    QString ErrorMessages() const {
        const bo::AttributePtr a = query->Response()->Attributes()->Find(QStringLiteral("ErrorMessages"));
        return a ? a->AsString() : QStringLiteral("<none>");
    }
    // A reference to a stored object by key. The element name is used for both tags, and arg()
    // fills in both places of %1.
    static QString Ref(const char* element, om::Object* object) {
        return QStringLiteral("<%1><objectid>%2</objectid></%1>").arg(QLatin1String(element), KeyOf(object));
    }
    // Name and extra go into the XML as they are, without escaping. Cases rely on this to place
    // entities, control characters and broken markup in the text, and an ordinary name must not
    // contain "&" or "<". The group is the stored one, so that nothing but the material is new.
    QString NewMaterial(const QString& name, const QString& extra = {}) const {
        return QStringLiteral("<newobject><classname>Material</classname><name>%1</name>%2%3</newobject>")
            .arg(name, Ref("partof", steels), extra);
    }
    // The name is put straight into the SQL text, so it must not contain an apostrophe.
    int Materials(const QString& name) { return Rows(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE NAME='%1'").arg(name)); }

    TMaterialGroup* steels = nullptr;
    TMaterial* steel = nullptr;
    TSortamentGroup* sortaments = nullptr;
    om::Object* sortDocs = nullptr;
    om::Object* matDocs = nullptr;
    om::Object* tuDocs = nullptr;
    om::Object* gostSort = nullptr;
    om::Object* gostTU = nullptr;
    TPropDef* density = nullptr;
    TPropDef* magnetic = nullptr;
    TPropDef* diameter = nullptr;
};

// Each item of a list stands for itself as long as the last one succeeds: the code is 0, the
// failures are listed in ErrorMessages by their index from 0, and the rest is stored. If the last
// item fails, its error is that of the whole request and the items before it are given up as well.
TEST_P(XMLObjectCreatorTest, AListKeepsTheItemsThatSucceedAndAFailedLastItemKeepsNothing) {
    // A class the creator does not make, which fails whatever else the item says.
    const QString bad = QStringLiteral("<newobject><classname>Coating</classname><name>X</name></newobject>");
    QString message;
    ASSERT_EQ(Create(u"<objects>"_qs + NewMaterial("Сталь 30") + bad + NewMaterial("Сталь 35") + u"</objects>"_qs, &message), 0)
        << message.toStdString();
    // The failed item leaves no gap in the objects; its place in the list is told only by the
    // "(1)" of its error line.
    EXPECT_EQ(AnswerNames(), (QStringList{"Сталь 30", "Сталь 35"}));
    EXPECT_EQ(ErrorMessages(), u"(1) - Метод не реализован для класса: Coating."_qs);
    EXPECT_EQ(Materials("Сталь 30"), 1);
    EXPECT_EQ(Materials("Сталь 35"), 1);

    // The failing item last: its error, no objects, nothing stored.
    EXPECT_EQ(Create(u"<objects>"_qs + NewMaterial("Сталь 40") + NewMaterial("Сталь 45") + bad + u"</objects>"_qs, &message), 120);
    EXPECT_EQ(message, u"Метод не реализован для класса: Coating."_qs);
    EXPECT_EQ(query->Response()->Count(), 0);
    // Both items before the failing one were valid on their own, so these zeros show that the run
    // is stored as a whole or not at all.
    EXPECT_EQ(Materials("Сталь 40"), 0);
    EXPECT_EQ(Materials("Сталь 45"), 0);

    // A failed middle item takes back the group its reference made in place; two failed items give two lines.
    const QString inPlace = QStringLiteral(
        "<newobject><classname>Material</classname><name>Сталь 50</name><code>%1</code>"
        "<partof><newobject><classname>MaterialGroup</classname><name>Временная</name></newobject></partof></newobject>")
                                .arg(QString(51, u'7'));
    // Item 1 fails on its code, 51 characters where 50 are allowed, while its partof asks for a
    // new group. The last item is valid, so the run is kept and the traces of item 1 have to be
    // removed separately.
    ASSERT_EQ(Create(u"<objects>"_qs + bad + inPlace + NewMaterial("Сталь 55") + u"</objects>"_qs, &message), 0)
        << message.toStdString();
    EXPECT_EQ(AnswerNames(), QStringList{"Сталь 55"});
    EXPECT_EQ(ErrorMessages(), u"(0) - Метод не реализован для класса: Coating.\n"
                               u"(1) - Превышена допустимая длина значения (50) для поля \"code\" (51)."_qs);
    // Groups are stored in ABSTREENODE; a row here would be the group of the failed item, left
    // behind without its material.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM ABSTREENODE WHERE NAME='Временная'")), 0);
    EXPECT_EQ(Materials("Сталь 50"), 0);

    // Names and codes already stored, and a code an earlier item of the same list took.
    const auto coded = [&](const char* name, const char* code) {
        return NewMaterial(QString::fromUtf8(name), QStringLiteral("<code>%1</code>").arg(QLatin1String(code)));
    };
    // Item 0 has the name of a stored material, item 1 the code of a stored instance. Item 2 takes
    // "Z-1", which is then refused to item 3, and item 4 repeats the name of item 2. Item 5 is
    // valid and stands last, as otherwise the whole run would be lost. What is left is "Сталь 91"
    // and "Сталь 93".
    ASSERT_EQ(Create(u"<objects>"_qs + NewMaterial("Сталь 20") + coded("Сталь 90", "K-100") + coded("Сталь 91", "Z-1") +
                         coded("Сталь 92", "Z-1") + NewMaterial("Сталь 91") + NewMaterial("Сталь 93") + u"</objects>"_qs,
                     &message),
              0)
        << message.toStdString();
    EXPECT_EQ(AnswerNames(), (QStringList{"Сталь 91", "Сталь 93"}));
    EXPECT_EQ(ErrorMessages(), u"(0) - Сталь 20 уже существует.\n"
                               u"(1) - Материал или экземпляр сортамента с кодом \"K-100\" уже присутствует в справочнике.\n"
                               u"(3) - Материал или экземпляр сортамента с кодом \"Z-1\" уже присутствует в справочнике.\n"
                               u"(4) - Сталь 91 уже существует."_qs);
    // One row, from item 2; item 4 with the same name added none.
    EXPECT_EQ(Materials("Сталь 91"), 1);
    EXPECT_EQ(Materials("Сталь 92"), 0);

    // The second name of the request answers the same way.
    ASSERT_EQ(Request(QStringLiteral("CreateOrUpdateObjectByXml"), {Text("xml", NewMaterial("Сталь 99"))}, &message), 0)
        << message.toStdString();
    EXPECT_EQ(AnswerNames(), QStringList{"Сталь 99"});
    EXPECT_EQ(query->Response()->Object(0)->ClassID(), u"Material"_qs);
    EXPECT_EQ(Materials("Сталь 99"), 1);
}

TEST_P(XMLObjectCreatorTest, BadTextAndBadObjectsAnswerTheirErrorsAndStoreNothing) {
    // Built from the inside out: every pass wraps the text so far in one more group's partof. With
    // kMaxNesting + 1 passes and the outer element the nesting exceeds the limit, although the XML
    // itself is well-formed.
    const QString nested = [] {
        QString xml = QStringLiteral("<classname>MaterialGroup</classname><name>G</name>");
        for (int i = 0; i < TXMLObjectCreator::kMaxNesting + 1; ++i)
            xml = QStringLiteral("<classname>MaterialGroup</classname><name>G%1</name><partof><newobject>%2</newobject></partof>")
                      .arg(i)
                      .arg(xml);
        return u"<newobject>"_qs + xml + u"</newobject>"_qs;
    }();
    // An empty message in the table means that only the code is compared. Most refusals are 120;
    // an empty text is 4, a name in use 100 and a code in use 102, so a caller can tell duplicates
    // from faulty input.
    const struct {
        QString xml;
        int code;
        QString message;
    } cases[] = {
        {NewMaterial("Сталь 60", u"<code>"_qs + QString(51, u'1') + u"</code>"_qs), 120,
         u"Превышена допустимая длина значения (50) для поля \"code\" (51)."_qs},
        {u"<newobject><name>Сталь 60</name></newobject>"_qs, 120, u"Метод не реализован для класса: ."_qs},
        {u"<editobject><classname>Material</classname></editobject>"_qs, 120, u"Неверная команда"_qs},
        {u"<newobject><classname>Material</classname>"_qs, 120, u"Неверная страктура XML"_qs},
        {u""_qs, 4, QString()},
        {u"<newobject><classname>Material</classname><name>Сталь 60</name><partof><objectid>VNONE</objectid></partof></newobject>"_qs,
         120, u"Объект не существует: ClassID: MaterialGroup, ObjecID: VNONE."_qs},
        {u"<newobject><classname>Material</classname><partof>x</partof></newobject>"_qs, 120,
         u"Не определено значение обязательного параметра name."_qs},
        // No document type: an external entity is never read.
        {u"<?xml version=\"1.0\"?><!DOCTYPE newobject [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"_qs +
             NewMaterial("&x;"), 120, u"Неверная страктура XML"_qs},
        {nested, 120, u"Неверная страктура XML"_qs},
        {NewMaterial("Сталь 20"), 100, u"Сталь 20 уже существует."_qs},
        {NewMaterial("Сталь 60", u"<code>K-100</code>"_qs), 102,
         u"Материал или экземпляр сортамента с кодом \"K-100\" уже присутствует в справочнике."_qs},
    };
    // Counted beforehand, because the fixture has stored rows of its own. ABSTREENODE is included
    // since a refused item could leave a group behind even when its material is not made.
    const int materials = Rows(QStringLiteral("SELECT COUNT(*) FROM MATERIAL"));
    const int groups = Rows(QStringLiteral("SELECT COUNT(*) FROM ABSTREENODE"));
    for (const auto& c : cases) {
        QString message;
        // The text is cut to 200 characters in the failure message, as the nested case is long.
        EXPECT_EQ(Create(c.xml, &message), c.code) << c.xml.left(200).toStdString() << " " << message.toStdString();
        if (!c.message.isEmpty()) { EXPECT_EQ(message, c.message) << c.xml.left(200).toStdString(); }
        EXPECT_EQ(query->Response()->Count(), 0);
    }
    // One count after the whole table is enough: a row stored by one of the refused texts would
    // still be there.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM MATERIAL")), materials);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM ABSTREENODE")), groups);
}

TEST_P(XMLObjectCreatorTest, PropertyValuesAreCheckedByTheirDefinitionsType) {
    // A material with one property value made inside it. An error in the value has to refuse the
    // material too, hence the checks that "Сталь 70" does not exist.
    const auto withValue = [&](TPropDef* def, const QString& fields) {
        return NewMaterial(QStringLiteral("Сталь 70"),
                           QStringLiteral("<propvaluelist><newobject><classname>PropValue</classname>%1%2</newobject></propvaluelist>")
                               .arg(Ref("propdef", def), fields));
    };
    QString message;
    const int values = Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE"));
    // The number 7.8 is fine; it is the format type 5 that does not fit this property, and the
    // message names the property.
    EXPECT_EQ(Create(withValue(density, u"<formattype>5</formattype><origin>7.8</origin>"_qs), &message), 120);
    EXPECT_EQ(message, u"Неверный тип формата для значения свойства \"RO свойство\"."_qs);
    EXPECT_EQ(Create(withValue(magnetic, u"<origin>true</origin>"_qs), &message), 120);
    EXPECT_EQ(message, u"Ошибка при создании значения свойства MAG свойство. "_qs);
    // A comma is accepted as a decimal separator, so "7,8" would pass; the "x" behind it makes the
    // whole text invalid. The number is not cut at the first character that does not fit.
    EXPECT_EQ(Create(withValue(density, u"<origin>7,8x</origin>"_qs), &message), 120);
    EXPECT_EQ(message, u"Значение 7,8x не является числом."_qs);
    EXPECT_EQ(Materials("Сталь 70"), 0);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE")), values);

    // Without "formattype" a single value; a Boolean of "1".
    ASSERT_EQ(Create(withValue(density, u"<origin>7.85</origin>"_qs), &message), 0) << message.toStdString();
    // The key in the answer leads straight to the new object in this object space, without a
    // reload.
    auto* made = ModelCast<TMaterial>(FindObjectByKey(System(), QStringLiteral("Material"), query->Response()->Object(0)->ObjectID()));
    ASSERT_NE(made, nullptr);
    TPropValue* value = FindPropValue(made, density, QString());
    ASSERT_NE(value, nullptr);
    // The value was sent without "formattype", and 1 is what stands for a single value.
    EXPECT_EQ(value->formatType(), 1);
    // No unit was named either, so the number is taken as it is, in the basic unit.
    EXPECT_DOUBLE_EQ(value->bu_Origin(), 7.85);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE")), values + 1);
}

// What the value dialog refuses, and numbers that are no numbers once converted, are refused alike: nothing is
// stored.
TEST_P(XMLObjectCreatorTest, ValuesTheDialogRefusesAndNumbersThatOverflowAreRefused) {
    // As in the case before, but with the density fixed, since these refusals concern the numbers
    // and not the kind of property.
    const auto withValue = [&](const QString& fields) {
        return NewMaterial(QStringLiteral("Сталь 71"),
                           QStringLiteral("<propvaluelist><newobject><classname>PropValue</classname>%1%2</newobject></propvaluelist>")
                               .arg(Ref("propdef", density), fields));
    };
    // Three ways to get no usable number: 1e308 is finite until the unit multiplies it by 1000,
    // 1e999 is already too large for a double as text, and "inf" and "nan" are words Qt's number
    // reading accepts. The last two rows hold good numbers in the wrong order: minimum 9 above
    // maximum 7, lower deviation 0.1 above upper deviation -0.1.
    const struct {
        QString fields;
        QString message;
    } cases[] = {
        {u"<origin>1e308</origin><munitreference>G_CM3</munitreference>"_qs, u"Значение 1e308 не является числом."_qs},
        {u"<formattype>2</formattype><min>1</min><max>1e308</max><munitreference>G_CM3</munitreference>"_qs,
         u"Значение 1e308 не является числом."_qs},
        {u"<origin>1e999</origin>"_qs, u"Значение 1e999 не является числом."_qs},
        {u"<origin>inf</origin>"_qs, u"Значение inf не является числом."_qs},
        {u"<origin>nan</origin>"_qs, u"Значение nan не является числом."_qs},
        {u"<formattype>2</formattype><min>9</min><max>7</max>"_qs,
         u"Ошибка при создании значения свойства RO свойство. Минимальное значение больше максимального."_qs},
        {u"<formattype>3</formattype><origin>7.8</origin><low>0.1</low><high>-0.1</high>"_qs,
         u"Ошибка при создании значения свойства RO свойство. Нижнее отклонение больше верхнего."_qs},
    };
    const int values = Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE"));
    for (const auto& c : cases) {
        QString message;
        EXPECT_EQ(Create(withValue(c.fields), &message), 120) << c.fields.toStdString();
        EXPECT_EQ(message, c.message) << c.fields.toStdString();
    }
    // Asked once for the whole table, since the cases all use the same name.
    EXPECT_EQ(Materials("Сталь 71"), 0);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE")), values);
    QString message;
    // The same unit with ordinary numbers is accepted, so the refusals above are due to the size
    // of the numbers and not to the unit.
    ASSERT_EQ(Create(withValue(u"<formattype>2</formattype><min>7</min><max>7.9</max><munitreference>G_CM3</munitreference>"_qs),
                     &message),
              0)
        << message.toStdString();
    // A range is a single row that holds both ends, so the count rises by one.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE")), values + 1);
}

// The text is one XML 1.0 document: a second document element, a character XML forbids (as it stands or as a
// reference) and a reference that names no object are refused, never cut, dropped or stored.
TEST_P(XMLObjectCreatorTest, TextsOutsideXmlAndReferencesWithoutAnObjectAreRefused) {
    // 0xFFFF and 65535 are the same character, written once in hexadecimal and once in decimal,
    // and both forms have to be refused. U+0001 comes as a reference and as the character itself.
    // The last two texts are good XML, so they fail later, with a message that names the element
    // holding no object.
    const struct {
        QString xml;
        QString message;
    } cases[] = {
        {NewMaterial("Сталь 72") + NewMaterial("Сталь 73"), u"Неверная страктура XML"_qs},
        {NewMaterial("Сталь&#0;72"), u"Неверная страктура XML"_qs},
        {NewMaterial("Сталь&#x1;72"), u"Неверная страктура XML"_qs},
        {NewMaterial("Сталь&#xD800;72"), u"Неверная страктура XML"_qs},
        {NewMaterial("Сталь&#xFFFF;72"), u"Неверная страктура XML"_qs},
        {NewMaterial("Сталь&#65535;72"), u"Неверная страктура XML"_qs},
        {NewMaterial(u"Сталь"_qs + QChar(0x1) + u"72"_qs), u"Неверная страктура XML"_qs},
        {u"<newobject><classname>Material</classname><name>Сталь 72</name><partof></partof></newobject>"_qs,
         u"Не определено значение обязательного параметра partof."_qs},
        {NewMaterial("Сталь 72", u"<gost_mat>ГОСТ 1050</gost_mat>"_qs),
         u"Не определено значение обязательного параметра gost_mat."_qs},
    };
    for (const auto& c : cases) {
        QString message;
        EXPECT_EQ(Create(c.xml, &message), 120) << c.xml.toStdString();
        EXPECT_EQ(message, c.message) << c.xml.toStdString();
        EXPECT_EQ(query->Response()->Count(), 0);
    }
    // A lone surrogate cannot cross the bus (its text is UTF-8); a caller in the program hands it over as it is.
    int code = 0;
    QString message;
    // The code goes in as 0, so 120 has to come from Execute itself, which returns code and
    // message through its arguments.
    TXMLObjectCreator(*space).Execute(NewMaterial(u"Сталь"_qs + QChar(0xD800) + u"72"_qs), code, message);
    EXPECT_EQ(code, 120);
    EXPECT_EQ(message, u"Неверная страктура XML"_qs);
    // "Сталь" alone is looked for as well: it is what would be stored if a name were cut at the
    // forbidden character.
    for (const char* name : {"Сталь 72", "Сталь 73", "Сталь"}) EXPECT_EQ(Materials(QString::fromUtf8(name)), 0) << name;
    // Allowed characters as references, and forbidden ones only as text of a CDATA section, are taken.
    ASSERT_EQ(Create(NewMaterial("Сталь&#x20;&#1090;&#x1F600;74 <![CDATA[&#0;]]>"), &message), 0) << message.toStdString();
    // 1090 is the letter "т", and U+1F600 takes two UTF-16 units, so it must not be mistaken for
    // lone surrogates. Inside CDATA "&#0;" is not a reference but four plain characters, and they
    // are stored that way.
    EXPECT_EQ(Materials(u"Сталь т😀74 &#0;"_qs), 1);
}

// The text is read as XML 1.0 reads it: a text that is not well-formed is refused (120) and stores nothing, however
// little is wrong with it; a well-formed one is taken, with what XML allows around and inside its elements
// (a declaration, comments, processing instructions, blanks).
TEST_P(XMLObjectCreatorTest, OnlyWellFormedXmlIsTakenAndAllOfIt) {
    // Each text has a single fault that a lenient reader would pass over: text outside the
    // element, an unknown entity, a bare "&", a sign or no digits in a character reference, "]]>"
    // in text, a repeated attribute, "<" in an attribute, end tags that differ in case, an XML
    // declaration that is not at the very start, and version 1.1.
    const QString refused[] = {
        u"Сталь 80"_qs + NewMaterial("Сталь 80"),
        NewMaterial("Сталь 80") + u"Сталь 80"_qs,
        NewMaterial("Сталь &foo; 80"),
        NewMaterial("Сталь & 80"),
        NewMaterial("Сталь &#+65; 80"),
        NewMaterial("Сталь &#x; 80"),
        NewMaterial("Сталь ]]> 80"),
        NewMaterial("Сталь 80", u"<code a=\"1\" a=\"2\">K-80</code>"_qs),
        NewMaterial("Сталь 80", u"<code a=\"<\">K-80</code>"_qs),
        NewMaterial("Сталь 80", u"<code>K-80</CODE>"_qs),
        NewMaterial("Сталь 80") + u"<?xml version=\"1.0\"?>"_qs,
        u" <?xml version=\"1.0\"?>"_qs + NewMaterial("Сталь 80"),
        u"<?xml version=\"1.1\"?>"_qs + NewMaterial("Сталь 80"),
    };
    for (const QString& xml : refused) {
        QString message;
        EXPECT_EQ(Create(xml, &message), 120) << xml.toStdString();
        EXPECT_EQ(message, u"Неверная страктура XML"_qs) << xml.toStdString();
        EXPECT_EQ(query->Response()->Count(), 0);
    }
    // The % stands for whatever a lenient reader might have made of the faulty part in the middle
    // of the name.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE NAME LIKE 'Сталь%80'")), 0);
    // 65 is the code of "A", so "&#+65;" read as a number would have given the name "Сталь A 80".
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE NAME LIKE 'Сталь%A%80'")), 0);

    // Comments and processing instructions inside a name drop out and the text around them is
    // joined: "Сталь" and " 83" give "Сталь 83". The element "x:note" is one the creator does not
    // use, and its undeclared prefix matters only to XML with namespaces, so the material is still
    // made.
    const struct {
        QString xml;
        QString name;
    } taken[] = {
        {NewMaterial("Сталь 81") + u"<?after the element?>"_qs, u"Сталь 81"_qs},
        {u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- перед -->\n<?before?>\n"_qs + NewMaterial("Сталь 82") +
             u"\n<!-- после -->\n"_qs,
         u"Сталь 82"_qs},
        {NewMaterial("Сталь<?inside the name?> 83<!-- и комментарий -->"), u"Сталь 83"_qs},
        {NewMaterial("Сталь 84", u"<x:note>prefix without a declaration</x:note>"_qs), u"Сталь 84"_qs},
    };
    for (const auto& t : taken) {
        QString message;
        EXPECT_EQ(Create(t.xml, &message), 0) << t.xml.toStdString() << " " << message.toStdString();
        // Compared with the full name, so text lost after a comment or an instruction would be
        // noticed.
        EXPECT_EQ(AnswerNames(), QStringList{t.name}) << t.xml.toStdString();
        EXPECT_EQ(Materials(t.name), 1) << t.xml.toStdString();
    }
}

TEST_P(XMLObjectCreatorTest, ReferencesMadeInPlaceDocumentsAndSortaments) {
    QString message;
    // A material in a group made in place.
    ASSERT_EQ(Create(u"<newobject><classname>Material</classname><name>АМг6</name><partof><newobject>"
                     u"<classname>MaterialGroup</classname><name>Сплавы</name></newobject></partof></newobject>"_qs,
                     &message),
              0)
        << message.toStdString();
    auto* alloy = ModelCast<TMaterial>(FindObjectByKey(System(), QStringLiteral("Material"), query->Response()->Object(0)->ObjectID()));
    ASSERT_NE(alloy, nullptr);
    ASSERT_NE(alloy->partOf(), nullptr);
    // The group comes from the same request and is reachable through the material, so the
    // reference was set to the new object and not just stored beside it.
    EXPECT_EQ(alloy->partOf()->name(), u"Сплавы"_qs);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM ABSTREENODE WHERE NAME='Сплавы'")), 1);

    // A document without a kind leaves nothing; with one it is made in the group.
    EXPECT_EQ(Create(u"<newobject><classname>GOST</classname><name>ГОСТ 4784-97</name></newobject>"_qs, &message), 120);
    EXPECT_EQ(message, u"Не определен тип документа ГОСТ 4784-97."_qs);
    // The document is refused because nothing says what it is for; the element gost_mat in the
    // next request supplies that.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM GOST WHERE NAME='ГОСТ 4784-97'")), 0);
    // Inside gost_mat the new object has no class or name of its own. It gives the group, and the
    // element it stands in gives the kind of document.
    ASSERT_EQ(Create(u"<newobject><classname>GOST</classname><name>ГОСТ 4784-97</name><title>Алюминий</title><gost_mat><newobject>"_qs +
                         Ref("partof", matDocs) + u"</newobject></gost_mat></newobject>"_qs,
                     &message),
              0)
        << message.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM GOST WHERE NAME='ГОСТ 4784-97'")), 1);
    // The fixture's two documents and this one. The refused request above added none.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM GOST_PROXY")), 3);

    // A sortament needs its materials; with one, its typo-size replaces the placeholder.
    const QString sortament = QStringLiteral(
        "<newobject><classname>Sortament</classname><name>Круг</name>%1%2<sortamentmateriallist>%3</sortamentmateriallist>"
        "<typosizevaluelist><newobject><classname>TypoSizeValue</classname><itemvalue>10</itemvalue></newobject>"
        "</typosizevaluelist></newobject>");
    // The pair of material and technical conditions that a sortament must have at least one of.
    const QString pair = u"<newobject><classname>SortamentMaterial</classname>"_qs + Ref("material", steel) +
                         Ref("gost_tu", gostTU) + u"</newobject>"_qs;
    // The list of materials is present but empty, which is refused in the same way as a needed
    // object that is not given. The message names the sortament together with its document.
    EXPECT_EQ(Create(sortament.arg(Ref("partof", sortaments), Ref("gost_sort", gostSort), QString()), &message), 120);
    EXPECT_EQ(message.toStdString(), "Для объекта Круг ГОСТ 2590-2006 должны быть созданы подчиненные объекты класса SortamentMaterial.");
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENT WHERE NAME='Круг'")), 0);
    ASSERT_EQ(Create(sortament.arg(Ref("partof", sortaments), Ref("gost_sort", gostSort), pair), &message), 0)
        << message.toStdString();
    auto* circle = ModelCast<TSortament>(FindObjectByKey(System(), QStringLiteral("Sortament"), query->Response()->Object(0)->ObjectID()));
    ASSERT_NE(circle, nullptr);
    QStringList sizes;
    // Sizes marked as deleted may still be in the list, so they are passed over; what remains must
    // be the requested "10" alone, without the placeholder.
    for (TTypoSizeValue* size : circle->typoSizeValue())
        if (!size->isDeleted()) sizes << size->itemValue();
    EXPECT_EQ(sizes, QStringList{"10"});
    // The pair made by the fixture and the one just requested.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTMATERIAL")), 2);

    // An instance of it, then the same again: a duplicate.
    const QString instance = u"<newobject><classname>SortamentEx</classname>"_qs + Ref("sortament", circle) +
                             Ref("material", steel) + u"<typosizevalue>10</typosizevalue><code>K-200</code></newobject>"_qs;
    ASSERT_EQ(Create(instance, &message), 0) << message.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTEX WHERE CODE='K-200'")), 1);
    // Sent again unchanged, so both the instance and its code are already taken. The case asks
    // only that it fails, not with which code.
    EXPECT_NE(Create(instance, &message), 0);
    // The fixture's instance and the one made here; the repeated request added nothing.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTEX")), 2);
}

TEST_P(XMLObjectCreatorTest, DefiningSizesOfASortamentComeOnlyFromTheSizesDomain) {
    // The same sortament apart from its name and the defining property, so the property alone
    // decides between refusal and success.
    const auto sortament = [&](const QString& name, TPropDef* def) {
        return QStringLiteral("<newobject><classname>Sortament</classname><name>%1</name>%2%3<sortamentpropdeflist>"
                              "<newobject><classname>SortamentPropDef</classname>%4</newobject></sortamentpropdeflist>"
                              "<sortamentmateriallist><newobject><classname>SortamentMaterial</classname>%5%6</newobject>"
                              "</sortamentmateriallist></newobject>")
            .arg(name, Ref("partof", sortaments), Ref("gost_sort", gostSort), Ref("propdef", def), Ref("material", steel),
                 Ref("gost_tu", gostTU));
    };
    QString message;
    // Density belongs to domain 0. The sortament and its pair are otherwise complete, so the wrong
    // domain must take the whole object back, as the row count below checks.
    EXPECT_EQ(Create(sortament(QStringLiteral("Квадрат"), density), &message), 120);
    EXPECT_EQ(message, u"Неверный домен свойства \"RO свойство\" при создании определяемых размеров сортамента."_qs);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENT WHERE NAME='Квадрат'")), 0);
    ASSERT_EQ(Create(sortament(QStringLiteral("Квадрат"), diameter), &message), 0) << message.toStdString();
    auto* square = ModelCast<TSortament>(FindObjectByKey(System(), QStringLiteral("Sortament"), query->Response()->Object(0)->ObjectID()));
    ASSERT_NE(square, nullptr);
    ASSERT_EQ(square->propDef().Count(), 1);
    // Compares addresses: the sortament refers to the existing property and not to a new one with
    // the same data.
    EXPECT_EQ(square->propDef()[0], diameter);
    // The fixture makes no such link, so the single row belongs to the accepted request and the
    // refused one left none.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTPROPDEF")), 1);
}

TEST_P(XMLObjectCreatorTest, AFailedSaveLeavesNothingForALaterSave) {
    {
        // The database refuses one material's row.
        QSqlDatabase database = db->Open(QStringLiteral("trigger"));
        QSqlQuery q(database);
        // SQLite puts the condition and the error into the trigger itself, while PostgreSQL needs
        // a function for the trigger to call.
        if (GetParam() == SqlTestKind::SQLite) {
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER REFUSE_MATERIAL BEFORE INSERT ON MATERIAL WHEN NEW.NAME = "
                                              "'Отказ' BEGIN SELECT RAISE(ABORT, 'refused'); END")))
                << q.lastError().text().toStdString();
        } else {
            // RETURN NEW lets the other rows through; a BEFORE trigger that returns null makes
            // PostgreSQL leave the row out without an error.
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE FUNCTION REFUSE_MATERIAL() RETURNS trigger AS $$ BEGIN IF NEW.NAME = "
                                              "'Отказ' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql")))
                << q.lastError().text().toStdString();
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER REFUSE_MATERIAL BEFORE INSERT ON MATERIAL FOR EACH ROW "
                                              "EXECUTE FUNCTION REFUSE_MATERIAL()")))
                << q.lastError().text().toStdString();
        }
    }
    QString message;
    // Both materials pass the creator's own checks, so the error first arises when the run is
    // written. It is told as 1000 and belongs to no single item: "Сталь 95" is given up with it.
    EXPECT_EQ(Create(u"<objects>"_qs + NewMaterial("Сталь 95") + NewMaterial("Отказ") + u"</objects>"_qs, &message), 1000);
    EXPECT_EQ(query->Response()->Count(), 0);
    // An edit left open here would take in whatever is changed afterwards.
    EXPECT_FALSE(space->UndoManager()->InTransaction());
    // A later save of something else stores nothing of the run.
    Group(QStringLiteral("Другая"));
    // Had the refused run left its objects waiting in the object space, this save would write
    // "Сталь 95" or fail on the trigger again.
    Save();
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM ABSTREENODE WHERE NAME='Другая'")), 1);
    EXPECT_EQ(Materials("Сталь 95"), 0);
    // The group in memory must not show the material either; the row counts cannot see that.
    for (TAbsTreeElement* part : steels->parts()) EXPECT_NE(part->name(), u"Сталь 95"_qs);
    // Asked again, the material is made once.
    ASSERT_EQ(Create(NewMaterial("Сталь 95"), &message), 0) << message.toStdString();
    // The name is free again after the failed run, and asking a second time does not end in a
    // duplicate.
    EXPECT_EQ(Materials("Сталь 95"), 1);
}

TEST_P(XMLObjectCreatorTest, TextsAreReadWithinTheirLimits) {
    // A property whose values are texts. It shares the group of the density, and with it the
    // domain.
    auto* note = System().create<TPropDef>();
    note->setName(QStringLiteral("Примечание"));
    note->setCode(QStringLiteral("NOTE"));
    note->setPropType(2);
    note->setPartOf(density->partOf());
    Save();
    // Text values are stored with format type 4, so counting just those leaves other values out of
    // the comparison.
    const int texts = Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE WHERE FORMATTYPE=4"));
    QString message;
    const QString value = QStringLiteral("<propvaluelist><newobject><classname>PropValue</classname>%1<value>%2</value>"
                                         "</newobject></propvaluelist>");
    // One character over the limit: 256 where 255 are allowed. The text is refused and not
    // shortened.
    EXPECT_EQ(Create(NewMaterial("Сталь 96", value.arg(Ref("propdef", note), QString(256, u'x'))), &message), 120);
    EXPECT_EQ(message, u"Превышена допустимая длина значения (255) для поля \"value\" (256)."_qs);
    // The limit is tested on a field other than a property value too. The message speaks of the
    // length, so the text is measured before its contents are judged.
    EXPECT_EQ(Create(NewMaterial("Сталь 96", u"<ability>"_qs + QString(256, u'1') + u"</ability>"_qs), &message), 120);
    EXPECT_EQ(message, u"Превышена допустимая длина значения (255) для поля \"ability\" (256)."_qs);
    EXPECT_EQ(Materials("Сталь 96"), 0);
    EXPECT_FALSE(space->UndoManager()->InTransaction());
    // Exactly 255 characters, the longest text that is taken.
    ASSERT_EQ(Create(NewMaterial("Сталь 96", value.arg(Ref("propdef", note), QString(255, u'x'))), &message), 0)
        << message.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE WHERE FORMATTYPE=4")), texts + 1);
}

TEST_P(XMLObjectCreatorTest, AnExceptionEndsItsItemOnlyAndLeavesNoEditOpen) {
    // The model's change hook throws for one name.
    auto hook = std::make_unique<TStandInFollowUps>(ModelServicesOf(System()));
    // Throws as soon as an object receives this one name, in the middle of making the item. All
    // other changes go on to the services below, so the model behaves as usual for the
    // neighbouring items. The lambda refers to the local pointer, which therefore has to live as
    // long as the hook is in place.
    hook->memberChangedHook = [&hook](om::Object& object, const om::MemberInfo& member) {
        if (member.name == u"name" && object.get(member.index).toString() == u"Бросок")
            throw EMaterialsError(QStringLiteral("сбой модели"));
        hook->Below().MemberChanged(object, member);
    };
    QString message;
    const int code = Create(u"<objects>"_qs + NewMaterial("Сталь 97") + NewMaterial("Бросок") + NewMaterial("Сталь 98") +
                                u"</objects>"_qs,
                            &message);
    // Taken away before the first assertion and before the edits further down, so these run
    // without the hook.
    hook.reset();
    ASSERT_EQ(code, 0) << message.toStdString();
    EXPECT_EQ(AnswerNames(), (QStringList{"Сталь 97", "Сталь 98"}));
    // The text of the exception becomes the item's error line, like an error the creator finds
    // itself.
    EXPECT_EQ(ErrorMessages(), u"(1) - сбой модели"_qs);
    // The exception left the item half made; its part of the edit has to be undone and the
    // transaction closed all the same, or later changes would stay inside it.
    EXPECT_FALSE(space->UndoManager()->InTransaction());
    EXPECT_EQ(Materials("Сталь 97"), 1);
    EXPECT_EQ(Materials("Бросок"), 0);
    // Later edits are saved again.
    Group(QStringLiteral("Потом"));
    Save();
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM ABSTREENODE WHERE NAME='Потом'")), 1);
}

// The search for duplicates cannot rely on what is in memory: after the reload it has to find the
// names in the database.
TEST_P(XMLObjectCreatorTest, DuplicatesAreFoundAlsoAmongObjectsNotLoaded) {
    QString message;
    ASSERT_EQ(Create(u"<newobject><classname>GOST</classname><name>ГОСТ 380-2005</name><gost_mat><newobject>"_qs +
                         Ref("partof", matDocs) + u"</newobject></gost_mat></newobject>"_qs,
                     &message),
              0)
        << message.toStdString();
    // Nothing of the catalog is in memory after a reload.
    const QString tuKey = KeyOf(tuDocs);
    // The key of the document group is taken before this, as the reload replaces what is in
    // memory.
    ASSERT_TRUE(space->Reload());
    // The material is refused although its group would be new, so a duplicate name counts across
    // groups. The group "Новая", asked for in the same item, must not stay behind; the last check
    // of the case looks for it.
    EXPECT_EQ(Create(u"<newobject><classname>Material</classname><name>Сталь 20</name><partof><newobject><classname>"
                     u"MaterialGroup</classname><name>Новая</name></newobject></partof></newobject>"_qs,
                     &message),
              100);
    EXPECT_EQ(message, u"Сталь 20 уже существует."_qs);
    EXPECT_EQ(Create(u"<newobject><classname>MaterialGroup</classname><name>Стали</name></newobject>"_qs, &message), 100);
    EXPECT_EQ(message, u"Стали уже существует."_qs);
    // The stored document was made for materials and this one is asked for as technical
    // conditions. The kind makes no difference: the name alone makes it a duplicate.
    EXPECT_EQ(Create(u"<newobject><classname>GOST</classname><name>ГОСТ 380-2005</name><gost_tu><newobject>"
                     u"<partof><objectid>"_qs +
                         tuKey + u"</objectid></partof></newobject></gost_tu></newobject>"_qs,
                     &message),
              100);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM GOST WHERE NAME='ГОСТ 380-2005'")), 1);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM ABSTREENODE WHERE NAME='Новая'")), 0);
}

// The opposite of the case above: here the names are in memory and not yet in the database, so a
// search by SQL alone would miss them.
TEST_P(XMLObjectCreatorTest, DuplicatesAreFoundAmongChangesNotYetSaved) {
    // The request comes while an edit is open (a window of the program holds one): its objects are not saved yet.
    TUndoManager& undo = *space->UndoManager();
    // Stands for the window's edit. The request then runs inside it and may undo or finish only
    // its own part.
    undo.Start();
    Group(QStringLiteral("Несохраненная"));
    Material(QStringLiteral("Сталь 77"), steels);
    QString message;
    // Two duplicates of unsaved objects and a valid item at the end, which keeps the code at 0 and
    // turns the refusals into error lines.
    ASSERT_EQ(Create(u"<objects><newobject><classname>MaterialGroup</classname><name>Несохраненная</name></newobject>"_qs +
                         NewMaterial("Сталь 77") + NewMaterial("Сталь 78") + u"</objects>"_qs,
                     &message),
              0)
        << message.toStdString();
    EXPECT_EQ(ErrorMessages(), u"(0) - Несохраненная уже существует.\n(1) - Сталь 77 уже существует."_qs);
    EXPECT_EQ(AnswerNames(), QStringList{"Сталь 78"});
    EXPECT_TRUE(undo.InTransaction()) << "the window's edit stays open";
    // Ends the edit that this case opened, as the window would on cancelling.
    undo.RollBack();
}

TEST_P(XMLObjectCreatorTest, DescriptionFilesAreReadOnlyFromTheImportFolder) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Kept so that the environment of the test program can be put back at the end of the case.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    // Has to be asked after the variable is set, because the folder depends on it.
    const QString folder = DescriptionImportFolder();
    // Makes sure that the files written below land in the temporary folder and not in the user's
    // own configuration.
    ASSERT_TRUE(folder.startsWith(home.path())) << folder.toStdString();
    QDir().mkpath(folder);
    // An ASSERT inside the lambda leaves only the lambda, not the test.
    const auto write = [](const QString& name, const QByteArray& text) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write(QDir(folder).filePath(QStringLiteral("steel.txt")), "Конструкционная сталь");
    // This file exists and can be read, so its refusal is due to where it lies and not to a failed
    // opening.
    write(home.filePath(QStringLiteral("secret.txt")), "secret");
    const auto described = [&](const QString& file) {
        return NewMaterial(QStringLiteral("Сталь 80"), QStringLiteral("<description><file>%1</file></description>").arg(file));
    };
    QString message;
    // An absolute path to an existing file, a path that climbs out of the folder, a name that is
    // not in the folder, and a file of the system. They are all answered with the same first line
    // of the message.
    for (const QString& outside : {home.filePath(QStringLiteral("secret.txt")), QStringLiteral("../secret.txt"),
                                   QStringLiteral("missing.txt"), QStringLiteral("/etc/passwd")}) {
        EXPECT_EQ(Create(described(outside), &message), 120) << outside.toStdString();
        EXPECT_TRUE(message.startsWith(u"Ошибка при сохранении описания объекта.\n"_qs)) << message.toStdString();
        // A material whose description cannot be read is not made without it.
        EXPECT_EQ(Materials("Сталь 80"), 0);
    }
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM DESCRIPTION")), 0);
    ASSERT_EQ(Create(described(QStringLiteral("steel.txt")), &message), 0) << message.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM DESCRIPTION")), 1);
    // qgetenv gives an empty value for a variable that was not set; in that case it is removed
    // again and not set to an empty text.
    if (oldConfig.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", oldConfig);
}

INSTANTIATE_TEST_SUITE_P(Kinds, XMLObjectCreatorTest, ::testing::ValuesIn(AutomationKinds()), AutomationKindName);

}  // namespace
}  // namespace materials::automationtest

namespace materials::automationtest {
namespace {

// Numbers of the XML are read the same whatever the user's locale: "7.85" under a Russian locale, where the C
// library writes "7,85".
class XMLObjectCreatorLocaleTest : public suite::testing::RussianLocaleTest {};

// Works on the creator directly, with a database and object space of its own, and without the bus.
// SQLite is enough, since the case is about reading numbers and not about storing them.
TEST_F(XMLObjectCreatorLocaleTest, NumbersAreReadWithAFullStopUnderARussianLocale) {
    EnsureApplication();
    QString reason;
    std::unique_ptr<sqltest::SqlTestDatabase> db = sqltest::SqlTestDatabase::Make(SqlTestKind::SQLite, reason);
    ASSERT_TRUE(db) << reason.toStdString();
    {
        // The block ends the use of this connection before the object space opens its own.
        QSqlDatabase database = db->Open(QStringLiteral("schema"));
        CreateCatalogSchema(database, TCatalogMapping(BusinessTypeSystem()));
    }
    TObjectSpace space;
    const QString connection = db->ConnectionString();
    space.SetConnection(ReadConnectionString(connection));
    space.UserAccountName = [] { return QStringLiteral("host\\tester"); };
    TModelServicesBinding model(space);
    ASSERT_TRUE(space.Connect());
    auto* def = space.GetSystem()->create<TPropDef>();
    def->setName(QStringLiteral("Плотность"));
    def->setCode(QStringLiteral("RO"));
    def->setPropType(0);
    // The property is saved before its key is written into the XML below.
    space.UpdateDatabase();
    const QString xml = QStringLiteral(
        "<newobject><classname>Material</classname><name>Сталь 20</name><partof><newobject><classname>MaterialGroup"
        "</classname><name>Стали</name></newobject></partof><propvaluelist><newobject><classname>PropValue</classname>"
        "<propdef><objectid>%1</objectid></propdef><formattype>3</formattype><origin>7.85</origin><low>-0.05</low>"
        "<high>0.1</high></newobject></propvaluelist></newobject>")
                            .arg(def->objectID());
    TXMLObjectCreator creator(space);
    int code = -1;
    QString message;
    creator.Execute(xml, code, message);
    ASSERT_EQ(code, 0) << message.toStdString();
    ASSERT_EQ(creator.Objects().size(), 1u);
    TPropValue* value = FindPropValue(creator.Objects().front(), def, QString());
    ASSERT_NE(value, nullptr);
    EXPECT_DOUBLE_EQ(value->bu_Origin(), 7.85);
    // Format type 3 gives a value with deviations: 7.85 - 0.05 = 7.80 and 7.85 + 0.1 = 7.95. The
    // sums are not exact in binary, hence the tolerance.
    EXPECT_NEAR(value->bu_Min(), 7.80, 1e-12);
    EXPECT_NEAR(value->bu_Max(), 7.95, 1e-12);
    // The program's number reading takes either separator; a text that is no number is told with its text.
    creator.Execute(QString(xml).replace(u"7.85"_qs, u"7,85"_qs).replace(u"Сталь 20"_qs, u"Сталь 45"_qs).replace(u"Стали<"_qs, u"Стали 2<"_qs), code, message);
    ASSERT_EQ(code, 0) << message.toStdString();
    EXPECT_DOUBLE_EQ(FindPropValue(creator.Objects().front(), def, QString())->bu_Origin(), 7.85);
    // The material and its group get new names, because the ones used before are already stored
    // and would be refused as duplicates before or instead of the number. QString(xml) is a copy,
    // so the original text stays as it was.
    creator.Execute(QString(xml).replace(u"7.85"_qs, u"7.8.5"_qs).replace(u"Сталь 20"_qs, u"Сталь 50"_qs).replace(u"Стали<"_qs, u"Стали 3<"_qs), code, message);
    EXPECT_EQ(code, 120);
    // "7.8.5" starts like a number but has two separators. It is refused whole and quoted as it
    // was written.
    EXPECT_EQ(message, u"Значение 7.8.5 не является числом."_qs);
}

}  // namespace
}  // namespace materials::automationtest

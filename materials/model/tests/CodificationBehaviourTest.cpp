#include "materials/model/ModelHelpers.h"
#include "materials/model/tests/ModelTestFixture.h"

using namespace materials;
using materials::testing::ModelBehaviourFixture;

namespace {

class ModelCodificationTest : public ModelBehaviourFixture {
protected:
    // Builds the chain from item to table to attribute to topic. The topic number is set only at
    // the far end, so TopicSet and conformsTo have to follow these links to learn it.
    TCodificationTemplateItem* itemOfTopic(TCodificationTemplate* owner, int topic) {
        auto* codeTopic = make<TCodificationTopic>();
        codeTopic->setTopic(topic);
        TCodificationAttribute* attribute = codeTopic->attributes().AddNew();
        auto* table = make<TCodificationTable>();
        table->setAttribute(attribute);
        TCodificationTemplateItem* item = owner->items().AddNew();
        item->setCodificationTable(table);
        return item;
    }
    // An instance of a material in a sortament, with a typo-size.
    TSortamentEx* instanceWithShape(bool shaped) {
        auto* material = make<TMaterial>();
        auto* sortament = make<TSortament>();
        if (shaped) sortament->setShape(make<TShape>());
        material->sortament().Add(sortament);
        auto* instance = make<TSortamentEx>();
        instance->setSortamentMaterial(material->SortamentMaterial()[0]);
        // Element 0 is there although nothing was added: a new sortament comes with a typo-size.
        instance->setTypoSizeValue(sortament->typoSizeValue()[0]);
        return instance;
    }
};

TEST_F(ModelCodificationTest, TopicsItemsConformAndExtract) {
    auto* codeTemplate = make<TCodificationTemplate>();
    TCodificationTemplateItem* material = itemOfTopic(codeTemplate, 0);
    TCodificationTemplateItem* shape = itemOfTopic(codeTemplate, 1);
    TCodificationTemplateItem* size = itemOfTopic(codeTemplate, 2);
    // A second item of topic 2 gives TopicSet a duplicate to merge: four items, three topics.
    itemOfTopic(codeTemplate, 2);
    EXPECT_EQ(codeTemplate->TopicSet(), (std::set<int>{0, 1, 2}));
    TSortamentEx* plain = instanceWithShape(false);
    TSortamentEx* shaped = instanceWithShape(true);
    EXPECT_TRUE(material->conformsTo(make<TMaterial>()));
    EXPECT_FALSE(shape->conformsTo(make<TMaterial>()));
    EXPECT_FALSE(shape->conformsTo(plain));
    EXPECT_TRUE(shape->conformsTo(shaped));
    EXPECT_TRUE(size->conformsTo(plain));
    EXPECT_EQ(material->extractSubObject(plain), plain->sortamentMaterial()->material());
    EXPECT_EQ(size->extractSubObject(plain), plain->typoSizeValue());
    EXPECT_EQ(shape->extractSubObject(shaped), shaped->sortamentMaterial()->sortament()->shape());
}

TEST_F(ModelCodificationTest, IdentifiersAreMadeOnceAndGroupsRefuseCycles) {
    auto* group = make<TCodificationGroup>();
    const QString id = group->objectID();
    EXPECT_TRUE(id.startsWith(u'V'));
    EXPECT_EQ(group->objectID(), id);
    group->setObjectID(QStringLiteral("VSET"));
    EXPECT_EQ(group->objectID(), u"VSET");
    auto* child = make<TCodificationGroup>();
    child->setPartOf(group);
    // The object asked is the one that would receive the other. The child already sits in the
    // group, so taking the group in would close a loop.
    EXPECT_FALSE(child->CanPaste(group));
    EXPECT_FALSE(child->CanPaste(child));
    EXPECT_TRUE(group->CanPaste(child));
    group->setHidden(true);
    EXPECT_EQ(group->status(), 1);
}

TEST_F(ModelCodificationTest, CodesComeFromTheCodifier) {
    codification.composeCodificationCode = [](om::Object&, const QString& delimiter) {
        return QStringLiteral("01") + delimiter + QStringLiteral("02");
    };
    auto* object = make<TCodificationObject>();
    EXPECT_EQ(object->code(), u"0102");
    EXPECT_EQ(object->delimitedCode(), u"01.02");
    EXPECT_FALSE(object->hasNilMandatoryCode());
    EXPECT_TRUE(object->inComplete());  // no template covers the object
}

TEST_F(ModelCodificationTest, FieldsAreNumberedLeftTopBottomRight) {
    auto* pattern = make<TDesignationPattern>();
    const auto field = [&](TFieldDef* basedOn, qint32 alignment, qint32 type) {
        auto* f = make<TFieldDef>();
        f->setDesignationPattern(pattern);
        f->setBasedOn(basedOn);
        f->setAlignment(alignment);
        f->setFieldType(type);
        // No field of this small pattern can be given 99, so one that the renumbering skips still
        // shows it.
        f->setNumb(99);
        return f;
    };
    TFieldDef* left1 = pattern->fieldDef()[0];
    TFieldDef* left2 = field(left1, 1, 3);
    // The field of type 4 divides the row: the fields it is based on count as left, those based on
    // it as top or right.
    TFieldDef* line = field(left2, 1, 4);
    TFieldDef* top = field(line, 2, 3);
    TFieldDef* right1 = field(line, 1, 3);
    TFieldDef* right2 = field(right1, 1, 3);
    TFieldDef* right3 = field(right2, 1, 3);
    RenumberDesignationFields(pattern);
    // The chain gives left1 0, left2 1, top 2, then right1 to right3 as 3 to 5. The dividing line
    // leaves no gap.
    const std::vector<TFieldDef*> order{left1, left2, top, right1, right2, right3};
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(order[i]->numb(), qint32(i));
        EXPECT_EQ(order[i]->nativeNumb(), qint32(i));
    }
    EXPECT_EQ(line->numb(), 99);
    EXPECT_EQ(left2->shortName(), u"");
    left2->setExpression(QStringLiteral("Arial:abc"));
    left2->setFieldType(2);
    EXPECT_EQ(left2->shortName(), u"Спецсимвол (Arial)#63");
}

TEST_F(ModelCodificationTest, UnitsConvertThroughTheManagerAndCompareRoots) {
    units.toBasicUnit = [](om::Object& unit, double v, double& r) {
        if (static_cast<TMeasurementUnit*>(&unit)->ID() != u"mm") return false;
        r = v / 1000;
        return true;
    };
    units.fromBasicUnit = [](om::Object& unit, double v, double& r) {
        if (static_cast<TMeasurementUnit*>(&unit)->ID() != u"m") return false;
        r = v;
        return true;
    };
    auto* length = make<TMeasurementEntity>();
    auto* family = make<TMeasurementEntity>();
    family->setPartOf(length);
    auto* mass = make<TMeasurementEntity>();
    auto* millimetre = make<TMeasurementUnit>();
    millimetre->setID(QStringLiteral("mm"));
    millimetre->setPartOfNative(family);
    auto* metre = make<TMeasurementUnit>();
    metre->setID(QStringLiteral("m"));
    metre->setPartOfNative(length);
    auto* kilogram = make<TMeasurementUnit>();
    kilogram->setPartOfNative(mass);
    // Two steps through the basic unit: 1500 / 1000 = 1.5 in the first hook, then the metre hook
    // returns 1.5 unchanged.
    EXPECT_DOUBLE_EQ(millimetre->ToUnit(metre, 1500), 1.5);
    EXPECT_DOUBLE_EQ(millimetre->ToUnit(kilogram, 1500), 1.5);  // kilograms fail: the basic value stays
    // Compatibility compares the topmost entities: millimetre climbs through family to length,
    // metre reaches length directly, kilogram ends at mass.
    EXPECT_TRUE(millimetre->compatible(length));
    EXPECT_TRUE(millimetre->compatible(metre));
    EXPECT_FALSE(millimetre->compatible(kilogram));
    EXPECT_FALSE(millimetre->compatible(nullptr));
}

TEST_F(ModelCodificationTest, ExternalPropertiesShowTheirValueByType) {
    auto* definition = make<TExternalPropDef>();
    auto* prop = make<TExternalProp>();
    prop->setExternalPropDef(definition);
    definition->setPropType(3);
    // For type 3 an empty or unknown text counts as yes; of the texts tried, only "0" gives no.
    for (const char* text : {"1", "", "yes"}) {
        prop->setValue(QString::fromUtf8(text));
        EXPECT_EQ(prop->display(), u"Да") << text;
    }
    prop->setValue(QStringLiteral("0"));
    EXPECT_EQ(prop->display(), u"Нет");
    definition->setPropType(0);
    prop->setNumberOriginal(2.5);
    EXPECT_EQ(prop->display(), u"2.5");
    EXPECT_EQ(prop->propType(), 0);
    EXPECT_EQ(definition->propTypeStr(), u"Числовой");
    definition->setPropType(7);
    EXPECT_EQ(prop->display(), u"0");
    auto* proxy = make<TExtObjectProxy>();
    EXPECT_FALSE(proxy->visible());
    EXPECT_TRUE(proxy->Name().isEmpty());
}

}  // namespace

#include "materials/model/CellPainters.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace {

QGuiApplication& paintingApplication() {
    // QGuiApplication keeps references to argc and argv, so they must live as long as the
    // application; static storage ensures that.
    static int argc = 1;
    static char name[] = "model-tests";
    static char* argv[] = {name, nullptr};
    // The platform is chosen when the application is constructed, so the variable must be set
    // before; an existing value is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    return app;
}

TEST_F(ModelCodificationTest, CellPaintersDrawTheSwatchAndTheMark) {
    if (!QCoreApplication::instance()) paintingApplication();
    QImage image(100, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setBackground(Qt::white);
        auto* value = make<TPropValue>();
        value->setFormatType(8);
        value->setTextValue(QStringLiteral("255.0.0"));
        DrawColorPropValueCell(painter, QRect(0, 0, 100, 20), value);
    }
    // The text 255.0.0 is read as red, green and blue. The pixel at x 20 lies in the swatch, the
    // one at x 1 in its margin.
    EXPECT_EQ(image.pixelColor(20, 10), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(1, 10), QColor(Qt::white));
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setBackground(Qt::white);
        DrawMarkedCell(painter, QRect(0, 0, 100, 20), QString());
    }
    EXPECT_EQ(image.pixelColor(95, 3), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(50, 15), QColor(Qt::white));
}

}  // namespace

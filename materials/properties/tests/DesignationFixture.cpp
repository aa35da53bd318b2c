/*
 * Builds small catalogs in memory for the designation tests: property definitions, sortaments,
 * typo-sizes, values, documents and instances that join them. Each fixture has its own object
 * system, in which the helpers create their objects. The designation builder is shared between
 * tests instead, so the destructor puts it back to a known state. A full designation needs a
 * document with a laid-out pattern, a sortament and a typo-size, which Instance then connects.
 */
#include "materials/properties/tests/DesignationFixture.h"

#include "materials/model/ModelHelpers.h"
#include "materials/model/ModelServices.h"
#include "materials/properties/DesignationBuilder.h"
#include "materials/properties/PropertiesBinding.h"

#include <QApplication>

namespace materials::propertiestest {

void EnsureApplication() {
    if (QApplication::instance()) return;
    // QApplication keeps referring to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "materials_properties_tests";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
}

DesignationFixture::DesignationFixture() {
    EnsureApplication();
    system = CreateBusinessSystem();
    InstallDesignationServices(*system);
    evaluator = std::make_unique<om::ocl::RuntimeEvaluator>(*system);
}

DesignationFixture::~DesignationFixture() {
    // The queue holds plain pointers into this system, so it is emptied before the system goes.
    // Execute leaves UpdateDatabase false, so it is set back for the next test. The evaluator was
    // built on the system and is released before it.
    GetDesignationBuilder().Clear();
    GetDesignationBuilder().UpdateDatabase = true;
    evaluator.reset();
    system.reset();
}

TPropDef* DesignationFixture::NumberProp(const QString& name) {
    auto* prop = system->create<TPropDef>();
    prop->setName(name);
    prop->setCode(name);
    prop->setPropType(0);
    return prop;
}

TPropDef* DesignationFixture::TextProp(const QString& name) {
    auto* prop = NumberProp(name);
    prop->setPropType(2);
    return prop;
}

TSortament* DesignationFixture::Sortament(const QString& name, const std::vector<TPropDef*>& props) {
    auto* sortament = system->create<TSortament>();
    sortament->setName(name);
    for (TPropDef* prop : props) sortament->list(u"propDef").add(prop);
    return sortament;
}

TTypoSizeValue* DesignationFixture::TypoSize(TSortament* sortament, const QString& itemValue) {
    auto* size = system->create<TTypoSizeValue>();
    size->setSortament(sortament);
    size->setItemValue(itemValue);
    return size;
}

TPropValue* DesignationFixture::Number(TPropHavingObject* owner, TPropDef* prop, double value) {
    auto* v = system->create<TPropValue>();
    v->setPropDef(prop);
    v->setPropHavingObject(owner);
    v->setFormatType(1);
    // Origin and both bounds are equal, which makes an exact value; tolerance tests then move the
    // bounds around the origin.
    v->setBu_Origin(value);
    v->setBu_Min(value);
    v->setBu_Max(value);
    return v;
}

TPropValue* DesignationFixture::Range(TPropHavingObject* owner, TPropDef* prop, double low, double high) {
    TPropValue* v = Number(owner, prop, low);
    v->setFormatType(2);
    // The origin stays at the low end: for 10 to 20, origin and minimum are 10 and the maximum is
    // 20.
    v->setBu_Max(high);
    return v;
}

TPropValue* DesignationFixture::TextValue(TPropHavingObject* owner, TPropDef* prop, const QString& text) {
    auto* v = system->create<TPropValue>();
    v->setPropDef(prop);
    v->setPropHavingObject(owner);
    v->setFormatType(4);
    v->setTextValue(text);
    return v;
}

TGOST_TU* DesignationFixture::Document(const QString& name) {
    auto* gost = system->create<TGOST>();
    gost->setName(name);
    auto* proxy = system->create<TGOST_TU>();
    proxy->setName(name);
    proxy->setGost(gost);
    // Callers lay out designationPattern() right after this, so the pattern has to exist by now.
    EnsureDesignationPattern(proxy);
    return proxy;
}

TSortamentEx* DesignationFixture::Instance(TGOST_TU* document, TSortament* sortament, TTypoSizeValue* size,
                                           const QString& name) {
    auto* material = system->create<TMaterial>();
    material->setName(QStringLiteral("Сталь 20"));
    // Must come before the lookup below, whose result is used without a null check.
    material->list(u"sortament").add(sortament);
    TSortamentMaterial* pair = FindSortamentMaterial(sortament, material);
    // The document is attached to the pair of sortament and material, so instances that share the
    // pair share its document.
    pair->setGost_TU(document);
    auto* instance = system->create<TSortamentEx>();
    instance->setName(name);
    instance->setSortamentMaterial(pair);
    instance->setTypoSizeValue(size);
    return instance;
}

TPatternLayout DesignationFixture::Layout(TDesignationPattern* pattern, const std::vector<TField>& left,
                                          const std::vector<TField>& top, const std::vector<TField>& bottom,
                                          const std::vector<TField>& right) {
    // Old fields go first so that the pattern holds just the new ones; the loop runs over a copy,
    // which deleting a field does not disturb.
    const std::vector<om::Object*> old = pattern->list(u"fieldDef").items();
    for (auto it = old.rbegin(); it != old.rend(); ++it) (*it)->deleteObject();
    const auto make = [&](const std::vector<TField>& fields) {
        std::vector<TFieldDef*> made;
        for (const TField& f : fields) {
            auto* field = system->create<TFieldDef>();
            field->setDesignationPattern(pattern);
            field->setFieldType(f.Type);
            field->setExpression(f.Expression);
            field->setPropDef(f.Prop);
            field->setPrefix(f.Prefix);
            made.push_back(field);
        }
        return made;
    };
    TPatternLayout layout{make(left), make(top), make(bottom), make(right)};
    ApplyPatternControl(pattern, layout);
    // One count runs through the four blocks in order: two left fields, one top and one bottom get
    // 0, 1, 2 and 3.
    qint32 numb = 0;
    for (const auto* block : {&layout.Left, &layout.Top, &layout.Bottom, &layout.Right})
        for (TFieldDef* field : *block) field->setNumb(numb++);
    return layout;
}

}  // namespace materials::propertiestest

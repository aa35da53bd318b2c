/*
 * Builds the codification objects that the tests need in the in-memory catalog of the base fixture
 * and hands them back as raw pointers. The builders feed one another: a table needs an attribute,
 * a code needs a table and one of the attribute's values, a template needs its tables, and a coded
 * object needs a group that leads to a template. Coded picks up codes as they stand at that
 * moment, so a test enters the codes it wants taken before calling it. InstanceOf pairs its
 * sortament with the shared `material` made in the constructor.
 */
#include "materials/modules/codification/tests/CodificationFixture.h"

#include "materials/catalog/core/DemoCatalog.h"
#include "materials/model/ModelCast.h"
#include "materials/modules/codification/Codification.h"
#include "materials/modules/codification/CodificationBinding.h"

namespace materials::modulestest {

CodificationFixture::CodificationFixture() {
    InstallCodificationServices(*system);
    // The topics must exist before a test body runs, because Attribute looks its topic up by
    // number and does not make one.
    EnsureCodificationTopics(*system);
    material = ModelCast<TMaterial>(Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"),
                                         Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"))));
}

TCodificationAttribute* CodificationFixture::Attribute(int topic, const QString& name) {
    auto* attribute = system->create<TCodificationAttribute>();
    attribute->setName(name);
    attribute->setCodificationTopic(FindCodificationTopic(*system, topic));
    return attribute;
}

TCodificationAttributeItem* CodificationFixture::Value(TCodificationAttribute* attribute, const QString& text) {
    TCodificationAttributeItem* item = attribute->items().AddNew();
    item->setItemValue(text);
    return item;
}

TCodificationTable* CodificationFixture::Table(TCodificationAttribute* attribute, const QString& name, int width) {
    auto* table = system->create<TCodificationTable>();
    table->setName(name);
    table->setAttribute(attribute);
    table->setCodeSize(width);
    return table;
}

TCodificationCode* CodificationFixture::Code(TCodificationTable* table, om::Object* subObject, const QString& code,
                                             TCodificationAttributeItem* value) {
    // Index 0 is there even when a test added no value: a new attribute already holds one empty
    // value of its own.
    if (!value) value = table->attribute()->items()[0];
    // The closing `true` has the sub-object's entry made when the table has none yet; Coded passes
    // `false` and merely looks.
    return AddCodificationCode(SubObjectEntry(table, ModelCast<TPropHavingObject>(subObject), true), value, code);
}

TCodificationTemplate* CodificationFixture::Template(const QString& name, const std::vector<TCodificationTable*>& tables,
                                                     bool typoSizeItem) {
    auto* codeTemplate = system->create<TCodificationTemplate>();
    codeTemplate->setName(name);
    int num = 0;
    for (TCodificationTable* table : tables) {
        TCodificationTemplateItem* item = codeTemplate->items().AddNew();
        // Positions start at 0 in the order of `tables`: {a, b, c} get 0, 1 and 2, which leaves
        // `num` at 3.
        item->setNum(num++);
        item->setCodificationTable(table);
    }
    // An item without a table stands for the typo-size. It takes the position after the last
    // table.
    if (typoSizeItem) codeTemplate->items().AddNew()->setNum(num);
    return codeTemplate;
}

TCodificationGroup* CodificationFixture::CodeGroup(const QString& code, const QString& name, TCodificationGroup* parent,
                                                   TCodificationTemplate* codeTemplate) {
    auto* group = system->create<TCodificationGroup>();
    group->setCode(code);
    group->setName(name);
    group->setPartOf(parent);
    group->setTemplate(codeTemplate);
    return group;
}

TCodificationObject* CodificationFixture::Coded(om::Object* native, TCodificationGroup* group) {
    auto* object = system->create<TCodificationObject>();
    // Group and native object are set before the loop, which finds the template through the object
    // and asks its items for sub-objects of the native one.
    object->setCodificationGroup(group);
    object->setNativeObject(ModelCast<TNameAbleObject>(native));
    for (TCodificationTemplateItem* item : OrderedTemplateItems(CodificationTemplateOf(object))) {
        TPropHavingObject* sub = item->extractSubObject(object->nativeObject());
        TCodificationCode* code = nullptr;
        // A typo-size carries its code itself; other sub-objects have theirs in the item's table.
        if (auto* size = ModelCast<TTypoSizeValue>(sub)) code = size->codificationCode();
        else if (TSubObjectInTable* entry = SubObjectEntry(item->codificationTable(), sub, false))
            code = entry->CodificationCode().Count() > 0 ? entry->CodificationCode()[0] : nullptr;
        if (code) AttachCodificationCode(object, item, code);
    }
    return object;
}

TSortament* CodificationFixture::SortamentOf(const QString& name, bool withShape) {
    auto* sortament = ModelCast<TSortament>(Leaf(QStringLiteral("Sortament"), name,
                                                 Group(QStringLiteral("SortamentGroup"), name + QStringLiteral(" (группа)"))));
    if (withShape)
        sortament->setShape(ModelCast<TShape>(Leaf(QStringLiteral("Shape"), QStringLiteral("Круг"),
                                                   Group(QStringLiteral("ShapeGroup"), QStringLiteral("Формы")))));
    return sortament;
}

TSortamentEx* CodificationFixture::InstanceOf(TSortament* sortament, const QString& typoSize) {
    om::Object* size = nullptr;
    // A typo-size of the same text is reused, so two calls with "10" on one sortament share one
    // value and therefore one code.
    for (TTypoSizeValue* existing : sortament->typoSizeValue())
        if (existing->itemValue() == typoSize) size = existing;
    if (!size) size = TypoSize(sortament, typoSize);
    return ModelCast<TSortamentEx>(Instance(Pair(sortament, material), size, typoSize));
}

}  // namespace materials::modulestest

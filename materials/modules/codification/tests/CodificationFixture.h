#pragma once
// A catalog in memory with the codifier installed, and builders of what codes are made of: attributes of the
// topics with their values, tables and their codes, templates with their items, groups and coded objects.

#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/model/BusinessModel.h"

namespace materials::modulestest {

class CodificationFixture : public catalogtest::CatalogFixture {
protected:
    CodificationFixture();

    TCodificationAttribute* Attribute(int topic, const QString& name);
    TCodificationAttributeItem* Value(TCodificationAttribute* attribute, const QString& text);
    TCodificationTable* Table(TCodificationAttribute* attribute, const QString& name, int width);
    // The sub-object's code in the table for the value (the attribute's first value when none is given).
    TCodificationCode* Code(TCodificationTable* table, om::Object* subObject, const QString& code,
                            TCodificationAttributeItem* value = nullptr);
    TCodificationTemplate* Template(const QString& name, const std::vector<TCodificationTable*>& tables,
                                    bool typoSizeItem);
    TCodificationGroup* CodeGroup(const QString& code, const QString& name, TCodificationGroup* parent = nullptr,
                                  TCodificationTemplate* codeTemplate = nullptr);
    // The object coded in the group, each item taking the code of the object's sub-object in the item's table (or
    // its typo-size code) when it has one.
    TCodificationObject* Coded(om::Object* native, TCodificationGroup* group);

    // A material "Сталь 20" in a group; a sortament (with a shape when asked) and its instance of a typo-size.
    TMaterial* material = nullptr;
    TSortament* SortamentOf(const QString& name, bool withShape);
    TSortamentEx* InstanceOf(TSortament* sortament, const QString& typoSize);
};

}  // namespace materials::modulestest

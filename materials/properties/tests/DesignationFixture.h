#pragma once
// A business object system with the interpreter and the designation engine installed, and builders of the
// objects designations are made of: property definitions, sortaments with their typo-sizes, TU documents with
// instances, and patterns laid out from field descriptions.

#include "materials/model/BusinessModel.h"
#include "materials/properties/DesignationPatterns.h"
#include "platform/objectmodel/ocl/RuntimeModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace materials::propertiestest {

// A field as a test describes it.
struct TField {
    int Type = 3;
    QString Expression;
    TPropDef* Prop = nullptr;
    QString Prefix;
};
inline TField Text(const QString& text, const QString& prefix = {}) { return {3, text, nullptr, prefix}; }
inline TField Attribute(const QString& expression, const QString& prefix = {}) { return {0, expression, nullptr, prefix}; }
inline TField Property(TPropDef* prop, const QString& prefix = {}) { return {1, QString(), prop, prefix}; }
inline TField Symbol(const QString& expression, const QString& prefix = {}) { return {2, expression, nullptr, prefix}; }

// Every test's application (offscreen), made once.
void EnsureApplication();

class DesignationFixture : public ::testing::Test {
protected:
    DesignationFixture();
    ~DesignationFixture() override;

    TPropDef* NumberProp(const QString& name);
    TPropDef* TextProp(const QString& name);
    // A sortament with the size properties; its pattern as creation made it.
    TSortament* Sortament(const QString& name, const std::vector<TPropDef*>& props = {});
    TTypoSizeValue* TypoSize(TSortament* sortament, const QString& itemValue = {});
    TPropValue* Number(TPropHavingObject* owner, TPropDef* prop, double value);
    TPropValue* Range(TPropHavingObject* owner, TPropDef* prop, double low, double high);
    TPropValue* TextValue(TPropHavingObject* owner, TPropDef* prop, const QString& text);
    // A TU document with its pattern, a material in the sortament under it, and an instance of a typo-size.
    TGOST_TU* Document(const QString& name);
    TSortamentEx* Instance(TGOST_TU* document, TSortament* sortament, TTypoSizeValue* size, const QString& name = {});

    // Replaces the pattern's fields by the four blocks.
    TPatternLayout Layout(TDesignationPattern* pattern, const std::vector<TField>& left,
                          const std::vector<TField>& top = {}, const std::vector<TField>& bottom = {},
                          const std::vector<TField>& right = {});

    std::unique_ptr<om::System> system;
    std::unique_ptr<om::ocl::RuntimeEvaluator> evaluator;
};

}  // namespace materials::propertiestest

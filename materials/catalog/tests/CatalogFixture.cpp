/*
 * Builds the in-memory business system that catalog tests run on, together with an evaluator and a
 * catalog space over it, and offers short helpers for filling it with data. The helpers pass
 * straight to the catalog's own creation functions, so test objects are made the way those
 * functions make them.
 */
#include "materials/catalog/tests/CatalogFixture.h"

#include "materials/catalog/DemoCatalog.h"

namespace materials::catalogtest {

CatalogFixture::CatalogFixture() {
    system = CreateBusinessSystem();
    evaluator = std::make_unique<om::ocl::RuntimeEvaluator>(*system);
    space = std::make_unique<TCatalogSpace>(*system);
}

CatalogFixture::~CatalogFixture() {
    // Released in reverse order of creation: the space and the evaluator were both built on the
    // system, so it goes last.
    space.reset();
    evaluator.reset();
    system.reset();
}

om::Object* CatalogFixture::Group(const QString& cls, const QString& name, om::Object* parent) {
    return CreateTreeElement(*system, cls, name, parent);
}

om::Object* CatalogFixture::Leaf(const QString& cls, const QString& name, om::Object* group) {
    return CreateTreeElement(*system, cls, name, group);
}

om::Object* CatalogFixture::Document(const QString& proxyClass, const QString& name, om::Object* group) {
    return CreateDocument(*system, proxyClass, name, QString(), group);
}

om::Object* CatalogFixture::Pair(om::Object* sortament, om::Object* material) {
    return EnsureSortamentMaterial(sortament, material);
}

om::Object* CatalogFixture::TypoSize(om::Object* sortament, const QString& itemValue) {
    return CreateTypoSize(*system, sortament, itemValue);
}

om::Object* CatalogFixture::Instance(om::Object* pair, om::Object* typoSize, const QString& name, int options) {
    return CreateSortamentEx(*system, pair, typoSize, name, options);
}

}  // namespace materials::catalogtest

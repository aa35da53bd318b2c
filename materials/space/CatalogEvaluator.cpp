/*
 * Answers the interpreter's reads of extents, attributes, ids and links from the catalog
 * persistence, then hands out the objects as references. Attribute lookups and link reads do their
 * extra step first and leave the result to RuntimeModel.
 */
#include "materials/space/CatalogEvaluator.h"

namespace materials {

using om::ocl::ObjectRef;
using om::ocl::RuntimeModel;

void TCatalogObjectModel::allInstances(om::ocl::ClassRef cls, std::vector<ObjectRef>& out) {
    for (om::Object* o : persistence_.LoadExtent(*classInfo(cls))) out.push_back(ref(o));
}

void TCatalogObjectModel::findByAttribute(om::ocl::ClassRef cls, const QString& attribute,
                                          const om::ocl::Value& value, std::vector<ObjectRef>& out) {
    const om::MemberInfo* m = classInfo(cls)->member(attribute);
    // Counts the lookup only when the class has the attribute and persistence can query it; the
    // base call below runs either way.
    if (m && persistence_.queriesAttribute(*classInfo(cls), *m)) ++queries_;
    RuntimeModel::findByAttribute(cls, attribute, value, out);
}

ObjectRef TCatalogObjectModel::objectByDatabaseId(qint64 id) {
    const std::vector<om::Object*> found = persistence_.ObjectsByIds({id});
    // An unknown id and an object deleted in memory both give an empty reference.
    if (found.empty() || found.front()->isDeleted()) return ObjectRef{};
    return ref(found.front());
}

ObjectRef TCatalogObjectModel::readSingleLink(ObjectRef o, om::ocl::MemberRef member) {
    // The link objects must be in place before the base class reads the link, or it could miss
    // them.
    if (memberInfo(member)->isLinkObjects) persistence_.EnsureLinkObjects(*object(o), *memberInfo(member));
    return RuntimeModel::readSingleLink(o, member);
}

void TCatalogObjectModel::readMultiLink(ObjectRef o, om::ocl::MemberRef member, std::vector<ObjectRef>& out) {
    if (memberInfo(member)->isLinkObjects) persistence_.EnsureLinkObjects(*object(o), *memberInfo(member));
    RuntimeModel::readMultiLink(o, member, out);
}

// The base evaluator receives this model, which is what makes the static casts in model() valid.
TCatalogEvaluator::TCatalogEvaluator(om::System& system, TCatalogPersistence& persistence)
    : RuntimeEvaluator(std::make_unique<TCatalogObjectModel>(system, persistence)) {}

om::ocl::Value TCatalogEvaluator::Evaluate(const QString& text, const om::ocl::Value& self,
                                           const om::ocl::Variables& variables) {
    return interpreter().evaluate(text, self, variables);
}

}  // namespace materials

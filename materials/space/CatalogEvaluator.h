#pragma once
// The expression interpreter over an object system with a catalog database: Class.allInstances loads the class
// extent from the database, and a lookup of the objects whose attribute equals a value (findByAttribute, and
// "Class.allInstances->select(attribute = value)" anywhere in an expression) runs as one query with the value bound.
// The interpreter's own runtime adapter does the same through the persistence installed in the system; this one
// adds the extents in id order and counts the queries. Installs itself as the system's evaluator of
// expression-derived members.

#include "materials/space/CatalogPersistence.h"
#include "platform/objectmodel/ocl/RuntimeModel.h"

#include <map>

namespace materials {

class TCatalogObjectModel : public om::ocl::RuntimeModel {
public:
    TCatalogObjectModel(om::System& system, TCatalogPersistence& persistence)
        : RuntimeModel(system), persistence_(persistence) {}
    void allInstances(om::ocl::ClassRef cls, std::vector<om::ocl::ObjectRef>& out) override;
    void findByAttribute(om::ocl::ClassRef cls, const QString& attribute, const om::ocl::Value& value,
                         std::vector<om::ocl::ObjectRef>& out) override;
    om::ocl::ObjectRef objectByDatabaseId(qint64 id) override;
    // Link-objects lists are read with their role first.
    om::ocl::ObjectRef readSingleLink(om::ocl::ObjectRef object, om::ocl::MemberRef member) override;
    void readMultiLink(om::ocl::ObjectRef object, om::ocl::MemberRef member, std::vector<om::ocl::ObjectRef>& out) override;
    // How many lookups ran as a query (tests).
    int QueryCount() const { return queries_; }

private:
    TCatalogPersistence& persistence_;
    int queries_ = 0;
};

// The runtime's evaluator over the catalog model.
class TCatalogEvaluator : public om::ocl::RuntimeEvaluator {
public:
    TCatalogEvaluator(om::System& system, TCatalogPersistence& persistence);

    TCatalogObjectModel& model() { return static_cast<TCatalogObjectModel&>(RuntimeEvaluator::model()); }
    const TCatalogObjectModel& model() const {
        return static_cast<const TCatalogObjectModel&>(RuntimeEvaluator::model());
    }

    // Evaluates an expression of the program. "Class.allInstances->select(attribute = value)" (the value a
    // literal or a variable) over a stored attribute runs as one query with the value bound, wherever it stands
    // in the expression.
    om::ocl::Value Evaluate(const QString& text, const om::ocl::Value& self = {},
                            const om::ocl::Variables& variables = {});
    // How many selections took the query path (tests).
    int QueryEvaluations() const { return model().QueryCount(); }
};

}  // namespace materials

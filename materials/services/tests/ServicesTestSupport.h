#pragma once
// What the tests of the model services share: an object system of the business model and a database writer that
// keeps its "database" in memory.

#include "materials/model/BusinessModel.h"
#include "materials/services/DatabaseLink.h"

#include <QLocale>

#include <functional>
#include <map>

namespace services_test {

// Saves by marking objects saved and remembering the names written; counts writes and what each saw.
class MemoryWriter : public materials::IDatabaseWriter {
public:
    void WriteDirtyObjects(om::System& system) override {
        ++writes;
        if (duringWrite) duringWrite(system);
        if (fail) throw std::runtime_error("the database refused the write");
        writtenObjects += system.dirtyCount();
        for (om::Object* o : system.dirtyObjects()) {
            const bool deleted = o->isDeleted();
            const qint64 id = o->isNew() ? nextId++ : o->dbId();
            if (!deleted && o->classInfo().member(u"name")) stored[id] = o->get(u"name").toString();
            if (deleted) stored.erase(id);
            system.markSaved(o, id);
        }
    }
    bool InDatabaseTransaction() const override { return inTransaction; }

    int writes = 0;
    int writtenObjects = 0;
    bool fail = false;
    bool inTransaction = false;
    qint64 nextId = 100;
    std::map<qint64, QString> stored;
    std::function<void(om::System&)> duringWrite;
};

inline om::Object* NewMaterial(om::System& system, const QString& name) {
    om::Object* m = system.create(u"Material");
    m->set(u"name", name);
    return m;
}

}  // namespace services_test

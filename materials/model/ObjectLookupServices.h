#pragma once
// Lookups of keys and codes that also read the catalog database (FindObjectByKey and the objects by code of
// ModelHelpers.h), and the check that a stored object is still in the catalog.

#include "materials/model/ServiceChain.h"
#include "platform/objectmodel/Object.h"

namespace materials {

class ObjectLookupServices {
public:
    virtual ~ObjectLookupServices() = default;
    // The object that a text key names in a class ("V…" identifiers, "P<id>", "M<serial>", "EK_<key>"): the object
    // space's lookup also reads the database. The model's own: the objects in memory are searched (a malformed
    // "M"/"P" key raises the interpreter's conversion error).
    virtual om::Object* FindObjectByKey(om::System& system, const QString& className, const QString& key);
    // The object of `table` ("MATERIAL", "SORTAMENTEX") whose code is `code`; none when there is none. The object
    // space's reads the row by the code as a bound parameter. The model's own: the objects in memory are searched.
    virtual om::Object* FindObjectByCode(om::System& system, const QString& table, const QString& code);
    // Before a window edits a stored object: raises EObjectsGone naming it when another program deleted it from
    // the catalog (the object has left memory then, as after a refused save). The model's own: no check.
    virtual void ExpectStored(om::Object& object);

    class Forward;
};

// Every member handed on to the services below it in the chain: the base of one that serves a few members.
class ObjectLookupServices::Forward : public ObjectLookupServices {
public:
    explicit Forward(const TServiceChain<ObjectLookupServices>& chain) : chain_(chain) {}
    om::Object* FindObjectByKey(om::System& system, const QString& className, const QString& key) override {
        return Next().FindObjectByKey(system, className, key);
    }
    om::Object* FindObjectByCode(om::System& system, const QString& table, const QString& code) override {
        return Next().FindObjectByCode(system, table, code);
    }
    void ExpectStored(om::Object& object) override { Next().ExpectStored(object); }

protected:
    ObjectLookupServices& Next() const { return chain_.Below(*this); }

private:
    const TServiceChain<ObjectLookupServices>& chain_;
};

}  // namespace materials

#pragma once

#include "platform/objectmodel/ocl/Interpreter.h"

#include <functional>

namespace om::ocl {

// What a lookup needs beyond the object model.
struct LookupServices {
    // The stored form of an outside classifier key: the active classification library's key prefix
    // followed by the key. Unset: the key unchanged.
    std::function<QString(const QString& key)> makeExternalKey;
    // The member of the coatings module's assembly that joins the owner and the coating, whose
    // enumeration item has the item value; none when there is none. Unset: found through the model's
    // ExtApp, Assembly and AssemblyMember members.
    std::function<ObjectRef(ObjectRef owner, ObjectRef coating, const QString& itemValue)> findCoatingMember;
};

// Identifier of the coatings module's ExtApp.
inline constexpr char16_t kCoatingExtAppId[] = u"V8943CC341FC850DD81E8B47B07BDC637";
inline constexpr char16_t kGluingExtAppId[] = u"V5A96DD455A675B43823237A52DE0EED8";

// The class of a model class name (without regard to case); none when unknown.
ClassRef GetObjectClass(const ObjectModel& model, const QString& expressionName);

// The object's model class name, at most 255 characters.
QString GetModelClassName(const ObjectModel& model, ObjectRef object);

// The model object with that database id; none when there is no such object.
ObjectRef GetObjectByBoldId(ObjectModel& model, qint64 id);

// The ExtApp whose objectID is objectId; when there is none, a new ExtApp with that objectID and name (an
// existing one keeps its name). Its assembly list is read before it is returned.
ObjectRef FindOrCreateExtApp(Interpreter& interpreter, const QString& objectId, const QString& name);
// The ExtApps of the coatings and the gluing modules.
ObjectRef GetCoatingExtApp(Interpreter& interpreter);
ObjectRef GetGluingExtApp(Interpreter& interpreter);

// The object a text key names, or none:
// - a measurement class: the element whose id is the key (also "M2", a unit of the catalogue);
// - "M<number>": the live object with that identity number (addrAsInteger), when it is of the class (or a
//   subclass; an assembly member for "CoatingEx", as such members are answered); none for another class;
// - "P<number>": the object with that database id, of the class in the same way; none for another class;
//   an "M" or "P" not followed by a decimal number is no such key ("MM", "PA", "PN-EN 10025-2");
// - a measurement class otherwise: none;
// - class CoatingEx: owner objectID (characters 1-33), coating objectID (34-66), item value (67-);
// - "EK_<key>": the object whose extKey is the stored form of the outside key;
// - otherwise the object whose objectID is the key, first through the model's query (which may read the
//   database), then among the objects already in memory (unsaved objects are found there).
// Keys reach the model as values (bound parameters, expression variables), never as expression text, so
// a key holding a quote or an expression fragment finds nothing and changes nothing.
ObjectRef FindObjectByKey(Interpreter& interpreter, const QString& className, const QString& key,
                          const LookupServices& services = {});
// The object an objectID key named in one of the thread's last lookups over the model, when it still lives, exists
// and carries that key (FindObjectByKey would find it again); none otherwise. A caller that must build an
// interpreter for the lookup asks this first.
ObjectRef RecentObjectByKey(ObjectModel& model, const QString& className, const QString& key);

}  // namespace om::ocl

#pragma once
// The typed view of one object's stored members that the external persistence gives its handlers (the measurement
// manager, the classification engine): the generated persistence adapters over a live object's contents.
//
//   if (auto unit = PersistentOf<IPersistentMeasurementUnit>(object)) unit->Set_designation(QStringLiteral("мм"));

#include "materials/model/BusinessClassesPersistenceAdapters.h"

#include "platform/objectmodel/Object.h"
#include "platform/objectmodel/Persistence.h"

namespace materials {

// The registry of the persistence adapters: every generated adapter under its model class's name, registered once.
const om::AdapterRegistry& PersistenceAdapters();
// What the external persistence hands its handlers for a live object: the adapter registered under the name of
// the object's exact class over the object's contents, asked for the interface `I` of the class the handler
// expects; none when the object is not of that class. Writes through it load the members as read (the object does
// not become dirty); links are by the database ids of objects the system holds.
template <class I> std::shared_ptr<I> PersistentOf(om::Object& object) {
    return om::queryInterface<I>(PersistenceAdapters().create(std::make_shared<om::LiveContents>(object),
                                                              &object.classInfo(),
                                                              std::make_shared<om::LiveValueSpace>(object.objectSystem())));
}

}  // namespace materials

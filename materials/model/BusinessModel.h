#pragma once
// The business model "BusinessClasses": its type system built from the description the classes were generated
// from, and the object systems over it.
//
// The build generates from BusinessClasses.model, into the build tree:
//   materials/model/BusinessClasses.h                    T<Class> and T<Class>List for the 103 classes
//   materials/model/BusinessClassesPersistenceAdapters.h  T<Class>PersistenceAdapter (= IPersistent<Class>)
// Hand-written behaviour of a class: "<Class>.inc" in this folder declares the overrides and methods (it is included
// in the generated class body), a .cpp here defines them. Code-derived members override DeriveMember (and
// ReverseDeriveMember for settable ones), answer for their own members and hand the rest to the ancestor; creation
// defaults and delete preparation override CompleteCreate / PrepareDelete and call the ancestor's first.

#include "materials/model/BusinessClasses.h"

namespace materials {

// The type system of the business model with the generated code's checksum compared, built once. An error (a
// description that does not belong to the generated classes) makes activation refuse.
std::shared_ptr<const om::TypeSystem> BusinessTypeSystem();

// Builds a type system from `description` for the generated classes; what activation checks, for tests and tools.
std::shared_ptr<om::TypeSystem> BuildBusinessTypeSystem(const QString& description);

// A new object system over the business model.
std::unique_ptr<om::System> CreateBusinessSystem();

}  // namespace materials

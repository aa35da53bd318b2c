#pragma once
// The business model "BusinessClasses": its type system built from the description the classes were generated
// from, and the object systems over it.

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

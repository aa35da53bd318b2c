#pragma once
// Typed views of model objects for the hand-written behaviour.

#include "materials/model/BusinessModel.h"

namespace materials {

// The object as a T when it is an object of T's model class or of a subclass; none otherwise. The business
// model's objects are made by its generated classes, so the C++ type answers without a lookup of the class name.
template <class T> T* ModelCast(om::Object* object) {
    return dynamic_cast<T*>(object);
}

}  // namespace materials

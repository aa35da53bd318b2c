#pragma once
// Typed views of model objects for the hand-written behaviour.

#include "materials/model/BusinessModel.h"

namespace materials {

// The object as a T when it is an object of T's model class or of a subclass; none otherwise.
template <class T> T* ModelCast(om::Object* object) {
    return object && object->isA(T::ModelClassName()) ? static_cast<T*>(object) : nullptr;
}

}  // namespace materials

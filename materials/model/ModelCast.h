#pragma once
// Typed views of model objects for the hand-written behaviour.

#include "materials/model/BusinessModel.h"

namespace materials {

namespace detail {

// T's model class in a type system whose objects its generated code makes, found once for the type system last
// asked about; none when the type system's objects are not all made by generated classes.
template <class T> const om::ClassInfo* GeneratedModelClass(const om::TypeSystem& types) {
    thread_local quint64 cachedSerial = 0;
    thread_local const om::ClassInfo* cachedClass = nullptr;
    if (types.serial() == cachedSerial) return cachedClass;
    const om::GeneratedCode* code = types.generatedCode();
    cachedClass = code && code->create ? types.classInfo(T::ModelClassName()) : nullptr;
    cachedSerial = types.serial();
    return cachedClass;
}

}  // namespace detail

// The object as a T when it is an object of T's model class or of a subclass; none otherwise. The business
// model's objects are made by its generated classes, so the model class answers: a walk up the object's class,
// without asking the C++ run time.
template <class T> T* ModelCast(om::Object* object) {
    if (!object) return nullptr;
    const om::ClassInfo* wanted = detail::GeneratedModelClass<T>(object->objectSystem().typeSystem());
    if (!wanted) return dynamic_cast<T*>(object);
    for (const om::ClassInfo* c = &object->classInfo(); c; c = c->superclass)
        if (c == wanted) return static_cast<T*>(object);
    return nullptr;
}

}  // namespace materials

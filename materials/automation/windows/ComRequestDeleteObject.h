#pragma once
// "objectdelete": a client deletes a catalog object with the program's own deletion checks. A group goes with
// everything below it (without a question; objects with links still pass through their deletion window), a leaf
// without its link window, any other object directly; the pending changes are saved. A root document group and a
// classifier node that holds anything are refused, and so is a deletion that left the object in place (a window
// refused or was cancelled): error 106 "Невозможно удалить объект.".

namespace om {
class Object;
}

namespace materials {

class TComRequestEvaluator;

// Whether the request may try to delete the object at all.
bool MayDeleteOnRequest(om::Object* object);
void RequestObjectDelete(TComRequestEvaluator& e);

}  // namespace materials

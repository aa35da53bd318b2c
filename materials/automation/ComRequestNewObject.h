#pragma once
// "objectnew": one catalog object of a named class made from the request's attributes (a group of any tree, a
// document, a material, a shape or processing, a sortament with its size properties and materials, a sortament
// instance), optionally completed by the user in the class's own editor before its key is answered. All that a
// request makes is one edit: a request that fails leaves nothing behind.

namespace materials {

class TComRequestEvaluator;

void RequestObjectNew(TComRequestEvaluator& e);

}  // namespace materials

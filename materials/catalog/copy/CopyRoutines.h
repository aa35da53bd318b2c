#pragma once
// Copying the list members of a catalog object onto a new copy of it, as the copy window runs them: property
// values, the materials of a sortament with their TU documents, the defined sizes of a sortament with their order
// numbers, the substitutes of a material with their descriptions; and single attributes and links. Every routine
// works in the target's object system, only appends to the target and writes nothing to the database.

#include "platform/objectmodel/System.h"

#include <QString>

#include <vector>

namespace materials {

// For every value, in order, a new value made from it (definition, value, context, set items) owned by Target.
void CopyPropValues(om::Object* target, const std::vector<om::Object*>& values);
// For every SortamentMaterial link, in order: its material added to Target's materials, and Target's link for it
// given the source link's TU document (none when it has none). Links without a material are skipped.
void CopySortamentMaterials(om::Object* target, const std::vector<om::Object*>& links);
// For every SortamentPropDef link, in order: its definition added to Target's defined sizes, and Target's link
// given the source link's order number (options) as it is.
void CopySortamentPropDefs(om::Object* target, const std::vector<om::Object*>& links);
// For every Substitution link, in order: its substituting material added to Target's substitutes, and Target's
// new link given a copy of the source link's description (none when it has none).
void CopySubstitutions(om::Object* target, const std::vector<om::Object*>& links);
// The member of that name of the object; raises the runtime's error when the object has none.
const om::MemberInfo& GetMemberClass(om::Object* object, const QString& name);
// An attribute or a single link of Target takes Source's value (a link: the same object); any other member is
// left alone.
void CopyMemberValue(om::Object* target, om::Object* source, const QString& name);

}  // namespace materials

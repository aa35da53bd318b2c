#pragma once
// The classifier and group requests: "classifier" (the group tree of a group class), "groupmembers" (the leaves of
// a group), and the interactive choices "selectgroup" and "selectproperty" ("selectcontext" is with the property requests) in the program's modal
// windows, kept above the client's window; and the favourites: "selected" (a favourite chosen in "Избранное") and
// "addtoselected".

namespace materials {

class TComRequestEvaluator;

void RequestClassifier(TComRequestEvaluator& e);
void RequestGroupMembers(TComRequestEvaluator& e);
void RequestSelectGroup(TComRequestEvaluator& e);
void RequestSelectProperty(TComRequestEvaluator& e);
void RequestSelected(TComRequestEvaluator& e);
void RequestAddToSelected(TComRequestEvaluator& e);

}  // namespace materials

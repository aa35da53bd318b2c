#pragma once
// The classifier and group requests: "classifier" (the group tree of a group class) and "groupmembers" (the leaves
// of a group). The choices in the program's windows ("selectgroup", "selectproperty") and the favourites
// ("selected", "addtoselected") are the windows' layer's (materials/automation/windows/WindowRequests.h).

namespace materials {

class TComRequestEvaluator;

void RequestClassifier(TComRequestEvaluator& e);
void RequestGroupMembers(TComRequestEvaluator& e);

}  // namespace materials

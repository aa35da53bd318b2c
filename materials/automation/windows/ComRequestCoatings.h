#pragma once
// Coatings for automation clients: "selectcoating" lets the user choose a coating assignment in the coatings
// module (select mode, positioned at the client's location) or, without the dialog, resolves the location, and
// answers the assignment's member.

namespace materials {

class TComRequestEvaluator;

void RequestSelectCoating(TComRequestEvaluator& e);

}  // namespace materials

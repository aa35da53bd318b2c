#pragma once
// The lists and trees of the codification model the codification windows show.

namespace materials {

class TCatalogSpace;
class TExpressionListModel;
struct TTreeDescription;

// The tree of codification groups: the roots (all of them, or those with a code), each group's members, ordered by
// code then name or by name then code; a node reads "code - name" or "name - code".
TTreeDescription CodificationGroupTreeDescription(bool orderByCode, bool onlyCodedRoots);

// A list of a whole extent ("CodificationTemplate.allInstances..."): a list model reads only with a root, and the
// material topic, always there, is the one its expression is evaluated on.
void ShowExtentList(TExpressionListModel& list, TCatalogSpace& space);

}  // namespace materials

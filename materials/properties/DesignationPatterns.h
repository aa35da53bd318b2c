#pragma once
// Operations on whole designation patterns: giving an object its pattern, rebuilding the designations a pattern
// decides, copying a pattern between owners (with the check whether the copy may be made), and writing the layout
// of the visual pattern control back into the pattern's field definitions.

#include "materials/model/BusinessModel.h"

#include <QString>

#include <vector>

namespace materials {

// The four blocks of fields of the visual pattern control, each in its order on the screen.
struct TPatternLayout {
    std::vector<TFieldDef*> Left;
    std::vector<TFieldDef*> Top;
    std::vector<TFieldDef*> Bottom;
    std::vector<TFieldDef*> Right;
};

// A sortament or a document without a pattern gets a new one (to be recalculated).
void EnsureDesignationPattern(TPropHavingObject* object);
// When the pattern was created or changed: queues its owner with the designation builder and, for a sortament
// (whose typo-size designations the pattern decides), runs the builder now with the update flag given. The need
// to recalculate is cleared in any case; another owner stays queued until the builder next runs.
void RecalculatePatternDesignations(TDesignationPattern* pattern, bool updateDatabase);

// The refusal text of copying the source owner's pattern to the target owner (translated); empty when the copy
// may be made.
QString CheckDesignationPatternCopy(TPropHavingObject* sourceOwner, TPropHavingObject* targetOwner);
// Replaces the target's fields with copies of the source's, chained in the source's layout, and copies the
// deleteLeadingPrefix and hideEmptySizes flags.
void CopyDesignationPattern(TDesignationPattern* source, TDesignationPattern* target);
// Chains the pattern's fields as the control lays them out (a new fraction line when needed); the sort order
// (numb) of existing fields stays.
void ApplyPatternControl(TDesignationPattern* pattern, const TPatternLayout& layout);

}  // namespace materials

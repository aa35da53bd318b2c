/*
 * Rewrites the field tree of a designation pattern and recalculates designations when the pattern
 * is flagged for it. Copying a pattern and applying an edited one both end in layOut, which turns
 * four ordered field lists into links, alignments and numbers. CopyDesignationPattern checks only
 * for null and identical patterns, so CheckDesignationPatternCopy has to be asked beforehand.
 * Neither rewriting function assigns NeedRecalculateDesignations, which
 * RecalculatePatternDesignations needs set before it does any work.
 */
#include "materials/properties/DesignationPatterns.h"

#include "materials/foundation/Localizer.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/space/ObjectSpace.h"
#include "materials/properties/DesignationBuilder.h"
#include "materials/properties/Designations.h"

#include <set>

namespace materials {

namespace {

const TResourceString rsIncompatiblePatterns{"Несовместимые типы шаблонов обозначений!"};
const TResourceString rsPatternIntoItself{"Нельзя копировать шаблон обозначения сам в себя!"};
const TResourceString rsMissingProperties{"Отсутствует требуемый набор свойств!"};
const TResourceStringRegistration patternTexts{"Designations",
                                               {&rsIncompatiblePatterns, &rsPatternIntoItself, &rsMissingProperties}};

// Chains fields one after another from `previous` (none: the first is the pattern's first field); the first of
// the chain gets `firstAlignment` when it follows something, the others 1. Each gets the next native number.
TFieldDef* chainFields(const std::vector<TFieldDef*>& fields, TFieldDef* previous, int firstAlignment, qint32& counter) {
    bool first = true;
    for (TFieldDef* field : fields) {
        field->setBasedOn(previous);
        field->setNativeNumb(counter++);
        // Without a predecessor the alignment is 0 whatever firstAlignment says. A left part A, B
        // gets 0, 1; a top part C, D hanging from the line gets 2, 1.
        field->setAlignment(previous ? (first ? firstAlignment : 1) : 0);
        previous = field;
        first = false;
    }
    // An empty list hands `previous` back unchanged, so an empty left part yields null and the
    // line becomes the first field.
    return previous;
}

// A fraction line after the last left field (or first of all when the left part is empty).
TFieldDef* createLine(TDesignationPattern* pattern, TFieldDef* lastLeft) {
    auto* line = pattern->objectSystem().create<TFieldDef>();
    // Type 4 marks the line; ApplyPatternControl finds the old line by it. The line takes no
    // native number from the counter.
    line->setFieldType(4);
    line->setDesignationPattern(pattern);
    line->setBasedOn(lastLeft);
    line->setAlignment(lastLeft ? 1 : 0);
    return line;
}

// Lays the blocks out: left chain, then (when anything stands after the left part) the line with the top, bottom
// and right chains hanging from it. A right part without a fraction still hangs from a line: a right field that
// followed nothing would be a second first field of the pattern.
void layOut(TDesignationPattern* pattern, const TPatternLayout& layout) {
    // One counter runs through all four parts: left A, B, top C, bottom D and right E get 0, 1, 2,
    // 3, 4.
    qint32 counter = 0;
    TFieldDef* lastLeft = chainFields(layout.Left, nullptr, 0, counter);
    if (layout.Top.empty() && layout.Bottom.empty() && layout.Right.empty()) return;
    TFieldDef* line = createLine(pattern, lastLeft);
    // All three chains start from the same line, so only the alignment of their first field (2, 3
    // or 1) tells them apart.
    chainFields(layout.Top, line, 2, counter);
    chainFields(layout.Bottom, line, 3, counter);
    chainFields(layout.Right, line, 1, counter);
}

std::vector<TFieldDef*> copiesOf(const std::vector<TFieldDef*>& fields, TDesignationPattern* target) {
    std::vector<TFieldDef*> copies;
    for (TFieldDef* field : fields) {
        TFieldDef* copy = TFieldDef::CreateFrom(field);
        // Only the owning pattern is set here; layOut links and numbers the copies afterwards.
        copy->setDesignationPattern(target);
        copies.push_back(copy);
    }
    return copies;
}

}  // namespace

void EnsureDesignationPattern(TPropHavingObject* object) {
    if (!object || object->designationPattern()) return;
    auto* pattern = object->objectSystem().create<TDesignationPattern>();
    pattern->setOwner(object);
    pattern->NeedRecalculateDesignations = true;
}

void RecalculatePatternDesignations(TDesignationPattern* pattern, bool updateDatabase) {
    if (!pattern) return;
    if (pattern->NeedRecalculateDesignations) {
        TDesignationBuilder& builder = GetDesignationBuilder();
        builder.Clear();
        TPropHavingObject* owner = pattern->owner();
        builder.AddObject(owner);
        // For an owner that is not a Sortament nothing is executed, yet the flag is still cleared
        // below.
        if (owner && owner->isA(u"Sortament")) {
            builder.UpdateDatabase = updateDatabase;
            om::System& system = pattern->objectSystem();
            TObjectSpace* space = GetObjectSpace(&system);
            // The undo manager is passed only if the object space works on the pattern's own
            // system; otherwise the builder gets null.
            builder.Execute(system, space && space->GetSystem() == &system ? space->UndoManager() : nullptr, 2);
        }
    }
    pattern->NeedRecalculateDesignations = false;
}

QString CheckDesignationPatternCopy(TPropHavingObject* sourceOwner, TPropHavingObject* targetOwner) {
    // The class descriptors are compared by address, so both owners must be of exactly the same
    // class.
    if (!sourceOwner || !targetOwner || &sourceOwner->classInfo() != &targetOwner->classInfo())
        return TranslateDesignationText(rsIncompatiblePatterns.Loaded());
    if (sourceOwner->designationPattern() == targetOwner->designationPattern())
        return TranslateDesignationText(rsPatternIntoItself.Loaded());
    auto* source = ModelCast<TSortament>(sourceOwner);
    auto* target = ModelCast<TSortament>(targetOwner);
    if (source && target && source->designationPattern()) {
        std::set<om::Object*> available;
        for (TPropDef* propDef : target->propDef()) available.insert(propDef);
        for (TFieldDef* field : source->designationPattern()->fieldDef()) {
            TPropDef* propDef = field->propDef();
            // Fields with no property, or with the hidden one, ask nothing of the target. If the
            // others use P1 and P2 and the target has only P1, the copy is refused.
            if (!propDef || propDef->objectID() == QString::fromUtf16(kHiddenPropDefObjectID)) continue;
            if (!available.count(propDef)) return TranslateDesignationText(rsMissingProperties.Loaded());
        }
    }
    return QString();
}

void CopyDesignationPattern(TDesignationPattern* source, TDesignationPattern* target) {
    if (!source || !target || source == target) return;
    // The list is copied because deleting changes the original; a field already deleted when its
    // turn comes is skipped.
    const std::vector<om::Object*> old = target->list(u"fieldDef").items();
    for (auto it = old.rbegin(); it != old.rend(); ++it)
        if (!(*it)->isDeleted()) (*it)->deleteObject();
    TPatternLayout copy;
    copy.Left = copiesOf(LeftSequence(source), target);
    copy.Top = copiesOf(TopSequence(source), target);
    copy.Bottom = copiesOf(BottomSequence(source), target);
    copy.Right = copiesOf(RightSequence(source), target);
    layOut(target, copy);
    target->setDeleteLeadingPrefix(source->deleteLeadingPrefix());
    target->setHideEmptySizes(source->hideEmptySizes());
}

void ApplyPatternControl(TDesignationPattern* pattern, const TPatternLayout& layout) {
    if (!pattern) return;
    // Searching from the end, at most one line is deleted, since layOut creates a new one when it
    // is needed.
    std::vector<om::Object*> fields = pattern->list(u"fieldDef").items();
    for (auto it = fields.rbegin(); it != fields.rend(); ++it)
        if (static_cast<TFieldDef*>(*it)->fieldType() == 4) {
            (*it)->deleteObject();
            break;
        }
    fields = pattern->list(u"fieldDef").items();
    // All old links go before new ones are set, so turning A, B into B, A never meets a leftover
    // link.
    for (om::Object* field : fields) static_cast<TFieldDef*>(field)->setBasedOn(nullptr);
    // A pattern left with no fields gets a single blank one, and the layout is not used.
    if (fields.empty()) {
        auto* field = pattern->objectSystem().create<TFieldDef>();
        field->setDesignationPattern(pattern);
        field->setNativeNumb(0);
        field->setNumb(0);
        return;
    }
    // The layout's fields are relinked in place, not copied, so they must be this pattern's own
    // surviving fields.
    layOut(pattern, layout);
}

}  // namespace materials

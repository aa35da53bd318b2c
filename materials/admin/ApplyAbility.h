#pragma once
// Applicability of catalog objects. The user sets it on materials (the flag `ability`, "Применяемость") and, through
// their status, on sortament instances; every other object whose use follows from them carries the computed mark
// (bit 8 of `options`): sortament-material pairs, sortaments, materials, documents, shapes, processings and the
// groups above them. The list collects what changed between two saves and recomputes the marks in five passes.
//
//   TApplyAbilityList& list = GetApplyAbilityList();   // one per process; the model's "applicability" list feeds it
//   list.AddMaterial(material, false);
//   list.Apply(nullptr, false, false);                 // the marks follow; the list is empty afterwards

#include "platform/objectmodel/Object.h"

#include <QString>

#include <functional>
#include <vector>

namespace materials {

class TCustomProgressIndicator;

// The computed mark of applicability in `options`, and the composite mark beside it.
inline constexpr int kAbilityBit = 8;
inline constexpr int kCompositeBit = 32;
// Statuses of a sortament instance; below 2 an instance is usable.
enum TSortamentExStatus : int { sesAllowed = 0, sesRestricted = 1, sesForbidden = 2 };

// The translated texts of the three statuses.
QString SortamentExStatusText(int status);

// Whether an object carries the computed mark (bit 8 of `options`); false for objects without `options`.
bool IsAbilityMarked(om::Object* object);
// Sets or clears bit `bit` of `options`; nothing is written when it already holds the value.
void SetOptionsBit(om::Object* object, int bit, bool on);
// Whether the member holds a change not yet saved (what the follow-up after a save looks at).
bool MemberModified(om::Object* object, const om::MemberInfo& member);

// The instances of an object with status below 2 / equal to 2: a pair's own; else those of its pairs
// (`sortamentMaterial` of materials, sortaments and TU documents); with a path, of the pairs of the objects the
// dotted path reaches ("material", "sortament").
int CountUsableSortamentEx(om::Object* object, const QString& path = {});
int CountForbiddenSortamentEx(om::Object* object, const QString& path = {});
bool HasUsableSortamentEx(om::Object* object, const QString& path = {});

class TApplyAbilityList {
public:
    bool Enabled = true;
    // Told when a recomputation has finished (the main window repaints its active tree).
    std::function<void()> OnApplied;

    // Lists a property-having object once (nothing for none, a deleted object or another kind of object); forced
    // (or a material whose flag is on) marks it to be applicable whatever its members say.
    void AddMaterial(om::Object* object, bool forced);
    // Lists what the unsaved changes of an object affect.
    void AddChanged(om::Object* object);
    // Recomputes the marks of the listed objects and of what depends on them, then empties the list. forceAll makes
    // every reached object applicable; with switchOnMaterials every listed material's flag is switched on too.
    void Apply(TCustomProgressIndicator* indicator, bool forceAll, bool switchOnMaterials);
    // Asks about the materials whose flag no longer matches their instances: those of the changed instances among
    // the dirty objects and those the list holds.
    void ReviewMaterials(const std::vector<om::Object*>& dirtyObjects);
    void Clear();
    // Drops the object when it is listed (it is being freed).
    void Remove(om::Object* object);

    int Count() const { return int(list_.size()); }
    const std::vector<om::Object*>& Objects() const { return list_; }
    bool IsForced(om::Object* object) const;

private:
    // Marks of a listed object (the object's transient tag in the original program).
    enum : unsigned { kListed = 64, kForced = 1 };
    // The marks by object, in one table probed from the object's place (the list may hold every instance of a
    // catalog: a node a mark would cost more than the mark).
    class TMarks {
    public:
        unsigned& operator[](om::Object* object);  // 0 when the object has none yet
        unsigned value(om::Object* object) const;
        void clear();

    private:
        struct TSlot {
            om::Object* Object = nullptr;
            unsigned Mark = 0;
        };
        size_t place(const om::Object* object) const;
        void grow();
        std::vector<TSlot> slots_;
        size_t used_ = 0;
    };
    // What AddMaterial asks of an object's class, kept for the class of the last object (a list is mostly runs of
    // one class: the instances of a catalog).
    struct TClassKind {
        quint64 TypeSystem = 0;
        const om::ClassInfo* Class = nullptr;
        bool Holder = false;
        bool Material = false;
    };
    const TClassKind& KindOf(om::Object* object);

    std::vector<om::Object*> list_;
    TMarks marks_;
    TClassKind kind_;
};

// The list of the process, made on first use.
TApplyAbilityList& GetApplyAbilityList();

// The material editor's confirmations before its flag changes; true when the change may go on. Switching on a
// material whose instances are all forbidden offers to allow them (Yes sets their status to 0); switching off a
// material with usable instances warns that they will be forbidden (Yes sets their status to 2).
bool ConfirmMaterialAbilityOn(om::Object* material);
bool ConfirmMaterialAbilityOff(om::Object* material);
// The materials whose flag does not match their instances: with more than one the review window "Велмира"; with one
// whose flag is on, the question whether to switch it off.
void ReviewMaterialsAbility(const std::vector<om::Object*>& materials);


}  // namespace materials

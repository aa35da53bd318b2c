#pragma once
// The plan of deleting one object with its large dependent sets: the instances, typo-sizes and pairs of a
// sortament, the instances and pairs of a material or TU document, the values of a property definition and the
// tools' values of an object are deleted group by group before the object itself, with thinned progress reports.
//
//   TObjectDetail detail;
//   detail.SetObject(sortament);
//   detail.DeleteWithDetails(&progress);   // progress may be none

#include "platform/objectmodel/Object.h"
#include "platform/objectmodel/System.h"

#include <QString>

#include <unordered_set>
#include <vector>

namespace materials {

class TApplyAbilityList;
class TUndoManager;

struct TObjectDetailGroup {
    QString Caption;
    std::vector<om::Object*> Objects;
};

// What a deletion with details reports, in this order: BeginDelete, for each group BeginGroup, Step after each
// deleted object, EndGroup; then EndDelete.
class IDeleteObjectProgress {
public:
    virtual ~IDeleteObjectProgress() = default;
    virtual void BeginDelete() = 0;
    virtual void EndDelete() = 0;
    virtual void BeginGroup(const TObjectDetailGroup& group) = 0;
    virtual void EndGroup(const TObjectDetailGroup& group) = 0;
    virtual void Step(int done) = 0;
};

class TObjectDetail {
public:
    enum : int { odDeleteGroups = 1 };

    // Another object resets the plan.
    void SetObject(om::Object* object);
    om::Object* Object() const { return object_; }
    int Options = odDeleteGroups;
    bool Built() const { return built_; }
    // Lists what the object's deletion may make non-applicable, then the detail groups (a group is formed only of
    // two objects or more).
    void Build();
    const std::vector<TObjectDetailGroup>& Groups() const { return groups_; }
    // Deletes the groups, the last object of each first, then the object; the plan is empty afterwards. Nothing
    // without an object or without odDeleteGroups.
    void DeleteWithDetails(IDeleteObjectProgress* progress);

private:
    void AddGroup(const char* caption, std::vector<om::Object*> objects);

    om::Object* object_ = nullptr;
    bool built_ = false;
    std::vector<TObjectDetailGroup> groups_;
};

// Lists in the applicability list (not forced) everything whose applicability may change when the object goes:
// its group; for a sortament the material and TU document of each pair, its document, shape and processing; for a
// material the sortament and TU document of each pair and its document; for a TU document the material and
// sortament of each pair; for a typo-size value the pair of each of its instances.
void CollectAbilityDependents(om::Object* object, TApplyAbilityList& list);

// The objects deleted while it lives, cascades included: an object a cascade took (and may have freed) is never
// touched again.
class TDeletionWatch : public om::SystemObserver {
public:
    explicit TDeletionWatch(om::System& system);
    ~TDeletionWatch() override;
    TDeletionWatch(const TDeletionWatch&) = delete;
    TDeletionWatch& operator=(const TDeletionWatch&) = delete;
    void objectDeleting(om::Object& object) override;
    // Deleted while watched, or deleted already.
    bool Gone(om::Object* object) const;

private:
    om::System& system_;
    std::unordered_set<om::Object*> deleted_;
};

// The members of a list member of an object (none when the object has no such member), deleted ones left out.
std::vector<om::Object*> ObjectsOf(om::Object* object, QStringView member);
// The text an object is shown by: its display value, for a document proxy its document's name and title.
QString DeletionObjectText(om::Object* object);
// The undo manager that saves the object's changes: its object space's, else that of the catalog window showing its
// system; none for a catalog in memory alone.
TUndoManager* DeletionUndoManager(om::Object* object);
// The model's judgements, false when the object or its model cannot answer.
bool ObjectIsFat(om::Object* object);
bool ObjectHasLinks(om::Object* object);

}  // namespace materials

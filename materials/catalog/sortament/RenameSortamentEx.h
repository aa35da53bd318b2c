#pragma once
// The stored name of a sortament instance is a copy of its derived designation, which reads many other objects:
// the TU document's designation pattern and its fields, the instance's code and property values, the typo-size,
// the sortament, the material, the documents, designation enumeration items and the masks of pattern fields. The
// rename list keeps the instances whose stored name may have gone stale and later writes their new names.
//
// One list per process. The post-save follow-up offers every changed object to CollectAffected (not forced) and
// then calls ApplyRenames and Clear; the model's "rename" follow-up collects with Force; the instance frame
// removes the instances it deletes; the object space hands it the connection string when it connects.
//
//   TRenameSortamentExList& list = RenameSortamentExList();
//   list.DirectWrite = true;                 // mass synchronisation: names written by SQL, clean instances let go
//   list.CollectAffected(changedObject, false);
//   list.ApplyRenames(&indicator);
//   list.Clear();
//   list.DirectWrite = false;
//
// The settings window sets the two switches: DirectWrite while it saves after the user agreed to synchronise
// the designations, WatchMaskKeys to the user's answer when the pattern masks changed (the post-save follow-up
// sets it back to true).

#include "materials/foundation/ConnectionString.h"
#include "materials/model/ModelHelpers.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <unordered_set>
#include <vector>

namespace om {
class Object;
class System;
}  // namespace om

namespace materials {

class TCustomProgressIndicator;

class TRenameSortamentExList {
public:
    TRenameSortamentExList();
    ~TRenameSortamentExList();
    TRenameSortamentExList(const TRenameSortamentExList&) = delete;
    TRenameSortamentExList& operator=(const TRenameSortamentExList&) = delete;

    // Names written by "UPDATE SORTAMENTEX SET NAME = :NAME WHERE BOLD_ID = :BOLD_ID" on the list's own
    // connection for instances without unsaved changes, which are then read again from the database on next use;
    // other instances (and every instance while no connection is set) are renamed through the model. Off by default.
    bool DirectWrite = false;
    // Changed configuration keys of the designation-pattern masks collect every instance of a masked field's
    // pattern. On by default.
    bool WatchMaskKeys = true;
    // Whether the post-save follow-up collects at all. Always on.
    bool Active = true;

    // Appends an instance that is not deleted and not held yet.
    void Add(om::Object* instance);
    // Evaluates a model expression on the object and adds every sortament instance of the result. Errors of the
    // evaluation are raised (om::ocl::Error).
    void AddByExpression(om::Object* object, const QString& expression);
    // Adds the instances whose name a change of the object may affect. Without Force only the changes since the last
    // save count, and a deleted object (other than a configuration key) adds nothing.
    void CollectAffected(om::Object* object, bool force);
    // Writes the new names of the held instances in order (the list stays filled: the caller clears it). An
    // instance whose renaming fails is skipped. The indicator may be null.
    void ApplyRenames(TCustomProgressIndicator* indicator);
    // Points the list's own connection at the catalog (or at another one); it opens when the list first writes a
    // name directly, and a catalog it cannot open then leaves the renaming to the model. An empty value (Text empty)
    // closes it.
    void SetConnection(const TConnectionParams& connection);
    const TConnectionParams& Connection() const { return connection_; }
    // Empties the list.
    void Clear();
    // Drops the instance when it is held.
    void Remove(om::Object* instance);
    // Empties the list without touching its objects or their system (the system is already gone).
    void Forget();

    int Count() const { return int(items_.size()); }
    const std::vector<om::Object*>& Items() const { return items_; }
    bool Contains(const om::Object* instance) const { return marked_.count(instance) > 0; }
    // The derived name as it is stored (SortamentExStoredName of the model).
    static QString StoredNameOf(const QString& derivedName) { return SortamentExStoredName(derivedName); }

private:
    class TDeletionWatch;
    void Watch(om::System& system);
    void Unwatch();

    std::vector<om::Object*> items_;
    std::unordered_set<const om::Object*> marked_;
    std::unique_ptr<TDeletionWatch> watch_;
    om::System* watched_ = nullptr;
    // The connection opened when it is first needed; false when it failed (until the list is pointed anew).
    bool OpenConnection();
    TConnectionParams connection_;
    bool openFailed_ = false;
    QString connectionName_;
    QSqlDatabase database_;
};

// The process-wide list.
TRenameSortamentExList& RenameSortamentExList();

}  // namespace materials

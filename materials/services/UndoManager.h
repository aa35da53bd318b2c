#pragma once
// The undo manager of an object space: the edit transactions that bracket every change of model objects.
//
//   TUndoManager undo(QStringLiteral("CustomDummy"));   // a transient class of the model
//   undo.SetSystemHandle(&system, &writer);              // writer: the object space's IDatabaseWriter
//   undo.OnChange = [](TUndoManager&, quint8 kind) { ... };
//   undo.Start();                 // pending changes are written first when no transaction is open
//   ...change objects...
//   undo.Commit();                // or RollBack(), or MakePersistent(); exactly one per Start, on every path
//   undo.UpdateDatabase();        // outside transactions: writes pending changes
//
// Changes reach the database only through the writer: when the outermost transaction begins and ends, and on
// UpdateDatabase outside transactions. A write that fails leaves memory as the catalog holds it: every change
// since the last write that succeeded is undone (a write that succeeds outside any transaction clears the blocks:
// nothing stored is taken back), what stays changed is discarded (stored objects are read anew),
// objects the catalog no longer holds (EObjectsGone) leave memory, objects whose deletion met rows another program
// linked to them (EObjectsLinked) and objects another program changed since they were read (EObjectsChanged) read
// anew, links included; no transaction stays open, and the error passes on.

#include "materials/foundation/Exception.h"
#include "materials/services/DatabaseLink.h"
#include "materials/services/UndoHandler.h"

#include <QStringList>

#include <exception>
#include <functional>
#include <memory>

namespace materials {

// Kinds of OnChange, also the argument of Finish.
enum TUndoChangeKind : quint8 {
    uckCommit = 0,          // the current transaction is being committed
    uckRollBack = 1,        // the current transaction is being rolled back
    uckUpdateDatabase = 2,  // pending changes are about to be written to the database
};

// More dirty objects than this are saved under the long-operation window.
inline constexpr int kLongUpdateThreshold = 200;

class TUndoManager {
public:
    using TChangeEvent = std::function<void(TUndoManager& sender, quint8 kind)>;

    explicit TUndoManager(const QString& markerClassName);
    ~TUndoManager();
    TUndoManager(const TUndoManager&) = delete;
    TUndoManager& operator=(const TUndoManager&) = delete;

    // Keeps the system and its writer (none: changes are never written) and enables recording.
    void SetSystemHandle(om::System* system, IDatabaseWriter* writer = nullptr);
    om::System* GetSystem() const { return m_system; }
    TBoldUndoHandler* GetUndoHandler() const { return m_handler.get(); }
    IDatabaseWriter* GetWriter() const { return m_writer; }

    // Opens a transaction. The label names the caller; it has no effect.
    void Start(const QString& label = {});
    void Commit();
    void RollBack();
    void MakePersistent();
    // Writes pending changes unless a transaction is open.
    void UpdateDatabase();
    // Deleted objects whose rows a statement of the program has already deleted (and committed): memory frees them
    // as a saved deletion does, with nothing left to write for them, and the blocks forget them. Objects not
    // deleted, or deleted but never stored, are left as they are.
    void DeletedInCatalog(const std::vector<om::Object*>& objects);

    // The pending changes were written outside any transaction (by the manager or by the object space at its
    // close): the blocks that recorded them are cleared, so that neither a roll-back nor the taking back of a later
    // write that fails reaches what the catalog now holds. Inside a transaction nothing changes.
    void ChangesStored();

    bool InTransaction() const { return m_level > 0; }
    // Whether a roll-back is going on (its closing write of what was made persistent included).
    bool RollingBack() const { return m_rollingBack; }
    int Level() const { return m_level; }
    int GetDirtyCount() const;
    // Asks whether the changes may be dropped; True when the caller may roll back. Bit 0 of Flags: only the
    // changes of the innermost transaction count; clear: every unsaved change not made persistent.
    bool ConfirmCancel(quint8 flags);

    TChangeEvent OnChange;

    // The number of dirty objects recorded in the undo block at Index.
    int CountDirtyInBlock(int index) const;

    // The lines that name the unsaved changes (the object space's PendingChangesText), read before a failed write
    // takes them back; what the last failed write did not store, as they named it.
    std::function<QStringList()> UnsavedChanges;
    const QStringList& NotSaved() const { return m_notSaved; }

    // Objects another program deleted, met outside a save (a window about to edit one): outside a transaction they
    // leave memory as after a refused save (no block holds them then); inside one they stay until its write fails.
    void ForgetGone(const EObjectsGone& gone);

private:
    void Finish(quint8 kind);
    void DoCommit();
    void DoRollBack();
    void DoUpdateDatabase();
    void LongUpdateDatabase();
    void WriteDirty();
    void TakeBackUnsaved(std::exception_ptr failure);
    void MarkerStep();
    void ClearBlocks();
    // A stored object reads anew on its next use: its stored attributes (where they may be let go) and its links.
    void ReadAnew(qint64 id);
    TBoldUndoHandler& Handler() const;

    QString m_markerClassName;
    om::System* m_system = nullptr;
    IDatabaseWriter* m_writer = nullptr;
    std::unique_ptr<TBoldUndoHandler> m_handler;
    std::vector<om::Object*> m_markers;  // deleted once the blocks that recorded them are cleared
    int m_level = 0;
    bool m_rollingBack = false;
    QStringList m_notSaved;
};

// Runs before every merge of two undo blocks: every object that Later holds a record of and Earlier does not
// gets a record in Earlier with Later's existence state; records Earlier already has are kept as they are.
void MergeUndoBlocks(TBoldUndoBlock& earlier, TBoldUndoBlock& later);

// The question ConfirmCancel asks (localizer section "UndoManager").
QString CancelChangesQuestion();

}  // namespace materials

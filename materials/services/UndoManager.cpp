#include "materials/services/UndoManager.h"

#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/ScreenCursor.h"
#include "materials/services/LongUpdates.h"

#include <algorithm>
#include <unordered_set>

namespace materials {

QString CancelChangesQuestion() {
    return Tr(QStringLiteral("Отказываетесь от внесенных изменений?"), QStringLiteral("UndoManager"));
}

TUndoManager::TUndoManager(const QString& markerClassName) : m_markerClassName(markerClassName) {}

TUndoManager::~TUndoManager() {
    if (m_handler) m_handler->SetEnabled(false);
}

void TUndoManager::SetSystemHandle(om::System* system, IDatabaseWriter* writer) {
    if (m_handler) m_handler->SetEnabled(false);
    m_handler.reset();
    m_markers.clear();
    m_system = system;
    m_writer = writer;
    if (!m_system) return;
    m_handler = std::make_unique<TBoldUndoHandler>(*m_system);
    m_handler->SetEnabled(true);
}

TBoldUndoHandler& TUndoManager::Handler() const {
    if (!m_handler) throw EMaterialsError(QStringLiteral("The undo manager has no object system"));
    return *m_handler;
}

int TUndoManager::GetDirtyCount() const { return m_system ? m_system->dirtyCount() : 0; }

void TUndoManager::MarkerStep() {
    // The marker is a change of the current block, so the checkpoint always opens a new block.
    m_markers.push_back(m_system->create(m_markerClassName));
    Handler().SetCheckPoint();
}

void TUndoManager::Start(const QString& label) {
    Q_UNUSED(label);
    Handler();
    if (m_level == 0) {
        WriteDirty();
        // Changes made outside transactions are written now and no roll-back reaches them: the blocks that
        // recorded them would only make the oldest block look as if it held changes made persistent.
        ClearBlocks();
        MarkerStep();
    }
    MarkerStep();
    ++m_level;
}

void TUndoManager::Commit() { Finish(uckCommit); }
void TUndoManager::RollBack() { Finish(uckRollBack); }

void TUndoManager::UpdateDatabase() {
    if (m_level == 0) Finish(uckUpdateDatabase);
}

void TUndoManager::Finish(quint8 kind) {
    if ((kind == uckCommit || kind == uckRollBack) && m_level == 0)
        throw EMaterialsError(QStringLiteral("No edit transaction is open"));
    if (GetDirtyCount() > 0 && OnChange) OnChange(*this, kind);
    switch (kind) {
    case uckCommit: DoCommit(); break;
    case uckRollBack: DoRollBack(); break;
    case uckUpdateDatabase:
        if (GetDirtyCount() > kLongUpdateThreshold) LongUpdateDatabase();
        else DoUpdateDatabase();
        break;
    default: break;
    }
}

void TUndoManager::LongUpdateDatabase() {
    TfrmLongUpdates* window = ShowLongOperation(QString(), aviFindFolder);
    const Qt::CursorShape savedCursor = ScreenCursor();
    SetScreenCursor(Qt::BusyCursor);
    window->Page = TfrmLongUpdates::tsAnimate;
    window->Animating = true;
    window->Repaint();
    try {
        DoUpdateDatabase();
    } catch (...) {
        SetScreenCursor(savedCursor);
        HideLongOperation();
        throw;
    }
    SetScreenCursor(savedCursor);
    HideLongOperation();
}

void TUndoManager::DoCommit() {
    TBoldUndoHandler& handler = Handler();
    if (handler.UndoCount() > 1) {
        const int last = handler.UndoCount() - 1;
        // The block below takes the committed one's records (no block stands between the two to check against).
        handler.UndoBlock(last - 1).ValueSpace.TakeLater(handler.UndoBlock(last).ValueSpace);
        handler.MergeBlocks(last - 1, last);
    }
    --m_level;
    if (m_level == 0) {
        Finish(uckUpdateDatabase);
        ClearBlocks();
    }
}

void TUndoManager::DoRollBack() {
    Handler().UndoLatest(m_writer && m_writer->InDatabaseTransaction());
    --m_level;
    if (m_level == 0) {
        // What MakePersistent moved into the oldest block is not undone and is written here.
        const bool outer = m_rollingBack;
        m_rollingBack = true;
        try {
            Finish(uckUpdateDatabase);
        } catch (...) {
            m_rollingBack = outer;
            throw;
        }
        m_rollingBack = outer;
        ClearBlocks();
    }
}

void TUndoManager::MakePersistent() {
    if (m_level == 0) throw EMaterialsError(QStringLiteral("No edit transaction is open"));
    TBoldUndoHandler& handler = Handler();
    const int last = handler.UndoCount() - 1;
    if (last > 0) {
        MergeUndoBlocks(handler.UndoBlock(0), handler.UndoBlock(last));
        handler.MergeBlocks(0, last);
    }
    --m_level;
}

void TUndoManager::DoUpdateDatabase() {
    if (!m_system || GetDirtyCount() == 0 || !m_writer || m_writer->InDatabaseTransaction()) return;
    WriteDirty();
}

// Numbers are written by the writer with the C locale; no setting of the system or of the program changes
// around a save.
void TUndoManager::WriteDirty() {
    if (!m_writer || !m_system || GetDirtyCount() == 0) return;
    std::vector<const om::Object*> deleted;
    m_system->forEachDirty([&deleted](om::Object* o) {
        if (o->isDeleted()) deleted.push_back(o);
    });
    try {
        m_writer->WriteDirtyObjects(*m_system);
    } catch (...) {
        // Nothing of a failed write is in the catalog, so nothing of it stays in memory either: a later write (of
        // this program, for another client or another window) must not store what was refused here.
        TakeBackUnsaved(std::current_exception());
        throw;
    }
    m_notSaved.clear();
    // A saved deletion frees the object: the blocks forget it.
    if (!deleted.empty()) {
        const std::vector<om::Object*> still = m_system->dirtyObjects();
        const std::unordered_set<const om::Object*> dirty(still.begin(), still.end());
        std::unordered_set<const om::Object*> gone;
        for (const om::Object* o : deleted)
            if (!dirty.count(o)) gone.insert(o);
        m_handler->ForgetObjects(gone);
    }
    ChangesStored();
}

void TUndoManager::ChangesStored() {
    // Inside a transaction the blocks still serve its roll-back; outside one they only recorded what is stored now.
    if (m_level == 0 && m_handler) ClearBlocks();
}

void TUndoManager::DeletedInCatalog(const std::vector<om::Object*>& objects) {
    if (!m_system) return;
    std::unordered_set<const om::Object*> gone;
    for (om::Object* o : objects)
        if (o && o->isDeleted() && !o->isNew() && !gone.count(o)) {
            gone.insert(o);
            m_system->markSaved(o, o->dbId());
        }
    if (m_handler && !gone.empty()) m_handler->ForgetObjects(gone);
}

void TUndoManager::TakeBackUnsaved(std::exception_ptr failure) {
    // What was not stored is told (a lost connection names it to the user) before memory forgets it.
    m_notSaved = UnsavedChanges ? UnsavedChanges() : QStringList();
    TBoldUndoHandler& handler = Handler();
    // Every change since the last write that succeeded is recorded in the blocks (they are cleared only after
    // one): undone from the latest to the oldest, the objects hold again what the catalog holds.
    while (handler.UndoCount() > 0) {
        try {
            handler.UndoLatest(false);
        } catch (...) {
            break;  // what the blocks could not put back is read anew below
        }
    }
    ClearBlocks();
    handler.SetEnabled(false);
    // What stays changed (a new object no block saw made, a flag an undo does not clear) is taken back, stored
    // objects counting as read again.
    for (om::Object* o : m_system->dirtyObjects())
        if (!o->isNew()) m_system->discardChanges(o);
    // New objects go, each with the others it takes along (its parts).
    m_system->discardNewObjects();
    // Objects the catalog no longer holds leave memory as a saved deletion would.
    try {
        std::rethrow_exception(failure);
    } catch (const EObjectsGone& gone) {
        for (qint64 id : gone.Ids())
            if (om::Object* o = m_system->objectByDbId(id)) m_system->forgetObject(o);
    } catch (const EObjectsLinked& linked) {
        // Objects whose deletion found rows another program linked to them read anew, those links with them: the
        // next deletion of them sees and takes along what this one did not know.
        for (const auto& [id, role] : linked.Links()) ReadAnew(id);
    } catch (const EObjectsChanged& changed) {
        // Objects another program changed since they were read read anew: the user sees the other program's values.
        for (qint64 id : changed.Ids()) ReadAnew(id);
    } catch (...) {
    }
    handler.SetEnabled(true);
    m_level = 0;
}

void TUndoManager::ForgetGone(const EObjectsGone& gone) {
    if (!m_system || InTransaction()) return;
    TakeBackUnsaved(std::make_exception_ptr(gone));
}

void TUndoManager::ReadAnew(qint64 id) {
    om::Object* o = m_system->objectByDbId(id);
    if (!o) return;
    // Its stored attributes where they may be let go, and its links, are read on their next use.
    m_system->unloadObject(o);
    for (const om::MemberInfo* member : o->classInfo().members)
        if (member->isRole() && !member->isDerived()) m_system->refetch(o, *member);
}

void TUndoManager::ClearBlocks() {
    TBoldUndoHandler& handler = Handler();
    handler.ClearAllUndoBlocks();
    if (m_markers.empty()) return;
    // Markers only serve the blocks just cleared. Some may have gone with an undone block, so the live ones are
    // found among the objects of their class rather than read through the kept pointers.
    std::unordered_set<const om::Object*> markers(m_markers.begin(), m_markers.end());
    m_markers.clear();
    std::vector<om::Object*> alive;
    if (const om::ClassInfo* cls = m_system->typeSystem().classInfo(m_markerClassName))
        for (om::Object* o : m_system->allInstances(*cls))
            if (markers.count(o)) alive.push_back(o);
    handler.SetEnabled(false);
    for (om::Object* o : alive) m_system->deleteObject(o);
    handler.SetEnabled(true);
}

int TUndoManager::CountDirtyInBlock(int index) const {
    if (!m_handler || index < 0 || index >= m_handler->UndoCount()) return 0;
    const TBoldFreeStandingValueSpace& space = m_handler->UndoBlock(index).ValueSpace;
    int count = 0;
    for (om::Object* o : m_system->dirtyObjects())
        if (space.Find(o->serial())) ++count;
    return count;
}

bool TUndoManager::ConfirmCancel(quint8 flags) {
    bool nothingToLose;
    if (flags & 1) {
        nothingToLose = CountDirtyInBlock(Handler().UndoCount() - 1) == 0;
    } else {
        nothingToLose = CountDirtyInBlock(0) == GetDirtyCount();
    }
    if (nothingToLose) return true;
    return AskYesNo(CancelChangesQuestion());
}

void MergeUndoBlocks(TBoldUndoBlock& earlier, TBoldUndoBlock& later) {
    for (quint64 id : later.ValueSpace.Ids()) {
        if (earlier.ValueSpace.Find(id)) continue;
        const TBoldFreeStandingObjectContents* record = later.ValueSpace.Find(id);
        earlier.ValueSpace.Add(record->Object, record->ExistenceState);
    }
}

}  // namespace materials

/*
 * Collects objects whose change affects typo-size designations and rebuilds those designations in
 * one pass. TDesignationBuilder gathers the objects in a queue without duplicates, then Execute
 * hands the ones still alive to a window and empties the queue. TDesignationRebuild does the work:
 * it expands a queue into distinct typo-sizes, revalidates each one, reports how many failed and
 * may then update the database. Queued pointers can outlive their objects, so they are checked
 * against the system's live instances before use.
 */
#include "materials/properties/DesignationBuilder.h"

#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/ProgressIndicator.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/ModelCast.h"
#include "materials/services/DatabaseLink.h"
#include "materials/services/UndoManager.h"
#include "materials/space/ObjectSpace.h"
#include "materials/properties/DesignationBuilderWindow.h"
#include "materials/properties/Designations.h"

#include <unordered_set>

namespace materials {

namespace {

const TResourceString rsTooLongDesignations{
    "Не сформировано обозначение для %d типоразмеров.\nПревышена допустимая длина обозначения."};
const TResourceString rsTooLongDesignation{"Не сформировано обозначение типоразмера.\nПревышена допустимая длина обозначения."};
const TResourceString rsSaveRefused{
    "Невозможно сохранить изменения.\nНе сформировано обозначение для одного или более типоразмеров."};
const TResourceString rsBuilderCaption{"Формирование обозначений типоразмеров"};
const TResourceStringRegistration builderTexts{
    "DesignationBuilder", {&rsTooLongDesignations, &rsTooLongDesignation, &rsSaveRefused, &rsBuilderCaption}};

// The set answers whether an object was already taken, while the vector keeps the order of first
// appearance. Null and deleted objects are dropped.
void appendOnce(std::vector<om::Object*>& list, std::unordered_set<om::Object*>& seen, om::Object* object) {
    if (object && !object->isDeleted() && seen.insert(object).second) list.push_back(object);
}

}  // namespace

// A count of 3 puts "3" in place of "%d"; the rest of the text stays as translated.
QString TooLongDesignationsText(int count) { return Tr(rsTooLongDesignations).replace(QStringLiteral("%d"), QString::number(count)); }
QString TooLongDesignationText() { return Tr(rsTooLongDesignation); }
QString SaveRefusedForDesignationsText() { return Tr(rsSaveRefused); }
QString DesignationBuilderCaption() { return Tr(rsBuilderCaption); }

// ---- TDesignationRebuild ----

std::vector<om::Object*> TDesignationRebuild::TypoSizesOf(const std::vector<om::Object*>& queue) {
    std::vector<om::Object*> sizes;
    std::unordered_set<om::Object*> seen;
    for (om::Object* object : queue) {
        // The try sits inside the loop so that one unreadable object does not lose the others;
        // sizes it added before failing remain.
        try {
            // A sortament stands for all its typo-sizes, an enumeration item for the typo-sizes
            // whose property values use it, and a typo-size for itself. A queue of a sortament
            // with sizes A and B followed by B itself gives A, B.
            if (auto* sortament = ModelCast<TSortament>(object)) {
                for (TTypoSizeValue* size : sortament->typoSizeValue()) appendOnce(sizes, seen, size);
            } else if (auto* item = ModelCast<TPropDefEnumItem>(object)) {
                for (TPropValue* value : item->propValue())
                    if (om::Object* owner = value->propHavingObject(); owner && owner->isA(u"TypoSizeValue"))
                        appendOnce(sizes, seen, owner);
            } else if (object->isA(u"TypoSizeValue")) {
                appendOnce(sizes, seen, object);
            }
        } catch (const std::exception&) {
            // An object whose typo-size values cannot be read is skipped.
        }
    }
    return sizes;
}

int TDesignationRebuild::Rebuild(const std::vector<om::Object*>& typoSizes) {
    // An empty list returns before the progress is started, so no indicator appears for it.
    if (typoSizes.empty()) return 0;
    // The patterns do not change while their typo-sizes are rebuilt: each is read once.
    const TDesignationPlanScope plans;
    int failed = 0;
    if (Progress) Progress->Start(int(typoSizes.size()));
    int position = 0;
    for (om::Object* object : typoSizes) {
        // The cast is unchecked: the list must hold only TypoSizeValue objects, which TypoSizesOf
        // ensures for Run.
        auto* size = static_cast<TTypoSizeValue*>(object);
        // The property values of the typo-size are read in one fetch before the designation reads them one by one.
        const std::vector<om::Object*> values = size->list(u"propValue").items();
        FetchObjects(object->objectSystem(), values);
        // A failure is only counted and the loop goes on, so one overlong designation does not
        // hold up the rest.
        if (!size->EnsureValidDesignation()) ++failed;
        // Incremented first, so the progress runs from 1 to the number of typo-sizes.
        if (Progress) Progress->ForceProgress(++position);
    }
    if (Progress) Progress->Finish();
    return failed;
}

int TDesignationRebuild::Run(const std::vector<om::Object*>& queue, TUndoManager* undo, bool updateDatabase) {
    const int failed = Rebuild(TypoSizesOf(queue));
    if (failed > 0) ShowErrorMessage(TooLongDesignationsText(failed));
    // Inside an open transaction the database is not updated here. Failures do not prevent the
    // update; the caller learns of them from the returned count.
    if (updateDatabase && undo && !undo->InTransaction()) undo->UpdateDatabase();
    return failed;
}

// ---- TDesignationBuilder ----

void TDesignationBuilder::AddObject(om::Object* object) {
    // The set and the vector must stay in step: an object enters the queue only when the set did
    // not hold it yet, so adding it twice leaves one entry at its first place.
    if (object && queued_.insert(object).second) queue_.push_back(object);
}

std::vector<om::Object*> TDesignationBuilder::LiveQueue(om::System& system) const {
    // Only objects found among the system's live objects are touched: a queued object may be gone by now.
    std::unordered_set<const om::Object*> live;
    for (const char16_t* cls : {u"Sortament", u"PropDefEnumItem", u"TypoSizeValue"})
        if (const om::ClassInfo* info = system.typeSystem().classInfo(cls))
            for (om::Object* object : system.allInstances(*info)) live.insert(object);
    std::vector<om::Object*> result;
    // Queued pointers are only compared, not dereferenced, so a stale one does no harm here. The
    // queue's order is kept, and an object found under none of the three classes is left out.
    for (om::Object* object : queue_)
        if (live.count(object)) result.push_back(object);
    return result;
}

void TDesignationBuilder::Execute(om::System& system, TUndoManager* undo, int mode) {
    // Mode 1 opens no window and just discards the queue. In every mode the flag and the queue are
    // reset afterwards, so a request to update the database holds for one Execute only.
    if (mode != 1) {
        TfrmDesignationBuilder window(LiveQueue(system), undo, UpdateDatabase);
        window.Start(mode);
    }
    UpdateDatabase = false;
    Clear();
}

void TDesignationBuilder::Execute(TObjectSpace& space, int mode) {
    // A space without a system leaves the queue and the flag untouched for a later call.
    if (space.GetSystem()) Execute(*space.GetSystem(), space.UndoManager(), mode);
}

TDesignationBuilder& GetDesignationBuilder() {
    // Created on the first call and shared by the whole program, so objects added from different
    // places end up in the same queue.
    static TDesignationBuilder builder;
    return builder;
}

}  // namespace materials

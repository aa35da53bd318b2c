#pragma once
// The designation builder: a process-wide queue of changed objects (sortaments, enumeration items, typo-size
// values) whose typo-size designations must be built again, and the run that rebuilds them behind the progress
// window "Формирование обозначений типоразмеров".
//
//   TDesignationBuilder& builder = GetDesignationBuilder();
//   builder.AddObject(sortament);                 // the model's "designation" follow-up list feeds it too
//   builder.UpdateDatabase = true;                // save afterwards (unless an undo block is open)
//   builder.Execute(system, undoManager, 2);      // mode 2 rebuilds; the queue is empty afterwards
//
// The rebuilding itself (TDesignationRebuild) runs without a screen; the window only shows its progress.

#include "platform/objectmodel/System.h"

#include <QString>

#include <functional>
#include <unordered_set>
#include <vector>

namespace materials {

class TCustomProgressIndicator;
class TObjectSpace;
class TUndoManager;

// The texts of the builder, registered with the localizer when the program starts.
QString TooLongDesignationsText(int count);   // "Не сформировано обозначение для %d типоразмеров..."
QString TooLongDesignationText();             // one new typo-size value
QString SaveRefusedForDesignationsText();     // a save refused for designations not formed
QString DesignationBuilderCaption();          // "Формирование обозначений типоразмеров"

// One rebuild over a queue: the typo-size values the queued objects lead to, each designation built again.
class TDesignationRebuild {
public:
    // Told the count at the start, each position and the finish; none: the rebuild reports nothing.
    TCustomProgressIndicator* Progress = nullptr;

    // The typo-size values the objects lead to, in queue order: a sortament its typo-size values, an enumeration
    // item the typo-size values whose property values use it, a typo-size value itself; other objects none.
    static std::vector<om::Object*> TypoSizesOf(const std::vector<om::Object*>& queue);
    // Rebuilds each typo-size value's designation and key; answers how many were not formed (too long).
    int Rebuild(const std::vector<om::Object*>& typoSizes);
    // The whole run: rebuild, one error box with the count of designations not formed, and the save when asked
    // and no undo block is open.
    int Run(const std::vector<om::Object*>& queue, TUndoManager* undo, bool updateDatabase);
};

class TDesignationBuilder {
public:
    // Queues an object unless it is none or already queued.
    void AddObject(om::Object* object);
    void Clear() {
        queue_.clear();
        queued_.clear();
    }
    int Count() const { return int(queue_.size()); }
    const std::vector<om::Object*>& Queue() const { return queue_; }
    // The queued objects that still live in the system, in queue order (a queued object may have been deleted
    // since, or belong to an object system that went away).
    std::vector<om::Object*> LiveQueue(om::System& system) const;

    // Save after the next run; true at creation and false again after every run.
    bool UpdateDatabase = true;

    // Mode 2 runs the progress window over the system and rebuilds the queued objects' typo-size designations;
    // mode 1 returns at once. Afterwards UpdateDatabase is false and the queue is empty.
    void Execute(om::System& system, TUndoManager* undo, int mode);
    void Execute(TObjectSpace& space, int mode);

private:
    std::vector<om::Object*> queue_;
    std::unordered_set<om::Object*> queued_;
};

// The builder of the process, made on first use.
TDesignationBuilder& GetDesignationBuilder();

}  // namespace materials

#pragma once
// The follow-up of a save: after the user's changes are committed, the applicability marks, the composite marks,
// the typo-size designations and the names of sortament instances follow them. The object space starts it when a
// commit or a save leaves no undo block open (never after a rollback); the window "Анализ изменений" shows its
// progress and closes itself.
//
//   space.OnApplyUpdates = [&space] { ExecuteApplyUpdates(space); };   // TAdminBinding does this

#include "materials/foundation/ProgressIndicator.h"
#include "materials/space/widgets/ObjectSpaceForm.h"

#include <QTimer>

#include <functional>

class QLabel;
class QProgressBar;

namespace om {
class System;
}

namespace materials {

class TObjectSpace;
class TUndoManager;

// The steps of one follow-up over the dirty objects of a system, without a window.
class TApplyUpdatesRun {
public:
    TApplyUpdatesRun(om::System& system, TUndoManager* undo) : system_(system), undo_(undo) {}
    // Reviews the materials, rebuilds queued designations, lists what each dirty object affects, renames the
    // sortament instances of the process's rename list, then recomputes applicability and composite marks; the
    // three lists are empty afterwards.
    void Run(TCustomProgressIndicator& indicator);
    // Whether a run is going on in this process (a save it causes starts no second one).
    static bool Running();

private:
    om::System& system_;
    TUndoManager* undo_;
};

class TfrmApplyUpdates : public TObjectSpaceForm {
    Q_OBJECT
public:
    TfrmApplyUpdates(om::System& system, TUndoManager* undo, QWidget* parent = nullptr);

    bool Busy() const { return busy_; }
    QLabel* StatusLabel() const { return label_; }
    QProgressBar* ProgressBar() const { return progress_; }
    TProgressIndicator& Indicator() { return indicator_; }
    // Told before the window closes itself (tests take a picture then).
    static void SetBeforeCloseHook(std::function<void(TfrmApplyUpdates&)> hook);

protected:
    void DoShow() override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void RunSteps();
    bool OnProgress(TProgressCode code, int value, const QString& text);

    om::System& system_;
    TUndoManager* undo_;
    bool busy_ = false;
    bool started_ = false;
    TProgressIndicator indicator_;
    QLabel* label_ = nullptr;
    QProgressBar* progress_ = nullptr;
};

// Shows the window over the object space's system until the follow-up is done, then empties the applicability list.
void ExecuteApplyUpdates(TObjectSpace& space);
// The same over a system and its undo manager (a catalog without an object space).
void ExecuteApplyUpdates(om::System& system, TUndoManager* undo);

}  // namespace materials

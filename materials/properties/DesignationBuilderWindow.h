#pragma once
// The progress window of the designation builder: "Формирование обозначений типоразмеров" with "Ждите..." and a
// progress bar. Shown modally; 200 ms after it shows, a run in mode 2 rebuilds the queued designations and the
// window closes itself.

#include "materials/foundation/ProgressIndicator.h"
#include "materials/space/widgets/ObjectSpaceForm.h"
#include "materials/properties/DesignationBuilder.h"

#include <QTimer>

class QLabel;
class QProgressBar;

namespace materials {

class TfrmDesignationBuilder : public TObjectSpaceForm {
    Q_OBJECT
public:
    // The queue is borrowed for the run; the flag says whether to save afterwards.
    TfrmDesignationBuilder(std::vector<om::Object*> queue, TUndoManager* undo, bool updateDatabase,
                           QWidget* parent = nullptr);

    // Mode 1 returns at once; any other mode shows the window modally until its run is over.
    void Start(int mode);

    QProgressBar* ProgressBar() const { return progress_; }
    QLabel* WaitLabel() const { return wait_; }
    // How many designations the last run could not form.
    int Failed() const { return failed_; }
    // Told when the run is about to close the window (tests take a picture then).
    static void SetBeforeCloseHook(std::function<void(TfrmDesignationBuilder&)> hook);

protected:
    void DoShow() override;

private:
    void TimerFired();
    bool OnBuilderProgress(TProgressCode code, int value);

    std::vector<om::Object*> queue_;
    TUndoManager* undo_;
    bool updateDatabase_;
    int mode_ = 0;
    int failed_ = 0;
    QTimer timer_;
    TProgressIndicator indicator_;
    QLabel* wait_ = nullptr;
    QProgressBar* progress_ = nullptr;
};

}  // namespace materials

#pragma once
// The progress window of a deletion with details, "Удаление объекта": 100 ms after it shows, it deletes its
// object's detail groups and the object, showing "%s: (%d)" and a bar for each group, then closes itself.

#include "materials/admin/ObjectDetails.h"
#include "materials/space/widgets/ObjectSpaceForm.h"

#include <QTimer>

#include <functional>

class QLabel;
class QProgressBar;

namespace materials {

class TfrmDeleteObject : public TObjectSpaceForm, public IDeleteObjectProgress {
    Q_OBJECT
public:
    explicit TfrmDeleteObject(QWidget* parent = nullptr);

    // Captions the window "Удаление объекта \"%s\"" and plans the object's deletion with its groups.
    void SetObject(om::Object* object);
    TObjectDetail& Detail() { return detail_; }
    QLabel* GroupLabel() const { return panel_; }
    QProgressBar* ProgressBar() const { return bar_; }
    // The repaints of the last run (Step thins them to about a hundred a group).
    int Repaints() const { return repaints_; }
    // Told after each repaint of a run (tests take a picture then).
    static void SetStepHook(std::function<void(TfrmDeleteObject&)> hook);

    void BeginDelete() override;
    void EndDelete() override;
    void BeginGroup(const TObjectDetailGroup& group) override;
    void EndGroup(const TObjectDetailGroup& group) override;
    void Step(int done) override;

protected:
    void DoShow() override;
    void reject() override;

private:
    void Run();

    TObjectDetail detail_;
    QTimer timer_;
    QLabel* panel_ = nullptr;
    QProgressBar* bar_ = nullptr;
    int step_ = 0;
    int repaints_ = 0;
    bool running_ = false;
};

// Deletes the object with its detail groups behind the progress window (shown modally until done).
void DeleteObjectWithDetails(om::Object* object);

}  // namespace materials

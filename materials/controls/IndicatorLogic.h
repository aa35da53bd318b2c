#pragma once

#include <QImage>

#include <functional>
#include <vector>

namespace materials {

// Edges a control keeps its distance to when its parent resizes.
enum TAnchor : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = unsigned;

// The behaviour of the step indicator: a row of step pictures, the steps before the current one, the current
// one and those after it each with their own picture; hidden steps take no room.
class TlxIndicatorLogic {
public:
    enum class TStepPicture { Prior, Current, Next };

    static constexpr int CellWidth = 16;
    static constexpr int CellHeight = 16;

    int Count() const { return static_cast<int>(visible_.size()); }
    // At least one step; the steps are made anew (all visible) and the step kept within the new count.
    void SetCount(int n);
    int Step() const { return step_; }
    // Kept within 0 .. Count - 1.
    void SetStep(int s);
    bool StepVisible(int i) const { return i >= 0 && i < Count() && visible_[i]; }
    void SetStepVisible(int i, bool v);

    // Count x cell width + Count + 1; the written width is always replaced by this one.
    int Width() const { return Count() * CellWidth + Count() + 1; }
    int Height() const { return CellHeight + 2; }
    // The same over the visible steps only.
    int CurrentWidth() const;
    // Where step i is drawn (visible steps packed from the left); -1 for a hidden step.
    int StepX(int i) const;
    TStepPicture Picture(int i) const;

    // Never both left and right (the right anchor wins); never neither (left is added).
    static TAnchors NormalizeAnchors(TAnchors a);

    std::function<void()> OnChanged;
    std::function<void()> OnRepaint;

private:
    void Repaint() const {
        if (OnRepaint) OnRepaint();
    }
    std::vector<bool> visible_ = std::vector<bool>(1, true);
    int step_ = 0;
};

// The three step pictures: a raised square inside a magenta frame that does not paint.
QImage IndicatorPicture(TlxIndicatorLogic::TStepPicture picture);

}  // namespace materials

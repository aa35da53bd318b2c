/*
 * Keeps the steps' visibility and the current step, and derives from them the positions and
 * pictures a painter needs. There is at least one step and step_ stays within the count, since
 * SetCount and SetStep both clamp. Changes run OnRepaint, and OnChanged follows when the count or
 * a visibility changes.
 */
#include "materials/controls/IndicatorLogic.h"

#include <QColor>

#include <algorithm>

namespace materials {

void TlxIndicatorLogic::SetCount(int n) {
    n = std::max(n, 1);
    if (n == Count()) return;
    const int oldStep = step_;
    visible_.assign(static_cast<size_t>(n), true);
    step_ = 0;
    // SetStep clamps against the new count: step 4 of five, cut to three, becomes 2.
    if (oldStep > 0) SetStep(oldStep);
    Repaint();
    if (OnChanged) OnChanged();
}

void TlxIndicatorLogic::SetStep(int s) {
    step_ = std::clamp(s, 0, Count() - 1);
    Repaint();
}

void TlxIndicatorLogic::SetStepVisible(int i, bool v) {
    if (i < 0 || i >= Count() || visible_[i] == v) return;
    visible_[i] = v;
    Repaint();
    if (OnChanged) OnChanged();
}

int TlxIndicatorLogic::CurrentWidth() const {
    const int n = static_cast<int>(std::count(visible_.begin(), visible_.end(), true));
    return n * CellWidth + n + 1;
}

int TlxIndicatorLogic::StepX(int i) const {
    if (!StepVisible(i)) return -1;
    // Counts the visible steps before i. With only step 1 hidden, step 2 has k = 1 and lies at 1 x
    // 17 + 1 = 18.
    const int k = static_cast<int>(std::count(visible_.begin(), visible_.begin() + i, true));
    return k * (CellWidth + 1) + 1;
}

TlxIndicatorLogic::TStepPicture TlxIndicatorLogic::Picture(int i) const {
    if (i < step_) return TStepPicture::Prior;
    return i == step_ ? TStepPicture::Current : TStepPicture::Next;
}

TAnchors TlxIndicatorLogic::NormalizeAnchors(TAnchors a) {
    // Left, top and right (7) become top and right (6); top alone (2) becomes left and top (3).
    if ((a & akLeft) && (a & akRight)) a &= ~unsigned(akLeft);
    if (!(a & (akLeft | akRight))) a |= akLeft;
    return a;
}

QImage IndicatorPicture(TlxIndicatorLogic::TStepPicture picture) {
    QColor face;
    switch (picture) {
    case TlxIndicatorLogic::TStepPicture::Prior: face = QColor(112, 128, 160); break;    // blue-grey
    case TlxIndicatorLogic::TStepPicture::Current: face = QColor(154, 205, 50); break;   // yellow-green
    case TlxIndicatorLogic::TStepPicture::Next: face = QColor(160, 160, 160); break;     // grey
    }
    QImage image(16, 16, QImage::Format_ARGB32);
    const QColor frame(255, 0, 255);
    image.fill(frame);
    // A flat pyramid: lighter towards the top and left edges, darker towards the bottom and right ones.
    for (int y = 1; y < 15; ++y)
        for (int x = 1; x < 15; ++x) {
            // The nearer edge chooses the shade: pixel (1, 7) has distances 0 and 7, so it gets
            // lighter(140). Where both are equal, or both at least 3, the plain face stays.
            const int fromTopLeft = std::min(x - 1, y - 1);
            const int fromBottomRight = std::min(14 - x, 14 - y);
            QColor c = face;
            if (fromTopLeft < fromBottomRight && fromTopLeft < 3) c = face.lighter(140 - fromTopLeft * 10);
            else if (fromBottomRight < fromTopLeft && fromBottomRight < 3) c = face.darker(140 - fromBottomRight * 10);
            image.setPixelColor(x, y, c);
        }
    // The colour of the bottom-left pixel does not paint.
    const QRgb transparent = image.pixel(0, 15);
    // The colour had to be read beforehand, because this loop clears (0, 15) before the rest of
    // that row.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (image.pixel(x, y) == transparent) image.setPixel(x, y, qRgba(0, 0, 0, 0));
    return image;
}

}  // namespace materials

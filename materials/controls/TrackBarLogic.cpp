/*
 * Holds the slider's state and turns it into shapes, and turns pointer and key input into
 * positions, without drawing anything itself. Input ends in SetPosition, which stores the value,
 * asks for a repaint and then calls OnChange. ThumbCentre places the thumb from the position, and
 * the fill, the polygon and the hit test all build on it.
 */
#include "materials/controls/TrackBarLogic.h"

#include <Qt>

#include <algorithm>

namespace materials {

void TlxTrackBarLogic::SetCaption(const QString& v) { props_.Caption = v; Repaint(); }
void TlxTrackBarLogic::SetThumbHeight(int v) { props_.ThumbHeight = v; Repaint(); }
void TlxTrackBarLogic::SetThumbWidth(int v) { props_.ThumbWidth = v; Repaint(); }
void TlxTrackBarLogic::SetThumbColor(const QColor& c) { props_.ThumbColor = c; Repaint(); }
void TlxTrackBarLogic::SetFillColor(const QColor& c) { props_.FillColor = c; Repaint(); }
void TlxTrackBarLogic::SetFrequency(int v) { props_.Frequency = v; Repaint(); }

void TlxTrackBarLogic::SetPercent(bool v) {
    props_.Percent = v;
    if (v) {
        props_.Min = 0;
        props_.Max = 100;
    }
    Repaint();
}

void TlxTrackBarLogic::SetMin(int v) {
    // In percent mode the range stays 0 to 100 and the passed value is dropped.
    props_.Min = props_.Percent ? 0 : v;
    Repaint();
}

void TlxTrackBarLogic::SetMax(int v) {
    props_.Max = props_.Percent ? 100 : v;
    Repaint();
}

void TlxTrackBarLogic::SetTicks(bool v) {
    if (props_.Ticks == v) return;
    props_.Ticks = v;
    Repaint();
}

void TlxTrackBarLogic::SetPosition(int p) {
    // Clamped only in percent mode. OnChange runs even if the value stays the same, so a handler
    // that always sets the position again would recurse.
    position_ = props_.Percent ? std::clamp(p, 0, 100) : p;
    Repaint();
    if (OnChange) OnChange();
}

int TlxTrackBarLogic::ThumbCentre() const {
    if (!HasScale()) return H();
    // With width 110, thumb width 10, Max 100 and position 50 the offset is 50, less one in
    // percent mode: H() + 49.
    int c = H() + static_cast<int>(double(width_ - props_.ThumbWidth) / props_.Max * position_);
    if (props_.Percent && position_ > 0) --c;
    return c;
}

std::optional<QRect> TlxTrackBarLogic::FillRect() const {
    const int c = ThumbCentre();
    if (!HasScale() || c <= H() + 1) return std::nullopt;
    // Both corners are inclusive, so a centre at H() + 2 gives a fill one pixel wide.
    return QRect(QPoint(H() + 1, 1), QPoint(c - 1, 18));
}

std::optional<QPolygon> TlxTrackBarLogic::ThumbPolygon() const {
    if (!HasScale()) return std::nullopt;
    const int c = ThumbCentre();
    const int h = H();
    // The base lies at 21: a thumb height of 10 puts the tip at 11 and the shoulders at 18.
    const int y = 21 - props_.ThumbHeight;
    QPolygon p;
    p << QPoint(c, y) << QPoint(c - h, y + props_.ThumbHeight - 3) << QPoint(c - h, y + props_.ThumbHeight)
      << QPoint(c + h, y + props_.ThumbHeight) << QPoint(c + h, y + props_.ThumbHeight - 3);
    return p;
}

bool TlxTrackBarLogic::OnThumb(int x, int y) const {
    const int c = ThumbCentre();
    // Tests the thumb's bounding box, so the corners beside the tip count as well.
    return x >= c - H() && x < c + H() && y >= 21 - props_.ThumbHeight && y < 21;
}

int TlxTrackBarLogic::PositionAt(int x) const {
    return static_cast<int>(double(x - H()) / double(width_ - props_.ThumbWidth) * 100.0);
}

void TlxTrackBarLogic::MouseDown(int x, int y, bool leftButton) {
    // A bar no wider than its thumb has no scale to map the pointer to.
    if (width_ <= props_.ThumbWidth) return;
    // A press on the thumb starts a drag and leaves the position alone; elsewhere it moves by one
    // step.
    dragging_ = leftButton && OnThumb(x, y);
    if (dragging_) return;
    SetPosition(PositionAt(x) < position_ ? position_ - 1 : position_ + 1);
}

void TlxTrackBarLogic::MouseMove(int x, bool leftButton) {
    // The width is checked again because PositionAt divides by the width left beside the thumb.
    if (!leftButton || !dragging_ || width_ <= props_.ThumbWidth) return;
    SetPosition(PositionAt(x));
}

bool TlxTrackBarLogic::KeyDown(int key) {
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Down: SetPosition(position_ - 1); return true;
    case Qt::Key_Up:
    case Qt::Key_Right: SetPosition(position_ + 1); return true;
    default: return false;
    }
}

}  // namespace materials

#pragma once

#include <QColor>
#include <QPolygon>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

namespace materials {

// The behaviour of the flat slider: a captioned bar filled up to the position, the position in percent and
// a five-cornered thumb. Positions on screen are pixels from the control's left edge.
class TlxTrackBarLogic {
public:
    struct TlxTrackBarProperties {
        QString Caption;
        int ThumbHeight = 10;
        int ThumbWidth = 10;
        bool Percent = true;
        int Min = 0;
        int Max = 100;
        QColor ThumbColor{240, 240, 240};
        QColor FillColor{192, 192, 192};
        bool Ticks = false;
        int Frequency = 0;
    };

    static constexpr int DefaultWidth = 150;
    static constexpr int FixedHeight = 23;

    const TlxTrackBarProperties& Properties() const { return props_; }
    void SetCaption(const QString& v);
    void SetThumbHeight(int v);
    void SetThumbWidth(int v);
    // True also sets Min 0 and Max 100.
    void SetPercent(bool v);
    // In percent mode Min stays 0 and Max 100.
    void SetMin(int v);
    void SetMax(int v);
    void SetThumbColor(const QColor& c);
    void SetFillColor(const QColor& c);
    void SetTicks(bool v);
    void SetFrequency(int v);

    int Width() const { return width_; }
    void SetWidth(int w) { width_ = w; }
    int Position() const { return position_; }
    // In percent mode kept within 0 .. 100; OnChange is raised also when the value stays.
    void SetPosition(int p);

    // Half the thumb width, truncated toward zero.
    int H() const { return props_.ThumbWidth / 2; }
    // Whether the scale can be computed: a positive Max and a bar wider than its thumb.
    bool HasScale() const { return props_.Max > 0 && width_ > props_.ThumbWidth; }
    // The thumb's centre; h when there is no scale.
    int ThumbCentre() const;
    QRect BarRect() const { return QRect(QPoint(H(), 0), QPoint(width_ - H() - 1, 19)); }
    // The filled part up to the position; none at the start or without a scale.
    std::optional<QRect> FillRect() const;
    // The thumb, tip up and base on y = 21; none without a scale.
    std::optional<QPolygon> ThumbPolygon() const;
    // The position text ("50%") in percent mode, empty otherwise; drawn ending at PercentRight.
    QString PercentText() const { return props_.Percent ? QStringLiteral("%1%").arg(position_) : QString(); }
    int PercentRight() const { return width_ - H() - 3; }
    bool OnThumb(int x, int y) const;

    // The pointer's place as a position: trunc((x - h) / (Width - ThumbWidth) x 100).
    int PositionAt(int x) const;
    void MouseDown(int x, int y, bool leftButton);
    void MouseMove(int x, bool leftButton);
    void MouseUp() { dragging_ = false; }
    bool Dragging() const { return dragging_; }
    // Left and Down step down by one, Up and Right up; true when the key was used.
    bool KeyDown(int key);

    std::function<void()> OnChange;
    std::function<void()> OnRepaint;

private:
    void Repaint() const {
        if (OnRepaint) OnRepaint();
    }
    TlxTrackBarProperties props_;
    int width_ = DefaultWidth;
    int position_ = 0;
    bool dragging_ = false;
};

}  // namespace materials

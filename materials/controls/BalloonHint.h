#pragma once
// A balloon hint: a text in a rounded box whose tail points at a spot of the screen, shown for a time and gone
// when the time is up, when it is hidden, or when the owner goes. Clicks and the pointer pass through it.
//
//   balloon.ShowAt(grid->viewport()->mapToGlobal(pos), description, 10000);

#include <QPainterPath>
#include <QTimer>
#include <QWidget>

namespace materials {

class TBalloonHint : public QWidget {
    Q_OBJECT
public:
    explicit TBalloonHint(QWidget* owner);

    // The box below and to the right of the point, its tail on the point; the text wrapped to at most 320 pixels.
    void ShowAt(const QPoint& global, const QString& text, int milliseconds);
    void HideBalloon();
    QString Text() const { return text_; }
    bool Shown() const { return isVisible(); }
    // The time the balloon stays, from its last showing.
    int Duration() const { return timer_.interval(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect TextRect() const;
    // The rounded box with its tail, in the widget's coordinates.
    QPainterPath Outline() const;

    QString text_;
    QTimer timer_;
};

}  // namespace materials

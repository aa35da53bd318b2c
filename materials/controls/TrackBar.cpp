/*
 * Qt shell around the slider logic: it passes size, mouse and key events to logic_ and paints the
 * geometry that logic_ computes. The logic asks for a redraw through OnRepaint, which schedules an
 * update, so a drag travels from event to new position to paintEvent. No slider state is kept
 * here.
 */
#include "materials/controls/TrackBar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace materials {

TlxTrackBar::TlxTrackBar(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    resize(TlxTrackBarLogic::DefaultWidth, TlxTrackBarLogic::FixedHeight);
    setFixedHeight(TlxTrackBarLogic::FixedHeight);
    // update() only queues a paint, so several setters called in a row end in one redraw.
    logic_.OnRepaint = [this] { update(); };
}

void TlxTrackBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    logic_.SetWidth(width());
}

void TlxTrackBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setBrush(palette().base());
    painter.drawRect(logic_.BarRect());
    // The order matters: the fill covers the bar, the texts lie over the fill, and the thumb comes
    // last.
    if (const auto fill = logic_.FillRect()) painter.fillRect(*fill, logic_.Properties().FillColor);
    painter.setBrush(Qt::NoBrush);
    const QFontMetrics metrics(font());
    const int baseline = 3 + metrics.ascent();
    painter.drawText(logic_.H() + 3, baseline, logic_.Properties().Caption);
    const QString percent = logic_.PercentText();
    if (!percent.isEmpty())
        painter.drawText(logic_.PercentRight() - metrics.horizontalAdvance(percent), baseline, percent);
    if (const auto thumb = logic_.ThumbPolygon()) {
        painter.setBrush(logic_.Properties().ThumbColor);
        painter.drawPolygon(*thumb);
    }
}

void TlxTrackBar::mousePressEvent(QMouseEvent* event) {
    logic_.MouseDown(event->position().toPoint().x(), event->position().toPoint().y(),
                     event->button() == Qt::LeftButton);
}

void TlxTrackBar::mouseMoveEvent(QMouseEvent* event) {
    // Move events report no button() of their own, so the held buttons are tested.
    logic_.MouseMove(event->position().toPoint().x(), event->buttons() & Qt::LeftButton);
}

void TlxTrackBar::mouseReleaseEvent(QMouseEvent*) { logic_.MouseUp(); }

void TlxTrackBar::keyPressEvent(QKeyEvent* event) {
    // Unused keys go to the base class, which lets the parent widget see them.
    if (!logic_.KeyDown(event->key())) QWidget::keyPressEvent(event);
}

}  // namespace materials

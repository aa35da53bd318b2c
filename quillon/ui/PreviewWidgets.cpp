/*
 * Draws the model preview and the wait indicator, and passes the mouse and size events of the
 * preview to the form. Neither widget keeps a picture of its own: each paints from what its form
 * or indicator holds at that moment, and a signal of that object schedules the repaint. Both keep
 * plain references, so the form and the indicator must outlive their widgets.
 */
#include "quillon/ui/PreviewWidgets.h"

#include "quillon/ui/MainForm.h"
#include "quillon/ui/NodeImages.h"

#include <QMouseEvent>
#include <QPainter>

namespace quillon {

PreviewPaintBox::PreviewPaintBox(MainForm& form, QWidget* parent) : QWidget(parent), form_(form) {
    setObjectName(QStringLiteral("Preview3DPaintBox"));
    // Qt does not clear the background for this widget, so paintEvent must cover the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(120, 120);
    connect(&form_, &MainForm::Preview3DChanged, this, [this] { update(); });
}

void PreviewPaintBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // Without a drawer or with a null image the box stays black; an image is drawn unscaled from
    // the top left corner.
    if (const T3DDrawer* drawer = form_.Drawer(); drawer && !drawer->Image().isNull())
        painter.drawImage(0, 0, drawer->Image());
}

void PreviewPaintBox::resizeEvent(QResizeEvent*) {
    form_.PreviewResized(width(), height());
}

void PreviewPaintBox::mousePressEvent(QMouseEvent* event) {
    form_.PreviewMouseDown(event->button(), int(event->position().x()), int(event->position().y()));
}

void PreviewPaintBox::mouseMoveEvent(QMouseEvent* event) {
    form_.PreviewMouseMove(int(event->position().x()), int(event->position().y()));
}

void PreviewPaintBox::mouseReleaseEvent(QMouseEvent*) {
    form_.PreviewMouseUp();
}

// Reported as a release, so the form also gets a mouse-up when no button was pressed.
void PreviewPaintBox::leaveEvent(QEvent*) {
    form_.PreviewMouseUp();
}

WaitPaintBox::WaitPaintBox(WaitIndicator& indicator, QWidget* parent) : QWidget(parent), indicator_(indicator) {
    setObjectName(QStringLiteral("pbWait"));
    setFixedSize(100, 100);
    connect(&indicator_, &WaitIndicator::Redraw, this, [this] { update(); });
}

void WaitPaintBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const WaitIndicator::Dot& dot : indicator_.Dots()) {
        const QColor colour = dot.colour == WaitIndicator::Dot::Black       ? QColor(Qt::black)
                              : dot.colour == WaitIndicator::Dot::ButtonFace ? palette().color(QPalette::Button)
                                                                             : QColor(Qt::gray);
        painter.setBrush(colour);
        painter.drawEllipse(dot.centre, dot.radius, dot.radius);
    }
}

}  // namespace quillon

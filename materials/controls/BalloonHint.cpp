#include "materials/controls/BalloonHint.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace materials {

namespace {
constexpr int kTail = 10;     // the tail's height above the box
constexpr int kMargin = 8;    // between the box's edge and its text
constexpr int kTextWidth = 320;
}  // namespace

// The balloon opens under the mouse pointer: it lets the pointer through to the window below, whose losing it would
// close the balloon at once.
TBalloonHint::TBalloonHint(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput) {
    setObjectName(QStringLiteral("DescriptionBalloon"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &TBalloonHint::HideBalloon);
}

QRect TBalloonHint::TextRect() const {
    const QFontMetrics metrics(font());
    return metrics.boundingRect(QRect(0, 0, kTextWidth, 10000), Qt::TextWordWrap | Qt::AlignLeft, text_);
}

void TBalloonHint::ShowAt(const QPoint& global, const QString& text, int milliseconds) {
    text_ = text;
    const QRect textRect = TextRect();
    resize(textRect.width() + 2 * kMargin + 1, textRect.height() + 2 * kMargin + kTail + 1);
    // The tail's tip is the widget's top-left corner moved in by the tail, so that it touches the point.
    move(global - QPoint(kTail, 0));
    // Without a compositing desktop the translucent parts would show black: the window takes the balloon's shape.
    setMask(QRegion(Outline().toFillPolygon().toPolygon()).united(QRect(0, kTail + 6, width(), height() - kTail - 12)));
    show();
    raise();
    update();
    timer_.start(milliseconds);
}

void TBalloonHint::HideBalloon() {
    timer_.stop();
    hide();
}

QPainterPath TBalloonHint::Outline() const {
    const QRectF box(0.5, kTail + 0.5, width() - 1.0, height() - kTail - 1.0);
    QPainterPath path;
    path.addRoundedRect(box, 6, 6);
    QPainterPath tail;
    tail.moveTo(kTail, 0.5);
    tail.lineTo(kTail + 4, kTail + 1.5);
    tail.lineTo(kTail + 14, kTail + 1.5);
    tail.closeSubpath();
    return path.united(tail);
}

void TBalloonHint::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = Outline();
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.setBrush(palette().color(QPalette::ToolTipBase));
    painter.drawPath(path);
    painter.drawText(QRect(kMargin, kTail + kMargin, width() - 2 * kMargin, height() - kTail - 2 * kMargin),
                     Qt::TextWordWrap | Qt::AlignLeft, text_);
}

}  // namespace materials

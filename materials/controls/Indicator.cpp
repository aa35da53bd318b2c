/*
 * Draws the step row from TlxIndicatorLogic, whose OnRepaint refits the widget and schedules a
 * paint.
 */
#include "materials/controls/Indicator.h"

#include <QPainter>

namespace materials {

TlxIndicator::TlxIndicator(QWidget* parent) : QWidget(parent) {
    logic_.OnRepaint = [this] {
        FitSize();
        update();
    };
    FitSize();
}

void TlxIndicator::FitSize() {
    const QSize wanted(logic_.Width(), logic_.Height());
    // setFixedSize can bring on another resizeEvent, which calls back here; the comparison ends
    // that loop. Three steps give 52 by 18.
    if (size() != wanted) setFixedSize(wanted);
}

void TlxIndicator::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitSize();
}

void TlxIndicator::paintEvent(QPaintEvent*) {
    // Indexed by the enum's value, so the order must match TStepPicture.
    static const QImage pictures[3] = {IndicatorPicture(TlxIndicatorLogic::TStepPicture::Prior),
                                       IndicatorPicture(TlxIndicatorLogic::TStepPicture::Current),
                                       IndicatorPicture(TlxIndicatorLogic::TStepPicture::Next)};
    QPainter painter(this);
    for (int i = 0; i < logic_.Count(); ++i) {
        const int x = logic_.StepX(i);
        if (x < 0) continue;
        painter.drawImage(x, 1, pictures[static_cast<int>(logic_.Picture(i))]);
    }
}

}  // namespace materials

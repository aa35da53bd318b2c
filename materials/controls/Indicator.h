#pragma once

#include "materials/controls/IndicatorLogic.h"

#include <QWidget>

namespace materials {

// The wizard's row of step pictures. Its size follows the number of steps; a written size is replaced.
class TlxIndicator : public QWidget {
    Q_OBJECT
public:
    explicit TlxIndicator(QWidget* parent = nullptr);
    TlxIndicatorLogic& Logic() { return logic_; }
    const TlxIndicatorLogic& Logic() const { return logic_; }
    TAnchors Anchors() const { return anchors_; }
    void SetAnchors(TAnchors a) { anchors_ = TlxIndicatorLogic::NormalizeAnchors(a); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitSize();
    TlxIndicatorLogic logic_;
    TAnchors anchors_ = akLeft | akTop;
};

}  // namespace materials

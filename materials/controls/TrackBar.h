#pragma once

#include "materials/controls/TrackBarLogic.h"

#include <QWidget>

namespace materials {

// The flat slider of the colour components. Its height is fixed at 23.
class TlxTrackBar : public QWidget {
    Q_OBJECT
public:
    explicit TlxTrackBar(QWidget* parent = nullptr);
    TlxTrackBarLogic& Logic() { return logic_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TlxTrackBarLogic logic_;
};

}  // namespace materials

#pragma once

// The behaviour of the compression spring drawing of the check road: the calculated free length,
// maximal force, deflection and solid length, a test point (force Fp, deflection Sp, length Lp) typed
// or dragged on the picture, "Применить", and the confirmation that writes the check road's files.

#include "plugins/pressel/CompressionPicture.h"
#include "plugins/spring/SpringDrawingLogic.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>

class QWidget;

namespace plugins::pressel {

using spring::CalculatedValue;
using spring::TestField;

class VisualVerifyLogic : public spring::SpringDrawingLogic {
public:
    VisualVerifyLogic(spring::SpringCore& core, spring::SpringPluginState& plugin, double scale = 1);

    const CompressionLayout& Layout() const { return layout_; }
    // "Расчетные данные": L0', F3, S3, L3 as 8.2 texts.
    QString ViewText(spring::CalculatedValue value) const override;
    double FreeLength() const { return freeLength_; }  // L0' = ΔN·t + L0

    // F3 for Fp, S3 for Sp, L0' for Lp.
    double Limit(spring::TestField field) const override;

    // The horizontal-split cursor: the pointer over the moving end, inside the diagram band.
    bool OverMovingEnd(QPoint at) const override;
    // The left button held and moved to x: the moving end follows between L3 and the free length.
    void DragTo(int x) override;
    // "Применить": red entries are repaired (the last character of one over its limit goes; one still
    // red takes its fallback), then the test layer is drawn again.
    void Apply() override;

    // The static picture, drawn at each activation of the form; then the test layer.
    void Activate() override;
    // The test layer drawn (when the moving end moved) and combined into the band.
    void ReView();
    int TestPixels() const;
    int L3Pixels() const;
    int BarPixels() const;

private:
    void follow(spring::TestField field, double value) override;
    double sFromF(double f) const;
    double fFromS(double s) const;
    void setText(spring::TestField field, double value);

    CompressionLayout layout_;
    double freeLength_ = 0;
    int lastDrawn_ = -1;
};

}  // namespace plugins::pressel

#pragma once

// The behaviour of the extension spring drawing of the check road: the calculated L0, F3, S3 and L3,
// a test point (force Fp, extension Sp, length Lp) typed or dragged on the picture, "Применить", and
// the confirmation that writes the check road's files.

#include "plugins/spring/SpringDrawingLogic.h"
#include "plugins/tensel/ExtensionCalc.h"
#include "plugins/tensel/ExtensionPicture.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <optional>

class QWidget;

namespace plugins::spring {
class SpringPluginState;
}

namespace plugins::tensel {

using spring::CalculatedValue;
using spring::TestField;

class VisualVerifyLogic : public spring::SpringDrawingLogic {
public:
    VisualVerifyLogic(spring::SpringCore& core, spring::SpringPluginState& plugin, double scale = 1);

    const ExtensionLayout& Layout() const { return layout_; }
    QString ViewText(spring::CalculatedValue value) const override;

    // The marker's position from the left margin (pM) and the extension in pixels (pSp).
    int MarkerPixels() const { return layout_.pL0() + ExtensionPixels(); }
    int ExtensionPixels() const;
    int ForcePixels(double force) const;
    bool OverMovingEnd(QPoint at) const override;
    // The left button held at x: the marker follows between the body end and L3.
    void DragTo(int x) override;
    void Apply() override;

    void Activate() override;
    void ReView();

private:
    // Lp lies between L0 and L3; Fp and Sp as in the base.
    bool accepts(spring::TestField field, double value) const override;
    void follow(spring::TestField field, double value) override;
    double extensionFor(double force) const;
    double forceFor(double extension) const;
    void show(spring::TestField field, double value);

    ExtensionLayout layout_;
    int lastDrawn_ = -1000000;
};

}  // namespace plugins::tensel

#pragma once

// The behaviour of the extension spring drawing of the check road: the calculated L0, F3, S3 and L3,
// a test point (force Fp, extension Sp, length Lp) typed or dragged on the picture, "Применить", and
// the confirmation that writes the check road's files.

#include "plugins/pressel/VisualVerifyLogic.h"
#include "plugins/tensel/ExtensionCalc.h"
#include "plugins/tensel/ExtensionPicture.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <optional>

class QWidget;

namespace plugins {
class SpringPlugin;
}

namespace plugins::tensel {

using pressel::CalculatedValue;
using pressel::TestField;

class DrawingLogic : public pressel::SpringDrawingLogic {
public:
    DrawingLogic(pressel::SpringCore& core, SpringPlugin& plugin, double scale = 1);

    const ExtensionLayout& Layout() const { return layout_; }
    QString ViewText(CalculatedValue value) const override;
    QString Text(TestField field) const override { return texts_[int(field)]; }
    double Value(TestField field) const { return values_[int(field)]; }
    bool IsRed(TestField field) const override { return red_[int(field)]; }
    bool AutoSelect(TestField field) const override { return !red_[int(field)]; }
    // F3, S3 and L3: the largest value of each.
    double Limit(TestField field) const;
    bool ApplyEnabled() const override;

    // A test field's text changed. False: red, the field takes the focus back. With `focused` (the
    // user types in this field) the other two follow from it.
    bool FieldChanged(TestField field, const QString& text, bool focused) override;
    std::optional<QChar> FilterKey(TestField field, const QString& text, QChar key) const override;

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
    QImage Picture() const override;
    const QImage& StaticPicture() const { return view_; }
    const QImage& Band() const { return copy_; }
    bool FpLabelShown() const;

    // "OK": asks "Закончить проверочный расчет?"; on Yes writes the spring file and "spr_pro.tas".
    bool Confirm(QWidget* owner) override;

private:
    double extensionFor(double force) const;
    double forceFor(double extension) const;
    void show(TestField field, double value);

    pressel::SpringCore& core_;
    SpringPlugin& plugin_;
    ExtensionLayout layout_;
    QString texts_[3];
    double values_[3] = {};
    double applied_[3] = {};
    bool red_[3] = {};
    int lastDrawn_ = -1000000;
    QImage view_;
    QImage copy_;
    QImage draw_;
};

}  // namespace plugins::tensel

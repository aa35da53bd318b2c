#pragma once

// The behaviour of the compression spring drawing of the check road: the calculated free length,
// maximal force, deflection and solid length, a test point (force Fp, deflection Sp, length Lp) typed
// or dragged on the picture, "Применить", and the confirmation that writes the check road's files.

#include "plugins/pressel/CompressionPicture.h"
#include "plugins/pressel/SpringCalc.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <optional>

class QWidget;

namespace plugins {
class SpringPlugin;
}

namespace plugins::pressel {

enum class TestField { Fp, Sp, Lp };
enum class CalculatedValue { L0, F3, S3, L3 };

// What the drawing window of a spring asks of the drawing's behaviour (the compression spring's below,
// the extension spring's in its plug-in).
class SpringDrawingLogic {
public:
    virtual ~SpringDrawingLogic() = default;
    virtual QString ViewText(CalculatedValue value) const = 0;
    virtual QString Text(TestField field) const = 0;
    virtual bool IsRed(TestField field) const = 0;
    virtual bool AutoSelect(TestField field) const = 0;
    virtual bool ApplyEnabled() const = 0;
    virtual bool FieldChanged(TestField field, const QString& text, bool focused) = 0;
    virtual std::optional<QChar> FilterKey(TestField field, const QString& text, QChar key) const = 0;
    virtual bool OverMovingEnd(QPoint at) const = 0;
    virtual void DragTo(int x) = 0;
    virtual void Apply() = 0;
    virtual void Activate() = 0;
    virtual QImage Picture() const = 0;
    virtual bool Confirm(QWidget* owner) = 0;
};

class VisualVerifyLogic : public SpringDrawingLogic {
public:
    VisualVerifyLogic(SpringCore& core, SpringPlugin& plugin, double scale = 1);

    const CompressionLayout& Layout() const { return layout_; }
    // "Расчетные данные": L0', F3, S3, L3 as 8.2 texts.
    QString ViewText(CalculatedValue value) const override;
    double FreeLength() const { return freeLength_; }  // L0' = ΔN·t + L0

    QString Text(TestField field) const override { return texts_[int(field)]; }
    double Value(TestField field) const { return values_[int(field)]; }
    bool IsRed(TestField field) const override { return red_[int(field)]; }
    bool AutoSelect(TestField field) const override { return !red_[int(field)]; }
    // F3 for Fp, S3 for Sp, L0' for Lp.
    double Limit(TestField field) const;
    bool ApplyEnabled() const override;

    // A test field's text changed or the field is left. False: the text is red and the field takes
    // the focus back. With `focused` (the user types in this field) the other two follow from it.
    bool FieldChanged(TestField field, const QString& text, bool focused) override;
    // A key typed into a test field: a character passes only while the field's value is below its limit
    // and the text is shorter than 8 characters ("," becomes ".", one "." only); backspace always.
    std::optional<QChar> FilterKey(TestField field, const QString& text, QChar key) const override;

    // The horizontal-split cursor: the pointer over the moving end, inside the diagram band.
    bool OverMovingEnd(QPoint at) const override;
    // The left button held and moved to x: the moving end follows between L3 and the free length.
    void DragTo(int x) override;
    // "Применить": red entries are repaired (the last character of one over its limit goes; one still
    // red takes its fallback), then the test layer is drawn again.
    void Apply() override;

    // The static picture, drawn at each activation of the form; then the test layer.
    void Activate() override;
    // The static band restored under the test layer.
    void DrawSpring();
    // The test layer drawn (when the moving end moved) and combined into the band.
    void ReView();
    // What the form shows: the picture with the band and its test layer over it.
    QImage Picture() const override;
    const QImage& StaticPicture() const { return view_; }
    const QImage& Band() const { return copy_; }
    int TestPixels() const;
    int L3Pixels() const;
    int BarPixels() const;

    // "OK": asks "Закончить проверочный расчет?"; on Yes writes "spr_pro.tas" and the spring file of the
    // check road. True when the drawing (and the check form) close with OK. PluginError on a write failure.
    bool Confirm(QWidget* owner) override;

private:
    double sFromF(double f) const;
    double fFromS(double s) const;
    void setText(TestField field, double value);

    SpringCore& core_;
    SpringPlugin& plugin_;
    CompressionLayout layout_;
    double freeLength_ = 0;
    QString texts_[3];
    double values_[3] = {};
    double applied_[3] = {};
    bool red_[3] = {};
    int lastDrawn_ = -1;
    QImage view_;
    QImage copy_;
    QImage draw_;
};

}  // namespace plugins::pressel

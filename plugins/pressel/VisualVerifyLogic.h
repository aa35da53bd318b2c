#pragma once

// The behaviour of the compression spring drawing of the check road: the calculated free length,
// maximal force, deflection and solid length, a test point (force Fp, deflection Sp, length Lp) typed
// or dragged on the picture, "Применить", and the confirmation that writes the check road's files.

#include "plugins/spring/CompressionPicture.h"
#include "plugins/spring/SpringCalc.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>

class QWidget;

namespace plugins {
class SpringPlugin;
}

namespace plugins::pressel {

enum class TestField { Fp, Sp, Lp };
enum class CalculatedValue { L0, F3, S3, L3 };

// The behaviour of a spring's drawing that both springs share: the test values with their texts, red
// states and the values last drawn, the key filter, the pictures and the confirmation. The compression
// spring's drawing is below, the extension spring's in its plug-in.
class SpringDrawingLogic {
public:
    // The static picture of `pictureSize`; the band with the test layer is its top `bandHeight` rows.
    SpringDrawingLogic(SpringCore& core, SpringPlugin& plugin, QSize pictureSize, int bandHeight);
    virtual ~SpringDrawingLogic() = default;

    // "Расчетные данные": the calculated values as 8.2 texts.
    virtual QString ViewText(CalculatedValue value) const = 0;
    QString Text(TestField field) const { return texts_[int(field)]; }
    double Value(TestField field) const { return values_[int(field)]; }
    bool IsRed(TestField field) const { return red_[int(field)]; }
    bool AutoSelect(TestField field) const { return !red_[int(field)]; }
    // The largest value of each test field.
    virtual double Limit(TestField field) const = 0;
    // A test value differs from the one last drawn.
    bool ApplyEnabled() const;

    // A test field's text changed or the field is left. False: the text is red and the field takes
    // the focus back. With `focused` (the user types in this field) the other two follow from it.
    bool FieldChanged(TestField field, const QString& text, bool focused);
    // A key typed into a test field: a character passes only while the field's value is below its limit
    // and the text is shorter than 8 characters ("," becomes ".", one "." only); backspace always.
    std::optional<QChar> FilterKey(TestField field, const QString& text, QChar key) const;

    // The horizontal-split cursor: the pointer over the moving end, inside the diagram band.
    virtual bool OverMovingEnd(QPoint at) const = 0;
    // The left button held and moved to x.
    virtual void DragTo(int x) = 0;
    // "Применить".
    virtual void Apply() = 0;
    // The static picture, drawn at each activation of the form; then the test layer.
    virtual void Activate() = 0;

    // What the form shows: the picture with the band and its test layer over it.
    QImage Picture() const;
    const QImage& StaticPicture() const { return view_; }
    const QImage& Band() const { return copy_; }

    // "OK": asks "Закончить проверочный расчет?"; on Yes writes the check road's files. True when the
    // drawing (and the check form) close with OK. PluginError on a write failure.
    bool Confirm(QWidget* owner);

protected:
    // A value rounded to hundredths, as the fields show and compare it.
    static double Hundredths(double value);
    // Whether a test field takes the value: above 0 and, in hundredths, not over its limit.
    virtual bool accepts(TestField field, double value) const;
    // The other two test fields from the one the user typed into.
    virtual void follow(TestField field, double value) = 0;
    virtual void writeCheckFiles() = 0;
    // The values the drawing opens with, drawn already.
    void start(double fp, double sp, double lp);
    // The values as they are are the ones drawn.
    void markDrawn();

    SpringCore& core_;
    SpringPlugin& plugin_;
    QString texts_[3];
    double values_[3] = {};
    double applied_[3] = {};
    bool red_[3] = {};
    QImage view_;
    QImage copy_;
    QImage draw_;
};

class VisualVerifyLogic : public SpringDrawingLogic {
public:
    VisualVerifyLogic(SpringCore& core, SpringPlugin& plugin, double scale = 1);

    const CompressionLayout& Layout() const { return layout_; }
    // "Расчетные данные": L0', F3, S3, L3 as 8.2 texts.
    QString ViewText(CalculatedValue value) const override;
    double FreeLength() const { return freeLength_; }  // L0' = ΔN·t + L0

    // F3 for Fp, S3 for Sp, L0' for Lp.
    double Limit(TestField field) const override;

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
    int TestPixels() const;
    int L3Pixels() const;
    int BarPixels() const;

private:
    // "spr_pro.tas" and the spring file of the check road.
    void writeCheckFiles() override;
    void follow(TestField field, double value) override;
    double sFromF(double f) const;
    double fFromS(double s) const;
    void setText(TestField field, double value);

    CompressionLayout layout_;
    double freeLength_ = 0;
    int lastDrawn_ = -1;
};

}  // namespace plugins::pressel

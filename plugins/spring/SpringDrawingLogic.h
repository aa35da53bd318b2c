#pragma once

// The behaviour of a spring's drawing on the check road that both springs share: the calculated values
// shown, a test point (force Fp, deflection or extension Sp, length Lp) typed or dragged on the picture
// with its texts and red states, "Применить", the pictures and the confirmation that writes the check
// road's files. Each spring plug-in derives its drawing from it.

#include "plugins/spring/SpringCore.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>

class QWidget;

namespace plugins::spring {

class SpringPluginState;

enum class TestField { Fp, Sp, Lp };
enum class CalculatedValue { L0, F3, S3, L3 };

// The test values with their texts, red states and the values last drawn, the key filter, the pictures
// and the confirmation.
class SpringDrawingLogic {
public:
    // The static picture of `pictureSize`; the band with the test layer is its top `bandHeight` rows.
    SpringDrawingLogic(SpringCore& core, SpringPluginState& plugin, QSize pictureSize, int bandHeight);
    virtual ~SpringDrawingLogic() = default;

    // "Расчетные данные": the calculated values as 8.2 texts.
    virtual QString ViewText(CalculatedValue value) const = 0;
    QString Text(TestField field) const { return texts_[int(field)]; }
    double Value(TestField field) const { return values_[int(field)]; }
    bool IsRed(TestField field) const { return red_[int(field)]; }
    bool AutoSelect(TestField field) const { return !red_[int(field)]; }
    // The largest value of each test field: F3 for Fp, S3 for Sp, L3 for Lp (a spring whose length shortens under
    // the load says its own for Lp).
    virtual double Limit(TestField field) const;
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

    // The static band restored under the test layer.
    void DrawSpring();
    // "Fp" is written at the marker's top unless the test point is the end of the diagram (Sp at S3).
    bool FpLabelShown() const;

protected:
    // A value rounded to hundredths, as the fields show and compare it.
    static double Hundredths(double value);
    // Whether a test field takes the value: above 0 and, in hundredths, not over its limit.
    virtual bool accepts(TestField field, double value) const;
    // The other two test fields from the one the user typed into.
    virtual void follow(TestField field, double value) = 0;
    // The values the drawing opens with, drawn already.
    void start(double fp, double sp, double lp);
    // The values as they are are the ones drawn.
    void markDrawn();

    SpringCore& core_;
    SpringPluginState& plugin_;
    QString texts_[3];
    double values_[3] = {};
    double applied_[3] = {};
    bool red_[3] = {};
    QImage view_;
    QImage copy_;
    QImage draw_;
};

}  // namespace plugins::spring

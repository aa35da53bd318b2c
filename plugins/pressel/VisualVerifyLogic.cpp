#include "plugins/spring/VisualVerifyLogic.h"

#include "plugins/common/MathRoutines.h"
#include "plugins/common/MessageBoxes.h"
#include "plugins/common/SpringDrawing.h"
#include "plugins/common/SpringPlugin.h"
#include "plugins/common/TextRoutines.h"
#include "plugins/common/Translator.h"
#include "plugins/spring/ProjectCalcLogic.h"
#include "plugins/spring/ResultFiles.h"

#include <QPainter>

#include <cmath>

namespace plugins::pressel {

SpringDrawingLogic::SpringDrawingLogic(SpringCore& core, SpringPlugin& plugin, QSize pictureSize, int bandHeight)
    : core_(core), plugin_(plugin) {
    view_ = QImage(pictureSize, QImage::Format_RGB32);
    copy_ = QImage(pictureSize.width(), bandHeight, QImage::Format_RGB32);
    draw_ = QImage(pictureSize.width(), bandHeight, QImage::Format_RGB32);
    view_.fill(PictureBlack);
    copy_.fill(PictureBlack);
    draw_.fill(PictureBlack);
}

void SpringDrawingLogic::start(double fp, double sp, double lp) {
    values_[int(TestField::Fp)] = fp;
    values_[int(TestField::Sp)] = sp;
    values_[int(TestField::Lp)] = lp;
    for (int f = 0; f < 3; ++f) {
        texts_[f] = FieldText(2, values_[f]);
    }
    markDrawn();
}

void SpringDrawingLogic::markDrawn() {
    for (int f = 0; f < 3; ++f) {
        applied_[f] = values_[f];
    }
}

bool SpringDrawingLogic::ApplyEnabled() const {
    for (int f = 0; f < 3; ++f) {
        if (values_[f] != applied_[f]) {
            return true;
        }
    }
    return false;
}

double SpringDrawingLogic::Hundredths(double value) {
    return RoundToStep(0.01, value);
}

bool SpringDrawingLogic::accepts(TestField field, double value) const {
    return value > 0 && Hundredths(value) <= Hundredths(Limit(field));
}

bool SpringDrawingLogic::FieldChanged(TestField field, const QString& text, bool focused) {
    const int i = int(field);
    texts_[i] = text;
    double value = 0;
    if (!FieldValue(text, value) || !accepts(field, value)) {
        red_[i] = true;
        return false;
    }
    values_[i] = value;
    red_[i] = false;
    if (focused) {
        follow(field, value);
    }
    return true;
}

std::optional<QChar> SpringDrawingLogic::FilterKey(TestField field, const QString& text, QChar key) const {
    if (key == u'\b') {
        return key;
    }
    if (Value(field) >= Limit(field) || text.size() >= 8) {
        return std::nullopt;
    }
    return FilterNumberKey(text, key, 0);
}

QImage SpringDrawingLogic::Picture() const {
    QImage shown = view_;
    QPainter painter(&shown);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), copy_);
    return shown;
}

bool SpringDrawingLogic::Confirm(QWidget* owner) {
    if (!CurrentPrompter().AskYesNo(owner, plugin_.ProductCaption(),
                                    TranslateText(QStringLiteral("Закончить проверочный расчет?")), MessageIcon::Question,
                                    DefaultAnswer::Yes)) {
        return false;
    }
    plugin_.resultCancelFlag = false;
    writeCheckFiles();
    return true;
}

VisualVerifyLogic::VisualVerifyLogic(SpringCore& core, SpringPlugin& plugin, double scale)
    : SpringDrawingLogic(core, plugin,
                         QSize(CompressionLayout::Scaled(scale).Width(), CompressionLayout::Scaled(scale).Height()),
                         CompressionLayout::BandHeight),
      layout_(CompressionLayout::Scaled(scale)) {
    const SpringState& s = core_.state;
    freeLength_ = s.deltaN * s.t + s.L0;
    start(s.F3, s.f3, s.L3);
}

QString VisualVerifyLogic::ViewText(CalculatedValue value) const {
    const SpringState& s = core_.state;
    switch (value) {
    case CalculatedValue::L0: return FormatFixed(8, 2, freeLength_);
    case CalculatedValue::F3: return FormatFixed(8, 2, s.F3);
    case CalculatedValue::S3: return FormatFixed(8, 2, s.f3);
    case CalculatedValue::L3: return FormatFixed(8, 2, s.L3);
    }
    return {};
}

double VisualVerifyLogic::Limit(TestField field) const {
    const SpringState& s = core_.state;
    switch (field) {
    case TestField::Fp: return s.F3;
    case TestField::Sp: return s.f3;
    case TestField::Lp: return freeLength_;
    }
    return 0;
}

// Deflection under a force, and back: the coils of the changed spring.
double VisualVerifyLogic::sFromF(double f) const {
    const SpringState& s = core_.state;
    return 8 * IntPower(3, s.D) * (s.n + s.deltaN) * f / (IntPower(4, s.d) * s.G);
}

double VisualVerifyLogic::fFromS(double deflection) const {
    const SpringState& s = core_.state;
    return IntPower(4, s.d) * s.G * deflection / (8 * IntPower(3, s.D) * (s.n + s.deltaN));
}

void VisualVerifyLogic::setText(TestField field, double value) {
    FieldChanged(field, FieldText(2, value), false);
}

void VisualVerifyLogic::follow(TestField field, double value) {
    switch (field) {
    case TestField::Fp: {
        const double sp = Hundredths(sFromF(value));
        setText(TestField::Sp, sp);
        setText(TestField::Lp, Hundredths(freeLength_ - sp));
        break;
    }
    case TestField::Sp:
        setText(TestField::Fp, Hundredths(fFromS(value)));
        setText(TestField::Lp, Hundredths(freeLength_ - value));
        break;
    case TestField::Lp: {
        const double sp = Hundredths(freeLength_ - value);
        setText(TestField::Sp, sp);
        setText(TestField::Fp, Hundredths(fFromS(sp)));
        break;
    }
    }
}

int VisualVerifyLogic::TestPixels() const {
    return layout_.length - int(std::lround(Value(TestField::Sp) / freeLength_ * layout_.length));
}

int VisualVerifyLogic::L3Pixels() const {
    return layout_.length - int(std::lround(core_.state.f3 / freeLength_ * layout_.length));
}

int VisualVerifyLogic::BarPixels() const {
    return int(std::lround(layout_.barHeight * Value(TestField::Fp) / core_.state.F3));
}

bool VisualVerifyLogic::OverMovingEnd(QPoint at) const {
    const int moving = layout_.x0 + TestPixels();
    return at.x() > moving - 2 && at.x() < moving + 2 && at.y() > layout_.F3Level() && at.y() < layout_.LpLevel();
}

void VisualVerifyLogic::DragTo(int x) {
    x = std::clamp(x, layout_.x0 + L3Pixels(), layout_.RightEnd() - 1);
    const int pixels = x - layout_.x0;
    // The solid-length end is a pixel's worth of rounding away from S3: it never passes S3 or F3.
    const double sp = std::min(Hundredths(freeLength_ * (layout_.length - pixels) / layout_.length), Hundredths(Limit(TestField::Sp)));
    const double fp = std::min(Hundredths(fFromS(sp)), Hundredths(Limit(TestField::Fp)));
    setText(TestField::Sp, sp);
    setText(TestField::Fp, fp);
    setText(TestField::Lp, Hundredths(freeLength_ - sp));
    DrawSpring();
    ReView();
}

void VisualVerifyLogic::Apply() {
    const QString fallbacks[3] = {TrimPrintable(FormatFixed(0, 1, 0.4)), TrimPrintable(FormatFixed(0, 1, 0.18)),
                                  TrimPrintable(ViewText(CalculatedValue::L3))};
    for (TestField field : {TestField::Fp, TestField::Sp, TestField::Lp}) {
        const int i = int(field);
        if (!red_[i]) {
            continue;
        }
        double value = 0;
        if (FieldValue(texts_[i], value) && Hundredths(value) > Hundredths(Limit(field))) {
            QString shorter = texts_[i];
            shorter.chop(1);
            FieldChanged(field, shorter, false);
        }
        double fallback = 0;
        if (red_[i] && FieldValue(fallbacks[i], fallback) && fallback < Limit(field)) {
            FieldChanged(field, fallbacks[i], false);
        }
    }
    DrawSpring();
    ReView();
}

void VisualVerifyLogic::Activate() {
    PaintCompressionPicture(view_, layout_, L3Pixels());
    CopyTopBand(copy_, view_);
    DrawSpring();
    ReView();
}

void VisualVerifyLogic::DrawSpring() {
    CopyTopBand(copy_, view_);
}

void VisualVerifyLogic::ReView() {
    const int pixels = TestPixels();
    if (pixels != lastDrawn_) {
        const bool fpLabel = Hundredths(Value(TestField::Sp)) != Hundredths(core_.state.f3);
        PaintCompressionTestLayer(draw_, layout_, pixels, BarPixels(), fpLabel);
    }
    OrCompose(copy_, draw_);
    markDrawn();
    lastDrawn_ = pixels;
}

void VisualVerifyLogic::writeCheckFiles() {
    WriteCheckResultFiles(core_.state, plugin_.dataFolder);
}

}  // namespace plugins::pressel

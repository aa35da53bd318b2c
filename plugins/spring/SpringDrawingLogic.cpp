/*
 * Keeps the test point of the check road's drawing and the images it is shown from. A typed text
 * passes through FieldChanged, which checks it against the field's limit, stores it and lets the
 * derived class work out the other two values. The values last drawn are kept beside the current
 * ones, and their difference enables applying. The static picture stays untouched in view_, while
 * the test layer belongs in the band copy_, which Picture lays over it.
 */
#include "plugins/spring/SpringDrawingLogic.h"

#include "plugins/common/MathRoutines.h"
#include "plugins/common/MessageBoxes.h"
#include "plugins/common/TextRoutines.h"
#include "plugins/common/Translator.h"
#include "plugins/spring/ResultFiles.h"
#include "plugins/spring/SpringDrawing.h"
#include "plugins/spring/SpringFormLogic.h"
#include "plugins/spring/SpringPluginState.h"

#include <QPainter>

namespace plugins::spring {

SpringDrawingLogic::SpringDrawingLogic(SpringCore& core, SpringPluginState& plugin, QSize pictureSize, int bandHeight)
    : core_(core), plugin_(plugin) {
    view_ = QImage(pictureSize, QImage::Format_RGB32);
    copy_ = QImage(pictureSize.width(), bandHeight, QImage::Format_RGB32);
    draw_ = QImage(pictureSize.width(), bandHeight, QImage::Format_RGB32);
    view_.fill(PictureBlack);
    copy_.fill(PictureBlack);
    draw_.fill(PictureBlack);
}

// Marking the opening values as drawn leaves nothing to apply until one of them changes.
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

double SpringDrawingLogic::Limit(TestField field) const {
    const SpringState& s = core_.state;
    switch (field) {
    case TestField::Fp: return s.F3;
    case TestField::Sp: return s.f3;
    case TestField::Lp: return s.L3;
    }
    return 0;
}

double SpringDrawingLogic::Hundredths(double value) {
    return RoundToStep(0.01, value);
}

// Both sides are rounded because the fields show two decimals: a limit of 12.337 appears as 12.34,
// and typing 12.34 must be accepted although it is slightly larger.
bool SpringDrawingLogic::accepts(TestField field, double value) const {
    return value > 0 && Hundredths(value) <= Hundredths(Limit(field));
}

// A refused text is kept and turns red, but the last accepted value stays, so the drawing and
// ApplyEnabled never work with an invalid number.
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
    // Without focus the other two values are left alone.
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
    // QImage shares its pixels until written to; opening the painter on the copy detaches it, so
    // view_ does not change.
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
    // Clears a cancellation left by an earlier drawing that was closed without confirming.
    plugin_.resultCancelFlag = false;
    WriteCheckResultFiles(core_.kind, core_.state, plugin_.dataFolder);
    return true;
}

bool SpringDrawingLogic::FpLabelShown() const {
    // Compared in hundredths, so a difference the fields cannot show does not bring the label
    // back.
    return Hundredths(Value(TestField::Sp)) != Hundredths(core_.state.f3);
}

// Wipes the previous test layer by copying the top rows of the static picture again, so it must
// run before a new layer is composed.
void SpringDrawingLogic::DrawSpring() {
    CopyTopBand(copy_, view_);
}

}  // namespace plugins::spring

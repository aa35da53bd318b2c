// The fastener-set configurator's preview: the server draws the set (a picture for a drawing, a VRML model for a
// solid), which the frame scales to its box or turns and moves under the mouse.
#include "quillon/ui/TKRConfig.h"

#include "quillon/ui/NodeImages.h"

#include "quillon/component/ServerConnect.h"
#include "quillon/component/SessionState.h"

#include "quillon/core/Errors.h"
#include "quillon/core/SystemLog.h"

#include "platform/bus/Invoke.h"

#include <QBuffer>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillon {

QColor TKRConfigForm::PreviewColor() const {
    return FDocType == QLatin1String("2D") ? QColor(Qt::black) : QColor(Qt::white);
}

QString TKRConfigForm::PreviewHint() const {
    // The hint disappears once draw() has produced a preview, since it only explains the empty
    // box.
    if (previewDrawn_)
        return {};
    return is3D() ? Tr(QStringLiteral("Модель набора появится после нажатия кнопки «Показать модель»"))
                  : Tr(QStringLiteral("Чертеж набора появится после нажатия кнопки «Показать чертеж»"));
}

void TKRConfigForm::SetPreviewSize(const QSize& size) {
    // Empty sizes are ignored and the last usable one is kept, because draw() allocates its image
    // from this size and scales to it.
    if (size.isValid() && !size.isEmpty())
        previewSize_ = size;
}

void TKRConfigForm::btnRepaintPreviewClick() {
    draw();
    // The button stays off until something in the set changes and enables it again. From now on
    // its caption speaks of redrawing.
    controls_.SetEnabled(QStringLiteral("btnRepaintPreview"), false);
    controls_.SetText(QStringLiteral("btnRepaintPreview"),
                      is3D() ? Tr(QStringLiteral("Перерисовать модель")) : Tr(QStringLiteral("Перерисовать чертеж")));
}

void TKRConfigForm::draw() {
    // Without a session or a server connection the earlier preview is left in place.
    if (!fSISystemState || !state().ServerConnection)
        return;
    BusyCursor busy;
    // A plain background is prepared first, so a failed request or an unreadable picture ends in
    // an empty box of the right size.
    QImage image(previewSize_, QImage::Format_RGB32);
    image.fill(PreviewColor());
    try {
        const outside::bosimple::ResponsePtr answer = GetTKRMethodResponse(is3D() ? QStringLiteral("WRL")
                                                                                  : QStringLiteral("PREVGIF"));
        // The second argument goes out empty and is filled by the call. The picture or model is
        // read back from args[1].
        bus::Arguments args{bus::Variant(std::static_pointer_cast<outside::bosimple::Referable>(answer)), bus::Variant()};
        bus::invoke(state().ServerConnection->server(), 317, bus::CallKind::Method, args);
        const QByteArray bytes = args[1].toBytes();
        if (!is3D()) {
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            const QImage gif = ReadPicture(buffer);
            if (!gif.isNull()) {
                // The smaller ratio is used so that the whole drawing fits without distortion. A
                // 400 x 200 picture in a 200 x 200 box gives min(0.5, 1) = 0.5 and becomes 200 x
                // 100.
                const double scale = std::min(double(previewSize_.width()) / gif.width(),
                                              double(previewSize_.height()) / gif.height());
                image = gif.scaled(QSize(int(std::lround(gif.width() * scale)), int(std::lround(gif.height() * scale))),
                                   Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            }
        } else {
            // The drawer is created at the first solid preview and kept, because mouse moves turn
            // this same loaded model without asking the server again.
            if (!STLDraw)
                STLDraw = std::make_unique<T3DDrawer>();
            STLDraw->LoadVRML(bytes, model_.GetTKRLocation(false), previewSize_.width(), previewSize_.height());
            STLDraw->SetOptimalZoom2();
            // The angle is in radians, as in PreviewMouseMove, and turns the model by about 30
            // degrees. Zoom and rotation have to precede Render, and the image is read after it.
            STLDraw->RotateY(0.5235988f);
            STLDraw->Render();
            image = STLDraw->Image();
        }
    } catch (const std::exception& error) {
        SystemLogFatal(QStringLiteral("ERROR IN TfrTKRConfig.DrawPreview: ") + MessageOf(error));
    }
    preview_ = image;
    previewDrawn_ = true;
    emit PreviewChanged();
}

void TKRConfigForm::PreviewMouseDown(Qt::MouseButton button, int x, int y) {
    // This point is the origin for the next move, which replaces it with its own position.
    FMouseDownX = x;
    FMouseDownY = y;
    FMouseButton = button;
    FMouseDowned = true;
}

void TKRConfigForm::PreviewMouseMove(int x, int y) {
    // Only a solid preview that has already been drawn reacts to the mouse, and only after a
    // button press.
    if (!FMouseDowned || FDocType == QLatin1String("2D") || !STLDraw)
        return;
    // The differences are old minus new position, so a move to the right or downwards gives
    // negative values.
    const int dx = FMouseDownX - x;
    const int dy = FMouseDownY - y;
    if (FMouseButton == Qt::LeftButton) {
        // Dragging across the full width makes one full turn. In a box 400 wide, 100 pixels to the
        // right give dx = -100 and an angle of pi / 2. The lower bound of 1 prevents a division by
        // zero.
        STLDraw->RotateY(float(-double(dx) / std::max(previewSize_.width(), 1) * 2 * std::numbers::pi));
    } else if (FMouseButton == Qt::RightButton) {
        STLDraw->Move(-dx, dy, 0);
    } else if (FMouseButton == Qt::MiddleButton) {
        const float z = float(dx) + FCurrentZoom + float(dy);
        // Both limits are exclusive, and a value outside them leaves the zoom as it was. From 100,
        // a move of 5 left and 3 up gives 108.
        if (z > 0 && z < 150) {
            FCurrentZoom = z;
            STLDraw->SetZoom(int(z));
        }
    }
    // The origin follows the pointer, so each event applies just the distance since the last one.
    // It also advances when a zoom step was rejected.
    FMouseDownX = x;
    FMouseDownY = y;
    STLDraw->Render();
    preview_ = STLDraw->Image();
    emit PreviewChanged();
}

}  // namespace quillon

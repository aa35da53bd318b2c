/*
 * Paints a sample of each curve style off screen and shows the samples as icons in a list, beside
 * the style's number and name. The window's constructor looks up every style in the shared style
 * bank and calls PaintStyleSample for it. That function works only through its own bitmap and
 * device context, so it can be called without a window.
 */
#include "outside/vantrel/StylesWindow.h"

#include <QKeyEvent>
#include <QVBoxLayout>
#include <memory>

#include "ornil2/drawing/gdi/LinePainter.h"
#include "ornil2/drawing/styles/CurveStylesBank.h"

namespace outside::vantrel {

QImage PaintStyleSample(unsigned short n, QSize size) {
    std::unique_ptr<ornil2::BitmapObject> bitmap(ornil2::CreateColorBitmap(size.width(), size.height()));
    bitmap->image.fill(Qt::white);
    {
        // The inner block destroys the painter and the context before the image is copied, while
        // the bitmap, declared outside it, outlives the context it is selected into.
        ornil2::GDC dc(ornil2::RasterDevice::CreateCompatible(nullptr), true);
        dc.SelectObject(bitmap.get());
        ornil2::GrCurveStylesBank& bank = ornil2::GetGrCurveStylesBank();
        auto* style = dynamic_cast<ornil2::GrCurveStyle*>(
            &bank.GetCurveStyle(ornil2::WsStyleId(n, ornil2::WsStyleId::SystemStyle)));
        // Kind 3: a curve style, with its pattern; two millimetres free at both ends.
        std::unique_ptr<ornil2::GrBaseCurvePainter> painter(&ornil2::CreateCurveStylePainterOnParentDC(0, 3, 2.0f));
        ornil2::TRect rect(0, 0, size.width(), size.height());
        ornil2::PaintCurveStyle(*painter, rect, dc, ornil2::RGB(255, 255, 255), style);
    }
    // The deep copy owns its pixels; the bitmap that holds the originals is freed on return.
    return bitmap->image.copy();
}

StylesWindow::StylesWindow(QWidget* parent) : QWidget(parent), list_(new QListWidget(this)) {
    setWindowTitle(QStringLiteral("Стили линий"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    list_->setIconSize(kSampleSize);
    ornil2::GrCurveStylesBank& bank = ornil2::GetGrCurveStylesBank();
    for (unsigned short n = 0; n < 24; ++n) {
        const ornil2::WsStyle& style = bank.GetCurveStyle(ornil2::WsStyleId(n, ornil2::WsStyleId::SystemStyle));
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(PaintStyleSample(n, kSampleSize))),
                                         QString::number(n) + "  " + QString::fromStdU16String(style.GetName().u16()), list_);
        // Kept as data so that the style number can be read without parsing the label.
        item->setData(Qt::UserRole, n);
    }
    list_->setCurrentRow(0);
    resize(480, 560);
}

} // namespace outside::vantrel

namespace outside::vantrel {

void StylesWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace outside::vantrel

// Windows that show their device contexts' image, and the images kept beside other widgets.
#include "ornil2/drawing/gdi/RasterWindow.h"

#include <QPainter>
#include <QPointer>

#include "ornil2/drawing/gdi/GDC.h"

namespace ornil2 {

namespace {

// The image of a widget that is not a raster window, kept as its child so that it goes with it.
class SurfaceHolder : public QObject {
public:
    explicit SurfaceHolder(QWidget* owner) : QObject(owner) { setObjectName(QStringLiteral("ornil2-raster-surface")); }
    QImage image;
};

} // namespace

RasterWindow::RasterWindow(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    fit();
}

void RasterWindow::fit() {
    const QSize size = this->size().expandedTo(QSize(1, 1));
    if (surface_.size() == size) return;
    QImage image(size, QImage::Format_RGB32);
    image.fill(palette().color(QPalette::Window));
    if (!surface_.isNull()) {
        QPainter painter(&image);
        painter.drawImage(0, 0, surface_);
    }
    surface_ = std::move(image);
}

void RasterWindow::resizeEvent(QResizeEvent* event) {
    fit();
    QWidget::resizeEvent(event);
}

void RasterWindow::paintEvent(QPaintEvent*) {
    fit();
    if (handler_) {
        PaintGDC dc(this);
        handler_(dc);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, surface_);
}

QImage* WindowSurface(QWidget* window) {
    if (!window) return nullptr;
    if (auto* raster = dynamic_cast<RasterWindow*>(window)) return &raster->Surface();
    auto* holder = window->findChild<SurfaceHolder*>(QStringLiteral("ornil2-raster-surface"), Qt::FindDirectChildrenOnly);
    if (!holder) holder = new SurfaceHolder(window);
    const QSize size = window->size().expandedTo(QSize(1, 1));
    if (holder->image.size() != size) {
        holder->image = QImage(size, QImage::Format_RGB32);
        holder->image.fill(window->palette().color(QPalette::Window));
    }
    return &holder->image;
}

} // namespace ornil2

#include "ornil2/drawing/gdi/PrintGDC.h"

#include <QPainter>
#include <QPdfWriter>

namespace ornil2 {

namespace detail {
DrawSurface::DrawSurface(QSize size, QImage::Format format, QColor ground) : image(size, format) { image.fill(ground); }
} // namespace detail

namespace {

// The page in the printer's pixels.
QSize pageSize(QPagedPaintDevice& printer) { return QSize(std::max(printer.width(), 1), std::max(printer.height(), 1)); }

} // namespace

PrinterGDC::PrinterGDC(QPagedPaintDevice& printer) : PrinterGDC(printer, nullptr) {}

QPdfWriter* PrinterGDC::MakePdfWriter(const QString& pdfFile, const QPageSize& size, int dpi) {
    auto* pdf = new QPdfWriter(pdfFile);
    pdf->setResolution(dpi);
    pdf->setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF()));
    pdf->setCreator(QStringLiteral("Ornil2"));
    return pdf;
}

// The writer is made first and owned from the start, so that the page and the device follow its layout.
PrinterGDC::PrinterGDC(const QString& pdfFile, const QPageSize& size, int dpi)
    : PrinterGDC(MakePdfWriter(pdfFile, size, dpi)) {}

PrinterGDC::PrinterGDC(QPdfWriter* pdf) : PrinterGDC(*pdf, std::unique_ptr<QPdfWriter>(pdf)) {}

PrinterGDC::PrinterGDC(QPagedPaintDevice& printer, std::unique_ptr<QPdfWriter> owned)
    : detail::DrawSurface(pageSize(printer), QImage::Format_RGB32, Qt::white),
      GDC(new RasterDevice(&image, RasterDevice::Printer, nullptr, printer.logicalDpiX()), true),
      pdf_(std::move(owned)),
      printer_(printer) {}

PrinterGDC::~PrinterGDC() {
    if (!ended_) EndDoc();
}

bool PrinterGDC::EndPage() {
    if (ended_) return false;
    if (!painter_) {
        painter_ = std::make_unique<QPainter>();
        if (!painter_->begin(&printer_)) {
            painter_.reset();
            return false;
        }
        // A drawing is no photograph: its pages keep every pixel (no JPEG).
        painter_->setRenderHint(QPainter::LosslessImageRendering);
    } else if (!printer_.newPage()) {
        return false;
    }
    painter_->drawImage(QRect(QPoint(0, 0), pageSize(printer_)), image);
    ++pages_;
    image.fill(Qt::white);
    return true;
}

bool PrinterGDC::EndDoc() {
    if (ended_) return pages_ > 0;
    const bool printed = EndPage();
    ended_ = true;
    const bool closed = painter_ ? painter_->end() : false;
    painter_.reset();
    return printed && closed;
}

bool Metafile::Play(GDC& target, const TRect& rect) const {
    RasterDevice* device = target.GetDevice();
    if (IsNull() || !device) return false;
    QImage frame(frame_, QImage::Format_RGB32);
    frame.fill(Qt::white);
    Play(frame);
    return device->StretchImage(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, frame, false, 0, 0,
                                frame_.width(), frame_.height(), SRCCOPY) != 0;
}

void Metafile::Play(QImage& target) const {
    QPainter painter(&target);
    painter.drawPicture(0, 0, picture_);
}

bool Metafile::Save(const QString& fileName) const {
    if (IsNull()) return false;
    QPicture copy(picture_);
    return copy.save(fileName);
}

// The frame is the picture's bounds; a loaded metafile counts 96 pixels an inch.
Metafile Metafile::Load(const QString& fileName) {
    QPicture picture;
    if (!picture.load(fileName)) return {};
    const QRect bounds = picture.boundingRect();
    if (bounds.isEmpty()) return {};
    return Metafile(picture, bounds.size(), 96);
}

MetafileGDC::MetafileGDC(QSize frame, int dpi)
    : detail::DrawSurface(frame, QImage::Format_RGB32, Qt::white),
      GDC(new RasterDevice(&image, RasterDevice::Metafile, nullptr, dpi), true) {}

Metafile MetafileGDC::Close() const {
    QPicture picture;
    picture.setBoundingRect(QRect(QPoint(0, 0), image.size()));
    {
        QPainter painter(&picture);
        painter.drawImage(QPoint(0, 0), image);
    }
    return Metafile(picture, image.size(), GetDPI_X());
}

} // namespace ornil2

#include "ornil2/drawing/gdi/PrintGDC.h"

#include <QDataStream>
#include <cmath>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>

#include "platform/pictures/Pictures.h"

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

namespace {

// QPicture's file form: "QPIC", a check sum of what follows the sum, the stream's version (major, minor), the
// record that begins the picture (its bounds), the number of records, then the records, each a kind, a length
// (one byte, or 255 and four) and as many bytes.
constexpr quint8 kDrawImage = 18, kEnd = 31, kBegin = 30;

bool finite(const QRectF& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

} // namespace

// The file is read as Save writes it: the frame's bounds and the images drawn on it. QPicture's own reading would
// read any file whole (a device that never ends included), trust the lengths and counts of its records (a path's
// count of elements is read into memory whatever the bytes hold), and decode the images in any format, unchecked,
// when it plays them; here every image goes through the picture guard, the frame and all the images together are
// held to its budget, and a file holding anything else is refused. The frame is the picture's bounds; a loaded
// metafile counts 96 pixels an inch.
Metafile Metafile::Load(const QString& fileName) {
    if (!QFileInfo(fileName).isFile()) return {};
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > suite::pictures::kMaxFileBytes) return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 32 || !bytes.startsWith("QPIC")) return {};
    QDataStream in(bytes);
    in.skipRawData(4);
    quint16 sum = 0, major = 0, minor = 0;
    in >> sum >> major >> minor;
    if (sum != qChecksum(QByteArrayView(bytes).sliced(6))) return {};
    // The records' layout of every version since doubles are written whole (4.6) up to this Qt's own.
    if (major < QDataStream::Qt_4_6 || major > QDataStream::Qt_DefaultCompiledVersion) return {};
    in.setVersion(major);
    quint8 kind = 0, shortLength = 0;
    qint32 left = 0, top = 0, width = 0, height = 0;
    quint32 records = 0;
    in >> kind >> shortLength >> left >> top >> width >> height >> records;
    const QRect bounds(left, top, width, height);
    if (in.status() != QDataStream::Ok || kind != kBegin || bounds.isEmpty() ||
        !suite::pictures::SizeRefusal(bounds.size(), bytes.size()).isEmpty())
        return {};
    QPicture picture;
    picture.setBoundingRect(bounds);
    QPainter painter(&picture);
    qint64 pixels = 0;
    while (!in.atEnd()) {
        quint32 length = 0;
        in >> kind >> shortLength;
        length = shortLength;
        if (shortLength == 255) in >> length;
        const qint64 at = in.device()->pos();
        if (in.status() != QDataStream::Ok || length > bytes.size() - at) return {};
        if (kind == kEnd) break;
        if (kind != kDrawImage) return {};
        // The place, the image (1 and its bytes, or 0 for none), the part of it drawn and the conversion flags.
        constexpr qint64 kRect = 4 * 8, kMarker = 4, kFlags = 4;
        if (length < 2 * kRect + kMarker + kFlags) return {};
        QRectF place, part;
        qint32 marker = 0;
        quint32 flags = 0;
        in >> place >> marker;
        const QByteArray imageBytes = bytes.mid(at + kRect + kMarker, length - 2 * kRect - kMarker - kFlags);
        in.skipRawData(int(imageBytes.size()));
        in >> part >> flags;
        if (in.status() != QDataStream::Ok || !place.isValid() || !part.isValid() || !finite(place) ||
            !finite(part))
            return {};
        if (marker == 0) continue;
        const QImage image = suite::pictures::ReadPicture(imageBytes);
        pixels += qint64(image.width()) * image.height();
        if (image.isNull() || pixels > suite::pictures::kMaxPixels) return {};
        painter.drawImage(place, image, part, Qt::ImageConversionFlags(flags));
    }
    if (!painter.end()) return {};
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

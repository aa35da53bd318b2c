#pragma once
// Printer and metafile contexts. Both draw with the raster device's pixel rules, so that a drawing tool (the
// device-context one, GrDrawGDI) draws on them as on a window: a printer context on a page image at the printer's
// resolution, which goes to the printer (a QPrinter, or a QPdfWriter for a PDF file) page by page; a metafile
// context on a white frame image, closed into a metafile (a QPicture) that plays the drawing again on any context
// or image. Both take any coordinate (no clipping of lines to the window range).
//
//   PrinterGDC printer(u"drawing.pdf", QPageSize(QPageSize::A4), 300);
//   GrDrawGDI tool; tool.SetDrawDC(&printer, false, RGB(255, 255, 255)); ... draw ...; printer.EndDoc();
#include <QImage>
#include <QPicture>
#include <QPageLayout>
#include <QString>

#include <memory>

#include "ornil2/drawing/gdi/GDC.h"

class QPagedPaintDevice;
class QPdfWriter;

namespace ornil2 {

namespace detail {
// The image a printer or metafile context draws on, made before the context's device.
struct DrawSurface {
    QImage image;
    DrawSurface(QSize size, QImage::Format format, QColor ground);
};
} // namespace detail

class PrinterGDC : private detail::DrawSurface, public GDC {
public:
    // Over a printer the caller keeps: its page (in its resolution) is the page image.
    explicit PrinterGDC(QPagedPaintDevice& printer);
    // Prints to a PDF file of the page size at `dpi` (portrait, no margins).
    PrinterGDC(const QString& pdfFile, const QPageSize& pageSize, int dpi);
    // Ends the document when EndDoc was not called.
    ~PrinterGDC() override;

    // The page drawn so far goes to the printer; the next one starts white. False when the printer refused it.
    bool EndPage();
    // The last page goes out (also when nothing was drawn on it) and the document ends.
    bool EndDoc();
    int PagesPrinted() const { return pages_; }
    const QImage& PageImage() const { return image; }

private:
    static QPdfWriter* MakePdfWriter(const QString& pdfFile, const QPageSize& size, int dpi);
    explicit PrinterGDC(QPdfWriter* pdf);
    PrinterGDC(QPagedPaintDevice& printer, std::unique_ptr<QPdfWriter> owned);

    std::unique_ptr<QPdfWriter> pdf_;
    QPagedPaintDevice& printer_;
    std::unique_ptr<class QPainter> painter_;
    int pages_ = 0;
    bool ended_ = false;
};

// A closed metafile: the drawing of its frame, played again at any place and size.
class Metafile {
public:
    Metafile() = default;
    Metafile(QPicture picture, QSize frame, int dpi) : picture_(std::move(picture)), frame_(frame), dpi_(dpi) {}
    bool IsNull() const { return frame_.isEmpty(); }
    QSize Frame() const { return frame_; }
    int Dpi() const { return dpi_; }
    const QPicture& Picture() const { return picture_; }
    // Plays the drawing into the rectangle of the target context (its logical units), scaled to it, its white
    // ground with it.
    bool Play(GDC& target, const TRect& rect) const;
    // The drawing at its frame's size, over the image's own pixels.
    void Play(QImage& target) const;
    // In QPicture's file form; a file that cannot be written or read gives false or a null metafile.
    bool Save(const QString& fileName) const;
    static Metafile Load(const QString& fileName);

private:
    QPicture picture_;
    QSize frame_;
    int dpi_ = 96;
};

class MetafileGDC : private detail::DrawSurface, public GDC {
public:
    // A metafile of the frame (device pixels) at the resolution, on a white ground.
    explicit MetafileGDC(QSize frame, int dpi = 96);
    // The drawing so far as a metafile (the context may draw on).
    Metafile Close() const;
};

} // namespace ornil2

/*
 * Draws the same sheet of styles on a bitmap, a printer page or a metafile. Each public function
 * sizes its context from the options and passes it to drawSheet, which lends it to a temporary
 * tool for the drawing. If the sheet fails, they return early with a null image, false or a
 * default metafile.
 */
#include "outside/vantrel/RasterDraw.h"

#include <QPageSize>

namespace outside::vantrel {

namespace {

// The sheet drawn by the raster tool on a context, the paper's origin at the margin.
bool drawSheet(ornil2::GDC& dc, const StyleSheetOptions& options, QString* error) {
    const int margin = StyleSheetMargin(options);
    RasterDraw tool(PixelsPerMm(options), true, margin, margin);
    tool.SetDrawDC(&dc, false, ornil2::RGB(255, 255, 255));
    tool.InitTool();
    const bool drawn = PutStyleSheet(tool, options, error);
    tool.EndDraw();
    // Reached after a failed sheet too: the context belongs to the caller and outlives the tool's
    // use of it.
    tool.SetDrawDC(nullptr, false, 0);
    return drawn;
}

} // namespace

QImage DrawSystemStyles(const StyleSheetOptions& options, QString* error) {
    const QSize size = StyleSheetSize(options);
    std::unique_ptr<ornil2::BitmapObject> bitmap(ornil2::CreateColorBitmap(size.width(), size.height()));
    bitmap->image.fill(Qt::white);
    ornil2::GDC dc(ornil2::RasterDevice::CreateCompatible(nullptr), true);
    dc.SelectObject(bitmap.get());
    if (!drawSheet(dc, options, error)) return {};
    // A deep copy, since the bitmap holding these pixels is destroyed on return.
    return bitmap->image.copy();
}

bool PrintStyleSheet(const QString& pdfFile, const StyleSheetOptions& options, QString* error) {
    // A page of the sheet's own size.
    const QSize size = StyleSheetSize(options);
    // Pixels become points, 72 to the inch: the default sheet, 409 by 416 pixels at 96 dpi, gives
    // 306.75 by 312.
    const QPageSize page(QSizeF(size.width() * 72.0 / options.dpi, size.height() * 72.0 / options.dpi),
                         QPageSize::Point, QStringLiteral("sheet"), QPageSize::ExactMatch);
    ornil2::PrinterGDC printer(pdfFile, page, options.dpi);
    if (!drawSheet(printer, options, error)) return false;
    if (!printer.EndDoc()) {
        if (error) *error = QStringLiteral("the printer did not take the page");
        return false;
    }
    return true;
}

ornil2::Metafile DrawStyleSheetMetafile(const StyleSheetOptions& options, QString* error) {
    ornil2::MetafileGDC metafile(StyleSheetSize(options), options.dpi);
    if (!drawSheet(metafile, options, error)) return {};
    return metafile.Close();
}

} // namespace outside::vantrel

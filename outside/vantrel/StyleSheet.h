#pragma once
// The sheet of styles the host draws with any of its drawing tools (raster, OpenGL, printer, metafile): the 24
// system curve styles, each a line of 100 mm with its own pen, one row under the other; on request a user curve
// style read from a style library as one more row, the styles' names written in the host's text styles beside
// their rows, a hatched area below them, and pens in paper mode (their widths from their paper widths at the
// device's resolution, as when printing).
#include <QSize>
#include <QString>

namespace ornil2 {
class GrDraw;
}

namespace outside::vantrel {

struct StyleSheetOptions {
    // A curve style library and the number of a style in it; none without a library.
    QString userLibrary;
    double userNumber = 0;
    bool texts = false;
    bool hatch = false;
    bool paper = false;
    // The resolution of the drawing, pixels per inch.
    int dpi = 96;
};

// The sheet's size in pixels at the options' resolution.
QSize StyleSheetSize(const StyleSheetOptions& options);
// Draws the sheet with a tool mapping paper millimetres onto the device (y down, the origin at the sheet's
// margin). False, with the reason, when the user style cannot be read (nothing is drawn then).
bool PutStyleSheet(ornil2::GrDraw& tool, const StyleSheetOptions& options, QString* error);
// The pixels of the sheet's margin (16 at 96 dpi) and of a row (the same).
int StyleSheetMargin(const StyleSheetOptions& options);
inline double PixelsPerMm(const StyleSheetOptions& options) { return options.dpi / 25.4; }

} // namespace outside::vantrel

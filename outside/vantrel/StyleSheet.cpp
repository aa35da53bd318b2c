#include "outside/vantrel/StyleSheet.h"

#include <cmath>
#include <memory>

#include "ornil2/base/options/SystemVariables.h"
#include "ornil2/drawing/CurvePainters.h"
#include "ornil2/drawing/styles/CurveStylesBank.h"
#include "ornil2/drawing/styles/StyleLibrary.h"
#include "ornil2/drawing/styles/TextStyle.h"

namespace outside::vantrel {

namespace {

using outside::quetra::QgLineSegment;
constexpr int kSystemStyles = 24;
// A row and the margin are 16 pixels at 96 dpi: 4.2333 mm.
constexpr double kRowMm = 16 * 25.4 / 96;
constexpr double kLineMm = 100;
constexpr double kTextMm = 55;
constexpr double kHatchMm = 25;

// While drawing in paper mode the device's pixel size is the sheet's: pens take their widths from it.
class PaperPixels {
public:
    explicit PaperPixels(const StyleSheetOptions& o) : x_(ornil2::SyVars::XDiskrete), y_(ornil2::SyVars::YDiskrete) {
        ornil2::SyVars::XDiskrete = ornil2::SyVars::YDiskrete = 1 / PixelsPerMm(o);
    }
    ~PaperPixels() {
        ornil2::SyVars::XDiskrete = x_;
        ornil2::SyVars::YDiskrete = y_;
    }

private:
    double x_, y_;
};

ornil2::GrPen sheetPen(const ornil2::GrPen& pen, const StyleSheetOptions& o) {
    ornil2::GrPen drawn(pen);
    if (o.paper) drawn.SetPaperMode(1, false, false);
    return drawn;
}

// Paper y runs up; the rows go down from the margin.
double rowY(int row) { return -(row * kRowMm + kRowMm / 2); }

// One row: a line of 100 mm with the style's pen and dash pattern (continuous without one).
void putRow(ornil2::GrDraw& tool, const ornil2::WsStyleId& id, const ornil2::GrPen& pen, ornil2::GrDashCurveData* dash,
            int row, const StyleSheetOptions& o) {
    tool.WantObjectPen(sheetPen(pen, o));
    const double y = rowY(row);
    const QgLineSegment line({0, y}, {kLineMm, y});
    ornil2::GrGeoCurvePainter painter(tool);
    if (dash) painter.JustPutNoncontLineSeg(id, *dash, line, 0);
    else painter.JustPutContLineSeg(line);
}

// The host's text styles: names in 3.5 mm Arial, the user style's in bold italic.
std::unique_ptr<ornil2::TeTextStyle> textStyle(bool emphasised) {
    return std::make_unique<ornil2::TeTextStyle>(3.5f, 1.0f, u"Arial", ornil2::RGB(0, 0, 128), 7.0f, 0, emphasised,
                                                 emphasised, false, emphasised ? u"Выделенные подписи" : u"Подписи",
                                                 0.f, 0.f, 0.f, 0.f, 0.f, 0);
}

// A text in a text style, its baseline at a paper point.
void putText(ornil2::GrDraw& tool, const ornil2::TeTextStyle& style, double x, double y, const std::u16string& text,
             const StyleSheetOptions& o) {
    ornil2::LOGFONTW logFont;
    logFont.lfHeight = -std::lround(style.GetHeight() * PixelsPerMm(o));
    logFont.lfWeight = style.IsBold() ? ornil2::FW_BOLD : ornil2::FW_NORMAL;
    logFont.lfItalic = style.IsItalic() ? 1 : 0;
    const std::u16string face = style.GetFontName();
    std::copy_n(face.begin(), std::min<std::size_t>(face.size(), 31), logFont.lfFaceName);
    std::unique_ptr<ornil2::FontObject> font(ornil2::CreateFontIndirect(logFont));
    const ornil2::HFONT previous = tool.SelectFontInDrawTool(font.get(), 1);
    const ornil2::COLORREF colour = tool.SetTextColor(style.GetColor());
    // The sheet's annotation space is the paper: the tool takes the baseline point there.
    tool.ModelTextOut(x, y, text, -1, nullptr);
    tool.SetTextColor(colour);
    tool.RestoreFontInDrawTool(font.get(), previous);
}

// Lines at 45 degrees, `step` apart, across a rectangle of paper below `top`: each from where it enters to where
// it leaves, and the rectangle's outline.
void putHatch(ornil2::GrDraw& tool, double left, double top, double width, double height, double step) {
    ornil2::GrGeoCurvePainter painter(tool);
    // In the rectangle's own frame (u right, v down) the lines are v = u - c for c from -height to width.
    const auto paper = [&](double u, double v) { return outside::quetra::QgCartPoint{left + u, top - v}; };
    for (double c = -height + step; c < width; c += step) {
        const double u0 = std::max(0.0, c), v0 = std::max(0.0, -c);
        const double run = std::min(width - u0, height - v0);
        painter.JustPutContLineSeg(QgLineSegment(paper(u0, v0), paper(u0 + run, v0 + run)));
    }
    const outside::quetra::QgCartPoint corners[] = {paper(0, 0), paper(width, 0), paper(width, height), paper(0, height)};
    for (int i = 0; i < 4; ++i) painter.JustPutContLineSeg(QgLineSegment(corners[i], corners[(i + 1) % 4]));
}

int rows(const StyleSheetOptions& o) { return kSystemStyles + (o.userLibrary.isEmpty() ? 0 : 1); }

} // namespace

int StyleSheetMargin(const StyleSheetOptions& options) { return int(std::lround(kRowMm * PixelsPerMm(options))); }

QSize StyleSheetSize(const StyleSheetOptions& o) {
    const double ppm = PixelsPerMm(o);
    const int margin = StyleSheetMargin(o);
    const double width = kLineMm + (o.texts ? kTextMm : 0);
    const double height = rows(o) * kRowMm + (o.hatch ? kHatchMm : 0);
    // The rows of the system styles are whole pixels apart, as the sheet has always been laid out.
    return QSize(int(width * ppm) + 2 * margin, int(std::lround(height * ppm)) + 2 * margin);
}

bool PutStyleSheet(ornil2::GrDraw& tool, const StyleSheetOptions& o, QString* error) {
    std::unique_ptr<ornil2::WsStyle> user;
    if (!o.userLibrary.isEmpty()) {
        std::unique_ptr<ornil2::WsLibStyle> library(ornil2::OpenStyleLibrary(
            outside::ornil1::string(o.userLibrary.toStdU16String()), ornil2::kCurveLibraryType, nullptr, 0, false, false,
            nullptr));
        if (library) user.reset(library->Find(o.userNumber, 0));
        if (!dynamic_cast<ornil2::GrCurveStyle*>(user.get())) {
            if (error)
                *error = QStringLiteral("no curve style %1 in the library %2").arg(o.userNumber).arg(o.userLibrary);
            return false;
        }
    }
    std::unique_ptr<PaperPixels> paper = o.paper ? std::make_unique<PaperPixels>(o) : nullptr;
    ornil2::GrCurveStylesBank& bank = ornil2::GetGrCurveStylesBank();
    const auto names = textStyle(false), emphasised = textStyle(true);
    for (unsigned short n = 0; n < kSystemStyles; ++n) {
        const ornil2::WsStyleId id(n, ornil2::WsStyleId::SystemStyle);
        const auto* style = dynamic_cast<const ornil2::GrCurveStyle*>(&bank.GetCurveStyle(id));
        if (!style) continue;
        if (o.paper || style->GetDash()) {
            putRow(tool, id, style->GetPen(), style->GetDash(), n, o);
        } else {
            tool.WantObjectPen(style->GetPen());
            ornil2::CurvePainters::PutGeoLineSeg(tool, id, QgLineSegment({0, rowY(n)}, {kLineMm, rowY(n)}), 0);
        }
        if (o.texts) putText(tool, *names, kLineMm + 5, rowY(n) - 1.2, style->GetName().u16(), o);
    }
    if (const auto* style = dynamic_cast<ornil2::GrCurveStyle*>(user.get())) {
        putRow(tool, ornil2::WsStyleId(0, ornil2::WsStyleId::LocalStyle), style->GetPen(), style->GetDash(),
               kSystemStyles, o);
        if (o.texts) putText(tool, *emphasised, kLineMm + 5, rowY(kSystemStyles) - 1.2, style->GetName().u16(), o);
    }
    if (o.hatch) {
        // The hatch in the thin solid line.
        const auto* thin = dynamic_cast<const ornil2::GrCurveStyle*>(
            &bank.GetCurveStyle(ornil2::WsStyleId(1, ornil2::WsStyleId::SystemStyle)));
        if (thin) tool.WantObjectPen(sheetPen(thin->GetPen(), o));
        putHatch(tool, 0, -(rows(o) * kRowMm + 5), 60, kHatchMm - 10, 3);
    }
    return true;
}

} // namespace outside::vantrel

/*
 * Paints 24 rows, each a text label and a 100 mm line in the curve style of that number, through a
 * drawing tool bound to the widget's OpenGL context. Qt calls initializeGL before the first resize
 * or paint, so the tool and its device context are made there; ready_ keeps the resize and paint
 * handlers from using a tool that failed to start. Labels are placed in pixels, lines in paper
 * millimetres.
 */
#include "outside/vantrel/GlStylesWindow.h"

#include <QKeyEvent>

#include "ornil2/drawing/CurvePainters.h"
#include "ornil2/drawing/gdi/GDC.h"
#include "ornil2/drawing/styles/CurveStylesBank.h"
#include "outside/vantrel/GlDraw.h"

namespace outside::vantrel {

namespace {
constexpr int kMargin = 16, kRow = 22, kText = 400;
constexpr double kPixelsPerMm = 96 / 25.4;
} // namespace

GlStylesWindow::GlStylesWindow(QWidget* parent) : QOpenGLWidget(parent) {
    setWindowTitle(QStringLiteral("Стили линий (OpenGL)"));
    // 100 mm at 96 dots per inch is 377 whole pixels, so the window is 400 + 377 + 32 = 809 wide
    // and 528 + 32 = 560 high.
    resize(kText + int(100 * kPixelsPerMm) + 2 * kMargin, 24 * kRow + 2 * kMargin);
}

GlStylesWindow::~GlStylesWindow() {
    // tool_ is null if initializeGL never ran. GL objects can be freed only with their context
    // current, and the tool lets go of dc_ before either is deleted.
    if (tool_) {
        makeCurrent();
        tool_->Destroy();
        tool_->SetDrawDC(nullptr, false, 0);
        doneCurrent();
    }
}

void GlStylesWindow::initializeGL() {
    dc_ = std::make_unique<ornil2::ClientGDC>(this);
    tool_ = std::make_unique<GlDraw>(kPixelsPerMm, true, kMargin + kText, kMargin);
    tool_->SetDrawDC(dc_.get(), false, ornil2::RGB(255, 255, 255));
    ready_ = tool_->Create(true, false);
}

void GlStylesWindow::resizeGL(int width, int height) {
    if (!ready_) return;
    tool_->MakeCurrentDraw();
    const qreal ratio = devicePixelRatioF();
    // Qt passes logical pixels while the GL viewport counts physical ones: 800 wide at a ratio of
    // 1.5 gives 1200.
    tool_->SetViewport(ornil2::Viewport{0, 0, int(width * ratio), int(height * ratio)});
    tool_->Ogl().InitMatrix();
}

void GlStylesWindow::paintGL() {
    if (!ready_) return;
    tool_->MakeCurrentDraw();
    tool_->SetBkgColor(ornil2::RGB(255, 255, 255));
    tool_->BeginDraw(0, 0, width(), height(), false);
    ornil2::GrCurveStylesBank& bank = ornil2::GetGrCurveStylesBank();
    for (unsigned short n = 0; n < 24; ++n) {
        const ornil2::WsStyleId id(n, ornil2::WsStyleId::SystemStyle);
        const ornil2::WsStyle& style = bank.GetCurveStyle(id);
        const int baseline = kMargin + n * kRow + kRow / 2;
        const std::u16string label = QString::number(n).toStdU16String() + u"  " + style.GetName().u16();
        tool_->GuiTextOut(kMargin, baseline + 4, label, ornil2::RGB(0, 0, 0), ornil2::DefaultGuiFont(false));
        if (const auto* curve = dynamic_cast<const ornil2::GrCurveStyle*>(&style)) tool_->WantObjectPen(curve->GetPen());
        // Row 0 lies 11 pixels below the tool's origin, about -2.91 mm; with that origin at
        // kMargin the line meets pixel 27, the same as baseline.
        const double y = -(n * kRow + kRow / 2) / kPixelsPerMm;
        ornil2::CurvePainters::PutGeoLineSeg(*tool_, id, outside::quetra::QgLineSegment({0, y}, {100, y}), 0);
    }
    tool_->EndDraw();
}

void GlStylesWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QOpenGLWidget::keyPressEvent(event);
}

} // namespace outside::vantrel

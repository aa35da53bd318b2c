#pragma once
// A window that shows the image its device contexts draw on. The image follows the window's size
// (new parts in the window's background colour); a paint handler, when set, draws through a
// PaintGDC each time the window is shown or updated.
#include <QImage>
#include <QWidget>
#include <functional>

namespace ornil2 {

class GDC;

class RasterWindow : public QWidget {
public:
    explicit RasterWindow(QWidget* parent = nullptr);
    QImage& Surface() { return surface_; }
    // Draws the window's content; the image is shown after it.
    void SetPaintHandler(std::function<void(GDC&)> handler) { handler_ = std::move(handler); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();
    QImage surface_;
    std::function<void(GDC&)> handler_;
};

} // namespace ornil2

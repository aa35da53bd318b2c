#pragma once
// The host's list of curve styles drawn through OpenGL: the 24 system styles, each a line of 100 mm
// with its number and name, painted by the host's OpenGL tool on the widget's context. Esc closes it.
#include <QOpenGLWidget>
#include <memory>

namespace ornil2 {
class GDC;
}

namespace outside::vantrel {

class GlDraw;

class GlStylesWindow : public QOpenGLWidget {
public:
    explicit GlStylesWindow(QWidget* parent = nullptr);
    ~GlStylesWindow() override;
    // Whether the tool got its context.
    bool Ready() const { return ready_; }

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<ornil2::GDC> dc_;
    std::unique_ptr<GlDraw> tool_;
    bool ready_ = false;
};

} // namespace outside::vantrel

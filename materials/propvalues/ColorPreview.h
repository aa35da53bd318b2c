#pragma once
// The preview of a colour with its optical numbers: a lit sphere of the colour's material above a black
// checkerboard, drawn with OpenGL's fixed pipeline. It is drawn when the colour or a number changes, never in a loop.

#include "materials/propvalues/PropValueEditors.h"

#include <QOpenGLWidget>

namespace materials {

// Whether the platform makes OpenGL contexts (an X display with Mesa does; the offscreen platform does not).
bool ColorPreviewAvailable();

class TColorPreview : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit TColorPreview(QWidget* parent = nullptr);
    ~TColorPreview() override;
    void SetColor(const TColorOptics& value);
    const TColorOptics& Color() const { return value_; }
    // How many times the scene was drawn (a test sees that nothing draws while nothing changes).
    int PaintCount() const { return paints_; }

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;

private:
    TColorOptics value_;
    void* quadric_ = nullptr;
    int paints_ = 0;
};

}  // namespace materials

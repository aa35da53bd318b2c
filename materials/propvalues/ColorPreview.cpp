/*
 * Draws the colour preview in the three steps that QOpenGLWidget calls: the fixed state and the
 * sphere's quadric are made once per context, the projection follows the size, and painting draws
 * the board and then the sphere from the stored colour. SetColor keeps the value and asks for a
 * repaint, so it needs no current context. The quadric belongs to the widget and is released with
 * the context made current.
 */
#include "materials/propvalues/ColorPreview.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QOpenGLContext>

namespace materials {

// The answer is found by one trial context and kept for the run. The first call needs the
// application object to exist already.
bool ColorPreviewAvailable() {
    static const bool available = [] {
        QOpenGLContext probe;
        return probe.create();
    }();
    return available;
}

TColorPreview::TColorPreview(QWidget* parent) : QOpenGLWidget(parent) {
    // The fixed pipeline needs a compatibility context.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    // The format has to be set before the widget makes its context, hence in the constructor.
    setFormat(format);
}

TColorPreview::~TColorPreview() {
    // The quadric is null when the widget was never initialised, and then there is nothing to
    // release.
    if (quadric_) {
        makeCurrent();
        gluDeleteQuadric(static_cast<GLUquadric*>(quadric_));
        doneCurrent();
    }
}

void TColorPreview::SetColor(const TColorOptics& value) {
    value_ = value;
    update();
}

void TColorPreview::initializeGL() {
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glShadeModel(GL_SMOOTH);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    GLUquadric* quadric = gluNewQuadric();
    gluQuadricNormals(quadric, GLU_SMOOTH);
    quadric_ = quadric;
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void TColorPreview::resizeGL(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A height of 0 would divide by zero, so the ratio is then taken as 1.
    gluPerspective(45.0, height > 0 ? double(width) / height : 1.0, 1.0, 500.0);
    glMatrixMode(GL_MODELVIEW);
}

void TColorPreview::paintGL() {
    ++paints_;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    // The last component 0 makes this a direction, not a point. Set before the translation, it
    // stays fixed to the viewer.
    const GLfloat lightDirection[4] = {-1.0f, 1.0f, 1.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, lightDirection);
    glTranslatef(0.0f, 0.0f, -4.0f);
    // The black squares of a 7 x 7 board, both indices even or both odd.
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // With lighting on, the colour comes from the material, so each part has to be black.
    for (GLenum part : {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION}) glMaterialfv(GL_FRONT, part, black);
    glNormal3f(0.0f, 0.0f, 1.0f);
    glBegin(GL_QUADS);
    for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 7; ++column) {
            if ((row % 2) != (column % 2)) continue;
            // Seven squares of 0.5 make 3.5, so the board runs from -1.75 to 1.75 around the
            // centre.
            const GLfloat x = -1.75f + 0.5f * GLfloat(column);
            const GLfloat y = -1.75f + 0.5f * GLfloat(row);
            glVertex3f(x, y, 0.0f);
            glVertex3f(x + 0.5f, y, 0.0f);
            glVertex3f(x + 0.5f, y + 0.5f, 0.0f);
            glVertex3f(x, y + 0.5f, 0.0f);
        }
    glEnd();
    const GLfloat r = GLfloat(value_.Red) / 255.0f, g = GLfloat(value_.Green) / 255.0f, b = GLfloat(value_.Blue) / 255.0f;
    const auto fraction = [this](int index) { return GLfloat(value_.Optics[size_t(index)]) / 100.0f; };
    // The numbers are percentages: 30 at index 4 gives alpha 0.7. The board is drawn first, so
    // that the sphere blends over it.
    const GLfloat alpha = 1.0f - fraction(4);
    const GLfloat diffuse[4] = {fraction(1) * r, fraction(1) * g, fraction(1) * b, alpha};
    const GLfloat ambient[4] = {fraction(0) * r, fraction(0) * g, fraction(0) * b, alpha};
    const GLfloat specular[4] = {fraction(2), fraction(2), fraction(2), 1.0f};
    const GLfloat emission[4] = {fraction(5), fraction(5), fraction(5), 1.0f};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialfv(GL_FRONT, GL_EMISSION, emission);
    // Maps 0 to 100 onto OpenGL's range of 0 to 128; 50 gives 64.
    glMaterialf(GL_FRONT, GL_SHININESS, GLfloat(value_.Optics[3]) * 128.0f / 100.0f);
    if (quadric_) gluSphere(static_cast<GLUquadric*>(quadric_), 1.3, 32, 32);
}

}  // namespace materials

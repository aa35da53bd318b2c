// The platform on Qt and Mesa: a bitmap context is a compatibility-profile context on an offscreen
// surface drawing into a framebuffer object of the memory context's size, whose pixels go to the
// memory context's image when a frame is done; a window context is the context of the window's
// QOpenGLWidget. Two formats are described: 1 for windows (double-buffered) and 2 for bitmaps, both
// RGBA 8-8-8-8 with a 24-bit depth and an 8-bit stencil buffer; a software renderer's formats are
// generic (not accelerated).
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLWidget>
#include <QPainter>
#include <QSurfaceFormat>
#include <cstring>
#include <map>
#include <memory>

#include "ornil2/drawing/gdi/GDC.h"
#include "ornil2/drawing/gdi/RasterDevice.h"
#include "ornil2/drawing/ogl/OglApi.h"
#include "ornil2/drawing/ogl/OglContextFunctions.h"

namespace ornil2 {

namespace {

// The compatibility profile keeps fixed-function calls such as display lists, which a core profile
// drops.
QSurfaceFormat compatibilityFormat() {
    QSurfaceFormat f;
    f.setRenderableType(QSurfaceFormat::OpenGL);
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    f.setVersion(2, 1);
    f.setDepthBufferSize(24);
    f.setStencilBufferSize(8);
    f.setAlphaBufferSize(8);
    return f;
}

class BitmapContext final : public OglRenderContext {
public:
    explicit BitmapContext(GDC* dc) : dc_(dc) {
        context_.setFormat(compatibilityFormat());
        surface_.setFormat(context_.format());
    }
    bool Create() {
        if (!context_.create()) return false;
        // The created context may have got another format than requested, and the surface has to
        // be compatible with the one it really has.
        surface_.setFormat(context_.format());
        surface_.create();
        return surface_.isValid();
    }
    // A framebuffer object must be deleted with its context current, so the context is made
    // current first where it isn't already.
    ~BitmapContext() override {
        if (QOpenGLContext::currentContext() == &context_) {
            fbo_.reset();
            context_.doneCurrent();
        } else if (fbo_ && context_.makeCurrent(&surface_)) {
            fbo_.reset();
            context_.doneCurrent();
        }
    }
    bool MakeCurrent() override {
        if (!context_.makeCurrent(&surface_)) return false;
        // The image is looked up at each call, so a resized one gets a new framebuffer here.
        // Without an image a 1 by 1 framebuffer still lets the context become current.
        const QImage* image = target();
        const QSize size = image && !image->isNull() ? image->size() : QSize(1, 1);
        if (!fbo_ || fbo_->size() != size) {
            fbo_ = std::make_unique<QOpenGLFramebufferObject>(size, QOpenGLFramebufferObject::CombinedDepthStencil);
        }
        return fbo_->bind();
    }
    void DoneCurrent() override { context_.doneCurrent(); }
    bool IsCurrent() const override { return QOpenGLContext::currentContext() == &context_; }
    void FrameDone() override {
        QImage* image = target();
        // Reading the framebuffer back needs this context current; otherwise the image stays as it
        // was.
        if (!image || image->isNull() || !fbo_ || !IsCurrent()) return;
        // OpenGL's first row is the bottom one and QImage's the top one, hence the flip.
        const QImage pixels = fbo_->toImage(true);
        QPainter painter(image);
        // Source mode replaces the old pixels, alpha included; the default mode would blend
        // transparent parts over the previous frame.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, pixels);
    }

private:
    QImage* target() const { return dc_ && dc_->GetDevice() ? dc_->GetDevice()->Surface() : nullptr; }
    GDC* dc_;
    QOpenGLContext context_;
    QOffscreenSurface surface_;
    std::unique_ptr<QOpenGLFramebufferObject> fbo_;
};

class WidgetContext final : public OglRenderContext {
public:
    explicit WidgetContext(QOpenGLWidget* widget) : widget_(widget) {}
    bool MakeCurrent() override {
        widget_->makeCurrent();
        // QOpenGLWidget::makeCurrent returns nothing, so success is read from the current context.
        // A widget not yet initialised has no context and gives false.
        return IsCurrent();
    }
    void DoneCurrent() override { widget_->doneCurrent(); }
    bool IsCurrent() const override {
        return widget_->context() && QOpenGLContext::currentContext() == widget_->context();
    }

private:
    QOpenGLWidget* widget_;
};

class QtPlatform final : public OglPlatform {
public:
    bool DescribePixelFormat(GDC*, int format, OglPixelFormat& out) override {
        if (format < 1 || format > 2) return false;
        // Probing waits for the first question and happens once; a result of 0 is kept too, and no
        // format is described from then on.
        if (renderer_ < 0) probe();
        if (renderer_ == 0) return false;
        out = OglPixelFormat{};
        out.flags = pfd::SupportOpenGL | (format == 1 ? pfd::DrawToWindow | pfd::DoubleBuffer : pfd::DrawToBitmap);
        if (renderer_ == 1) out.flags |= pfd::GenericFormat;
        out.pixelType = pfd::TypeRGBA;
        out.colorBits = 32;
        out.redBits = out.greenBits = out.blueBits = out.alphaBits = 8;
        // The shifts describe a 0xAARRGGBB pixel: full red alone is 0x00FF0000.
        out.redShift = 16;
        out.greenShift = 8;
        out.blueShift = 0;
        out.alphaShift = 24;
        out.depthBits = 24;
        out.stencilBits = 8;
        return true;
    }
    int ChoosePixelFormat(GDC* dc, const OglPixelFormat& request) override {
        OglPixelFormat f;
        // Only the window flag of the request decides; depth, colour and the other flags are not
        // compared. 0 means no format is available.
        const int format = (request.flags & pfd::DrawToWindow) ? 1 : 2;
        return DescribePixelFormat(dc, format, f) ? format : 0;
    }
    bool SetPixelFormat(GDC* dc, int format) override {
        formats_[dc] = format;
        return true;
    }
    int GetPixelFormat(GDC* dc) override {
        const auto it = formats_.find(dc);
        // 0 stands for a context whose format has not been set.
        return it == formats_.end() ? 0 : it->second;
    }
    HGLRC CreateContext(GDC* dc, bool window) override {
        if (window) {
            QWidget* w = dc && dc->GetDevice() ? dc->GetDevice()->GetWindow() : nullptr;
            auto* gl = qobject_cast<QOpenGLWidget*>(w);
            // A window that is no QOpenGLWidget gives null. In both branches the caller receives a
            // raw pointer to a new object.
            return gl ? new WidgetContext(gl) : nullptr;
        }
        auto context = std::make_unique<BitmapContext>(dc);
        // When creation fails, the unique_ptr destroys the half-made context.
        return context->Create() ? context.release() : nullptr;
    }

private:
    // 1 a software renderer, 2 a hardware one, 0 no context can be made.
    void probe() {
        // Set first, so that each early return below leaves "no context".
        renderer_ = 0;
        QOpenGLContext context;
        context.setFormat(compatibilityFormat());
        QOffscreenSurface surface;
        surface.setFormat(context.format());
        if (!context.create()) return;
        surface.create();
        // Probing makes its own context current, so the caller's context and surface are noted
        // here and restored at the end.
        QOpenGLContext* previous = QOpenGLContext::currentContext();
        QSurface* previousSurface = previous ? previous->surface() : nullptr;
        if (!context.makeCurrent(&surface)) return;
        const char* name = reinterpret_cast<const char*>(RealOglApi().GetString(GL_RENDERER));
        // A missing renderer name counts as software, so the formats are then reported as generic.
        const bool software = !name || std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") ||
                              std::strstr(name, "swrast") || std::strstr(name, "Software");
        renderer_ = software ? 1 : 2;
        context.doneCurrent();
        if (previous && previousSurface) previous->makeCurrent(previousSurface);
    }

    int renderer_ = -1;
    std::map<GDC*, int> formats_;
};

} // namespace

// One instance serves all callers, so they share the probe result and the formats set per device
// context.
OglPlatform& QtOglPlatform() {
    static QtPlatform platform;
    return platform;
}

} // namespace ornil2

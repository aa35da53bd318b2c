#pragma once
// One OpenGL rendering context with the state the drawing tool shadows so that it never asks OpenGL:
// the viewport, both matrix stacks, the matrix mode, the logic operation, the line width and stipple,
// the bound texture, the maximum texture size and the depth of texture-attribute pushes. Texture
// names and the view volume used for culling live here too.
#include <array>
#include <cstdint>
#include <deque>

#include "ornil2/drawing/ogl/OglApi.h"
#include "ornil2/drawing/ogl/OglContextFunctions.h"

namespace ornil2 {

class GDC;

// In window pixels, origin at the bottom left as OpenGL has it.
struct Viewport {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Viewport&, const Viewport&) = default;
};

// 16 floats in OpenGL's column order.
using OglMatrix = std::array<float, 16>;
OglMatrix OglIdentity();
// a × b (b applied to a point first).
OglMatrix OglMultiply(const OglMatrix& a, const OglMatrix& b);

// Reference counted; deleted at the last Release (also when released at a count of 0).
class RefObj {
public:
    virtual void AddRef() { ++refs_; }
    virtual void Release() {
        if (refs_ <= 1) {
            delete this;
            return;
        }
        --refs_;
    }
    virtual ~RefObj() = default;
    std::int32_t RefCount() const { return refs_; }

protected:
    RefObj() = default;
    RefObj(const RefObj&) = delete;
    RefObj& operator=(const RefObj&) = delete;
    std::int32_t refs_ = 0;
};

class OglContext : public RefObj {
public:
    // Takes the rendering context.
    explicit OglContext(HGLRC context);
    ~OglContext() override;

    HGLRC GetRC() const { return rc_; }
    GDC* dc = nullptr;
    Viewport viewport;

    // ---- state setters: OpenGL is called only for a change
    void SetLineWidth(float width);
    float LineWidth() const { return lineWidth_; }
    void SetStipple(bool enabled, std::uint16_t pattern);
    bool StippleEnabled() const { return stipple_; }
    std::uint16_t StipplePattern() const { return pattern_; }
    GLenum LogicOp() const { return logicOp_; }
    void SetLogicOp(GLenum op);

    // ---- textures
    void BindTexture(GLuint name);
    void DeleteTexture(GLuint name);
    GLint BoundTexture() const { return bound_; }
    void ForgetBoundTexture() { bound_ = -1; }
    GLint MaxTextureSize();
    void EnterTextureLevel();
    void LeaveTextureLevel();
    // Nesting of texture-font drawing (its texture attributes are pushed once).
    int textDepth = 0;

    // ---- matrices: the shadow top and OpenGL alike
    void SetMatrixMode(GLenum mode);
    GLenum MatrixMode() const { return mode_; }
    const OglMatrix& Top() const { return current().back(); }
    const OglMatrix& ModelView() const { return modelView_.back(); }
    const OglMatrix& Projection() const { return projection_.back(); }
    void PushMatrix();
    void PopMatrix();
    void LoadIdentity();
    void LoadMatrix(const OglMatrix& m);
    void Scale(float x, float y, float z);
    void Translate(float x, float y, float z);
    std::size_t Depth() const { return current().size(); }

private:
    std::deque<OglMatrix>& current() { return mode_ == GL_PROJECTION ? projection_ : modelView_; }
    const std::deque<OglMatrix>& current() const { return mode_ == GL_PROJECTION ? projection_ : modelView_; }

    HGLRC rc_;
    std::deque<OglMatrix> projection_;
    std::deque<OglMatrix> modelView_;
    GLenum mode_ = GL_MODELVIEW;
    GLenum logicOp_ = GL_COPY;
    float lineWidth_ = 1.0f;
    bool stipple_ = false;
    std::uint16_t pattern_ = 0xFFFF;
    GLint bound_ = 0;
    GLint maxTexture_ = -1;
    int textureDepth_ = 0;
};

// One texture name of a context (the context retained while it lives); deleted with the object.
class OglTexId : public RefObj {
public:
    OglTexId(GLuint name, OglContext* context);
    ~OglTexId() override;
    GLuint Name() const { return name_; }
    OglContext* Context() const { return context_; }

private:
    GLuint name_;
    OglContext* context_;
};

// The view volume of the model-view and projection tops, for culling.
class OglFrustum {
public:
    explicit OglFrustum(OglContext* context) : context_(context) {}
    void Refresh();
    // Rejected when the rectangle (x1 <= x2, y1 <= y2) lies wholly beyond one side of the view.
    bool IsRejected(float x1, float y1, float x2, float y2) const;
    // Both scaled sides below threshold pixels.
    bool IsTiny(float x1, float y1, float x2, float y2, float threshold) const;
    const OglMatrix& ModelView() const { return modelView_; }

private:
    OglContext* context_;
    OglMatrix modelView_ = OglIdentity();
    std::array<std::array<float, 4>, 6> planes_{};
};

} // namespace ornil2

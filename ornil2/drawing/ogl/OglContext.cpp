/*
 * Each setter updates a shadow copy together with OpenGL, so the drawing code can read state
 * without a query and skip many redundant calls. That holds only while changes go through
 * OglContext; code that binds textures behind it must call ForgetBoundTexture. OglTexId ties a
 * texture's life to its context, and OglFrustum turns the shadowed matrices into planes for
 * culling.
 */
#include "ornil2/drawing/ogl/OglContext.h"

#include <cmath>

namespace ornil2 {

OglMatrix OglIdentity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

OglMatrix OglMultiply(const OglMatrix& a, const OglMatrix& b) {
    OglMatrix r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            // Element (row, c) lies at c * 4 + row. A translation by 5 times a scale by 2 takes x
            // = 1 to 2, then to 7.
            for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = s;
        }
    return r;
}

// One identity per stack matches OpenGL's initial state and keeps back() valid.
OglContext::OglContext(HGLRC context) : rc_(context) {
    projection_.push_back(OglIdentity());
    modelView_.push_back(OglIdentity());
}

OglContext::~OglContext() {
    if (rc_) {
        // A current context is detached before deletion, so no deleted pointer stays registered as
        // current.
        if (OglCurrentContext() == rc_) {
            rc_->DoneCurrent();
            OglSetCurrentContext(nullptr);
        }
        delete rc_;
    }
}

void OglContext::SetLineWidth(float width) {
    if (std::fabs(width - lineWidth_) <= 1.1920929e-7f) return;
    lineWidth_ = width;
    Gl().LineWidth(width);
}

void OglContext::SetStipple(bool enabled, std::uint16_t pattern) {
    // A pattern passed while disabling is ignored; the last one sent stays in force.
    if (enabled && pattern != pattern_) {
        pattern_ = pattern;
        Gl().LineStipple(1, pattern);
    }
    if (enabled != stipple_) {
        stipple_ = enabled;
        if (enabled)
            Gl().Enable(GL_LINE_STIPPLE);
        else
            Gl().Disable(GL_LINE_STIPPLE);
    }
}

void OglContext::SetLogicOp(GLenum op) {
    if (op != logicOp_) {
        logicOp_ = op;
        Gl().LogicOp(op);
    }
    // The switch is sent even for an unchanged op, since only op is shadowed. GL_COPY equals
    // having no logic operation.
    if (op == GL_COPY)
        Gl().Disable(GL_COLOR_LOGIC_OP);
    else
        Gl().Enable(GL_COLOR_LOGIC_OP);
}

void OglContext::BindTexture(GLuint name) {
    if (bound_ == GLint(name)) return;
    bound_ = GLint(name);
    Gl().BindTexture(GL_TEXTURE_2D, name);
}

void OglContext::DeleteTexture(GLuint name) {
    if (!name) return;
    Gl().DeleteTextures(1, &name);
    // OpenGL falls back to texture 0 when the bound one is deleted. Otherwise a reused name would
    // seem already bound.
    if (bound_ == GLint(name)) bound_ = 0;
}

GLint OglContext::MaxTextureSize() {
    if (maxTexture_ < 0) Gl().GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture_);
    return maxTexture_;
}

void OglContext::EnterTextureLevel() {
    if (textureDepth_ == 0) Gl().PushAttrib(GL_TEXTURE_BIT);
    ++textureDepth_;
}

void OglContext::LeaveTextureLevel() {
    if (textureDepth_ <= 0) return;
    if (--textureDepth_ == 0) {
        Gl().PopAttrib();
        // PopAttrib restored a binding not recorded here; -1 forces the next bind through.
        bound_ = -1;
    }
}

void OglContext::SetMatrixMode(GLenum mode) {
    if (mode == mode_) return;
    mode_ = mode;
    Gl().MatrixMode(mode);
}

void OglContext::PushMatrix() {
    current().push_back(current().back());
    Gl().PushMatrix();
}

void OglContext::PopMatrix() {
    // The bottom matrix stays, so an unmatched pop reaches neither stack.
    if (current().size() <= 1) return;
    current().pop_back();
    Gl().PopMatrix();
}

void OglContext::LoadIdentity() {
    current().back() = OglIdentity();
    Gl().LoadIdentity();
}

void OglContext::LoadMatrix(const OglMatrix& m) {
    current().back() = m;
    Gl().LoadMatrixf(m.data());
}

void OglContext::Scale(float x, float y, float z) {
    OglMatrix s = OglIdentity();
    s[0] = x;
    s[5] = y;
    s[10] = z;
    // Multiplied on the right, as glScalef does, so the new scale applies to points first.
    current().back() = OglMultiply(current().back(), s);
    Gl().Scalef(x, y, z);
}

void OglContext::Translate(float x, float y, float z) {
    OglMatrix t = OglIdentity();
    t[12] = x;
    t[13] = y;
    t[14] = z;
    current().back() = OglMultiply(current().back(), t);
    Gl().Translatef(x, y, z);
}

OglTexId::OglTexId(GLuint name, OglContext* context) : name_(name), context_(context) {
    if (context_) context_->AddRef();
}

OglTexId::~OglTexId() {
    if (context_) {
        // The texture goes first, because Release may delete the context.
        context_->DeleteTexture(name_);
        context_->Release();
    } else if (name_) {
        Gl().DeleteTextures(1, &name_);
    }
}

// Call again after matrix changes; the tests use the planes stored here. Before the first call
// they are zero and reject nothing.
void OglFrustum::Refresh() {
    if (!context_) return;
    modelView_ = context_->ModelView();
    const OglMatrix m = OglMultiply(context_->Projection(), modelView_);
    auto row = [&](int i) { return std::array<float, 4>{m[i], m[4 + i], m[8 + i], m[12 + i]}; };
    const auto r1 = row(0), r2 = row(1), r3 = row(2), r4 = row(3);
    auto combine = [](const std::array<float, 4>& a, const std::array<float, 4>& b, float sign) {
        return std::array<float, 4>{a[0] + sign * b[0], a[1] + sign * b[1], a[2] + sign * b[2], a[3] + sign * b[3]};
    };
    // Order: left, right, bottom, top, near, far. Inside means a value of at least 0; with
    // identity matrices the left plane is x + 1.
    planes_ = {combine(r4, r1, 1), combine(r4, r1, -1), combine(r4, r2, 1),
               combine(r4, r2, -1), combine(r4, r3, 1), combine(r4, r3, -1)};
}

// Points are taken at z = 0, and near and far are not tested. With identity matrices, x from -3 to
// -2 gives -2 + 1 = -1 on the left plane: rejected.
bool OglFrustum::IsRejected(float x1, float y1, float x2, float y2) const {
    auto value = [&](int plane, float x, float y) {
        const auto& p = planes_[std::size_t(plane)];
        return p[0] * x + p[1] * y + p[3];
    };
    // A = (x1, y2) for the right and top planes, B = (x2, y1) for the left and bottom ones.
    return value(0, x2, y1) < 0 || value(2, x2, y1) < 0 || value(1, x1, y2) < 0 || value(3, x1, y2) < 0;
}

bool OglFrustum::IsTiny(float x1, float y1, float x2, float y2, float threshold) const {
    // Only the diagonal scale counts: a side of 4 at scale 0.25 measures 1.
    return std::fabs((x2 - x1) * modelView_[0]) < threshold && std::fabs((y2 - y1) * modelView_[5]) < threshold;
}

} // namespace ornil2

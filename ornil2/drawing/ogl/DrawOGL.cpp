/*
 * Draws lines, rectangles, polylines and bitmaps through OpenGL into a window or a memory image.
 * SetDrawDC has to come before Create, which builds the context, the font cache and the bitmap
 * texture on that device context; Destroy takes them down again. A frame runs from BeginDraw,
 * which picks the buffer, clips and clears, through the drawing calls to EndDraw, which finishes
 * or swaps. While a cache is set, pens and line segments are recorded there instead of going to
 * OpenGL, and mix modes and flushes are ignored. GoUp and GoDn share one current point.
 */
#include "ornil2/drawing/ogl/DrawOGL.h"

#include <QStringDecoder>
#include <algorithm>
#include <cmath>

#include "ornil2/drawing/gdi/GDC.h"
#include "ornil2/drawing/gdi/GdiObjects.h"
#include "ornil2/drawing/ogl/GrDrawCache.h"
#include "ornil2/drawing/ogl/OglFonts.h"

namespace ornil2 {

DrawOGL::DrawOGL(GrDraw& tool, bool accelerated) : tool_(tool), accelerated_(accelerated) {
    // The tessellator belongs to the object and not to the context: it outlasts Destroy and a new
    // Create, and goes in the destructor.
    tess_ = Gl().NewTess();
}

DrawOGL::~DrawOGL() {
    if (tess_) Gl().DeleteTess(tess_);
}

void DrawOGL::SetDrawDC(GDC* dc) {
    dc_ = dc;
    // The palette is put on the image of the device context, so a new context needs it applied
    // again.
    ApplyPalette();
}

// Returns false when there is no palette. Only a memory context has its image given the palette.
bool DrawOGL::ApplyPalette() {
    if (!palette_) return false;
    if (!window_) {
        QImage* image = dc_ && dc_->GetDevice() ? dc_->GetDevice()->Surface() : nullptr;
        return SetPalette(image, palette_);
    }
    // A window shows true colours: there is nothing to realise.
    return true;
}

bool DrawOGL::Create(GDC*, bool window) {
    // In MM_TEXT one logical unit is one pixel, which is what the viewport and clip calculations
    // here count in.
    if (dc_) dc_->SetMapMode(MM_TEXT);
    bool doubleBuffered = false;
    // The call can replace the palette and the accelerated flag directly. The double-buffer answer
    // goes through a local and reaches the member only once a context exists.
    HGLRC rc = OglCreateContext(dc_, 24, 32, 8, 0, window, &palette_, &accelerated_, &doubleBuffered, nullptr);
    if (!rc) {
        Destroy();
        return false;
    }
    doubleBuffered_ = doubleBuffered;
    context_ = new OglContext(rc);
    // This reference is the one that Destroy gives back with Release.
    context_->AddRef();
    context_->dc = dc_;
    window_ = window;
    // OpenGL calls act on the current context, so it must be current before the defaults, the
    // fonts and the version query that follow.
    MakeCurrentDraw();
    InitOGL();
    fontMap_.reset(NewOglFontCache(context_));
    version_ = OglVersion();
    if (!fontMap_ || version_ < 0x0101) {
        // The context already exists at this point, so a failure goes through Destroy to undo
        // everything built so far.
        Destroy();
        return false;
    }
    Gl().GenTextures(1, &bitmapTexture_);
    frustum_ = std::make_unique<OglFrustum>(context_);
    return true;
}

void DrawOGL::Destroy() {
    // The deletions below have to reach this object's context and not whichever one was current
    // before.
    if (context_) MakeCurrentDraw();
    std::vector<BitmapDrawer*> drawers;
    // The list is emptied into a local first, so a drawer that changes drawers_ while it is being
    // flushed cannot upset the loop.
    drawers.swap(drawers_);
    for (BitmapDrawer* drawer : drawers) drawer->FlushContextData();
    delete palette_;
    palette_ = nullptr;
    if (font_) font_->Release();
    font_ = nullptr;
    fontMap_.reset();
    if (guiFont_) guiFont_->Release();
    guiFont_ = nullptr;
    guiFontHandle_ = nullptr;
    if (bitmapTexture_) {
        if (context_)
            context_->DeleteTexture(bitmapTexture_);
        else
            Gl().DeleteTextures(1, &bitmapTexture_);
    }
    bitmapTexture_ = 0;
    frustum_.reset();
    // The context is released last because the fonts, the texture and the frustum were made with
    // it. The members are cleared on the way, so a second Destroy finds nothing to release.
    if (context_) context_->Release();
    context_ = nullptr;
    version_ = 0;
    accelerated_ = false;
}

void DrawOGL::MakeCurrentDraw() const {
    if (!context_ || !context_->GetRC()) return;
    // The recorded context and the real state must both agree before the switch is skipped. The
    // record is changed only after MakeCurrent succeeds.
    if (OglCurrentContext() == context_->GetRC() && context_->GetRC()->IsCurrent()) return;
    context_->dc = dc_;
    if (context_->GetRC()->MakeCurrent()) OglSetCurrentContext(context_->GetRC());
}

bool DrawOGL::IsCurrentDraw() const {
    return context_ && context_->GetRC() && context_->GetRC()->IsCurrent();
}

void DrawOGL::InitOGL() {
    OglSetDefaults(doubleBuffered_);
    // With LEQUAL a later shape at the same depth still passes, so flat drawing on one level
    // covers what was drawn before it.
    Gl().DepthFunc(GL_LEQUAL);
    DepthTest(false, false);
    // An interval of 0 lets a swap happen without waiting for the screen's refresh.
    if (doubleBuffered_) WglSwapInterval(0);
}

void DrawOGL::GetClipBox(Viewport& box) const {
    const Viewport vp = context_ ? context_->viewport : Viewport{};
    TRect clip;
    // Without a device or a clip box the whole viewport counts as the clip.
    if (!dc_ || !dc_->GetDevice() || dc_->GetClipBox(clip) == 0) {
        box = vp;
        return;
    }
    box.x = clip.left;
    // OpenGL counts rows from the bottom and the clip box from the top. In a viewport 200 high, a
    // clip from 20 to 50 gives y = 200 - 50 = 150 with height 30.
    box.y = vp.height - clip.bottom;
    box.width = clip.right - clip.left;
    box.height = clip.bottom - clip.top;
}

void DrawOGL::BeginDraw(bool front) {
    if (!context_) return;
    OglApi& gl = Gl();
    if (doubleBuffered_) {
        const GLenum buffer = front ? GL_FRONT : GL_BACK;
        gl.ReadBuffer(buffer);
        gl.DrawBuffer(buffer);
    }
    // Scissoring is for drawing that goes straight to the visible surface. A back buffer is drawn
    // whole, and its clip serves as the swap hint in EndDraw.
    if (!doubleBuffered_ || front) {
        Viewport clip;
        GetClipBox(clip);
        const Viewport& vp = context_->viewport;
        // A clip that covers the whole viewport would cut nothing, so the scissor test is not
        // switched on for it.
        const bool contains = clip.x <= vp.x && clip.y <= vp.y && clip.x + clip.width >= vp.x + vp.width &&
                              clip.y + clip.height >= vp.y + vp.height;
        const bool overlaps = clip.x <= vp.x + vp.width && vp.x <= clip.x + clip.width &&
                              clip.y <= vp.y + vp.height && vp.y <= clip.y + clip.height;
        if (clip.width > 0 && clip.height > 0 && !contains && overlaps) {
            gl.Scissor(clip.x, clip.y, clip.width, clip.height);
            gl.Enable(GL_SCISSOR_TEST);
        }
    }
    // Front drawing adds to the picture already shown and must not clear it. For a new frame the
    // masks are opened because Clear obeys them and InitOGL leaves depth writing off; PopAttrib
    // then puts them back.
    if (!front) {
        gl.PushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.DepthMask(GL_TRUE);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.PopAttrib();
    }
    // EndDraw reads this to choose between finishing and swapping.
    front_ = front;
}

void DrawOGL::EndDraw() {
    if (!context_) return;
    OglApi& gl = Gl();
    if (!doubleBuffered_ || front_) {
        gl.Finish();
        gl.Disable(GL_SCISSOR_TEST);
    } else {
        // The hint rectangle is given before the swap it is meant for.
        Viewport clip;
        GetClipBox(clip);
        WglSwapHintRect(clip.x, clip.y, clip.width, clip.height);
        context_->GetRC()->SwapBuffers();
        // After the swap both buffers point to the front, so drawing between frames goes to the
        // visible picture until the next BeginDraw.
        gl.ReadBuffer(GL_FRONT);
        gl.DrawBuffer(GL_FRONT);
    }
    Flush();
    if (!window_) context_->GetRC()->FrameDone();
    front_ = false;
    if (fontMap_) fontMap_->ReleaseUnused();
}

void DrawOGL::Flush() const {
    // Nothing is flushed while a cache is recording or updates are still being grouped.
    if (cache_ || updates_ > 0) return;
    Gl().Flush();
}

// Pushes onto OpenGL's attribute stack, so each call needs its RestoreContext, in nested order.
void DrawOGL::SaveContext() { Gl().PushAttrib(GL_CURRENT_BIT | GL_LINE_BIT | GL_COLOR_BUFFER_BIT); }

void DrawOGL::RestoreContext() { Gl().PopAttrib(); }

// The result is true on every path. A null or zero-sized buffer is left alone, and longer text is
// cut to fit.
bool DrawOGL::GetOglInfo(char16_t* out, std::size_t outSize) const {
    if (!out || outSize == 0) return true;
    out[0] = 0;
    MakeCurrentDraw();
    char info[128];
    OglStrInfo(info, sizeof info);
    // From the local 8-bit code page; what does not convert becomes '?'.
    QStringDecoder decode(QStringDecoder::System, QStringDecoder::Flag::ConvertInvalidToNull);
    QString text = decode(QByteArrayView(info, qsizetype(std::strlen(info))));
    // The decoder marks what it cannot convert with a null character. The input ends at its first
    // zero, so any null in the text is such a mark.
    text.replace(QChar(0), QLatin1Char('?'));
    // One place is kept for the ending zero: a buffer of 8 takes at most 7 characters.
    const std::size_t n = std::min<std::size_t>(std::size_t(text.size()), outSize - 1);
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), n, out);
    out[n] = 0;
    return true;
}

// Sets a projection in which one unit is one pixel and y grows downwards. With a width of 800, x =
// 0 maps to -1 and x = 800 to 1, while y = 0 maps to 1, the top edge.
void DrawOGL::SetViewport(const Viewport& vp) {
    if (!context_) return;
    context_->viewport = vp;
    Gl().Viewport(vp.x, vp.y, vp.width, vp.height);
    context_->SetMatrixMode(GL_PROJECTION);
    context_->LoadIdentity();
    // An empty viewport would divide by zero here, so its projection stays the identity.
    if (vp.width != 0 && vp.height != 0) {
        const float nearZ = -1, farZ = 1;
        context_->Scale(2.0f / float(vp.width), -2.0f / float(vp.height), -2.0f / (farZ - nearZ));
        context_->Translate(-float(vp.width) / 2, -float(vp.height) / 2, -(farZ + nearZ) / (farZ - nearZ));
    }
    // InitMatrix and SetLocalCS load into whichever matrix is selected, so the model matrix must
    // be left selected.
    context_->SetMatrixMode(GL_MODELVIEW);
}

void DrawOGL::GetViewport(Viewport& vp) const { vp = context_ ? context_->viewport : Viewport{}; }

void DrawOGL::InitMatrix() {
    if (!context_) return;
    context_->LoadIdentity();
    if (frustum_) frustum_->Refresh();
}

void DrawOGL::StartDrawInLocalCS(const QgCartPoint& origin, double angle) {
    if (cache_) cache_->SetLocalCS(origin, angle);
}

void DrawOGL::SetLocalCS(const QgMatrix* m, double x, double y, double scale, double z) {
    if (!context_) return;
    // The plane matrix (row vectors: x' = x·m00 + y·m10 + m20) as a 4×4 column-order matrix.
    OglMatrix r = OglIdentity();
    if (m) {
        const QgMatrix& q = *m;
        r[0] = float(q(0, 0) * scale);
        r[1] = float(q(0, 1) * scale);
        r[4] = float(q(1, 0) * scale);
        r[5] = float(q(1, 1) * scale);
        // The scale also applies to the matrix's own shift, but not to x and y: a shift of 10 with
        // scale 2 and x = 5 gives 25. Elements 12 and 13 are the translation in column order.
        r[12] = float(q(2, 0) * scale + x);
        r[13] = float(q(2, 1) * scale + y);
    } else {
        r[0] = float(scale);
        r[5] = float(scale);
        r[12] = float(x);
        r[13] = float(y);
    }
    r[14] = float(z);
    // This replaces the model matrix and does not multiply into it, so successive local systems do
    // not add up.
    context_->LoadMatrix(r);
}

void DrawOGL::DepthTest(bool enable, bool write) {
    // Depth is written only while the test is enabled, so asking for write without enable stores
    // nothing.
    Gl().DepthMask(write ? GL_TRUE : GL_FALSE);
    if (enable)
        Gl().Enable(GL_DEPTH_TEST);
    else
        Gl().Disable(GL_DEPTH_TEST);
}

void DrawOGL::ClearDepth() {
    Gl().PushAttrib(GL_DEPTH_BUFFER_BIT);
    // Clear leaves the depth buffer alone while its mask is off, so the mask is opened for the
    // call and restored afterwards.
    Gl().DepthMask(GL_TRUE);
    Gl().Clear(GL_DEPTH_BUFFER_BIT);
    Gl().PopAttrib();
}

void DrawOGL::SetBkgColor(COLORREF c) {
    // The lowest byte of a COLORREF is red, so 0x0000FF gives red 1.0 and zero for the others.
    Gl().ClearColor(float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float((c >> 16) & 0xFF) / 255.0f, 1);
}

void DrawOGL::SetColor(COLORREF c) const {
    // This value stands for no colour and leaves the current one in force.
    if (c == 0xFF000000u) return;
    Gl().Color3ub(GLubyte(c & 0xFF), GLubyte((c >> 8) & 0xFF), GLubyte((c >> 16) & 0xFF));
}

void DrawOGL::SetLineWidth(unsigned pixels) {
    if (context_) context_->SetLineWidth(float(pixels));
}

void DrawOGL::SetLineStyle(unsigned style) {
    if (!context_) return;
    static const std::uint16_t patterns[] = {0xFFFF, 0x00FF, 0xCCCC, 0x10FE, 0x24FF};
    // Style 0 is a solid line and only turns stippling off, keeping the stored pattern. Styles 1
    // to 4 come from the table; from 5 on the pattern is zero, and such a line lights no pixel.
    if (style == 0)
        context_->SetStipple(false, context_->StipplePattern());
    else
        context_->SetStipple(true, style < 5 ? patterns[style] : 0x0000);
}

void DrawOGL::GlWantPen(const DCPen& pen) {
    if (cache_) {
        const PenState state{pen.color, pen.width, pen.style};
        cache_->SetCurrentVertexPenArray(&state);
        return;
    }
    SetColor(pen.color);
    SetLineWidth(pen.width);
    SetLineStyle(pen.style);
}

void DrawOGL::SetROP2(GrDraw::enLogicOp op) {
    if (cache_ || !context_) return;
    GLenum gl = GLenum(op);
    if (op == GrDraw::LogicXor)
        gl = GL_XOR;
    else if (op == GrDraw::LogicCopy)
        gl = GL_COPY;
    else if (op == GrDraw::LogicMerge)
        gl = GL_OR;
    // Any other operation is passed on as an OpenGL code, and GetROP2 hands it back the same way.
    context_->SetLogicOp(gl);
}

GrDraw::enLogicOp DrawOGL::GetROP2() const {
    if (cache_ || !context_) return GrDraw::LogicCopy;
    switch (context_->LogicOp()) {
    case GL_COPY: return GrDraw::LogicCopy;
    case GL_XOR: return GrDraw::LogicXor;
    case GL_OR: return GrDraw::LogicMerge;
    default: return GrDraw::enLogicOp(context_->LogicOp());
    }
}

void DrawOGL::GoUp(double x, double y, double) {
    curX_ = x;
    curY_ = y;
}

void DrawOGL::GoDn(double x, double y, double) {
    if (cache_) {
        // The start is sent again with each segment, so the cache does not depend on the segment
        // before.
        cache_->GoUp(curX_, curY_);
        cache_->GoDn(x, y);
    } else if (std::fabs(x - curX_) < 1 && std::fabs(y - curY_) < 1 && context_) {
        // A segment shorter than a pixel (the dot of a dash-dot line) would light no pixel as a line:
        // it is a point of the pen's width.
        const float z = tool_.GetZCoord();
        Gl().PushAttrib(GL_POINT_BIT);
        Gl().PointSize(context_->LineWidth());
        Gl().Begin(GL_POINTS);
        // The point sits in the middle of the segment: from (10, 10) to (10.6, 10.4) it is (10.3,
        // 10.2).
        Gl().Vertex3f(float((x + curX_) / 2), float((y + curY_) / 2), z);
        Gl().End();
        Gl().PopAttrib();
    } else {
        const float z = tool_.GetZCoord();
        Gl().Begin(GL_LINES);
        Gl().Vertex3f(float(curX_), float(curY_), z);
        Gl().Vertex3f(float(x), float(y), z);
        Gl().End();
    }
    // The end becomes the start of the next segment on all three paths.
    curX_ = x;
    curY_ = y;
}

void DrawOGL::DrawRect(float x, float y, float z, float width, float height) {
    Gl().Begin(GL_QUADS);
    Gl().Vertex3f(x, y + height, z);
    Gl().Vertex3f(x, y, z);
    Gl().Vertex3f(x + width, y, z);
    Gl().Vertex3f(x + width, y + height, z);
    Gl().End();
}

void DrawOGL::DrawPolyline(const QgPolygon& polygon) const {
    const auto& points = polygon.Points();
    if (points.empty()) return;
    std::vector<float> xy;
    xy.reserve(points.size() * 2);
    for (const auto& p : points) {
        xy.push_back(float(p.x));
        xy.push_back(float(p.y));
    }
    // The strip is left open: the last point is not joined to the first.
    DrawVertexArray2f(GL_LINE_STRIP, xy.data(), unsigned(points.size()));
}

void DrawOGL::DrawVertexArray2f(GLenum mode, const float* xy, unsigned count) const {
    if (count == 0) return;
    if (accelerated_) {
        // The array is read only during DrawArrays, so xy need not outlive this call. This path
        // relies on the vertex array state that PushVertexArray enables.
        Gl().VertexPointer(2, GL_FLOAT, 0, xy);
        Gl().DrawArrays(mode, 0, GLsizei(count));
        return;
    }
    Gl().Begin(mode);
    for (unsigned i = 0; i < count; ++i) Gl().Vertex3f(xy[2 * i], xy[2 * i + 1], 0);
    Gl().End();
}

void DrawOGL::PushVertexArray() const {
    if (!accelerated_) return;
    // Calls may nest; only the outermost pair saves and restores the client state.
    if (vertexArrayDepth_++ == 0) {
        Gl().PushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        Gl().EnableClientState(GL_VERTEX_ARRAY);
    }
}

void DrawOGL::PopVertexArray() const {
    // A pop without its push is ignored, so the depth cannot fall below zero.
    if (!accelerated_ || vertexArrayDepth_ <= 0) return;
    if (--vertexArrayDepth_ == 0) Gl().PopClientAttrib();
}

void DrawOGL::DrawBitmap(HBITMAP bitmap, int x, int y, const RECT& dst, const RECT& src, double angle) {
    if (!context_) return;
    OglApi& gl = Gl();
    gl.PushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    gl.Enable(GL_TEXTURE_2D);
    context_->BindTexture(bitmapTexture_);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    TSize size;
    OglTexBitmap24(dc_, bitmap, &size);
    // The reported size turns source pixels into texture coordinates, so src.left = 16 in a width
    // of 64 becomes 0.25. A size of zero would divide by zero, and nothing is drawn then.
    if (size.cx > 0 && size.cy > 0) {
        const float cx = float(size.cx), cy = float(size.cy);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
        gl.PushMatrix();
        // The steps turn the picture about (x, y): go to that point, rotate, then move on to the
        // target's corner. Because y runs downwards, the axis -1 makes a positive angle turn
        // anticlockwise on the screen.
        gl.Translatef(float(x), float(y), 0);
        gl.Rotatef(float(angle), 0, 0, -1);
        gl.Translatef(float(dst.left - x), float(dst.bottom - y), 0);
        // The quad starts at the bottom edge of dst, so with top 20 and bottom 50 the height is
        // -30 and it runs upwards. The src.top coordinate goes with that bottom edge.
        const float w = float(dst.right - dst.left), h = float(dst.top - dst.bottom);
        gl.Begin(GL_QUADS);
        gl.TexCoord2f(float(src.left) / cx, float(src.top) / cy);
        gl.Vertex2f(0, 0);
        gl.TexCoord2f(float(src.right) / cx, float(src.top) / cy);
        gl.Vertex2f(w, 0);
        gl.TexCoord2f(float(src.right) / cx, float(src.bottom) / cy);
        gl.Vertex2f(w, h);
        gl.TexCoord2f(float(src.left) / cx, float(src.bottom) / cy);
        gl.Vertex2f(0, h);
        gl.End();
        // The attributes pushed above do not include the texture environment, so it is set back by
        // hand.
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        gl.PopMatrix();
    }
    context_->BindTexture(0);
    gl.PopAttrib();
}

} // namespace ornil2

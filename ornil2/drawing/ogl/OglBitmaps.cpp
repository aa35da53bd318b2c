/*
 * Raster pixels become OpenGL textures here, and frame buffer pixels become bitmaps. UpdateBitmap
 * scales the raster where needed, splits it into equal tiles and has makeTile upload each one.
 * RenderBitmap later walks the same grid in the same order, so the position in tiles_ is the only
 * link between a texture and its place. Until an update succeeds the grid is 0 by 0 and nothing is
 * drawn. The OpenGL context that owns the textures must be current while tiles are made, drawn or
 * released. Reading back is separate and shares only the padded row layout.
 */
#include "ornil2/drawing/ogl/OglBitmaps.h"

#include <QGuiApplication>
#include <algorithm>
#include <cmath>

#include "ornil2/drawing/gdi/GdiObjects.h"
#include "ornil2/drawing/gdi/Raster.h"
#include "ornil2/drawing/ogl/DrawOGL.h"
#include "ornil2/drawing/ogl/GrDrawCache.h"

namespace ornil2 {

namespace {

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int roundAway(double v) { return int(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

// Gives 512 for 300, 256 for 256, and 1 for anything below 2. The bound at 1 << 30 keeps the shift
// from overflowing.
int powerOfTwoAtLeast(int v) {
    int p = 1;
    while (p < v && p < (1 << 30)) p <<= 1;
    return p;
}

// Shows the wait cursor for a scope where an application shows cursors.
class WaitCursor {
public:
    // The result is remembered so that the destructor restores exactly what was overridden; Qt
    // keeps override cursors on a stack.
    WaitCursor() : on_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (on_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() {
        if (on_) QGuiApplication::restoreOverrideCursor();
    }

private:
    bool on_;
};

std::size_t dibRow(int width, int bits) { return std::size_t(DibRowSize(width, unsigned(bits))); }

// The colour index of pixel (x, y) of a packed bottom-up raster of 1, 4 or 8 bits.
unsigned indexAt(const std::uint8_t* bits, int width, int bitsPixel, int x, int y) {
    // Rows are padded, so the offset uses the DIB row size and not the width. Row 0 is the lowest
    // one.
    const std::uint8_t* row = bits + std::size_t(y) * std::size_t(dibRow(width, bitsPixel));
    switch (bitsPixel) {
    // The leftmost pixel sits in the highest bit: x = 10 reads byte 1 shifted right by 5. With 4
    // bits, even x takes the high half of the byte.
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1u;
    case 4: return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xFu;
    default: return row[x];
    }
}

} // namespace

BitmapDrawerGL::BitmapDrawerGL(GrDraw* tool, OglContext* context) : tool_(tool), context_(context) {
    if (context_) context_->AddRef();
}

BitmapDrawerGL::~BitmapDrawerGL() {
    for (OglTexId* t : tiles_) t->Release();
    if (context_) context_->Release();
}

// The zeroed grid makes IsNeedUpdate true and RenderBitmap a no-op until the next UpdateBitmap.
void BitmapDrawerGL::FlushContextData() {
    for (OglTexId* t : tiles_) t->Release();
    tiles_.clear();
    columns_ = rows_ = 0;
}

GLint BitmapDrawerGL::maxTextureSize() const {
    if (context_) return context_->MaxTextureSize();
    GLint size = 0;
    Gl().GetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

// The old tiles go first, so an early return for an empty raster or a size that rounds to zero
// leaves the drawer empty, not showing the previous image.
void BitmapDrawerGL::UpdateBitmap(const RasterOutput& source, COLORREF transparent) {
    FlushContextData();
    int w = source.GetWidth(), h = source.GetHeight();
    if (w < 1 || h < 1) return;
    int dpi = source.GetResolution().cx;
    if (dpi < 1) dpi = roundAway(SyVars::InverseXDiskrete * 25.4);
    if (dpi < 1) dpi = 96;
    // Pixels over dpi times 25.4 gives millimetres, and the factor turns these into device pixels.
    // 600 pixels at 300 dpi are 50.8 mm; with a factor of 4 that makes 203.
    const int sw = roundAway(double(w) / dpi * 25.4 * SyVars::InverseXDiskrete);
    const int sh = roundAway(double(h) / dpi * 25.4 * SyVars::InverseYDiskrete);
    if (sw < 1 || sh < 1) return;
    const bool shrink = sw < w || sh < h;
    const long version = tool_ ? tool_->GetRenderVersion() : 0;
    const RasterOutput* raster = &source;
    // Stays null unless Resample delivers a raster. That one is released at the end, while source
    // is never released here.
    RasterOutput* resampled = nullptr;
    if (shrink || version < 0x0200) {
        WaitCursor wait;
        int tw = shrink ? sw : w, th = shrink ? sh : h;
        // Textures with sides that are not powers of two need OpenGL 2.0 (0x0200). Below it both
        // sides are rounded up, then capped at the texture limit, so a resampled raster fits one
        // tile. Without a tool the version counts as 0 and takes this path too.
        if (version < 0x0200) {
            const int limit = std::max<GLint>(1, maxTextureSize());
            tw = std::min(powerOfTwoAtLeast(tw), limit);
            th = std::min(powerOfTwoAtLeast(th), limit);
        }
        if (tw != w || th != h) {
            resampled = const_cast<RasterOutput&>(source).Resample(tw, th, w > 1500 || h > 1500 ? 1 : 2, 0);
            if (resampled) raster = resampled;
        }
    }
    w = raster->GetWidth();
    h = raster->GetHeight();
    prepared_ = TSize{w, h};
    // Small rasters become a single tile without asking for the texture limit.
    const int small = 2 * GrDraw::min_image_size;
    if (w <= small && h <= small) {
        columns_ = rows_ = 1;
    } else {
        const int max = std::max<GLint>(1, maxTextureSize());
        // Division rounding up: 5000 pixels with a limit of 2048 give 4999 / 2048 + 1 = 3 columns.
        columns_ = (w - 1) / max + 1;
        rows_ = (h - 1) / max + 1;
    }
    // All tiles get the same size, which lets RenderBitmap divide its rectangle evenly. 5000
    // pixels in 3 columns give 1667 each, 5001 together, so the last tile reaches one pixel past
    // the edge.
    const int tw = (w - 1) / columns_ + 1, th = (h - 1) / rows_ + 1;
    // Tiles of 32-bit pixels take theirs from one conversion of the whole raster.
    std::unique_ptr<std::uint8_t[]> rgba;
    if (raster->HasMask() || transparent != 0xFF000000u || raster->GetBitsPixel() == 32)
        rgba.reset(const_cast<RasterOutput&>(*raster).GetRGBA(transparent, 0, 0));
    // Raster rows count from the bottom, so starting at the highest n stores the top row of tiles
    // first. RenderBitmap relies on this order.
    for (int n = rows_ - 1; n >= 0; --n)
        for (int i = 0; i < columns_; ++i) {
            const GLuint name = makeTile(*raster, rgba.get(), i * tw, n * th, tw, th);
            auto* texture = new OglTexId(name, context_);
            // The count starts at 0; this reference belongs to tiles_, and the one Release in
            // FlushContextData or the destructor then deletes the texture.
            texture->AddRef();
            tiles_.push_back(texture);
        }
    if (resampled) resampled->Release();
}

// Uploads the tw by th pixels starting at (x0, y0), counted from the bottom left, and returns the
// new texture name, which the caller must own. Each branch below copies the pixels into data
// without row padding and picks the matching formats.
GLuint BitmapDrawerGL::makeTile(const RasterOutput& raster, const std::uint8_t* rgba, int x0, int y0, int tw,
                                int th) const {
    OglApi& gl = Gl();
    // The logic operation is switched off behind the context's back; PopAttrib at the end restores
    // it, so the value the context shadows stays true.
    gl.PushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    gl.Disable(GL_COLOR_LOGIC_OP);
    GLuint name = 0;
    gl.GenTextures(1, &name);
    // Binding goes through the context where there is one, or its record of the bound texture
    // would be wrong and a later bind might be skipped.
    if (context_)
        context_->BindTexture(name);
    else
        gl.BindTexture(GL_TEXTURE_2D, name);
    const int w = raster.GetWidth(), h = raster.GetHeight();
    const bool small = tw <= 4 * GrDraw::min_image_size && th <= 4 * GrDraw::min_image_size;
    const bool accelerated = tool_ && tool_->IsAccelerated();
    const long version = tool_ ? tool_->GetRenderVersion() : 0;
    // Neither filter uses mipmaps. Only level 0 is uploaded, and with OpenGL's default minifying
    // filter such a texture would be incomplete.
    const GLint filter = accelerated ? GL_LINEAR : GL_NEAREST;
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // GL_CLAMP_TO_EDGE came with OpenGL 1.2 (0x0102). Under plain GL_CLAMP, linear filtering can
    // mix in the border colour set below, which has alpha 0.
    const GLint wrap = version >= 0x0102 ? GL_CLAMP_TO_EDGE : GL_CLAMP;
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    static const GLfloat border[4] = {1, 1, 1, 0};
    gl.TexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);

    // Tiles past the raster's edge repeat its last column and row: no pixel outside it is read.
    auto sx = [&](int i) { return std::min(x0 + i, w - 1); };
    auto sy = [&](int j) { return std::min(y0 + j, h - 1); };
    int bits = raster.GetBitsPixel();
    // Converted pixels take precedence over the raster's own depth, so a masked 8-bit raster also
    // takes the 32-bit branch.
    if (rgba) bits = 32;
    std::vector<std::uint8_t> data;
    GLint internal = 0;
    GLenum format = 0;
    const std::uint8_t* source = raster.GetBits();
    const RGBQUAD* palette = raster.GetPalette();
    bool mapped = false;
    if (bits == 32) {
        if (const std::uint8_t* pixels = rgba) {
            data.resize(std::size_t(tw) * std::size_t(th) * 4);
            // Tile rows are written bottom first, as OpenGL reads them. With h = 10 and y0 = 0,
            // row 0 of the tile comes from row 9 of the converted pixels.
            for (int j = 0; j < th; ++j)
                for (int i = 0; i < tw; ++i) {
                    // GetRGBA's rows come top first.
                    const std::uint8_t* p = pixels + (std::size_t(h - 1 - sy(j)) * std::size_t(w) + std::size_t(sx(i))) * 4;
                    std::copy_n(p, 4, data.data() + (std::size_t(j) * std::size_t(tw) + std::size_t(i)) * 4);
                }
            internal = GL_RGBA;
            format = GL_RGBA;
        }
    } else if (bits == 24 && source) {
        data.resize(std::size_t(tw) * std::size_t(th) * 3);
        const std::size_t row = dibRow(w, 24);
        for (int j = 0; j < th; ++j)
            for (int i = 0; i < tw; ++i)
                std::copy_n(source + std::size_t(sy(j)) * std::size_t(row) + std::size_t(sx(i)) * 3, 3,
                            data.data() + (std::size_t(j) * std::size_t(tw) + std::size_t(i)) * 3);
        internal = GL_RGB;
        // DIB pixels are stored blue, green, red; naming that order here saves swapping bytes.
        format = GL_BGR;
    } else if ((bits == 1 || bits == 4 || bits == 8) && source) {
        // Colour indices a byte each, mapped to colours (or, for a mask image, to alpha) by pixel maps.
        data.resize(std::size_t(tw) * std::size_t(th));
        for (int j = 0; j < th; ++j)
            for (int i = 0; i < tw; ++i)
                data[std::size_t(j) * std::size_t(tw) + std::size_t(i)] =
                    std::uint8_t(indexAt(source, w, bits, sx(i), sy(j)));
        format = GL_COLOR_INDEX;
        if (bits == 1 && raster.IsMaskImage()) {
            internal = GL_ALPHA;
            // A clear bit becomes opaque and a set bit transparent.
            static const GLfloat toAlpha[2] = {1.0f, 0.0f};
            gl.PixelMapfv(GL_PIXEL_MAP_I_TO_A, 2, toAlpha);
            mapped = true;
        } else {
            internal = GL_R3_G3_B2;
            const int count = palette ? std::min(raster.GetColorsCount(), 1 << bits) : 0;
            if (count > 0) {
                std::vector<GLfloat> r(static_cast<std::size_t>(count)), g(r), b(r);
                for (int k = 0; k < count; ++k) {
                    r[std::size_t(k)] = palette[k].rgbRed / 255.0f;
                    g[std::size_t(k)] = palette[k].rgbGreen / 255.0f;
                    b[std::size_t(k)] = palette[k].rgbBlue / 255.0f;
                }
                gl.PixelMapfv(GL_PIXEL_MAP_I_TO_R, count, r.data());
                gl.PixelMapfv(GL_PIXEL_MAP_I_TO_G, count, g.data());
                gl.PixelMapfv(GL_PIXEL_MAP_I_TO_B, count, b.data());
                mapped = true;
            }
        }
    }
    if (!data.empty()) {
        // Compressed formats need OpenGL 1.3 (0x0103). Only the stored format changes; the layout
        // of data stays as described by format.
        if (!small && version >= 0x0103) {
            if (internal == GL_RGBA) internal = GL_COMPRESSED_RGBA;
            if (internal == GL_RGB) internal = GL_COMPRESSED_RGB;
        }
        if (mapped) gl.PixelTransferi(GL_MAP_COLOR, GL_TRUE);
        // Tile rows have no padding: 3 RGB pixels take 9 bytes, but the default alignment of 4
        // would step 12. Alignment and colour mapping are not covered by the PushAttrib above, so
        // both are set back by hand.
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl.TexImage2D(GL_TEXTURE_2D, 0, internal, tw, th, 0, format, GL_UNSIGNED_BYTE, data.data());
        if (mapped) gl.PixelTransferi(GL_MAP_COLOR, GL_FALSE);
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    if (context_)
        context_->BindTexture(0);
    else
        gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.PopAttrib();
    return name;
}

void BitmapDrawerGL::RenderBitmap(float x, float y, float width, float height, float angle, COLORREF colour,
                                  const outside::quetra::QgRegion* clip, bool yDown) const {
    if (!tool_ || !columns_ || !rows_) return;
    const float cw = width / float(columns_);
    const float rh = (yDown ? -height : height) / float(rows_);
    std::size_t k = 0;
    for (int n = rows_ - 1; n >= 0; --n)
        for (int i = 0; i < columns_; ++i, ++k) {
            if (k >= tiles_.size()) return;
            // Edges are relative to (x, y). With 2 rows and a height of 100, n = 1 spans 100 to 50
            // and n = 0 spans 50 to 0; yDown negates these values.
            const FRect tile(cw * float(i), rh * float(n + 1), cw * float(i + 1), rh * float(n));
            // Set just for the duration of DrawTexture, so no pointer to a tile is left behind.
            CurrentOglTexture() = tiles_[k];
            tool_->DrawTexture(x, y, angle, tiles_[k]->Name(), tile, clip, colour, yDown);
            CurrentOglTexture() = nullptr;
        }
}

BitmapDrawer* NewBitmapDrawerOGL(GrDraw& tool) { return new BitmapDrawerGL(&tool, nullptr); }

// Here the tiles share the context's texture shadow and cached size limit, which drawers from
// NewBitmapDrawerOGL do without.
BitmapDrawer* DrawOGL::CreateBitmapDrawer() {
    auto* drawer = new BitmapDrawerGL(&tool_, context_);
    drawers_.push_back(drawer);
    return drawer;
}

BufferPixelsGL::BufferPixelsGL(GrDraw& tool, int x, int y, int width, int height) {
    // A rectangle without area leaves the buffer empty, and CreateBitmap then returns null.
    if (width <= 0 || height <= 0) return;
    Viewport vp;
    tool.GetViewport(vp);
    width_ = width;
    height_ = height;
    const std::size_t row = dibRow(width, 24);
    pixels_.assign(std::size_t(row) * std::size_t(height), 0);
    Gl().Flush();
    // Must agree with the padded row size: 5 pixels take 15 bytes and are stored in 16.
    Gl().PixelStorei(GL_PACK_ALIGNMENT, 4);
    Gl().ReadPixels(x, vp.height - y, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels_.data());
    // Red and blue change places to give DIB order; the padding bytes are not touched.
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) std::swap(pixels_[std::size_t(j * row + i * 3)], pixels_[std::size_t(j * row + i * 3 + 2)]);
}

HBITMAP BufferPixelsGL::CreateBitmap(RasterDevice*) const {
    if (pixels_.empty()) return nullptr;
    HBITMAP bitmap = CreateColorBitmap(width_, height_);
    if (!bitmap) return nullptr;
    const std::size_t row = dibRow(width_, 24);
    for (int j = 0; j < height_; ++j) {
        const unsigned char* src = pixels_.data() + std::size_t(height_ - 1 - j) * std::size_t(row);
        for (int i = 0; i < width_; ++i)
            bitmap->image.setPixel(i, j, qRgb(src[3 * i + 2], src[3 * i + 1], src[3 * i]));
    }
    return bitmap;
}

BufferPixels* NewBufferPixelsOGL(GrDraw& tool, int x, int y, int width, int height) {
    return new BufferPixelsGL(tool, x, y, width, height);
}

} // namespace ornil2

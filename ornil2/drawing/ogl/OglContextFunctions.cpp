/*
 * Chooses a pixel format through the platform, makes an OpenGL rendering context from it and
 * offers helpers that work on whichever context is current. Creation builds a request, picks a
 * format number, sets it on the device context and then reports what the chosen format really
 * offers. Two file-level pointers are shared: the platform override, and a record of the context
 * last made current, which the scope guard reads and updates. The version, extension, state and
 * texture helpers call OpenGL directly, so a context must be current before they run.
 */
#include "ornil2/drawing/ogl/OglContextFunctions.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "ornil2/drawing/gdi/GDC.h"
#include "ornil2/drawing/gdi/GdiObjects.h"
#include "ornil2/drawing/ogl/OglApi.h"

namespace ornil2 {

namespace {
// Null stands for the Qt platform; GetOglPlatform resolves that on each call. The object is
// borrowed, and nothing here deletes it.
OglPlatform* platform = nullptr;
// A plain record. It follows the real OpenGL state only as long as whoever makes a context current
// also calls OglSetCurrentContext.
HGLRC currentContext = nullptr;

// Whether a format is one that a generic request may take.
bool genericCandidate(const OglPixelFormat& f, const OglPixelFormat& request) {
    // These three flags must match exactly, not just be present: a request for DrawToWindow and
    // DoubleBuffer (0x5) refuses a format that also has DrawToBitmap (0xD).
    constexpr std::uint32_t same = pfd::DoubleBuffer | pfd::DrawToWindow | pfd::DrawToBitmap;
    return (f.flags & pfd::GenericFormat) && !(f.flags & pfd::GenericAccelerated) &&
           (f.flags & pfd::SupportOpenGL) && f.pixelType == pfd::TypeRGBA && f.layerType == request.layerType &&
           (f.flags & same) == (request.flags & same);
}

// Extracts one colour component of palette index i and stretches it to 0..255. With shift 5 and 3
// bits, index 0x60 gives 3 * 255 / 7 = 109 and 0xE0 gives 255. A component of no bits returns 0
// first, since max would be 0 and the division would fail.
unsigned char channel(unsigned i, unsigned shift, unsigned bits) {
    if (bits == 0) return 0;
    const unsigned max = (1u << bits) - 1;
    return static_cast<unsigned char>(((i >> shift) & max) * 255 / max);
}

// OpenGL returns null here when no context is current, so each caller has to cope with a null
// string.
const char* glString(GLenum name) { return reinterpret_cast<const char*>(Gl().GetString(name)); }
} // namespace

// Defined with the Qt platform.
OglPlatform& QtOglPlatform();

OglPlatform& GetOglPlatform() { return platform ? *platform : QtOglPlatform(); }

// Hands back the earlier override, null if the Qt platform was in use, so that passing the result
// in again restores the former state.
OglPlatform* SetOglPlatform(OglPlatform* p) {
    OglPlatform* previous = platform;
    platform = p;
    return previous;
}

HGLRC OglCurrentContext() { return currentContext; }
// Only stores the pointer; the switch itself is done by the context's MakeCurrent.
void OglSetCurrentContext(HGLRC context) { currentContext = context; }

// Walks the formats from 1 until the platform can't describe the next number. The weights make
// each property outrank all the later ones together: enough colour alone scores 8, while depth,
// stencil and alpha without it reach 7. For a request of 24 colour and 24 depth bits, a 24/16
// format scores 8 + 2 + 1 = 11 and a 24/24 one 15.
int OglBestGenericFormat(GDC* dc, const OglPixelFormat& request) {
    OglPlatform& p = GetOglPlatform();
    int best = 0, bestScore = 0;
    OglPixelFormat f;
    for (int i = 1; p.DescribePixelFormat(dc, i, f); ++i) {
        if (!genericCandidate(f, request)) continue;
        const int score = (f.colorBits >= request.colorBits ? 8 : 0) + (f.depthBits >= request.depthBits ? 4 : 0) +
                          (f.stencilBits >= request.stencilBits ? 2 : 0) + (f.alphaBits >= request.alphaBits ? 1 : 0);
        // Strictly greater, so the earlier format wins a tie, and a candidate that meets none of
        // the four sizes is not taken.
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

PaletteObject* OglMakePalette(const OglPixelFormat& f) {
    auto* palette = new PaletteObject;
    // A depth outside 1..16 gives an empty palette; 8 bits give 256 entries.
    const unsigned count = f.colorBits >= 1 && f.colorBits <= 16 ? 1u << f.colorBits : 0u;
    for (unsigned i = 0; i < count; ++i) {
        const COLORREF r = channel(i, f.redShift, f.redBits), g = channel(i, f.greenShift, f.greenBits),
                       b = channel(i, f.blueShift, f.blueBits);
        // COLORREF order, red in the low byte: pure red is 0x0000FF.
        palette->entries.Add(r | (g << 8) | (b << 16));
    }
    return palette;
}

HGLRC OglCreateContext(GDC* dc, unsigned char colorBits, unsigned char depthBits, unsigned char alphaBits,
                       unsigned char stencilBits, bool window, HPALETTE* palette, bool* accelerated,
                       bool* doubleBuffered, int* pixelFormat) {
    OglPlatform& p = GetOglPlatform();
    OglPixelFormat request;
    request.flags = window ? pfd::DrawToWindow | pfd::SupportOpenGL | pfd::DoubleBuffer
                           : pfd::DrawToBitmap | pfd::SupportOpenGL;
    // Read before anything is written through the pointer, which serves as input and output. A
    // null pointer counts as a request without the generic flag.
    const bool generic = accelerated && !*accelerated;
    if (generic) request.flags |= pfd::GenericFormat;
    request.pixelType = pfd::TypeRGBA;
    request.colorBits = colorBits;
    request.depthBits = depthBits;
    request.alphaBits = alphaBits;
    request.stencilBits = stencilBits;
    request.layerType = pfd::MainPlane;

    // Under desktop composition an accelerated window format draws single-buffered.
    if (window && !generic) {
        OglPixelFormat would;
        // A trial choice that sets nothing on the device context. It only decides whether
        // DoubleBuffer stays in the request, and the format is then chosen afresh below.
        const int chosen = p.ChoosePixelFormat(dc, request);
        if (chosen > 0 && p.DescribePixelFormat(dc, chosen, would) && !(would.flags & pfd::GenericFormat) &&
            p.IsCompositionOn())
            request.flags &= ~pfd::DoubleBuffer;
    }

    int format = generic ? OglBestGenericFormat(dc, request) : 0;
    // Also the fallback when no generic format qualified, so a generic request can still end with
    // an accelerated format; the accelerated output tells the caller which it was.
    if (format == 0) format = p.ChoosePixelFormat(dc, request);
    HGLRC context = nullptr;
    OglPixelFormat described;
    // The order matters: the format must be set on the device context before a context is made for
    // it. Any step that fails leaves context null and leads to the cleared outputs.
    if (format > 0 && p.SetPixelFormat(dc, format) && p.DescribePixelFormat(dc, format, described))
        context = p.CreateContext(dc, window);
    if (!context) {
        if (palette) *palette = nullptr;
        if (accelerated) *accelerated = false;
        if (doubleBuffered) *doubleBuffered = false;
        if (pixelFormat) *pixelFormat = 0;
        return nullptr;
    }
    if (palette) {
        *palette = nullptr;
        // A bitmap format of 8 colour bits gets a palette even without the NeedPalette flag.
        if ((described.flags & pfd::NeedPalette) || (!window && described.colorBits == 8))
            *palette = OglMakePalette(described);
    }
    // Generic alone (0x40) is software. Without the generic flag, or with GenericAccelerated
    // beside it (0x1040), the format counts as accelerated.
    if (accelerated)
        *accelerated = (described.flags & pfd::GenericAccelerated) || !(described.flags & pfd::GenericFormat);
    if (doubleBuffered) *doubleBuffered = described.flags & pfd::DoubleBuffer;
    if (pixelFormat) *pixelFormat = p.GetPixelFormat(dc);
    return context;
}

// Makes a throwaway context with 24 colour and 24 depth bits and answers true only if its format
// is accelerated and it could be made current.
bool OglAccelAvailable(bool window) {
    // The probe draws on a memory context of its own; the platform decides what a window gets.
    MemoryGDC dc;
    bool accelerated = true;
    HGLRC context = OglCreateContext(&dc, 24, 24, 0, 0, window, nullptr, &accelerated, nullptr, nullptr);
    if (!context) return false;
    bool current = false;
    {
        // The inner scope ends the guard, which puts the previous context back, before the probe's
        // context is deleted.
        OglCurrentGuard guard(context, true);
        current = guard.Succeeded();
    }
    delete context;
    return current && accelerated;
}

// Reads the leading numbers and ignores what follows: "4.6 Mesa" gives 0x0406, "300.1" gives
// 0xFF01, and "4" gives 0 because the dot is missing.
unsigned short OglVersionOf(const char* version) {
    if (!version) return 0;
    // Two numbers "%d.%d" at the start, read without overflow: a long number is clamped.
    auto number = [](const char*& s, long& out) {
        while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\f' || *s == '\v') ++s;
        bool negative = false;
        if (*s == '+' || *s == '-') negative = *s++ == '-';
        if (*s < '0' || *s > '9') return false;
        long value = 0;
        // Digits past the limit are still consumed, so the dot after a long number is found; value
        // stays at or below 999999.
        for (; *s >= '0' && *s <= '9'; ++s)
            if (value < 100000) value = value * 10 + (*s - '0');
        out = negative ? -value : value;
        return true;
    };
    const char* s = version;
    long major = 0, minor = 0;
    if (!number(s, major) || *s++ != '.' || !number(s, minor)) return 0;
    return static_cast<unsigned short>((OglClamp(int(major), 0, 255) << 8) | OglClamp(int(minor), 0, 255));
}

unsigned short OglVersion() { return OglVersionOf(glString(GL_VERSION)); }

// A substring hit counts only when a space or an end of the list stands on both sides, so
// "GL_EXT_texture" is not found inside "GL_EXT_texture3D". The search resumes one character after
// a rejected hit, as the whole word may come later.
bool OglExtSupportedIn(const char* extensions, const char* name) {
    if (!extensions || !name || !*extensions || !*name) return false;
    const std::size_t length = std::strlen(name);
    for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + 1, name)) {
        const bool starts = at == extensions || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

bool OglExtSupported(const char* name) { return OglExtSupportedIn(glString(GL_EXTENSIONS), name); }

void OglStrInfo(char* buffer, std::size_t size) {
    if (!buffer || size == 0) return;
    auto text = [](GLenum name) {
        const char* s = glString(name);
        // A null string must not reach "%s"; with no current context the text becomes "OGL v, , ".
        return s ? s : "";
    };
    std::snprintf(buffer, size, "OGL v%s, %s, %s", text(GL_VERSION), text(GL_RENDERER), text(GL_VENDOR));
}

// Puts the fixed-function state at known values whatever ran before, mostly those a new context
// starts with. It changes the current context directly and saves nothing.
void OglSetDefaults(bool backBuffer) {
    OglApi& gl = Gl();
    for (GLenum cap : {GL_ALPHA_TEST, GL_BLEND, GL_CULL_FACE, GL_INDEX_LOGIC_OP, GL_COLOR_LOGIC_OP, GL_COLOR_MATERIAL,
                       GL_NORMALIZE, GL_AUTO_NORMAL, GL_LIGHTING, GL_FOG, GL_SCISSOR_TEST, GL_STENCIL_TEST,
                       GL_POINT_SMOOTH, GL_LINE_SMOOTH, GL_POLYGON_SMOOTH, GL_LINE_STIPPLE, GL_POLYGON_STIPPLE,
                       GL_POLYGON_OFFSET_FILL, GL_DEPTH_TEST, GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_GEN_S,
                       GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q})
        gl.Disable(cap);
    // Six clip planes and eight lights are the minimum that OpenGL guarantees, so these names are
    // valid in any implementation.
    for (GLenum i = 0; i < 6; ++i) gl.Disable(GL_CLIP_PLANE0 + i);
    for (GLenum i = 0; i < 8; ++i) gl.Disable(GL_LIGHT0 + i);
    for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_INDEX_ARRAY, GL_TEXTURE_COORD_ARRAY,
                         GL_EDGE_FLAG_ARRAY})
        gl.DisableClientState(array);
    gl.ClearStencil(0);
    gl.StencilFunc(GL_ALWAYS, 0, ~0u);
    gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    gl.StencilMask(~0u);
    gl.PolygonOffset(0, 0);
    gl.ClearDepth(1.0);
    gl.DepthRange(0.0, 1.0);
    gl.DepthFunc(GL_LESS);
    gl.DepthMask(GL_TRUE);
    static const GLfloat planeS[4] = {1, 0, 0, 0}, planeT[4] = {0, 1, 0, 0}, zero[4] = {0, 0, 0, 0};
    for (GLenum coord : {GL_S, GL_T, GL_R, GL_Q}) {
        gl.TexGeni(coord, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        const GLfloat* plane = coord == GL_S ? planeS : coord == GL_T ? planeT : zero;
        gl.TexGenfv(coord, GL_OBJECT_PLANE, plane);
        gl.TexGenfv(coord, GL_EYE_PLANE, plane);
    }
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    gl.TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, zero);
    gl.PixelTransferi(GL_MAP_COLOR, GL_FALSE);
    gl.PixelTransferi(GL_MAP_STENCIL, GL_FALSE);
    gl.PixelTransferi(GL_INDEX_SHIFT, 0);
    gl.PixelTransferi(GL_INDEX_OFFSET, 0);
    for (GLenum scale : {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE, GL_DEPTH_SCALE})
        gl.PixelTransferf(scale, 1.0f);
    for (GLenum bias : {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS, GL_ALPHA_BIAS, GL_DEPTH_BIAS})
        gl.PixelTransferf(bias, 0.0f);
    for (GLenum store : {GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST, GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS,
                         GL_UNPACK_SKIP_PIXELS, GL_PACK_SWAP_BYTES, GL_PACK_LSB_FIRST, GL_PACK_ROW_LENGTH,
                         GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS})
        gl.PixelStorei(store, 0);
    // Rows start at 4-byte boundaries. The glyph uploads of the texture fonts build their rows to
    // this and do not set it themselves.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    for (GLenum map : {GL_PIXEL_MAP_I_TO_I, GL_PIXEL_MAP_S_TO_S, GL_PIXEL_MAP_I_TO_R, GL_PIXEL_MAP_I_TO_G,
                       GL_PIXEL_MAP_I_TO_B, GL_PIXEL_MAP_I_TO_A, GL_PIXEL_MAP_R_TO_R, GL_PIXEL_MAP_G_TO_G,
                       GL_PIXEL_MAP_B_TO_B, GL_PIXEL_MAP_A_TO_A})
        gl.PixelMapfv(map, 1, zero);
    gl.PixelZoom(1, 1);
    for (GLenum hint : {GL_PERSPECTIVE_CORRECTION_HINT, GL_POINT_SMOOTH_HINT, GL_LINE_SMOOTH_HINT,
                        GL_POLYGON_SMOOTH_HINT, GL_FOG_HINT})
        gl.Hint(hint, GL_DONT_CARE);
    gl.ClearColor(0, 0, 0, 0);
    gl.ShadeModel(GL_SMOOTH);
    gl.PointSize(1);
    gl.LineWidth(1);
    gl.FrontFace(GL_CCW);
    gl.LogicOp(GL_COPY);
    gl.Enable(GL_DITHER);
    const GLenum buffer = backBuffer ? GL_BACK : GL_FRONT;
    gl.ReadBuffer(buffer);
    gl.DrawBuffer(buffer);
    // GL_MODELVIEW comes last so that it is left as the current matrix mode.
    for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
        gl.MatrixMode(mode);
        gl.LoadIdentity();
    }
}

void OglDefMaterial() {
    OglApi& gl = Gl();
    gl.LightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 0);
    gl.LightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    // Sets what colour tracking would drive, ambient and diffuse on both faces, while tracking
    // itself stays off until someone enables it.
    gl.ColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    gl.Disable(GL_COLOR_MATERIAL);
}

// Without a bitmap or image the bound texture stays untouched and size becomes 0 by 0.
void OglTexBitmap24(GDC*, HBITMAP bitmap, TSize* size) {
    if (!bitmap || bitmap->image.isNull()) {
        if (size) *size = TSize{0, 0};
        return;
    }
    const QImage rgb = bitmap->image.convertToFormat(QImage::Format_RGB888);
    const int width = rgb.width(), height = rgb.height();
    // Bytes in a row of 24-bit pixels, rounded up to 4: a width of 5 gives (120 + 31) / 32 * 4 =
    // 16, that is 15 bytes of colour and one of padding.
    const int row = ((width * 24 + 31) / 32) * 4;
    std::vector<unsigned char> bits(std::size_t(row) * std::size_t(height));
    // Bottom-up rows of blue, green, red.
    for (int y = 0; y < height; ++y) {
        const uchar* src = rgb.constScanLine(height - 1 - y);
        unsigned char* dst = bits.data() + std::size_t(y) * std::size_t(row);
        for (int x = 0; x < width; ++x) {
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    // Must agree with the rounding of row above; another alignment would make OpenGL read each row
    // from a shifted place.
    Gl().PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    Gl().TexImage2D(GL_TEXTURE_2D, 0, 3, width, height, 0, GL_BGR, GL_UNSIGNED_BYTE, bits.data());
    if (size) *size = TSize{width, height};
}

void WglSwapHintRect(int, int, int, int) {}

int WglSwapInterval(int) { return 0; }

// With a null context, or one already recorded as current and no force, result_ stays -1: nothing
// is switched, Succeeded() is false and the destructor does nothing.
OglCurrentGuard::OglCurrentGuard(HGLRC context, bool force) : previous_(OglCurrentContext()) {
    if (context && (context != previous_ || force)) {
        result_ = context->MakeCurrent() ? 1 : 0;
        if (result_) OglSetCurrentContext(context);
    }
}

// Runs after a failed switch too (result_ 0). The previous context has to outlive the guard; if
// there was none, only the record is cleared.
OglCurrentGuard::~OglCurrentGuard() {
    if (result_ < 0) return;
    if (previous_ && previous_->MakeCurrent())
        OglSetCurrentContext(previous_);
    else if (!previous_)
        OglSetCurrentContext(nullptr);
}

} // namespace ornil2

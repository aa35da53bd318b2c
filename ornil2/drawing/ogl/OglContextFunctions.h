#pragma once
// Around an OpenGL rendering context: choosing a pixel format and making the context through the
// platform (OglPlatform: the real one describes the contexts Qt makes on Mesa, fakes give lists of
// formats), the palette of a palette format, the version, extension and driver strings of the current
// context, the default state, a bitmap loaded as a texture, and the swap extensions.
#include <cstdint>
#include <string>

#include "ornil2/drawing/DrawTypes.h"

namespace ornil2 {

class GDC;

// A pixel format as the platform describes it.
struct OglPixelFormat {
    std::uint32_t flags = 0;
    std::uint8_t pixelType = 0;  // 0 RGBA, 1 colour index
    std::uint8_t colorBits = 0;
    std::uint8_t redBits = 0, redShift = 0, greenBits = 0, greenShift = 0, blueBits = 0, blueShift = 0;
    std::uint8_t alphaBits = 0, alphaShift = 0;
    std::uint8_t depthBits = 0, stencilBits = 0;
    std::uint8_t layerType = 0;  // 0 the main plane
};

namespace pfd {
constexpr std::uint32_t DoubleBuffer = 0x1, DrawToWindow = 0x4, DrawToBitmap = 0x8, SupportOpenGL = 0x20,
                        GenericFormat = 0x40, NeedPalette = 0x80, GenericAccelerated = 0x1000;
constexpr std::uint8_t TypeRGBA = 0, MainPlane = 0;
} // namespace pfd

// One rendering context of the platform.
class OglRenderContext {
public:
    virtual ~OglRenderContext() = default;
    virtual bool MakeCurrent() = 0;
    virtual void DoneCurrent() = 0;
    virtual bool IsCurrent() const = 0;
    virtual void SwapBuffers() {}
    // The frame is complete: a bitmap context hands its pixels to the memory context's image.
    virtual void FrameDone() {}
};
using HGLRC = OglRenderContext*;

// The platform's pixel formats and contexts. Formats are numbered from 1.
class OglPlatform {
public:
    virtual ~OglPlatform() = default;
    virtual bool DescribePixelFormat(GDC* dc, int format, OglPixelFormat& out) = 0;
    // The format the platform would pick for the request (0: none).
    virtual int ChoosePixelFormat(GDC* dc, const OglPixelFormat& request) = 0;
    virtual bool SetPixelFormat(GDC* dc, int format) = 0;
    virtual int GetPixelFormat(GDC* dc) = 0;
    virtual HGLRC CreateContext(GDC* dc, bool window) = 0;
    // Desktop composition; there is none on this platform, fakes may say otherwise.
    virtual bool IsCompositionOn() { return false; }
    // The main window, for the probe of OglAccelAvailable.
    virtual HWND MainWindow() { return nullptr; }
};

// The platform in use (Qt's on Mesa unless a test set another); never null.
OglPlatform& GetOglPlatform();
OglPlatform* SetOglPlatform(OglPlatform* platform);

// Chooses the format, makes the context and reports it; null on failure with every output cleared.
// accelerated: in, false asks for a software (generic) format; out, whether the format is accelerated.
HGLRC OglCreateContext(GDC* dc, unsigned char colorBits, unsigned char depthBits, unsigned char alphaBits,
                       unsigned char stencilBits, bool window, HPALETTE* palette, bool* accelerated,
                       bool* doubleBuffered, int* pixelFormat);
// The first format scoring highest for a generic request (8 colour, 4 depth, 2 stencil, 1 alpha); 0: none.
int OglBestGenericFormat(GDC* dc, const OglPixelFormat& request);
// The palette of a format: 2^colorBits entries from the component shifts and bits.
PaletteObject* OglMakePalette(const OglPixelFormat& format);
bool OglAccelAvailable(bool window);

// (major << 8) | minor of a version string, each clamped to 0..255; 0 unless it starts "%d.%d".
unsigned short OglVersionOf(const char* version);
unsigned short OglVersion();
// Whether name is a whole word of the space-separated list.
bool OglExtSupportedIn(const char* extensions, const char* name);
bool OglExtSupported(const char* name);
// "OGL v<version>, <renderer>, <vendor>" into a buffer of size bytes, cut to fit and terminated.
void OglStrInfo(char* buffer, std::size_t size);
void OglSetDefaults(bool backBuffer);
void OglDefMaterial();
// Loads a bitmap into the bound 2D texture as 24-bit BGR rows; size receives its width and height.
void OglTexBitmap24(GDC* dc, HBITMAP bitmap, TSize* size);
// The swap-hint extension is absent here: nothing is called.
void WglSwapHintRect(int x, int y, int width, int height);
// No swap-interval extension: 0.
int WglSwapInterval(int interval);
inline int OglClamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// Makes a context current for a scope and puts the previous one back when it changed anything.
class OglCurrentGuard {
public:
    OglCurrentGuard(HGLRC context, bool force);
    ~OglCurrentGuard();
    OglCurrentGuard(const OglCurrentGuard&) = delete;
    OglCurrentGuard& operator=(const OglCurrentGuard&) = delete;
    bool Succeeded() const { return result_ > 0; }

private:
    HGLRC previous_;
    int result_ = -1;  // -1 nothing changed, 0 failed, 1 made current
};

// The context made current last through this library (null: none).
HGLRC OglCurrentContext();
void OglSetCurrentContext(HGLRC context);

} // namespace ornil2

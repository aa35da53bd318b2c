/*
 * Lets tests run the context functions and DrawOGL without a window system or a driver. The fake
 * platform puts itself in place of the current one while it lives and answers from fields the test
 * fills in; the recorder supplies the GL strings and notes the calls. The fixture joins both: a
 * test calls make first, then drives ogl and looks at what was recorded.
 */
#pragma once
// A platform of formats the test lists, whose contexts are always current, and a drawing back end
// made on it with the OpenGL calls recorded.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ornil2/drawing/gdi/GDC.h"
#include "ornil2/drawing/ogl/DrawOGL.h"
#include "ornil2/drawing/ogl/OglApi.h"
#include "ornil2/drawing/ogl/OglContextFunctions.h"
#include "outside/vantrel/RecordingDraw.h"

namespace ornil2::testing {

class FakeRenderContext : public OglRenderContext {
public:
    bool MakeCurrent() override { return true; }
    void DoneCurrent() override {}
    bool IsCurrent() const override { return true; }
    void SwapBuffers() override { ++swaps; }
    int swaps = 0;
};

class FakePlatform : public OglPlatform {
public:
    // Keeps the platform it replaces and puts it back on destruction, so nested fakes must go in
    // the reverse order of their making.
    FakePlatform() : previous_(SetOglPlatform(this)) {}
    ~FakePlatform() override { SetOglPlatform(previous_); }
    bool DescribePixelFormat(GDC*, int format, OglPixelFormat& out) override {
        // Formats are numbered from 1 as on Windows: with two formats, 1 and 2 are valid while 0
        // and 3 fail and leave out unchanged.
        if (format < 1 || std::size_t(format) > formats.size()) return false;
        out = formats[std::size_t(format) - 1];
        return true;
    }
    int ChoosePixelFormat(GDC*, const OglPixelFormat&) override { return choose; }
    bool SetPixelFormat(GDC*, int format) override {
        set = format;
        return true;
    }
    int GetPixelFormat(GDC*) override { return set; }
    // A new object for each call, which passes to the caller.
    HGLRC CreateContext(GDC*, bool) override { return new FakeRenderContext; }
    bool IsCompositionOn() override { return composition; }

    std::vector<OglPixelFormat> formats;
    int choose = 1;
    int set = 0;
    bool composition = false;

private:
    OglPlatform* previous_;
};

// The bit counts are narrowed to eight bits, so arguments have to stay within 0 to 255.
inline OglPixelFormat MakeFormat(std::uint32_t flags, int colour, int depth, int stencil, int alpha) {
    OglPixelFormat f;
    f.flags = flags;
    f.colorBits = std::uint8_t(colour);
    f.depthBits = std::uint8_t(depth);
    f.stencilBits = std::uint8_t(stencil);
    f.alphaBits = std::uint8_t(alpha);
    return f;
}

// A back end on a fake context: version from the recorder's GL_VERSION, single or double buffered.
class OglToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        gl.strings[GL_VERSION] = "2.1 Mesa";
        tool = std::make_unique<outside::vantrel::RecordingDraw>();
    }
    void TearDown() override {
        // Destroy runs while the tool, the platform and the recorder still exist; a test that
        // never called make has no ogl.
        if (ogl) ogl->Destroy();
        ogl.reset();
    }
    // A window context (double-buffered when asked) or a bitmap context.
    bool make(bool window, bool doubleBuffered, bool accelerated = false, const char* version = "2.1 Mesa") {
        gl.strings[GL_VERSION] = version;
        const std::uint32_t kind = window ? pfd::DrawToWindow : pfd::DrawToBitmap;
        platform.formats = {MakeFormat(kind | pfd::SupportOpenGL | (doubleBuffered ? pfd::DoubleBuffer : 0u) |
                                           (accelerated ? 0u : pfd::GenericFormat),
                                       32, 24, 8, 8)};
        ogl = std::make_unique<DrawOGL>(*tool, accelerated);
        ogl->SetDrawDC(nullptr);
        const bool made = ogl->Create(nullptr, window);
        // Drops the calls made during creation, so a test counts only its own.
        gl.Clear();
        return made;
    }

    OglRecorder gl;
    FakePlatform platform;
    std::unique_ptr<outside::vantrel::RecordingDraw> tool;
    std::unique_ptr<DrawOGL> ogl;
};

} // namespace ornil2::testing

// Pixel formats, palettes, version and extension strings of the context functions.
#include <gtest/gtest.h>

#include <cstring>

#include "ornil2/drawing/ogl/tests/OglFakes.h"

namespace ornil2::testing {
namespace {

// The major number goes into the high byte and the minor into the low one, each held to 0 to 255:
// 300.2 gives 0xFF02 and -1.5 gives 0x0005. Without digits on both sides of the point, or with
// other text in front, the result is 0.
TEST(OglVersionTest, TheVersionIsReadFromTheStartOfTheStringAndClamped) {
    const struct {
        const char* text;
        unsigned short want;
    } cases[] = {
        {"1.1", 0x0101},
        {"4.6.0 NVIDIA 535.1", 0x0406},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", 0x0405},
        {"300.2", 0xFF02},
        {"2.99999999999999999999", 0x02FF},
        {"-1.5", 0x0005},
        {"1", 0},
        {"1.", 0},
        {"OpenGL ES 3.2", 0},
        {"", 0},
        {nullptr, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(OglVersionOf(c.text), c.want) << (c.text ? c.text : "(null)");
}

// The recorder has no GL_VERSION string until the test sets one, which is how a context that
// returns null looks to OglVersion.
TEST(OglVersionTest, WithoutAStringFromTheContextTheVersionIsZero) {
    OglRecorder gl;
    EXPECT_EQ(OglVersion(), 0);
    gl.strings[GL_VERSION] = "3.0 Mesa";
    EXPECT_EQ(OglVersion(), 0x0300);
}

// The list holds GL_EXT_bgra_extended before GL_EXT_bgra, so a search that gives up after the
// first partial match would miss the real entry. The empty name must not match either, although it
// occurs in any string.
TEST(OglExtensionsTest, OnlyWholeWordsOfTheListCount) {
    const char* list = "GL_ARB_multitexture GL_EXT_bgra_extended GL_EXT_bgra GL_WIN_swap_hint";
    const struct {
        const char* name;
        bool want;
    } cases[] = {
        {"GL_EXT_bgra", true},
        {"GL_ARB_multitexture", true},
        {"GL_WIN_swap_hint", true},
        {"GL_ARB_multi", false},
        {"GL_WIN_swap", false},
        {"bgra", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(OglExtSupportedIn(list, c.name), c.want) << c.name;
    EXPECT_FALSE(OglExtSupportedIn("", "GL_EXT_bgra"));
    EXPECT_FALSE(OglExtSupportedIn(nullptr, "GL_EXT_bgra"));
    OglRecorder gl;
    // Asked before the recorder has an extension string, so the null list is also covered through
    // the context.
    EXPECT_FALSE(OglExtSupported("GL_EXT_bgra"));
    gl.strings[GL_EXTENSIONS] = list;
    EXPECT_TRUE(OglExtSupported("GL_EXT_bgra"));
}

TEST(OglStrInfoTest, TheDriverDescriptionIsCutToTheBuffer) {
    OglRecorder gl;
    gl.strings[GL_VERSION] = "4.5";
    gl.strings[GL_RENDERER] = std::string(300, 'r');
    gl.strings[GL_VENDOR] = "Mesa";
    char small[16];
    // Filled with x so that a missing terminator would show: EXPECT_STREQ would then not end after
    // the fifteenth character.
    std::memset(small, 'x', sizeof small);
    OglStrInfo(small, sizeof small);
    // Sixteen bytes hold 15 characters and the zero: the 10 of "OGL v4.5, " and five of the 300
    // r's.
    EXPECT_STREQ(small, "OGL v4.5, rrrrr");
    char large[400];
    OglStrInfo(large, sizeof large);
    EXPECT_EQ(std::strlen(large), std::strlen("OGL v4.5, ") + 300 + std::strlen(", Mesa"));
}

// The members install themselves for the functions under test, so the tests pass a null GDC and
// steer the outcome through platform and gl.
class PixelFormatTest : public ::testing::Test {
protected:
    FakePlatform platform;
    OglRecorder gl;
};

TEST_F(PixelFormatTest, AGenericRequestGetsTheHighestScoringFormatFirstAmongEquals) {
    const std::uint32_t generic = pfd::DrawToWindow | pfd::SupportOpenGL | pfd::DoubleBuffer | pfd::GenericFormat;
    platform.formats = {
        MakeFormat(generic & ~pfd::GenericFormat, 32, 32, 8, 8),         // accelerated: not considered
        MakeFormat(generic, 16, 16, 0, 0),                               // 0 + 0 + 2 + 1 = 3
        MakeFormat(generic, 24, 16, 8, 8),                               // 8 + 0 + 2 + 1 = 11
        MakeFormat(generic | pfd::GenericAccelerated, 32, 32, 8, 8),     // not considered
        MakeFormat(generic & ~pfd::DoubleBuffer, 32, 32, 8, 8),          // single-buffered: not considered
        MakeFormat(generic, 32, 32, 0, 8),                               // 8 + 4 + 2 + 1 = 15
        MakeFormat(generic, 32, 32, 8, 8),                               // 15 again: later
    };
    // The platform's own choice would be format 1, so getting 6 shows that the scoring decided and
    // ChoosePixelFormat did not.
    platform.choose = 1;
    bool accelerated = false, doubleBuffered = false;
    int format = 0;
    HGLRC context = OglCreateContext(nullptr, 24, 32, 8, 0, true, nullptr, &accelerated, &doubleBuffered, &format);
    ASSERT_NE(context, nullptr);
    // The caller owns the context that OglCreateContext returns.
    delete context;
    // Formats are numbered from 1. The sixth and seventh both score 15, and an equal score does
    // not replace the earlier one.
    EXPECT_EQ(format, 6);
    EXPECT_FALSE(accelerated);
    EXPECT_TRUE(doubleBuffered);
}

// The only format lacks GenericFormat, so the scoring finds no candidate and the fake's default
// choice, 1, is taken. The missing flag is also what makes the result accelerated.
TEST_F(PixelFormatTest, WithoutAGenericFormatThePlatformChooses) {
    platform.formats = {MakeFormat(pfd::DrawToWindow | pfd::SupportOpenGL | pfd::DoubleBuffer, 32, 24, 8, 8)};
    bool accelerated = false;
    int format = 0;
    // Null stands for an output the caller does not want, here the palette and the double-buffer
    // flag.
    HGLRC context = OglCreateContext(nullptr, 24, 32, 8, 0, true, nullptr, &accelerated, nullptr, &format);
    ASSERT_NE(context, nullptr);
    delete context;
    EXPECT_EQ(format, 1);
    EXPECT_TRUE(accelerated);
}

TEST_F(PixelFormatTest, UnderCompositionAnAcceleratedWindowFormatIsAskedSingleBuffered) {
    platform.formats = {MakeFormat(pfd::DrawToWindow | pfd::SupportOpenGL, 32, 24, 8, 8)};
    platform.composition = true;
    // Both flags start as true, so the false expected below has to be written by the call.
    bool accelerated = true, doubleBuffered = true;
    HGLRC context = OglCreateContext(nullptr, 24, 32, 8, 0, true, nullptr, &accelerated, &doubleBuffered, nullptr);
    ASSERT_NE(context, nullptr);
    delete context;
    EXPECT_FALSE(doubleBuffered);
}

TEST_F(PixelFormatTest, WhenNoFormatIsFoundEveryOutputIsCleared) {
    // With an empty format list and a choice of 0, neither the scoring nor the platform yields a
    // format.
    platform.choose = 0;
    // A marker that is only compared, never followed: it shows that the palette output is reset
    // even on failure.
    HPALETTE palette = reinterpret_cast<HPALETTE>(1);
    bool accelerated = true, doubleBuffered = true;
    int format = 7;
    EXPECT_EQ(OglCreateContext(nullptr, 24, 32, 8, 0, true, &palette, &accelerated, &doubleBuffered, &format), nullptr);
    EXPECT_EQ(palette, nullptr);
    EXPECT_FALSE(accelerated);
    EXPECT_FALSE(doubleBuffered);
    EXPECT_EQ(format, 0);
}

TEST_F(PixelFormatTest, AnEightBitBitmapFormatGetsAPaletteFromItsShifts) {
    // Red lies in bits 0 to 2 of an index, green in bits 3 to 5 and blue in bits 6 and 7. Each
    // part is stretched to 0 to 255 and stored as 0x00BBGGRR.
    OglPixelFormat f = MakeFormat(pfd::DrawToBitmap | pfd::SupportOpenGL, 8, 16, 0, 0);
    f.redBits = 3;
    f.redShift = 0;
    f.greenBits = 3;
    f.greenShift = 3;
    f.blueBits = 2;
    f.blueShift = 6;
    platform.formats = {f};
    HPALETTE palette = nullptr;
    bool accelerated = true;
    HGLRC context = OglCreateContext(nullptr, 24, 32, 8, 0, false, &palette, &accelerated, nullptr, nullptr);
    ASSERT_NE(context, nullptr);
    delete context;
    ASSERT_NE(palette, nullptr);
    // Eight colour bits give 2 to the power of 8 = 256 entries.
    ASSERT_EQ(palette->entries.Count(), 256u);
    EXPECT_EQ(palette->entries[0], 0x000000u);
    EXPECT_EQ(palette->entries[7], 0x0000FFu);            // red 7 of 7
    EXPECT_EQ(palette->entries[7 << 3], 0x00FF00u);       // green 7 of 7
    EXPECT_EQ(palette->entries[3 << 6], 0xFF0000u);       // blue 3 of 3
    EXPECT_EQ(palette->entries[1 | (1 << 6)], 0x550024u); // red 1·255/7 = 36, blue 1·255/3 = 85
    delete palette;
}

} // namespace
} // namespace ornil2::testing

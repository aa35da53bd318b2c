// Fonts of the OpenGL tool: the cache key, the sizes of a multi font's texture fonts, glyphs from
// FreeType, the interface font's kind, text boxes.
#include <gtest/gtest.h>

#include <cstring>

#include "ornil2/drawing/ogl/OglFonts.h"
#include "ornil2/drawing/ogl/tests/OglFakes.h"

namespace ornil2::testing {
namespace {

// Copies length + 1 units so that the terminating zero goes along; the name and its zero must
// therefore fit lfFaceName. As in GDI, a negative lfHeight asks for a character height and a
// positive one for a cell height.
LOGFONTW logFont(const char16_t* face, int height) {
    LOGFONTW f;
    f.lfHeight = height;
    f.lfWeight = 400;
    std::memcpy(f.lfFaceName, face, sizeof(char16_t) * (std::char_traits<char16_t>::length(face) + 1));
    return f;
}

// The variants start from one base, so an unequal key can be put down to the field that was
// changed. Orientation 900 in four must not reach the key, or four would differ from base.
TEST(OglFontKeyTest, CaseQualityAndNearEscapementsShareAnEntry) {
    const LOGFONTW base = logFont(u"Liberation Sans", -12);
    LOGFONTW upper = logFont(u"LIBERATION SANS", -12);
    LOGFONTW quality = base;
    quality.lfQuality = NONANTIALIASED_QUALITY;
    quality.lfPitchAndFamily = 34;
    LOGFONTW four = base;
    four.lfEscapement = 4;
    four.lfOrientation = 900;
    LOGFONTW six = base, bigger = base, bold = base;
    six.lfEscapement = 6;
    bigger.lfHeight = -13;
    bold.lfWeight = 700;
    EXPECT_EQ(OglFontKey(upper), OglFontKey(base));
    EXPECT_EQ(OglFontKey(quality), OglFontKey(base));
    EXPECT_EQ(OglFontKey(four), OglFontKey(base));
    // The key rounds escapements to tens: 4 goes to 0, 6 to 10.
    EXPECT_NE(OglFontKey(six), OglFontKey(four));
    EXPECT_NE(OglFontKey(bigger), OglFontKey(base));
    EXPECT_NE(OglFontKey(bold), OglFontKey(base));
}

TEST(OglFontKeyTest, TheMapGivesOneFontPerKeyAndReleasesWhatOnlyItHolds) {
    OglRecorder gl;
    std::unique_ptr<OglFontCache> map(NewOglFontCache(nullptr));
    FontObject a{logFont(u"Liberation Sans", -12), {}}, b{logFont(u"liberation sans", -12), {}};
    // Escapement 3 rounds to 0 and the face differs only in case, so b has the key of a and must
    // get the same OglFont.
    b.logFont.lfEscapement = 3;
    OglFont* first = map->GetFont(&a);
    EXPECT_EQ(map->GetFont(&b), first);
    // Stands for a tool that still draws with the font: ReleaseUnused may drop a font only when
    // the map is its sole holder.
    first->AddRef();
    map->ReleaseUnused();
    EXPECT_EQ(map->GetFont(&a), first) << "still held by the tool";
    first->Release();
    // After this call the font may be gone, so first is not used again, and RemoveFont is asked
    // for a handle whose entry may already have been dropped.
    map->ReleaseUnused();
    map->RemoveFont(&a);
}

// SubFont divides the height by the entry's scale. For -100 the sizes are about an eighth, a
// quarter, a half and three quarters of the height, with -12.5 cut to -12; for -12 they begin at
// the height itself and grow.
TEST(OglMultiFontTest, TextureFontsAreMadeAtFourSizesAroundTheHeight) {
    OglRecorder gl;
    const struct {
        int height;
        std::vector<int> want;
    } cases[] = {{-12, {-12, -24, -48, -71}}, {-100, {-12, -25, -50, -74}}, {-20, {-10, -20, -40, -59}}};
    for (const auto& c : cases) {
        OglMultiFont font(nullptr, logFont(u"Liberation Sans", c.height));
        ASSERT_EQ(font.Entries().size(), 5u);
        EXPECT_EQ(font.Entries().back().scale, -1.0f) << "the tessellated font last";
        std::vector<int> heights;
        // Stops before the fifth entry: its scale of -1 marks the tessellated font and gives no
        // texture size.
        for (std::size_t i = 0; i < 4; ++i)
            heights.push_back(OglMultiFont::SubFont(font.Logical(), font.Entries()[i].scale, nullptr).lfHeight);
        EXPECT_EQ(heights, c.want) << c.height;
    }
}

// Width 0 lets the font mapper pick the width that suits the height, so it has to stay 0 at
// another scale. A width that is set is divided like the height: 5 / 0.5 = 10.
TEST(OglMultiFontTest, AWidthlessFontKeepsWidthZeroAndScalesLikeItsHeight) {
    LOGFONTW f = logFont(u"Liberation Sans", -12);
    float horizontal = 0;
    EXPECT_EQ(OglMultiFont::SubFont(f, 0.5f, &horizontal).lfWidth, 0);
    EXPECT_EQ(horizontal, 0.5f);
    f.lfWidth = 5;
    EXPECT_EQ(OglMultiFont::SubFont(f, 0.5f, &horizontal).lfWidth, 10);
    EXPECT_EQ(horizontal, 0.5f);
}

TEST(OglTexFontTest, AMissingGlyphAdvancesHalfTheAscentAndTheEmptyTextHasNoBox) {
    OglRecorder gl;
    OglTexFont* font = new OglTexFont(nullptr, logFont(u"Liberation Sans", -24), true, false);
    // The font is counted by reference: the test takes one reference and gives it back with
    // Release instead of deleting the object.
    font->AddRef();
    ASSERT_GT(font->GetFontAscent(), 10);
    int extent[2];
    // U+FFFF is a Unicode noncharacter, so the font has no glyph for it and the fallback advance
    // is used, cut to a whole number.
    font->GetTextExtent(u"\uFFFF", extent);
    EXPECT_EQ(extent[0], int(font->GetFontAscent() * 0.5f));
    // Starts as ones, so the zeros expected below prove that GetTextBox wrote the four values.
    float box[4] = {1, 1, 1, 1};
    font->GetTextBox(u"", box);
    EXPECT_EQ(std::vector<float>(box, box + 4), std::vector<float>(4, 0.0f));
    font->GetTextExtent(u"", extent);
    EXPECT_EQ(extent[0], 0);
    EXPECT_EQ(extent[1], 0);
    // One character: its glyph's box, above the base line.
    font->GetTextBox(u"H", box);
    // y grows downwards from the base line: the top of H is negative and its bottom, without a
    // descender, is exactly 0.
    EXPECT_LT(box[1], -10);
    EXPECT_EQ(box[3], 0);
    EXPECT_GT(box[2], box[0]);
    float two[4];
    font->GetTextBox(u"HH", two);
    EXPECT_GT(two[2], box[2]);
    font->Release();
}

TEST(OglTexFontTest, GlyphsAreRasterisedOnceIntoASharedTextureAndHugeCellsAreNot) {
    OglRecorder gl;
    OglTexFont* font = new OglTexFont(nullptr, logFont(u"Liberation Sans", -24), true, false);
    font->AddRef();
    // Three characters but two different glyphs: the second H reuses the first one's upload and
    // only calls its list again.
    font->DrawTextHere(u"HiH");
    EXPECT_EQ(gl.Count("TexImage2D"), 1u) << "one texture of about 64 glyphs";
    EXPECT_EQ(gl.Count("TexSubImage2D"), 2u) << "H and i once each";
    EXPECT_EQ(gl.Count("CallList"), 3u);
    EXPECT_TRUE(gl.Has("PixelTransferf", {GL_ALPHA_SCALE, 4}));
    font->Release();
    // Forgets the first font's calls; otherwise the zero counts for the huge font could not hold.
    gl.Clear();
    OglTexFont* huge = new OglTexFont(nullptr, logFont(u"Liberation Sans", -1200), false, false);
    huge->AddRef();
    huge->DrawTextHere(u"H");
    EXPECT_EQ(gl.Count("TexSubImage2D"), 0u);
    EXPECT_EQ(gl.Count("CallList"), 0u);
    huge->Release();
}

TEST(OglTessFontTest, ASpaceAdvancesAndDrawsNothingWhileALetterIsTessellated) {
    OglRecorder gl;
    OglTessFont* font = new OglTessFont(nullptr, logFont(u"Liberation Sans", -40));
    font->AddRef();
    int extent[2];
    font->GetTextExtent(u" ", extent);
    EXPECT_GT(extent[0], 5);
    font->DrawTextHere(u" ");
    EXPECT_EQ(gl.Count("CallList"), 0u);
    // A space has no contours, so not even an empty display list is made for it.
    EXPECT_EQ(gl.Count("NewList"), 0u);
    gl.Clear();
    font->DrawTextHere(u"O");
    EXPECT_EQ(gl.Count("NewList"), 1u);
    EXPECT_EQ(gl.Count("TessBeginContour"), 2u) << "the outer and inner contours of O";
    // The curves of O are flattened into short segments, which takes more than a handful of
    // vertices.
    EXPECT_GT(gl.Count("Vertex3f"), 8u);
    EXPECT_EQ(gl.Count("CallList"), 1u);
    font->Release();
}

// Default quality is monochrome for -12 and 18 but gray for -8, -19 and -24, so the monochrome
// heights form a band and not everything below a limit. NONANTIALIASED_QUALITY turns -24
// monochrome as well.
TEST(OglGuiFontTest, SmallAndNonAntialiasedInterfaceFontsAreMonochrome) {
    OglRecorder gl;
    const struct {
        int height;
        unsigned char quality;
        bool gray;
    } cases[] = {{-12, DEFAULT_QUALITY, false}, {-24, DEFAULT_QUALITY, true}, {-24, NONANTIALIASED_QUALITY, false},
                 {-8, DEFAULT_QUALITY, true},   {18, DEFAULT_QUALITY, false}, {-19, DEFAULT_QUALITY, true}};
    for (const auto& c : cases) {
        FontObject handle{logFont(u"Liberation Sans", c.height), {}};
        handle.logFont.lfQuality = c.quality;
        OglTexFont* font = NewOglGuiFont(nullptr, &handle);
        ASSERT_NE(font, nullptr);
        font->AddRef();
        EXPECT_EQ(font->IsGray(), c.gray) << c.height << " quality " << int(c.quality);
        EXPECT_EQ(font->Filter(), GL_NEAREST);
        font->Release();
    }
    // Without a font handle there is no font to make, and callers get null.
    EXPECT_EQ(NewOglGuiFont(nullptr, nullptr), nullptr);
}

} // namespace
} // namespace ornil2::testing

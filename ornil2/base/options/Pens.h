#pragma once
// The pens of all drawing. DCPen is what a device context draws with (colour, width in pixels,
// style); GrPen adds a paper width and a screen/paper mode, so one pen shows its screen width on the
// screen and a width computed from its paper width when printing; GrPhantom lets colour, width or
// style come from the object drawn.
#include <cstdint>

namespace ornil2 {

using COLORREF = std::uint32_t;

enum PenStyle : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4 };

class DCPen {
public:
    DCPen() = default;
    DCPen(COLORREF colour, unsigned char width, int style)
        : color(colour), width(width), style(static_cast<unsigned char>(style)) {}
    int operator==(const DCPen& o) const { return color == o.color && width == o.width && style == o.style; }
    int operator!=(const DCPen& o) const { return !(*this == o); }

    // The largest screen width of a pen, pixels (published for the host).
    static constexpr int maxScreenWidth = 10;

    COLORREF color = 0;
    unsigned char width = 1;
    unsigned char style = PS_SOLID;
};

class GrPen : public DCPen {
public:
    explicit GrPen(COLORREF colour = 0);
    GrPen(COLORREF colour, unsigned char width, int style);
    // paperWidth in millimetres.
    GrPen(COLORREF colour, unsigned char width, float paperWidth, int style);

    unsigned char GetScreenWidth() const { return screenBits_ & 0x7F; }
    unsigned short GetPaperWidth() const { return paperWidth_; }
    COLORREF GetScreenColor() const { return screenColor_; }
    bool IsPaperMode() const { return screenBits_ & 0x80; }
    // In screen mode the drawing colour (width) follows.
    void SetScreenColor(COLORREF colour);
    void SetScreenWidth(unsigned char width);
    void SetPaperWidth(float millimetres);
    // Drawing width from the paper width (this pen's, or system pen 1's), the scale (above 1 only in
    // output mode 1) and the device's pixel size; black makes the drawing colour 0.
    void SetPaperMode(float scale, bool black, bool systemWidth);
    void SetScreenMode();

    // Same mode, drawing colour, width and style.
    int operator==(const GrPen& o) const { return IsPaperMode() == o.IsPaperMode() && DCPen::operator==(o); }
    int operator!=(const GrPen& o) const { return !(*this == o); }

private:
    COLORREF screenColor_ = 0;
    unsigned short paperWidth_ = 500;
    unsigned char screenBits_ = 1;  // screen width (low 7 bits), paper mode (top bit)
};

enum GrPhantomByObjectFlags : std::uint32_t { kColorByObject = 1, kWidthByObject = 2, kStyleByObject = 4 };

class GrPhantom : public GrPen {
public:
    GrPhantom(COLORREF colour = 0, int width = 1, int style = PS_SOLID, std::uint32_t flags = 0)
        : GrPen(colour, static_cast<unsigned char>(width), style), flags_(flags) {}
    void operator=(const GrPhantom& o) {
        GrPen::operator=(o);
        flags_ = o.flags_;
    }
    GrPhantom(const GrPhantom&) = default;

    void SetColorByObject(int on) { set(kColorByObject, on); }
    void SetWidthByObject(int on) { set(kWidthByObject, on); }
    void SetStyleByObject(int on) { set(kStyleByObject, on); }
    int IsColorByObject() const { return int(flags_ & kColorByObject); }
    int IsWidthByObject() const { return int(flags_ & kWidthByObject); }
    int IsStyleByObject() const { return int(flags_ & kStyleByObject); }
    std::uint32_t GetFlags() const { return flags_; }
    void SetFlags(std::uint32_t flags) { flags_ = flags; }

    int operator==(const GrPhantom& o) const { return GrPen::operator==(o) && flags_ == o.flags_; }
    int operator!=(const GrPhantom& o) const { return !(*this == o); }

private:
    void set(std::uint32_t bit, int on) { flags_ = on ? flags_ | bit : flags_ & ~bit; }
    std::uint32_t flags_ = 0;
};

// For a version below 0x08000125, a system curve style 10..23 becomes 0 (true).
bool ConvertSystemCurveStyleForOldVersionApp(unsigned& style, long version);

} // namespace ornil2

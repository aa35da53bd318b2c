// The device-context drawing tool and the process-wide pen cache.
#include "ornil2/drawing/gdi/GrDrawGDI.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "ornil2/base/Runtime.h"
#include "ornil2/drawing/gdi/Dib.h"

namespace ornil2 {

// ---------------------------------------------------------------- pen cache

namespace {

// Draws lines, texts, fills and bitmaps through a device context, with pens shared by the whole
// process. SetDrawModeAndPen locks a pen that fits the request and selects it; the tool holds that
// one lock in lockedPen_ until it wants another pen, changes context or ends drawing. Area fills
// turn polygons into a region and paint it with a temporary brush. Bitmaps are selected into a
// temporary memory device and copied from there. Drawing needs a context set first, and what a
// method selects for its own use it takes out again before deleting it.
struct PenCacheLists {
    std::vector<PenCache::ChPen> inUse;
    std::vector<PenCache::ChPen> released;
    unsigned created = 0;
};

// The lists are built on the first call, so the order in which static objects of different files
// start does not matter.
PenCacheLists& lists() {
    static PenCacheLists l;
    return l;
}

bool matches(const PenCache::ChPen& e, const DCPen& pen) {
    // The key holds the width in its low byte and the style in the next: width 2 with style 1 is
    // 0x102.
    return e.color == pen.color && (e.key & 0xFF) == pen.width && ((e.key >> 8) & 0xFF) == pen.style;
}

void makePenCache() { lists(); }

// Start-up step 10 makes the cache; unloading deletes its pens.
const StartupPart kPenCache(StartupStep::PenCache, 0, "pen cache", makePenCache, PenCache::Clear);

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. The limits are tested before the
// cast, because converting a double too large for the integer type is undefined; the result also
// fits the int that callers narrow it to.
long saturate(double v) {
    const double r = v > 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5);
    if (r >= 2147483647.0) return 2147483647L;
    if (r <= -2147483648.0) return -2147483648L;
    return long(r);
}

} // namespace

// On entry handle is the pen the caller holds, or null; on return it is the pen locked for the
// request. The search goes from pens in use to released ones, and a new pen is made only when
// neither list has a match.
void PenCache::LockPenFromCache(const DCPen& pen, HPEN& handle) {
    PenCacheLists& l = lists();
    if (handle) {
        for (const ChPen& e : l.inUse)
            if (e.pen == handle) {
                // The caller already holds this pen, so its count stays as it is: asking twice for
                // the same pen still needs one unlock.
                if (matches(e, pen)) return;
                break;
            }
        // The old lock is given up before the search, so a caller never holds two pens through one
        // handle.
        UnlockPenFromCache(handle);
    }
    for (ChPen& e : l.inUse)
        if (matches(e, pen)) {
            ++e.locks;
            handle = e.pen;
            return;
        }
    for (auto it = l.released.begin(); it != l.released.end(); ++it)
        if (matches(*it, pen)) {
            // The entry is copied first because erase destroys it. Its count was set to 0 on
            // release, so it comes back into use with 1.
            ChPen e = *it;
            l.released.erase(it);
            ++e.locks;
            l.inUse.push_back(e);
            handle = e.pen;
            return;
        }
    ChPen e;
    e.color = pen.color;
    // The key records the style asked for, even where CreatePen makes a wide dashed pen solid, so
    // the same request finds this entry next time.
    e.key = std::uint32_t(pen.width) | std::uint32_t(pen.style) << 8;
    e.pen = CreatePen(pen.style, pen.width, pen.color);
    e.locks = 1;
    ++l.created;
    l.inUse.push_back(e);
    handle = e.pen;
}

// The handle comes by value, so the caller must clear its own copy. A pen that is not in use is
// ignored.
void PenCache::UnlockPenFromCache(HPEN handle) {
    if (!handle) return;
    PenCacheLists& l = lists();
    for (auto it = l.inUse.begin(); it != l.inUse.end(); ++it) {
        if (it->pen != handle) continue;
        if (--it->locks <= 0) {
            ChPen e = *it;
            e.locks = 0;
            // Released pens go to the front, which keeps the list newest first; the trimming below
            // therefore deletes the pen released longest ago.
            l.released.insert(l.released.begin(), e);
            l.inUse.erase(it);
            while (l.released.size() > kReleasedKept) {
                DeleteObject(l.released.back().pen);
                l.released.pop_back();
            }
        }
        // Leaving here also matters after the erase above, since the iterator is no longer valid.
        return;
    }
}

// This is the live list, not a copy: a later lock or unlock can move or remove its entries.
const std::vector<PenCache::ChPen>& PenCache::InUse() { return lists().inUse; }
const std::vector<PenCache::ChPen>& PenCache::Released() { return lists().released; }
unsigned PenCache::Created() { return lists().created; }

// Deletes pens still locked as well, so no tool may use its pen afterwards. The count of created
// pens is not reset.
void PenCache::Clear() {
    PenCacheLists& l = lists();
    for (ChPen& e : l.inUse) DeleteObject(e.pen);
    for (ChPen& e : l.released) DeleteObject(e.pen);
    l.inUse.clear();
    l.released.clear();
}

// ---------------------------------------------------------------- the tool

void GrDrawGDI::DetachCacheItem() {
    PenCache::UnlockPenFromCache(lockedPen_);
    // With the handle cleared, a second call does nothing, as unlocking ignores null.
    lockedPen_ = nullptr;
}

void GrDrawGDI::SetDrawDC(DeviceContext* context, bool owns, COLORREF background) {
    GDC* dc = dynamic_cast<GDC*>(context);
    // A context that is not a GDC cannot be used here. If it was handed over with ownership it is
    // deleted now, and the base is then given null.
    if (context && !dc && owns) delete context;
    // Setting the same context again keeps the locked pen.
    if (dc != GetDrawDC()) DetachCacheItem();
    GrDraw::SetDrawDC(dc, dc && owns, background);
}

void GrDrawGDI::EndDraw() {
    GrDraw::EndDraw();
    DetachCacheItem();
}

void GrDrawGDI::ShutDownDrawTool() {
    DetachCacheItem();
    GrDraw::ShutDownDrawTool();
}

void GrDrawGDI::GoUp(double x, double y) {
    // Coordinates are rounded to whole units and clamped: 10.5 moves to 11.
    if (GDC* dc = GetDrawDC()) dc->MoveTo(saturate(x), saturate(y));
}

void GrDrawGDI::GoDn(double x, double y) {
    if (GDC* dc = GetDrawDC()) dc->LineTo(saturate(x), saturate(y));
}

bool GrDrawGDI::GetToolInfo(char16_t* buffer) const {
    // Four units are the three letters and the closing zero, so the buffer must have room for at
    // least four.
    if (buffer) std::memcpy(buffer, u"GDI", 4 * sizeof(char16_t));
    return true;
}

HFONT GrDrawGDI::SelectFontInDrawTool(HFONT font, double scale) {
    GDC* dc = GetDrawDC();
    return dc ? dc->SelectFont(font, scale) : nullptr;
}

// The previous font comes back at scale 1.0, whatever scale was given when the other one was
// selected.
void GrDrawGDI::RestoreFontInDrawTool(HFONT, HFONT previous) { SelectFontInDrawTool(previous, 1.0); }

COLORREF GrDrawGDI::SetTextColor(COLORREF colour) {
    GDC* dc = GetDrawDC();
    return dc ? dc->SetTextColor(colour) : 0;
}

int GrDrawGDI::DeleteObject(void* object) {
    // Without a context nothing is deleted and 0 is returned, so the object still belongs to the
    // caller.
    if (!GetDrawDC()) return 0;
    return ornil2::DeleteObject(static_cast<GdiObject*>(object)) ? 1 : 0;
}

void GrDrawGDI::DrawRect(int left, int top, int width, int height, COLORREF colour, enLogicOp op) {
    GDC* dc = GetDrawDC();
    if (!dc) return;
    HBRUSH brush = dc->CreateSolidBrush(colour);
    HBRUSH previous = dc->SelectBrush(brush);
    // Only LogicCopy paints the plain colour; the other modes, LogicMerge included, combine it
    // with the destination by exclusive-or.
    dc->PatBlt(left, top, width, height, op == LogicCopy ? PATCOPY : PATINVERT);
    dc->SelectBrush(previous);
    DeleteObject(brush);
}

void GrDrawGDI::PushClipRect(const RECT& rect) {
    if (GDC* dc = GetDrawDC()) dc->PushClipRect(rect);
}

void GrDrawGDI::PopClipRgn() {
    if (GDC* dc = GetDrawDC()) dc->PopClipRgn();
}

void GrDrawGDI::PushClipRgn(HRGN region, bool owned, int mode) {
    if (GDC* dc = GetDrawDC()) dc->PushClipRgn(region, owned, mode);
}

void GrDrawGDI::GuiTextOut(int x, int y, const std::u16string& text, COLORREF colour, HFONT font) {
    GDC* dc = GetDrawDC();
    if (!dc) return;
    const COLORREF oldColour = dc->SetTextColor(colour);
    HFONT oldFont = dc->SelectFont(font, 1.0);
    const bool xorMode = dc->GetROP2() == R2_XORPEN;
    // In exclusive-or mode the text is collected as a path instead of being painted, and stroked
    // afterwards.
    if (xorMode) dc->BeginPath();
    const bool done = dc->TextOutW(TPoint{x, y}, text.c_str(), -1);
    if (xorMode) {
        // The path is ended even if the text failed, so the context is not left collecting; only
        // the stroke depends on success.
        dc->CloseFigure();
        dc->EndPath();
        if (done) {
            // Exclusive-or texts are drawn as the outlines of their glyphs with a one-pixel pen.
            WantObjectPen(colour, 1, 0);
            dc->StrokePath();
        }
    }
    dc->SelectFont(oldFont, 1.0);
    dc->SetTextColor(oldColour);
}

void GrDrawGDI::ModelTextOut(double x, double y, const std::u16string& text, int length, XFORM* xf) {
    GDC* dc = GetDrawDC();
    if (!dc) return;
    double dx = 0, dy = 0;
    // The regime picks the conversion to device coordinates. The results stay fractional, unlike
    // those of GoUp and GoDn, which are rounded.
    if (IsTextOutSpecRegime()) APtoDPSpecCoords(x, y, dx, dy);
    else APtoDPCoords(x, y, dx, dy);
    dc->TextOutEx(dx, dy, text.c_str(), length, xf);
}

void GrDrawGDI::SetROP2(enLogicOp op) {
    GDC* dc = GetDrawDC();
    if (!dc) return;
    dc->SetROP2(op == LogicMerge ? R2_MERGEPEN : op == LogicXor ? R2_XORPEN : R2_COPYPEN);
}

GrDraw::enLogicOp GrDrawGDI::GetROP2() {
    GDC* dc = GetDrawDC();
    if (!dc) return LogicCopy;
    switch (dc->GetROP2()) {
    case R2_XORPEN: return LogicXor;
    case R2_MERGEPEN: return LogicMerge;
    // A device mode outside the three that SetROP2 sets, such as R2_NOT, also reads as LogicCopy.
    default: return LogicCopy;
    }
}

void GrDrawGDI::DrawPixel(int x, int y, COLORREF colour) {
    if (GDC* dc = GetDrawDC()) dc->SetPixel(x, y, colour);
}

void GrDrawGDI::SaveContext() {
    if (GDC* dc = GetDrawDC()) dc->SaveDC();
}

void GrDrawGDI::RestoreContext() {
    // Minus one means the state saved last, so each call should answer one SaveContext.
    if (GDC* dc = GetDrawDC()) dc->RestoreDC(-1);
}

void GrDrawGDI::SetDrawModeAndPen(enLogicOp op, const DCPen& pen) {
    GDC* dc = GetDrawDC();
    if (!dc) return;
    SetROP2(op);
    // This may unlock the old pen while the context still has it selected, so SelectPen has to
    // follow directly.
    PenCache::LockPenFromCache(pen, lockedPen_);
    dc->SelectPen(lockedPen_);
}

QWidget* GrDrawGDI::WindowFromDC() const {
    GDC* dc = GetDrawDC();
    return dc ? dc->WindowFromDC() : nullptr;
}

// Lends the tool another context, which it never owns. The caller gets the previous one back
// together with its ownership flag, and must delete that context or hand it back accordingly.
GDC* GrDrawGDI::ChangeDrawDC(GDC& dc, bool& owned, COLORREF background) {
    GDC* previous = GetDrawDC();
    // The base's own flag: read it through a probe of SetDrawDC's contract.
    owned = ownsDrawDC();
    DetachCacheItem();
    // The previous context must survive: take the ownership away before switching.
    releaseDrawDC();
    const COLORREF penBackground = penBackgroundColor();
    GrDraw::SetDrawDC(&dc, false, background);
    // Unlike SetDrawDC, the pen record keeps its background colour.
    setPenBackgroundColor(penBackground);
    return previous;
}

bool GrDrawGDI::FillRect(const TRect& rect, HBRUSH brush) {
    GDC* dc = GetDrawDC();
    return dc && dc->FillRect(rect, brush);
}

int GrDrawGDI::CorrectRgnByCurrentClipRgn(HRGN& region) {
    GDC* dc = GetDrawDC();
    return dc ? dc->CorrectRgnByCurrentClipRgn(region) : 0;
}

HRGN GrDrawGDI::CreatePolygonRgn(const QgPolygon& polygon) {
    std::vector<TPoint> points;
    points.reserve(polygon.Count());
    // Vertices are rounded to whole pixels. A polygon of one or two points gives an empty region,
    // not null.
    for (const auto& p : polygon.Points()) points.push_back({int(saturate(p.x)), int(saturate(p.y))});
    return ornil2::CreatePolygonRgn(points.data(), int(points.size()), ALTERNATE);
}

HRGN GrDrawGDI::CreatePolygonRgn(const RPArray<QgPolygon>& polygons, int mode) {
    HRGN result = nullptr;
    for (unsigned i = 0; i < polygons.Count(); ++i) {
        const QgPolygon* polygon = polygons[i];
        if (!polygon) continue;
        HRGN r = CreatePolygonRgn(*polygon);
        if (!r) continue;
        if (!result) {
            // The first region made becomes the result and gathers the later ones; the caller must
            // delete it. With RGN_XOR an inner polygon cuts a hole in the outer one, and with
            // RGN_DIFF the order of the polygons matters.
            result = r;
            continue;
        }
        CombineRgn(result, result, r, mode);
        ornil2::DeleteObject(r);
    }
    return result;
}

// Builds the exclusive-or region of the polygons and returns it as it is, or rebuilt from shifted
// vertices. The caller owns the result, which is null without a context or when no polygon gave a
// region.
HRGN GrDrawGDI::CreateCorrectRgn(const RPArray<QgPolygon>& polygons) {
    GDC* dc = GetDrawDC();
    if (!dc) return nullptr;
    // This stands in when there is no window with a size. Its width, 2147483644, still fits an
    // int.
    TRect reference(-1073741822, -1073741822, 1073741822, 1073741822);
    if (QWidget* w = dc->WindowFromDC(); w && w->width() > 0 && w->height() > 0) reference = TRect(0, 0, w->width(), w->height());
    std::unique_ptr<RegionObject> p(CreatePolygonRgn(polygons, RGN_XOR));
    if (!p) return nullptr;
    auto* result = new RegionObject;
    if (p->region.isEmpty()) return result;
    RegionObject test;
    if (dc->GetClipRgn(&test) == 1) test.region = p->region.intersected(test.region);
    else test.region = QRegion(reference.left, reference.top, reference.right - reference.left, reference.bottom - reference.top);
    // Both areas are equal, and the code goes on, only if the region lies wholly inside the clip
    // region or, with no clip region, fills the reference rectangle exactly.
    if (!p->region.xored(test.region).isEmpty()) {
        // The plain region already answers.
        delete result;
        return p.release();
    }
    for (unsigned i = 0; i < polygons.Count(); ++i) {
        const QgPolygon* polygon = polygons[i];
        if (!polygon || !polygon->Count()) continue;
        std::vector<TPoint> moved;
        for (const auto& v : polygon->Points()) {
            double x = v.x, y = v.y;
            // A vertex moves one pixel right if the pixel there is inside, and the test for moving
            // down uses the x already moved: (0, 0) becomes (1, 1) when (1, 0) and (1, 1) are
            // inside.
            if (p->region.contains(QPoint(int(x + 1), int(y)))) x += 1;
            if (p->region.contains(QPoint(int(x), int(y + 1)))) y += 1;
            moved.push_back({int(saturate(x)), int(saturate(y))});
        }
        std::unique_ptr<RegionObject> r(ornil2::CreatePolygonRgn(moved.data(), int(moved.size()), ALTERNATE));
        if (!r || r->region.isEmpty()) continue;
        // Cutting with the plain region keeps moved vertices from adding pixels outside it, and
        // exclusive-or keeps the holes.
        result->region = result->region.xored(r->region.intersected(p->region));
    }
    return result;
}

void GrDrawGDI::DrawLayoutFrame(const RECT& rect, unsigned width, COLORREF colour, COLORREF) {
    if (!GetDrawDC()) return;
    // The pen must be chosen before the moves below, which draw with whatever pen is selected.
    WantObjectPen(SetTrueTextColor(colour, true), static_cast<unsigned char>(width), 0);
    GoUp(rect.left, rect.top);
    GoDn(rect.right, rect.top);
    GoDn(rect.right, rect.bottom);
    GoDn(rect.left, rect.bottom);
    GoDn(rect.left, rect.top);
}

void GrDrawGDI::ShowColorFill(const QgPolygon& polygon, COLORREF colour) {
    GDC* dc = GetDrawDC();
    if (!dc) return;
    // This value asks for the cleaning colour instead; plain black is 0 and is painted as black.
    if (colour == 0xFF000000u) colour = GetColorForAreaCleaning();
    HBRUSH brush = dc->CreateSolidBrush(colour);
    HBRUSH previous = dc->SelectBrush(brush);
    HRGN region = CreatePolygonRgn(polygon);
    if (region) {
        dc->FillRgn(region, brush);
        ornil2::DeleteObject(region);
    }
    dc->SelectBrush(previous);
    ornil2::DeleteObject(brush);
}

void GrDrawGDI::ShowColorFill(const QgRegion& region, COLORREF colour, COLORREF) {
    GDC* dc = GetDrawDC();
    if (!dc) return;
    RPArray<QgPolygon> polygons;
    // The polygons are filled in as heap objects that this method owns and deletes at its end; the
    // return below has none to free.
    region.CalculatePolygonsTo(SyVars::DRAW_SAG, polygons);
    if (!polygons.Count()) return;
    if (colour == 0xFF000000u) colour = GetColorForAreaCleaning();
    HBRUSH brush = dc->CreateSolidBrush(colour);
    HBRUSH previous = dc->SelectBrush(brush);
    if (HRGN r = CreateCorrectRgn(polygons)) {
        dc->FillRgn(r, brush);
        ornil2::DeleteObject(r);
    }
    dc->SelectBrush(previous);
    ornil2::DeleteObject(brush);
    for (unsigned i = 0; i < polygons.Count(); ++i) delete polygons[i];
}

std::uint32_t GrDrawGDI::GetBltMode() {
    switch (GetROP2()) {
    case LogicXor: return SRCINVERT;
    case LogicMerge: return SRCPAINT;
    default: return SRCCOPY;
    }
}

void GrDrawGDI::DrawBitmapLP(HBITMAP bitmap, const RECT& rect, enLogicOp op) {
    GDC* dc = GetDrawDC();
    if (!dc || !bitmap) return;
    const enLogicOp previous = GetROP2();
    // The mode is set on the context first because GetBltMode reads it back from there: LogicXor
    // becomes R2_XORPEN and then SRCINVERT.
    SetROP2(op);
    std::unique_ptr<RasterDevice> memory(RasterDevice::CreateCompatible(dc->GetDevice()));
    HBITMAP old = memory->SelectBitmap(bitmap);
    dc->BitBlt(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, memory.get(), 0, 0, GetBltMode());
    // The bitmap must leave the memory device before that is destroyed, as a bitmap still marked
    // selected cannot be deleted.
    memory->SelectBitmap(old);
    SetROP2(previous);
}

void GrDrawGDI::DrawBitmapDP(HBITMAP bitmap, const RECT& rect, enLogicOp op) {
    GDC* dc = GetDrawDC();
    if (!dc) return;
    // The corners are converted in a copy, since DrawBitmapLP expects logical units and rect is
    // constant.
    TRect logical = rect;
    dc->DPtoLP(logical);
    DrawBitmapLP(bitmap, logical, op);
}

const unsigned char* StippleRows(int alpha) {
    static const unsigned char rows[9][8] = {
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0x7F, 0xF7, 0xDF, 0xFD, 0x7F, 0xF7, 0xDF, 0xFD},
        {0x7B, 0xB7, 0xDE, 0xED, 0x7B, 0xB7, 0xDE, 0xED}, {0x6B, 0xB6, 0xD9, 0x9D, 0x6B, 0xB6, 0xD9, 0x9D},
        {0xA5, 0x5A, 0xA5, 0x5A, 0xA5, 0x5A, 0xA5, 0x5A}, {0x94, 0x49, 0x29, 0x00, 0x94, 0x49, 0x29, 0x92},
        {0x84, 0x48, 0x21, 0x12, 0x84, 0x48, 0x21, 0x12}, {0x80, 0x08, 0x20, 0x02, 0x80, 0x08, 0x20, 0x02},
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
    // The index is the number of bounds that alpha has reached: 14 gives row 0, 15 gives row 1 and
    // 128 gives row 4. From 239 on it is the last row, 8.
    const int bounds[8] = {15, 46, 79, 111, 143, 175, 207, 239};
    int i = 0;
    while (i < 8 && alpha >= bounds[i]) ++i;
    return rows[i];
}

void GrDrawGDI::DrawAlphaBitmap(HBITMAP bitmap, int, int, const RECT& dest, const RECT& src, double, int alpha) {
    // Alpha 0 means blending by the bitmap's own alpha channel; another value draws the whole
    // bitmap through a stipple of that strength.
    if (alpha != 0) {
        DrawMaskedAlphaBitmap(bitmap, dest, src, alpha);
        return;
    }
    GDC* dc = GetDrawDC();
    if (!dc || !bitmap) return;
    std::unique_ptr<RasterDevice> memory(RasterDevice::CreateCompatible(dc->GetDevice()));
    HBITMAP old = memory->SelectBitmap(bitmap);
    const int previous = dc->SetStretchBltMode(COLORONCOLOR);
    BLENDFUNCTION blend;
    blend.AlphaFormat = AC_SRC_ALPHA;
    const int dw = dest.right - dest.left, dh = dest.bottom - dest.top, sw = src.right - src.left, sh = src.bottom - src.top;
    // The constant alpha stays 255, so only the alpha of each pixel counts. If the device cannot
    // blend, the bitmap is stretched over the destination without transparency.
    if (!dc->GetDevice()->AlphaBlend(dest.left, dest.top, dw, dh, memory.get(), src.left, src.top, sw, sh, blend)) {
        dc->SetStretchBltMode(HALFTONE);
        dc->StretchBlt(dest.left, dest.top, dw, dh, memory.get(), src.left, src.top, sw, sh, SRCCOPY);
    }
    dc->SetStretchBltMode(previous);
    memory->SelectBitmap(old);
}

// Imitates transparency with a black and white pattern. White pattern pixels keep the destination
// and black ones show the bitmap, which takes two passes: one whitens the places to be replaced,
// the next puts the bitmap there.
void GrDrawGDI::DrawMaskedAlphaBitmap(HBITMAP bitmap, const RECT& dest, const RECT& src, int alpha) {
    GDC* dc = GetDrawDC();
    if (!dc || !bitmap) return;
    const int dw = dest.right - dest.left, dh = dest.bottom - dest.top, sw = src.right - src.left, sh = src.bottom - src.top;
    std::unique_ptr<RasterDevice> memory(RasterDevice::CreateCompatible(dc->GetDevice()));
    HBITMAP oldBitmap = memory->SelectBitmap(bitmap);
    if (alpha >= 255) {
        const int previous = dc->SetStretchBltMode(HALFTONE);
        dc->StretchBlt(dest.left, dest.top, dw, dh, memory.get(), src.left, src.top, sw, sh, SRCCOPY);
        dc->SetStretchBltMode(previous);
        memory->SelectBitmap(oldBitmap);
        return;
    }
    // The stipple as a monochrome pattern: rows of 16 bits, the byte in the high half.
    unsigned char bits[16] = {};
    const unsigned char* rows = StippleRows(alpha);
    // An 8-pixel row takes 2 bytes in CreateBitmap, so row i starts at byte 2 * i; the odd bytes
    // are padding.
    for (int i = 0; i < 8; ++i) bits[2 * i] = rows[i];
    std::unique_ptr<BitmapObject> stipple(CreateBitmap(8, 8, 1, 1, bits));
    HBRUSH brush = CreatePatternBrush(stipple.get());
    // A mirrored destination has negative sizes and an empty one has zero, which CreateBitmap
    // would refuse.
    std::unique_ptr<BitmapObject> buffer(CreateColorBitmap(std::max(1, std::abs(dw)), std::max(1, std::abs(dh))));
    std::unique_ptr<RasterDevice> bufferDC(RasterDevice::CreateCompatible(memory.get()));
    HBITMAP oldBuffer = bufferDC->SelectBitmap(buffer.get());
    HBRUSH oldMemoryBrush = memory->SelectBrush(brush), oldBufferBrush = bufferDC->SelectBrush(brush);
    HBRUSH oldBrush = dc->SelectBrush(brush);
    const int oldBufferMode = bufferDC->SetStretchBltMode(HALFTONE), oldMode = dc->SetStretchBltMode(HALFTONE);
    TPoint oldOrigin;
    memory->SetBrushOrgEx(0, 0, nullptr);
    bufferDC->SetBrushOrgEx(0, 0, nullptr);
    dc->SetBrushOrgEx(0, 0, &oldOrigin);
    const int bw = buffer->Width(), bh = buffer->Height();
    bufferDC->PatBlt(0, 0, bw, bh, PATCOPY);
    // The buffer now holds the inverted pattern: white where the bitmap is to show and black
    // elsewhere.
    bufferDC->PatBlt(0, 0, bw, bh, DSTINVERT);
    // OR with white makes those destination pixels white, and OR with black leaves the others
    // alone.
    dc->BitBlt(dest.left, dest.top, dw, dh, bufferDC.get(), 0, 0, SRCPAINT);
    bufferDC->PatBlt(0, 0, bw, bh, PATCOPY);
    // Over the fresh pattern, OR leaves white where the destination stays and the bitmap's pixels
    // where the pattern is black.
    bufferDC->StretchBlt(0, 0, bw, bh, memory.get(), src.left, src.top, sw, sh, SRCPAINT);
    // AND with white keeps the destination, and a pixel whitened before takes the bitmap's colour.
    // Both passes copy from the buffer's corner, so their patterns line up.
    dc->BitBlt(dest.left, dest.top, dw, dh, bufferDC.get(), 0, 0, SRCAND);
    dc->SetBrushOrgEx(oldOrigin.x, oldOrigin.y, nullptr);
    dc->SelectBrush(oldBrush);
    dc->SetStretchBltMode(oldMode);
    bufferDC->SetStretchBltMode(oldBufferMode);
    bufferDC->SelectBrush(oldBufferBrush);
    memory->SelectBrush(oldMemoryBrush);
    bufferDC->SelectBitmap(oldBuffer);
    memory->SelectBitmap(oldBitmap);
    // The brush was selected in three devices and may go only after all of them have their old
    // brushes back.
    ornil2::DeleteObject(brush);
}

void GrDrawGDI::DrawDIBits(const void* bits, const BITMAPINFO* info, int kind, const RECT& dest, const RECT& src,
                           COLORREF brushColour, bool blackOnWhite) {
    GDC* dc = GetDrawDC();
    if (!dc || !bits || !info) return;
    const QImage image = DibBitsToImage(info, bits);
    if (image.isNull()) return;
    HBRUSH brush = nullptr, previousBrush = nullptr;
    // This value means no colour was given, and the brush already selected in the context stays in
    // use.
    if (brushColour != 0xFF000000u) {
        brush = dc->CreateSolidBrush(brushColour);
        previousBrush = dc->SelectBrush(brush);
    }
    // A monochrome image paints the brush where its bits are 0 and leaves the destination where they are 1.
    const bool mono = kind == 1;
    const int previousMode = dc->SetStretchBltMode(mono ? (blackOnWhite ? BLACKONWHITE : WHITEONBLACK) : HALFTONE);
    // For a monochrome image the operation ignores the mix mode; a colour image follows it through
    // GetBltMode.
    const std::uint32_t rop = mono ? ROP_PSDPxax : GetBltMode();
    // Rows of a bitmap count from the bottom: the source rectangle is turned over into the image's rows.
    const int h = image.height();
    // With an image 100 rows high, a source from 10 to 30 starts at row 100 - 30 = 70 and takes 20
    // rows.
    dc->GetDevice()->StretchImage(dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, image, false,
                                  src.left, h - src.bottom, src.right - src.left, src.bottom - src.top, rop);
    dc->SetStretchBltMode(previousMode);
    if (brush) {
        dc->SelectBrush(previousBrush);
        ornil2::DeleteObject(brush);
    }
}

} // namespace ornil2

// Raster data, its engine factory and the raster tool's bitmap drawer.
#include "ornil2/drawing/gdi/Raster.h"

#include <algorithm>
#include <cmath>

#include "ornil2/base/HostApplication.h"
#include "ornil2/base/options/HostFunctions.h"
#include "outside/ornil1/Stream.h"
#include "outside/quetra/Geom.h"

namespace ornil2 {

namespace {

// The factory sits in a function-local static, which exists from the first call on, so a
// registration made while other globals are still being constructed works. Returning a reference
// gives the writer, RegCreator_RasterOutput, and the reader, CreateRasterOutput, the same slot.
RasterOutputCreator& creator() {
    static RasterOutputCreator c = nullptr;
    return c;
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The cast truncates towards zero, so the
// half added must carry the sign of the value.
long nearestRaster(double v) { return long(v < 0 ? v - 0.5 : v + 0.5); }

// RasterOutput has a protected destructor, so Release is the way to give an engine back. The
// pointer is cleared through the reference, which makes a second call do nothing.
void release(RasterOutput*& engine) {
    if (engine) engine->Release();
    engine = nullptr;
}

// Clearing the pointer matters as much as the delete: PrepareAngle and PrepareColor take a null
// copy as the sign that a new one has to be made.
template <class T>
void drop(T*& p) {
    delete p;
    p = nullptr;
}

} // namespace

// A later registration replaces the earlier one and affects only engines created from then on.
void RegCreator_RasterOutput(RasterOutputCreator c) { creator() = c; }
RasterOutput* CreateRasterOutput() { return creator() ? creator()() : nullptr; }

// ---------------------------------------------------------------- the drawer

BitmapDrawer* NewBitmapDrawerGDI(GrDraw& tool) {
    auto* gdi = dynamic_cast<GrDrawGDI*>(&tool);
    return gdi ? new BitmapDrawerGDI(*gdi) : nullptr;
}

BitmapDrawer* GrDrawGDI::CreateBitmapDrawer() { return new BitmapDrawerGDI(*this); }

// Keeps a pointer, not the pixels. The engine must outlive the last RenderBitmap, which is why
// CSRaster deletes its drawer before it releases the engine.
void BitmapDrawerGDI::UpdateBitmap(const RasterOutput& raster, COLORREF transparent) {
    raster_ = &raster;
    transparent_ = transparent;
}

// Width and height come in as the size of the whole image and go out as the size of one block. For
// small images nothing is written, so the caller's preset of one column and one row stands.
void BitmapDrawerGDI::CalcSplitParam(int& columns, int& rows, int& width, int& height) const {
    if (width > 2 * GrDraw::min_image_size || height > 2 * GrDraw::min_image_size)
        CalculateBmpSize(raster_ ? raster_->GetBitsPixel() : 24, columns, rows, width, height);
}

// The point (x, y) is the lower left corner, so the image covers y - height to y. The angle is not
// used, because IsNeedPrepare makes the owner put an already turned image into the engine.
void BitmapDrawerGDI::RenderBitmap(float x, float y, float width, float height, float, COLORREF colour,
                                   const outside::quetra::QgRegion* clip, bool) const {
    namespace geom = outside::quetra::Geom;
    if (!raster_ || width < geom::LengthEps || height < geom::LengthEps || raster_->GetWidth() < 1 || raster_->GetHeight() < 1)
        return;
    // Each edge is rounded by itself instead of rounding the size, so images that share an edge
    // meet in the same pixel. With x 0.4 and width 1.2 the edges are 0 and 2, although the width
    // alone would round to 1.
    const RECT rect(int(nearestRaster(x)), int(nearestRaster(double(y) - height)), int(nearestRaster(double(x) + width)), int(nearestRaster(y)));
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    // Both sides must be small for the image to be skipped, so a long thin one is still painted.
    if (w < GrDraw::min_image_size && h < GrDraw::min_image_size) return;
    HRGN pushed = nullptr;
    if (clip && clip->GetContoursCount()) {
        RPArray<outside::quetra::QgPolygon> polygons;
        clip->CalculatePolygonsTo(SyVars::DRAW_SAG, polygons);
        // The region is built from the polygons, which belong to this method and are deleted as
        // soon as it exists.
        pushed = tool_->CreateCorrectRgn(polygons);
        for (unsigned i = 0; i < polygons.Count(); ++i) delete polygons[i];
        // RGN_AND narrows the clipping already in force instead of replacing it. The pop below
        // tests the same handle, so pushes and pops stay paired.
        if (pushed) tool_->PushClipRgn(pushed, false, RGN_AND);
    }
    int columns = 1, rows = 1, bw = w, bh = h;
    CalcSplitParam(columns, rows, bw, bh);
    for (int c = 0; c < columns; ++c) {
        // Each block starts 2 pixels before the previous one ends, so that no seam shows.
        const int left = rect.left + (c ? c * bw - 2 : 0);
        // The last column and row end at the rectangle's own edge and so take up the rounding
        // remainder. A width of 1000 in 3 columns of 333 gives 0 to 333, 331 to 666 and 664 to
        // 1000.
        const int right = c == columns - 1 ? rect.right : rect.left + (c + 1) * bw;
        for (int r = 0; r < rows; ++r) {
            const int top = rect.top + (r ? r * bh - 2 : 0);
            const int bottom = r == rows - 1 ? rect.bottom : rect.top + (r + 1) * bh;
            const RECT block(left, top, right, bottom);
            // The engine gets the whole rectangle along with the block, so the scale is the same
            // in all blocks and their pixels line up.
            if (raster_->IsMonochrome()) raster_->PaintMonochrome(tool_, 0, rect, &block, colour);
            else raster_->Paint(tool_, nullptr, 0, rect, &block, transparent_);
        }
    }
    if (pushed) {
        // The clip is popped first, so the region is no longer pushed on the tool when its handle
        // is deleted.
        tool_->PopClipRgn();
        DeleteObject(pushed);
    }
}

// ---------------------------------------------------------------- construction

CSRaster::CSRaster(const char16_t* path) : engine_(CreateRasterOutput()) {
    // Without a registered factory the engine is null and the raster is simply invalid. The other
    // constructors follow the same rule.
    valid_ = engine_ && engine_->LoadFile(path, &error_);
}

CSRaster::CSRaster(const CSRaster& other) : engine_(CreateRasterOutput()) { copyImageFrom(other); }

// Expects a fresh engine in this object. The result is upright and in natural colours even when
// the other raster is turned or grey at the moment.
void CSRaster::copyImageFrom(const CSRaster& other) {
    valid_ = 0;
    if (!engine_ || !other.engine_) return;
    const TSize resolution = other.engine_->GetResolution();
    // When a kept copy exists, the other's engine may hold turned or grey pixels, so the copy is
    // preferred. Either handle is only borrowed: SetDib copies the block and nothing is freed
    // here.
    HGLOBAL image = other.image_ ? other.image_->GetHandle() : other.engine_->GetDib(false, 0);
    valid_ = image && engine_->SetDib(image, 0, &resolution);
    if (valid_ && other.engine_->HasMask()) {
        HGLOBAL mask = other.mask_ ? other.mask_->GetHandle() : other.engine_->GetDib(false, 1);
        valid_ = mask && engine_->SetDib(mask, 1, nullptr);
    }
}

CSRaster::CSRaster(HBITMAP image, HBITMAP mask) : engine_(CreateRasterOutput()) {
    valid_ = engine_ && engine_->SetBitmaps(image, mask);
}

CSRaster::CSRaster(const TDib& dib) : engine_(CreateRasterOutput()) { valid_ = engine_ && engine_->SetTDib(dib); }

// Valid before any pixels arrive, so a stream holding a zero length leaves a valid, empty raster.
CSRaster::CSRaster(ForReading) : engine_(CreateRasterOutput()), valid_(1) {}

CSRaster& CSRaster::operator=(const CSRaster& other) {
    // Without this test, self-assignment would release the very engine that is to be copied from.
    if (this == &other) return *this;
    ClearGdiData();
    FlushDrawData();
    release(engine_);
    engine_ = CreateRasterOutput();
    copyImageFrom(other);
    // An invalid source gives an invalid copy even if its engine still handed out pixels.
    valid_ = other.valid_ && valid_;
    error_ = other.error_;
    transparent_ = other.transparent_;
    return *this;
}

CSRaster::~CSRaster() {
    // The drawer may still point at the engine, so the engine goes last.
    ClearGdiData();
    FlushDrawData();
    release(engine_);
}

// Forgets the kept copies without touching the engine. The reset angle and colour claim that the
// engine holds an upright natural image, so callers use this when the engine is reloaded, replaced
// or released.
void CSRaster::ClearGdiData() {
    drop(image_);
    drop(mask_);
    drop(freeImage_);
    drop(freeMask_);
    angle_ = 0;
    colour_ = 0xFF000000u;
}

void CSRaster::FlushDrawData() {
    GrDraw::DeleteBitmapDrawer(drawer_);
    drawer_ = nullptr;
}

// ---------------------------------------------------------------- queries

bool CSRaster::LoadRaster(const char16_t* path, int& error) {
    FlushDrawData();
    valid_ = engine_ && engine_->LoadFile(path, &error_);
    error = error_;
    if (valid_) ClearGdiData();
    return valid_;
}

bool CSRaster::IsValidRaster(int* error) const {
    if (error) *error = error_;
    return engine_ && valid_;
}

// The size of what the engine holds now, which after PrepareAngle is the turned copy.
// GetSourceSize prefers the kept upright image.
TSize CSRaster::GetRasterSize() const {
    return IsValidRaster() ? TSize{engine_->GetWidth(), engine_->GetHeight()} : TSize{};
}

TSize CSRaster::GetSourceSize() const {
    if (image_) return image_->Size();
    return engine_ ? TSize{engine_->GetWidth(), engine_->GetHeight()} : TSize{};
}

bool CSRaster::RasterSaveAs(const char16_t* path) {
    if (!engine_) return false;
    // With no kept image the engine itself holds the original pixels. Otherwise they are in
    // image_, and a temporary engine writes them so that no turned or grey version reaches the
    // disk.
    if (!image_) return engine_->SaveAs(path);
    RasterOutput* temporary = CreateRasterOutput();
    const bool saved = temporary && temporary->SetTDib(*image_) && temporary->SaveAs(path);
    release(temporary);
    return saved;
}

unsigned long CSRaster::GetImageType() const { return engine_ ? engine_->GetImageType() : 0; }
TDib* CSRaster::CreateTDIB(bool a, bool b, int part) const { return engine_ ? engine_->CreateTDIB(a, b, part) : nullptr; }
bool CSRaster::IsEqualRaster(const CSRaster& other) const {
    return engine_ && other.engine_ && engine_->IsEqualRaster(*other.engine_);
}
long CSRaster::GetMaxColors() const { return engine_ ? engine_->GetMaxColors() : 0; }

bool CSRaster::PaintDC(GDC& dc, double angle, const RECT& whole, const RECT* part, COLORREF transparent) {
    return engine_ && engine_->Paint(nullptr, &dc, angle, whole, part, transparent);
}

bool CSRaster::PaintDC(GrDraw& tool, double angle, const RECT& whole, const RECT* part, COLORREF transparent) {
    return engine_ && engine_->Paint(&tool, nullptr, angle, whole, part, transparent);
}

void CSRaster::SetTransparentColor(COLORREF colour) {
    if (colour == transparent_) return;
    // The drawer was given the old colour by UpdateBitmap; with it gone, RenderRaster makes a new
    // one with the new colour.
    FlushDrawData();
    transparent_ = colour;
}

// ---------------------------------------------------------------- rotated and coloured copies

bool CSRaster::PrepareAngle(double angle) {
    // Angles are in radians. The upright original stays in image_ and mask_, and each turn starts
    // from it, so losses do not add up over several turns.
    constexpr double twoPi = 2 * M_PI;
    // Within AngleEps of 0 or of a full turn the image is not turned.
    if (std::fabs(angle) < AngleEps || std::fabs(angle - twoPi) < AngleEps) angle = 0;
    while (angle > twoPi) angle -= twoPi;
    while (angle < 0) angle += twoPi;
    // Tested again because the reduction can end near zero: 4π + 0.001 comes down to 0.001, which
    // is below AngleEps and becomes 0.
    if (std::fabs(angle) < AngleEps || std::fabs(angle - twoPi) < AngleEps) angle = 0;
    if (!engine_) return angle >= AngleEps;
    if (std::fabs(angle - angle_) >= AngleEps) {
        if (angle < AngleEps) {
            // Going back to upright needs no rotation: the kept original returns to the engine,
            // which copies it, and only then is it dropped.
            if (image_) engine_->SetDib(image_->GetHandle(), 0, nullptr);
            drop(image_);
            if (mask_) engine_->SetDib(mask_->GetHandle(), 1, nullptr);
            drop(mask_);
        } else {
            // A copy is taken only if none is kept. From 0 to 0.5 the engine still holds the
            // original; from 0.5 to 1.0 it holds a turned image and image_ must be reused.
            if (!image_) image_ = engine_->CreateTDIB(true, false, 0);
            if (image_) {
                std::unique_ptr<TDib> turned(RotateDib(angle, *image_, GetMainWindow()));
                if (turned) engine_->SetDib(turned->GetHandle(), 0, nullptr);
            }
            if (engine_->HasMask()) {
                if (!mask_) mask_ = engine_->CreateTDIB(true, false, 1);
                if (mask_) {
                    std::unique_ptr<TDib> turned(RotateDib(angle, *mask_, GetMainWindow()));
                    if (turned) engine_->SetDib(turned->GetHandle(), 1, nullptr);
                }
            }
        }
        // These are the turned colour copies of the previous angle.
        drop(freeImage_);
        drop(freeMask_);
        angle_ = angle;
        // The engine has just received natural colours, so a grey setting has to be applied again.
        // For that reason PrepareColor is called after PrepareAngle.
        colour_ = 0xFF000000u;
    }
    return angle >= AngleEps;
}

void CSRaster::PrepareColor(COLORREF*) {
    if (!engine_ || engine_->IsMonochrome()) return;
    // Only two states exist: 0xFF000000 stands for natural colours and 0 for grey.
    const COLORREF target = SyVars::colorType != 0 ? 0xFF000000u : 0;
    if (target == colour_) return;
    const bool rotated = angle_ >= AngleEps;
    // Grey is made from the natural image at the current angle. When turned that is freeImage_,
    // which leaves the upright original in image_ alone; when upright, image_ serves both
    // purposes.
    TDib*& image = rotated ? freeImage_ : image_;
    TDib*& mask = rotated ? freeMask_ : mask_;
    if (target == 0xFF000000u) {
        // Natural colours: the colour-free copies go back.
        if (TDib* back = freeImage_ ? freeImage_ : image_) engine_->SetDib(back->GetHandle(), 0, nullptr);
        if (engine_->HasMask())
            if (TDib* back = freeMask_ ? freeMask_ : mask_) engine_->SetDib(back->GetHandle(), 1, nullptr);
    } else {
        // The colour state was natural until now, so the engine's pixels can still be copied
        // before grey ones replace them.
        if (!image) image = engine_->CreateTDIB(true, false, 0);
        if (image) {
            std::unique_ptr<TDib> grey(ColorizeDib(0, *image, true, nullptr));
            if (grey) engine_->SetDib(grey->GetHandle(), 0, nullptr);
        }
        if (engine_->HasMask()) {
            if (!mask) mask = engine_->CreateTDIB(true, false, 1);
            if (mask) {
                std::unique_ptr<TDib> same(ColorizeDib(0xFF000000u, *mask, true, nullptr));
                if (same) engine_->SetDib(same->GetHandle(), 1, nullptr);
            }
        }
    }
    colour_ = target;
}

void CSRaster::HMirrorData() {
    if (!IsValidRaster()) return;
    if (!image_) image_ = engine_->CreateTDIB(true, false, 0);
    if (!image_) return;
    // The kept upright image is mirrored, not the engine's possibly turned one. Angle and colour
    // are reset to match, and the next preparation starts from the mirrored pixels.
    ReverseDibRows(*image_);
    angle_ = 0;
    colour_ = 0xFF000000u;
    drop(freeImage_);
    engine_->SetDib(image_->GetHandle(), 0, nullptr);
    drop(image_);
    if (engine_->HasMask()) {
        if (!mask_) mask_ = engine_->CreateTDIB(true, false, 1);
        if (mask_) {
            ReverseDibRows(*mask_);
            drop(freeMask_);
            engine_->SetDib(mask_->GetHandle(), 1, nullptr);
            drop(mask_);
        }
    }
}

// ---------------------------------------------------------------- drawing

bool CSRaster::UpdateDrawData(GrDraw& tool, COLORREF transparent) {
    if (!IsValidRaster() || engine_->GetWidth() <= 0 || engine_->GetHeight() <= 0) return false;
    // Overwrites the pointer without deleting, so the caller must have flushed an earlier drawer,
    // as RenderRaster does.
    drawer_ = tool.CreateBitmapDrawer();
    if (!drawer_) return false;
    // A tool that turns images itself needs the upright one, so an earlier turn is undone.
    if (!drawer_->IsNeedPrepare()) PrepareAngle(0);
    PrepareColor();
    drawer_->UpdateBitmap(*engine_, transparent);
    return true;
}

void CSRaster::RenderRaster(GrDraw& tool, double x, double y, double width, double height, double angle, COLORREF colour,
                            const outside::quetra::QgRegion* clip, bool yDown) {
    // Besides a missing drawer, a change of tool forces a new one, since a drawer belongs to the
    // tool that created it.
    const bool remake = !drawer_ || drawer_->GetOwnerTool() != &tool || drawer_->IsNeedUpdate();
    if (remake) {
        if (drawer_) {
            FlushDrawData();
            tool.MakeCurrentDraw();
        }
        UpdateDrawData(tool, transparent_);
    }
    if (drawer_) drawer_->RenderBitmap(float(x), float(y), float(width), float(height), float(angle), colour, clip, yDown);
}

void CSRaster::DrawRaster(GrDraw& tool, double x, double y, double width, double height, double angle, COLORREF colour,
                          COLORREF transparent, const outside::quetra::QgRegion* clip, bool yDown) {
    namespace geom = outside::quetra::Geom;
    if (width < geom::LengthEps || height < geom::LengthEps || !IsValidRaster()) return;
    // The custom deleter frees the drawer on each of the returns below.
    std::unique_ptr<BitmapDrawer, void (*)(BitmapDrawer*)> drawer(tool.CreateBitmapDrawer(), GrDraw::DeleteBitmapDrawer);
    if (!drawer) return;
    // Declared outside the branch because clip may point to it until RenderBitmap has run.
    std::unique_ptr<outside::quetra::QgRegion> outline;
    if (drawer->IsNeedPrepare()) {
        if (width < GrDraw::min_image_size && height < GrDraw::min_image_size) return;
        if (PrepareAngle(angle)) {
            // The turned outline: its region clips, its bounding box is where the turned copy goes.
            const double c = std::cos(angle), s = std::sin(angle);
            const double corners[4][2] = {{0, 0}, {0, -height}, {width, -height}, {width, 0}};
            std::vector<outside::quetra::QgCartPoint> points;
            double left = 1e300, right = -1e300, low = 1e300, high = -1e300;
            for (const auto& p : corners) {
                // A 100 by 50 image at the origin turned by a quarter has corners (0, 0), (50, 0),
                // (50, 100) and (0, 100), so the box becomes x 0, y 100, width 50 and height 100.
                const double px = x + p[0] * c - p[1] * s, py = y + p[0] * s + p[1] * c;
                points.emplace_back(px, py);
                left = std::min(left, px);
                right = std::max(right, px);
                low = std::min(low, py);
                high = std::max(high, py);
            }
            if (!clip || !clip->GetContoursCount()) {
                outline = std::make_unique<outside::quetra::QgRegion>(std::vector<outside::quetra::QgContour*>{
                    new outside::quetra::QgContour(new outside::quetra::QgPolyline(points, true))});
                clip = outline.get();
            }
            x = left;
            // RenderBitmap takes y as the lower edge, and y grows downwards, hence the largest
            // value.
            y = high;
            width = right - left;
            height = high - low;
        }
    } else {
        PrepareAngle(0);
    }
    PrepareColor();
    const GrDraw::enLogicOp op = tool.GetROP2();
    // The image must replace what is below it whatever mix mode the caller had set; that mode is
    // put back at the end.
    tool.SetROP2(GrDraw::LogicCopy);
    drawer->UpdateBitmap(*engine_, transparent);
    drawer->RenderBitmap(float(x), float(y), float(width), float(height), float(angle), colour, clip, yDown);
    tool.SetROP2(op);
}

// ---------------------------------------------------------------- stream form

void CSRaster::Write(outside::ornil1::writer& out) const {
    // The upright natural image is stored, never the turned or grey one. Only part 0 goes into the
    // stream, not the mask.
    HGLOBAL image = image_ ? image_->GetHandle() : (engine_ ? engine_->GetDib(false, 0) : nullptr);
    if (out.version() < kRasterEncodedVersion) {
        const std::size_t n = GlobalSize(image);
        out << std::uint32_t(n);
        if (n) out.putln(image->bytes.data(), n);
        return;
    }
    // Read takes the format code first and then the length, so this order is part of the format.
    out << std::int32_t(kRasterFormatPng);
    unsigned char* bytes = nullptr;
    int n = 0;
    if (RasterOutput* temporary = CreateRasterOutput()) {
        if (image) {
            // The handle is borrowed, so the wrapper must not free it.
            const ItDib dib(image, NoAutoDelete);
            if (dib.IsOK()) n = temporary->Encode(dib, kRasterFormatPng, &bytes, 0);
        }
        temporary->Release();
    }
    if (n <= 0 || !bytes) {
        delete[] bytes;
        // A zero length keeps the stream in step after a failed encoding; Read stops there and
        // changes nothing.
        out << std::uint32_t(0);
        return;
    }
    out << std::uint32_t(n);
    out.putln(bytes, std::size_t(n));
    delete[] bytes;
}

void CSRaster::Read(outside::ornil1::reader& in) {
    std::int32_t code = 0;
    // Older streams have no code, and 0 then stands for a raw packed bitmap.
    if (in.version() >= kRasterEncodedVersion) in >> code;
    std::uint32_t n = 0;
    in >> n;
    if (!in.good() || n == 0) return;
    // The length must lie within what the stream holds before anything is allocated.
    if (n > in.bytesLeft()) {
        in.setstate(outside::ornil1::kStateFailed);
        return;
    }
    std::vector<std::uint8_t> bytes(n);
    if (!in.getln(bytes.data(), n)) return;
    // The old copies are given up only after all bytes have been read, so a short stream leaves
    // the raster as it was.
    ClearGdiData();
    FlushDrawData();
    if (!engine_) return;
    if (code == 0) {
        valid_ = engine_->LoadMemory(bytes.data(), n, 0, 0);
        return;
    }
    // The format is decoded by a second engine; this one then receives a plain bitmap and, with a
    // null resolution, keeps its own.
    RasterOutput* temporary = CreateRasterOutput();
    ItDib decoded;
    if (temporary && temporary->Decode(bytes.data(), n, code, &decoded) && decoded.IsOK())
        valid_ = engine_->SetDib(decoded.GetHandle(), 0, nullptr);
    release(temporary);
}

} // namespace ornil2

/*
 * Holds a picture and an optional mask as packed bitmaps and carries them between files, memory
 * blocks, handles and the screen. Encoded input is decoded to a QImage and passes through
 * DibOfImage into setImage, while input that is already packed enters through SetDib, SetBitmaps
 * or SetTDib. Painting does not use the bitmaps directly: pixels merges image, mask and key colour
 * into a cached ARGB copy, which paintImage stretches onto the context. Whatever replaces image_
 * or mask_ must therefore clear cacheValid_, or the old picture would still be painted.
 */
#include "outside/rasterengine/QtRasterOutput.h"

#include "platform/pictures/Pictures.h"
#include "platform/files/ReplacingFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <cmath>
#include <cstring>

namespace outside::rasterengine {

using namespace ornil2;

namespace {

QString pathOf(const char16_t* path) { return QString::fromStdU16String(path ? path : u""); }

// An inch is 0.0254 metres, so 11811 dots per metre round to 300 per inch; a missing or negative
// value falls back to 96.
int dpiOf(int dotsPerMeter) { return dotsPerMeter > 0 ? int(std::lround(dotsPerMeter * 0.0254)) : 96; }

// 1 BMP, 2 PNG, 3 JPEG, 4 TIFF, 5 GIF, 6 TGA, 0 anything else.
unsigned long typeOf(const QByteArray& format) {
    const QByteArray f = format.toLower();
    if (f == "bmp") return 1;
    if (f == "png") return 2;
    if (f == "jpg" || f == "jpeg") return 3;
    if (f == "tif" || f == "tiff") return 4;
    if (f == "gif") return 5;
    if (f == "tga") return 6;
    return 0;
}

} // namespace

std::unique_ptr<TDib> DibOfImage(const QImage& image) {
    if (image.isNull()) return nullptr;
    const bool indexed = image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB ||
                         image.format() == QImage::Format_Indexed8;
    // An indexed image without a usable table takes the general route below.
    if (indexed && image.colorCount() > 0 && image.colorCount() <= 256) {
        auto dib = std::make_unique<TDib>(image.width(), image.height(), std::uint32_t(image.colorCount()), DIB_RGB_COLORS);
        if (!dib->IsOK()) return nullptr;
        const QList<QRgb> table = image.colorTable();
        // The top byte of a QRgb is alpha, which a bitmap's colour table has no use for.
        for (int i = 0; i < int(table.size()); ++i) dib->SetColor(i, table[i] & 0xFFFFFF);
        const unsigned bits = unsigned(dib->BitsPixel()), perByte = 8 / bits;
        for (int y = 0; y < image.height(); ++y) {
            // Bitmap rows are stored bottom up, so the image's top line goes into the last row.
            std::uint8_t* row = dib->GetBits() + std::size_t(image.height() - 1 - y) * dib->RowSize();
            // The leftmost pixel takes the highest bits of its byte. With 4 bits there are 2
            // pixels per byte, so x = 4 goes to byte 2 shifted by 4 and x = 5 to the same byte
            // unshifted. Pixels are merged with OR, which relies on the rows starting out as
            // zeros.
            for (int x = 0; x < image.width(); ++x)
                row[x / int(perByte)] |= std::uint8_t(unsigned(image.pixelIndex(x, y)) << ((perByte - 1 - unsigned(x) % perByte) * bits));
        }
        return dib;
    }
    return TDib::FromImage(image, image.hasAlphaChannel());
}

RasterOutput* QtRasterOutput::Create() { return new QtRasterOutput; }
void QtRasterOutput::Register() { RegCreator_RasterOutput(&QtRasterOutput::Create); }

bool QtRasterOutput::IsMonochrome() const { return image_ && image_->BitsPixel() == 1; }

// Gives 2 for 1 bit and 256 for 8 bits; anything above 16 bits counts as 24-bit colour, because a
// fourth byte adds no colours. Without an image the answer is 0.
long QtRasterOutput::GetMaxColors() const {
    const int bits = GetBitsPixel();
    return bits <= 0 ? 0 : bits <= 16 ? 1L << bits : 1L << 24;
}

// Compares the packed blocks byte for byte, header and colour table included, so the same picture
// at another depth is unequal. Mask and resolution are not compared. The sizes must match first,
// or memcmp could read past the shorter block.
bool QtRasterOutput::IsEqualRaster(const RasterOutput& other) const {
    const auto* o = dynamic_cast<const QtRasterOutput*>(&other);
    if (!o || !image_ || !o->image_ || image_->SizeDib() != o->image_->SizeDib()) return false;
    return std::memcmp(image_->GetInfo(), o->image_->GetInfo(), image_->SizeDib()) == 0;
}

// Converts before it changes anything, so a failed conversion keeps the previous picture. The mask
// belonged to that picture and goes with it.
bool QtRasterOutput::setImage(const QImage& image) {
    std::unique_ptr<TDib> dib = DibOfImage(image);
    if (!dib || !dib->IsOK()) return false;
    image_ = std::move(dib);
    mask_.reset();
    cacheValid_ = false;
    return true;
}

bool QtRasterOutput::LoadFile(const char16_t* path, int* error) {
    const QString file = pathOf(path);
    auto fail = [&](int code) {
        if (error) *error = code;
        return false;
    };
    if (!QFileInfo(file).isFile()) return fail(FileNotFound);
    QByteArray format;
    const QImage image = suite::pictures::ReadPicture(file, nullptr, nullptr, &format);
    // Tested before the image itself, to tell a file of no known format from one that was
    // recognised but could not be decoded.
    if (format.isEmpty()) return fail(UnknownFormat);
    if (image.isNull() || !setImage(image)) return fail(Unreadable);
    // Resolution and type are set once the image is in place, so after a failure they still
    // describe the old one.
    resolution_ = {dpiOf(image.dotsPerMeterX()), dpiOf(image.dotsPerMeterY())};
    type_ = typeOf(format);
    if (error) *error = NoError;
    return true;
}

bool QtRasterOutput::LoadMemory(const void* data, unsigned long length, int, int) {
    if (!data || !length) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // A BMP file, a raw packed bitmap (the older documents' form), or any image file.
    if (length >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        // When this read fails, the data still gets its chance with the general readers at the
        // end.
        ItDib dib;
        ItDib::ItMemoryIn in(bytes, length);
        if (dib.Read(in, 0, true)) return SetTDib(dib);
    }
    // A packed bitmap has no file header and begins with its information header, whose first field
    // is its own size: 40 as a little-endian 32-bit number.
    if (length >= 40 && bytes[0] == 40 && !bytes[1] && !bytes[2] && !bytes[3]) {
        GlobalBlock block;
        block.bytes.assign(bytes, bytes + length);
        // The block is a local variable, so the view must not free it.
        const TDib view(&block, NoAutoDelete);
        if (view.IsOK() && DibWithinPictureBudget(*view.GetInfoHeader(), length)) return SetTDib(view);
    }
    const QImage image = suite::pictures::ReadPicture(
        QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(std::min<unsigned long>(length, 0x7FFFFFFF))));
    return !image.isNull() && setImage(image);
}

// Part 1 sets the mask and any other value the image; the other of the two is kept, so they can be
// set one after the other. The view does not free the caller's handle. A resolution is accepted
// when both of its values are positive.
bool QtRasterOutput::SetDib(HGLOBAL dib, int part, const TSize* resolution) {
    if (!dib) return false;
    const TDib view(dib, NoAutoDelete);
    if (!view.IsOK()) return false;
    (part == 1 ? mask_ : image_) = std::make_unique<TDib>(view);
    if (resolution && resolution->cx > 0 && resolution->cy > 0) resolution_ = *resolution;
    cacheValid_ = false;
    return true;
}

bool QtRasterOutput::SetBitmaps(HBITMAP image, HBITMAP mask) {
    if (!image) return false;
    image_ = std::make_unique<TDib>(*image, nullptr);
    // A null mask removes the earlier one.
    mask_ = mask ? std::make_unique<TDib>(*mask, nullptr) : nullptr;
    cacheValid_ = false;
    return image_->IsOK();
}

bool QtRasterOutput::SetTDib(const TDib& dib) {
    if (!dib.IsOK()) return false;
    image_ = std::make_unique<TDib>(dib);
    mask_.reset();
    cacheValid_ = false;
    return true;
}

bool QtRasterOutput::SaveAs(const char16_t* path) {
    if (!image_) return false;
    const QString file = pathOf(path);
    const QByteArray suffix = QFileInfo(file).suffix().toLower().toLatin1();
    // Written straight from the packed bitmap, with no detour through a QImage.
    if (suffix == "bmp" || suffix.isEmpty()) return ItDib(*image_).WriteFile(file);
    const QImage image = image_->ToImage();
    if (image.isNull()) return false;
    // Encoding goes to memory first, so when it fails the target file is not touched.
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, suffix);
    return writer.write(image) && suite::files::WriteFileWhole(file, bytes);
}

// With copy the caller receives a new block holding header, colour table and pixels; without it,
// the handle the stored bitmap itself goes on using.
HGLOBAL QtRasterOutput::GetDib(bool copy, int part) {
    const TDib* dib = part == 1 ? mask_.get() : image_.get();
    if (!dib) return nullptr;
    if (!copy) return dib->GetHandle();
    HGLOBAL block = GlobalAlloc(dib->SizeDib());
    std::memcpy(block->bytes.data(), dib->GetInfo(), dib->SizeDib());
    return block;
}

TDib* QtRasterOutput::CreateTDIB(bool, bool, int part) {
    const TDib* dib = part == 1 ? mask_.get() : image_.get();
    return dib ? new TDib(*dib) : nullptr;
}

// Returns four bytes per pixel, top row first and without padding between rows, in an array the
// caller must free with delete[]. Pixels of the key colour get alpha 0, and the key 0xFFFFFFFF
// stands for no key. The mask is not applied here.
std::uint8_t* QtRasterOutput::GetRGBA(COLORREF transparent, int, int) {
    if (!image_) return nullptr;
    const QImage image = image_->ToImage().convertToFormat(QImage::Format_ARGB32);
    auto* out = new std::uint8_t[std::size_t(image.width()) * image.height() * 4];
    std::uint8_t* p = out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            *p++ = std::uint8_t(qRed(c));
            *p++ = std::uint8_t(qGreen(c));
            *p++ = std::uint8_t(qBlue(c));
            *p++ = transparent != 0xFFFFFFFFu && FromQRgb(c) == transparent ? 0 : std::uint8_t(qAlpha(c));
        }
    return out;
}

bool QtRasterOutput::Decode(const void* data, unsigned long length, int format, ItDib* out) {
    // Longer data is refused here, whereas LoadMemory cuts it to the same limit.
    if (!data || !length || !out || length > 0x7FFFFFFF) return false;
    const QImage image = suite::pictures::ReadPicture(QByteArray(static_cast<const char*>(data), qsizetype(length)),
                                                      format == kRasterFormatPng ? "PNG" : nullptr);
    // A failed read needs no test of its own, as DibOfImage turns a null image into a null result.
    std::unique_ptr<TDib> dib = DibOfImage(image);
    if (!dib) return false;
    out->CopyFromHandle(dib->GetHandle());
    return out->IsOK();
}

// Returns the byte count and hands over an array to be freed with delete[]. On failure the result
// is 0 and, if out was given, *out is null.
int QtRasterOutput::Encode(const ItDib& dib, int format, unsigned char** out, int) {
    if (!out) return 0;
    *out = nullptr;
    QByteArray bytes;
    if (format == kRasterFormatPng) {
        const QImage image = dib.ToImage();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (image.isNull() || !image.save(&buffer, "PNG")) return 0;
    } else {
        ItDib::ItMemoryOut memory;
        if (!dib.Write(memory, 0, true)) return 0;
        bytes = QByteArray(reinterpret_cast<const char*>(memory.bytes.data()), qsizetype(memory.bytes.size()));
    }
    *out = new unsigned char[std::size_t(bytes.size())];
    std::memcpy(*out, bytes.constData(), std::size_t(bytes.size()));
    return int(bytes.size());
}

// Mode 2 scales smoothly, any other mode fast. The result is a new object the caller has to
// release; it takes over the resolution but not the mask.
RasterOutput* QtRasterOutput::Resample(int width, int height, unsigned char mode, int) {
    if (!image_ || width <= 0 || height <= 0) return nullptr;
    const QImage scaled = image_->ToImage().scaled(width, height, Qt::IgnoreAspectRatio,
                                                   mode == 2 ? Qt::SmoothTransformation : Qt::FastTransformation);
    auto* out = new QtRasterOutput;
    if (!out->setImage(scaled)) {
        delete out;
        return nullptr;
    }
    out->resolution_ = resolution_;
    return out;
}

// Succeeds when the file itself states a density. Qt fills in a default where none is given, so
// the header bytes are examined before Qt's figure is believed. Success also replaces this
// object's own resolution, though its image stays the same.
bool QtRasterOutput::ReadFileResolution(const char16_t* path, TSize* resolution) {
    QFile file(pathOf(path));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(1 << 16);
    bool stated = false;
    // The file header takes 14 bytes and the horizontal density lies 24 bytes into the next
    // header, hence bytes 38 to 41. One nonzero byte among them is enough.
    if (head.startsWith("BM") && head.size() >= 46) {
        // The information header's pixels per metre.
        stated = head[38] || head[39] || head[40] || head[41];
    } else if (head.startsWith("\x89PNG")) {
        // The name of the PNG chunk that holds the pixel density.
        stated = head.contains("pHYs");
    } else if (head.startsWith("\xFF\xD8")) {
        // A JFIF segment states its density when its units are not 0.
        const int at = head.indexOf("JFIF");
        // The units byte follows the five bytes of the name with its terminator and two bytes of
        // version, so it is at offset 7.
        stated = at >= 0 && head.size() > at + 7 && head[at + 7] != 0;
    } else {
        const QImage image = suite::pictures::ReadPicture(pathOf(path));
        // For other formats, a density that differs from that of a newly made image counts as
        // stated.
        stated = !image.isNull() && image.dotsPerMeterX() != QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX();
    }
    if (!stated) return false;
    const QImage image = suite::pictures::ReadPicture(pathOf(path));
    if (image.isNull()) return false;
    const TSize r{dpiOf(image.dotsPerMeterX()), dpiOf(image.dotsPerMeterY())};
    if (resolution) *resolution = r;
    resolution_ = r;
    return true;
}

// Rebuilds the copy when mode or colour differ from the last call, so the returned reference shows
// the requested pixels just until the next call with other arguments. The colour 0xFF000000 stands
// for none, unlike in GetRGBA.
const QImage& QtRasterOutput::pixels(bool monochrome, COLORREF colour) const {
    if (cacheValid_ && cacheMono_ == monochrome && cacheColour_ == colour) return cache_;
    cache_ = image_ ? image_->ToImage().convertToFormat(QImage::Format_ARGB32) : QImage();
    const QImage mask = mask_ ? mask_->ToImage() : QImage();
    for (int y = 0; y < cache_.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(cache_.scanLine(y));
        for (int x = 0; x < cache_.width(); ++x) {
            const std::uint32_t rgb = line[x] & 0xFFFFFF;
            // White in the mask means see-through. Pixels beyond the edge of a smaller mask are
            // kept.
            bool clear = !mask.isNull() && x < mask.width() && y < mask.height() && (mask.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
            if (monochrome) {
                // Black pixels take the colour; white ones leave the destination.
                clear = clear || rgb == 0xFFFFFF;
                if (!clear && colour != 0xFF000000u) line[x] = ToQRgb(colour);
            } else if (colour != 0xFF000000u && FromQRgb(line[x]) == colour) {
                clear = true;
            }
            // A pixel ends up either fully opaque or gone, so partial alpha from the image is not
            // carried into painting.
            line[x] = clear ? 0 : (line[x] | 0xFF000000u);
        }
    }
    cacheValid_ = true;
    cacheMono_ = monochrome;
    cacheColour_ = colour;
    return cache_;
}

bool QtRasterOutput::paintImage(GDC* dc, const QImage& image, const RECT& whole, const RECT* part) const {
    if (!dc || !dc->GetDevice() || image.isNull()) return false;
    RasterDevice* device = dc->GetDevice();
    // Paired with RestoreDC below, so that the narrowed clip does not outlive this call.
    device->SaveDC();
    if (part) {
        // The block in device pixels narrows the clip; the whole rectangle keeps the stretch's steps.
        TPoint corners[2] = {{part->left, part->top}, {part->right, part->bottom}};
        device->LPtoDP(corners, 2);
        // The mapping may flip an axis, so the corners are sorted. QRect includes its second
        // corner, hence the 1 taken off: edges 10 and 20 cover pixels 10 to 19.
        RegionObject block(QRegion(QRect(QPoint(std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y)),
                                         QPoint(std::max(corners[0].x, corners[1].x) - 1, std::max(corners[0].y, corners[1].y) - 1))));
        device->ExtSelectClipRgn(&block, RGN_AND);
    }
    device->StretchImage(whole.left, whole.top, whole.right - whole.left, whole.bottom - whole.top, image, false, 0, 0,
                         image.width(), image.height(), SRCCOPY, true);
    device->RestoreDC(-1);
    return true;
}

namespace {

// The raster engine paints on the raster back end's contexts; a tool drawing on another kind has none to offer.
GDC* rasterContextOf(const GrDraw* tool) { return tool ? dynamic_cast<GDC*>(tool->GetDrawDC()) : nullptr; }

}  // namespace

// An explicit context takes precedence over the tool's. If neither gives one, paintImage returns
// false and nothing is drawn.
bool QtRasterOutput::Paint(GrDraw* tool, GDC* dc, double, const RECT& whole, const RECT* part, COLORREF transparent) const {
    if (!image_) return false;
    return paintImage(dc ? dc : rasterContextOf(tool), pixels(false, transparent), whole, part);
}

// Has just the tool to get a context from, so a tool drawing on another kind of context makes it
// return false.
bool QtRasterOutput::PaintMonochrome(GrDraw* tool, double, const RECT& whole, const RECT* part, COLORREF colour) const {
    if (!image_) return false;
    return paintImage(rasterContextOf(tool), pixels(true, colour), whole, part);
}

} // namespace outside::rasterengine

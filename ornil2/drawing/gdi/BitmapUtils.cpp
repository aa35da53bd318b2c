// The pixel buffer of a device, recoloured images and transparent blits.
#include "ornil2/drawing/gdi/BitmapUtils.h"

#include <memory>

#include "ornil2/drawing/GrDraw.h"

namespace ornil2 {

// Copies and recolours pixels through memory devices: a bitmap is selected into one, filled or
// combined by raster operations, and selected out again before it is destroyed or handed on.
// CreateBitmap and ColorizeImage give the caller a new bitmap, or null when there is nothing to
// copy or no bitmap can be made. TransparentBlt draws straight on the destination with two scratch
// bitmaps of its own.
HBITMAP BufferPixelsGDI::CreateBitmap(RasterDevice* device) const {
    if (!device || width_ <= 0 || height_ <= 0) return nullptr;
    HBITMAP bitmap = CreateColorBitmap(width_, height_);
    if (!bitmap) return nullptr;
    std::unique_ptr<RasterDevice> memory(RasterDevice::CreateCompatible(device));
    HBITMAP old = memory->SelectBitmap(bitmap);
    memory->BitBlt(0, 0, width_, height_, device, x_, y_, SRCCOPY);
    memory->SelectBitmap(old);
    return bitmap;
}

BufferPixels* NewBufferPixelsGDI(int x, int y, int width, int height) { return new BufferPixelsGDI(x, y, width, height); }

HBITMAP ColorizeImage(HBITMAP bitmap, COLORREF colour) {
    if (!bitmap || bitmap->image.isNull()) return nullptr;
    const int w = bitmap->Width(), h = bitmap->Height();
    std::unique_ptr<RasterDevice> source(RasterDevice::CreateCompatible(nullptr));
    if (!source->SelectBitmap(bitmap)) return nullptr;
    HBITMAP section = CreateColorBitmap(w, h, 32);
    if (!section) {
        source->SelectBitmap(nullptr);
        return nullptr;
    }
    {
        std::unique_ptr<RasterDevice> target(RasterDevice::CreateCompatible(nullptr));
        target->SelectBitmap(section);
        target->BitBlt(0, 0, w, h, source.get(), 0, 0, SRCCOPY);
        target.reset();
    }
    // Both devices are gone before the section's pixels are read and written directly below.
    source.reset();
    const bool alpha = bitmap->bitsPixel == 32;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(section->image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb raw = line[x];
            if (!alpha && raw == 0x00C0C0C0u) continue;
            // The rule reads only lightness and saturation; its result goes back in the pixel's own
            // channel order, so that the hue is the colour's.
            const COLORREF c = ColorizeColor(raw & 0xFFFFFF, colour);
            std::uint32_t out = ToQRgb(c) & 0xFFFFFF;
            if (alpha) {
                // Colours are stored multiplied by alpha: red 200 at alpha 128 becomes 200 * 128 /
                // 255 = 100.
                const unsigned a = qAlpha(raw);
                out = (a << 24) | ((qRed(out) * a / 255) << 16) | ((qGreen(out) * a / 255) << 8) | (qBlue(out) * a / 255);
            }
            line[x] = out;
        }
    }
    return section;
}

void TransparentBlt(RasterDevice* dest, int x, int y, int width, int height, RasterDevice* source, int xs, int ys,
                    COLORREF transparent, int destWidth, int destHeight) {
    if (!dest || !source) return;
    const int w = destWidth == -1 ? width : destWidth, h = destHeight == -1 ? height : destHeight;
    if (w <= 0 || h <= 0) return;
    std::unique_ptr<RasterDevice> image(RasterDevice::CreateCompatible(dest)), mask(RasterDevice::CreateCompatible(dest));
    std::unique_ptr<BitmapObject> imageBitmap(CreateColorBitmap(w, h)), maskBitmap(CreateBitmap(w, h, 1, 1, nullptr));
    if (!imageBitmap || !maskBitmap) return;
    HBITMAP oldImage = image->SelectBitmap(imageBitmap.get()), oldMask = mask->SelectBitmap(maskBitmap.get());
    if (destWidth == -1 || (w == width && h == height)) image->BitBlt(0, 0, w, h, source, xs, ys, SRCCOPY);
    else image->StretchBlt(0, 0, w, h, source, xs, ys, width, height, SRCCOPY);
    // Copying to one bit per pixel turns pixels of the background colour to 1 and the others to 0,
    // so the mask is 1 just where the key colour is.
    image->SetBkColor(transparent);
    mask->BitBlt(0, 0, w, h, image.get(), 0, 0, SRCCOPY);
    // Going back to colour, 1 takes the background colour and 0 the text colour, so this AND
    // blackens the key pixels and keeps the rest.
    image->SetBkColor(RGB(0, 0, 0));
    image->SetTextColor(RGB(255, 255, 255));
    image->BitBlt(0, 0, w, h, mask.get(), 0, 0, SRCAND);
    // The opposite pairing blackens the destination where the image will show; the OR then adds
    // the image, whose black key pixels change nothing.
    dest->SetBkColor(RGB(255, 255, 255));
    dest->SetTextColor(RGB(0, 0, 0));
    dest->BitBlt(x, y, w, h, mask.get(), 0, 0, SRCAND);
    dest->BitBlt(x, y, w, h, image.get(), 0, 0, SRCPAINT);
    // The bitmaps are declared after the devices and so destroyed before them; they must be
    // selected out first.
    image->SelectBitmap(oldImage);
    mask->SelectBitmap(oldMask);
}

} // namespace ornil2

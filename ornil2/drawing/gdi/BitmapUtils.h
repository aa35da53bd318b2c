#pragma once
// Bitmap work the host calls apart from any drawing tool: the raster form of the pixel buffer (a
// rectangle of a device kept as a bitmap), a recoloured 32-bit copy of a bitmap in the hue of a
// colour, and a blit that leaves out the pixels of one key colour.
#include "ornil2/drawing/gdi/GDC.h"

namespace ornil2 {

class BufferPixelsGDI : public BufferPixels {
public:
    BufferPixelsGDI(int x, int y, int width, int height) : x_(x), y_(y), width_(width), height_(height) {}
    BufferPixelsGDI(const BufferPixelsGDI&) = default;
    BufferPixelsGDI& operator=(const BufferPixelsGDI&) = default;
    // A bitmap of the stored size holding the device's pixels of the stored rectangle.
    HBITMAP CreateBitmap(RasterDevice* device) const override;

private:
    int x_, y_, width_, height_;
};

// The caller owns the buffer.
BufferPixels* NewBufferPixelsGDI(int x, int y, int width, int height);

// A new 32-bit bitmap in which every pixel takes the hue of colour (null on failure). A 32-bit
// source keeps its alpha and has its colours multiplied by it; in any other, pixels of 0xC0C0C0 stay.
HBITMAP ColorizeImage(HBITMAP bitmap, COLORREF colour);

// The source rectangle onto the destination at (x, y), where the source does not have the
// transparent colour; a destination width and height of -1 take the source's extents, other sizes
// stretch first (the key colour is matched after stretching).
void TransparentBlt(RasterDevice* dest, int x, int y, int width, int height, RasterDevice* source, int xs, int ys,
                    COLORREF transparent, int destWidth = -1, int destHeight = -1);

} // namespace ornil2

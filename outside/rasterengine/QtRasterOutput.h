#pragma once
// The host's raster engine, in place of the outside imaging library: an image (and an optional mask)
// kept as packed bitmaps, read from and written to files through Qt's image readers and writers (the
// image-formats plug-ins add TIFF, TGA and others), painted on a device context by the raster
// device's own stretch. Format code 4 is PNG; code 0 is a raw packed bitmap or any image file.
#include <memory>

#include "ornil2/drawing/gdi/Raster.h"

namespace outside::rasterengine {

class QtRasterOutput : public ornil2::RasterOutput {
public:
    // The factory the host registers with RegCreator_RasterOutput.
    static ornil2::RasterOutput* Create();
    // Registers the factory.
    static void Register();

    void Release() override { delete this; }
    bool IsMonochrome() const override;
    bool IsMaskImage() const override { return false; }
    long GetMaxColors() const override;
    int GetWidth() const override { return image_ ? image_->Width() : 0; }
    int GetHeight() const override { return image_ ? image_->Height() : 0; }
    ornil2::TSize GetResolution() const override { return resolution_; }
    bool HasMask() const override { return mask_ != nullptr; }
    int GetBitsPixel() const override { return image_ ? image_->BitsPixel() : 0; }
    unsigned long GetImageType() const override { return type_; }
    int GetColorsCount() const override { return image_ ? int(image_->NumColors()) : 0; }
    bool IsEqualRaster(const ornil2::RasterOutput& other) const override;
    bool LoadFile(const char16_t* path, int* error) override;
    bool LoadMemory(const void* data, unsigned long length, int, int) override;
    bool SetDib(ornil2::HGLOBAL dib, int part, const ornil2::TSize* resolution) override;
    bool SetBitmaps(ornil2::HBITMAP image, ornil2::HBITMAP mask) override;
    bool SetTDib(const ornil2::TDib& dib) override;
    bool SaveAs(const char16_t* path) override;
    ornil2::HGLOBAL GetDib(bool copy, int part) override;
    ornil2::TDib* CreateTDIB(bool, bool, int part) override;
    std::uint8_t* GetRGBA(ornil2::COLORREF transparent, int, int) override;
    bool Decode(const void* data, unsigned long length, int format, ornil2::ItDib* out) override;
    int Encode(const ornil2::ItDib& dib, int format, unsigned char** out, int) override;
    ornil2::RasterOutput* Resample(int width, int height, unsigned char mode, int) override;
    const std::uint8_t* GetBits() const override { return image_ ? image_->GetBits() : nullptr; }
    const ornil2::RGBQUAD* GetPalette() const override { return image_ ? image_->GetColors() : nullptr; }
    bool ReadFileResolution(const char16_t* path, ornil2::TSize* resolution) override;
    bool Paint(ornil2::GrDraw* tool, ornil2::GDC* dc, double angle, const ornil2::RECT& whole, const ornil2::RECT* part,
               ornil2::COLORREF transparent) const override;
    bool PaintMonochrome(ornil2::GrDraw* tool, double angle, const ornil2::RECT& whole, const ornil2::RECT* part,
                         ornil2::COLORREF colour) const override;

    // Error codes of LoadFile.
    enum : int { NoError = 0, FileNotFound = 1, UnknownFormat = 2, Unreadable = 3 };

private:
    bool setImage(const QImage& image);
    bool paintImage(ornil2::GDC* dc, const QImage& pixels, const ornil2::RECT& whole, const ornil2::RECT* part) const;

    // The pixels as painted: alpha 0 where the mask, the key colour or a monochrome image's white
    // leaves the destination; remade when the image, the key or the colour changes.
    const QImage& pixels(bool monochrome, ornil2::COLORREF colour) const;

    std::unique_ptr<ornil2::TDib> image_;
    mutable QImage cache_;
    mutable bool cacheValid_ = false;
    mutable bool cacheMono_ = false;
    mutable ornil2::COLORREF cacheColour_ = 0;
    std::unique_ptr<ornil2::TDib> mask_;
    ornil2::TSize resolution_{96, 96};
    unsigned long type_ = 0;
};

// The packed bitmap of an image: indexed images keep their colour table (1, 4 or 8 bits), others
// become 24-bit (32-bit with an alpha channel).
std::unique_ptr<ornil2::TDib> DibOfImage(const QImage& image);

} // namespace outside::rasterengine

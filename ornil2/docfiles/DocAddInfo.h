#pragma once
// The preview record of a document container (file 2 of its root): a picture, its background
// colour, a point in it and short texts (info tips), which file dialogs and document libraries
// show without reading the document.
#include <cstdint>
#include <memory>
#include <vector>

#include "ornil2/drawing/gdi/Dib.h"
#include "outside/ornil1/Catalog.h"

namespace ornil2 {

inline constexpr std::uint16_t kPreviewEntry = 2;
inline constexpr std::int32_t kPreviewPointVersion = 0x0600001A;
inline constexpr std::int32_t kPreviewTipsVersion = 0x0600001E;

struct PreviewPoint {
    std::int32_t x = -1;
    std::int32_t y = -1;
    friend bool operator==(const PreviewPoint&, const PreviewPoint&) = default;
};

class VantrelDocAddInfo {
public:
    VantrelDocAddInfo() = default;
    VantrelDocAddInfo(const VantrelDocAddInfo& other);
    VantrelDocAddInfo& operator=(const VantrelDocAddInfo&) = delete;
    virtual ~VantrelDocAddInfo() = default;

    // False without a picture or with a container that is not good; the tips are written after the
    // result is settled.
    virtual bool WriteToCatalog(outside::ornil1::Catalog& catalog);
    // The record drops its picture; `picture` (owned from here on) reads itself and becomes it, or is
    // deleted. Tips read are appended (an empty one as a null item). The container's state.
    virtual bool ReadFromCatalog(outside::ornil1::Catalog& catalog, ItDib* picture);

    ItDib* GetImage() const { return image_.get(); }
    void SetImage(ItDib* image) {
        if (image != image_.get()) image_.reset(image);
    }
    ItDib* Detach() { return image_.release(); }
    std::uint32_t GetBkColor() const { return background_; }
    void SetBkColor(std::uint32_t colour) { background_ = colour; }
    // Null items are tips not given.
    std::vector<std::unique_ptr<outside::ornil1::string>>& GetInfoTipArray() { return tips_; }
    PreviewPoint GetCoordHPoint() const { return point_; }
    void SetCoordHPoint(PreviewPoint p) { point_ = p; }
    bool IsCoordHPointDefined() const { return !(point_ == PreviewPoint{}); }

    static int DefaultWidth() { return 304; }
    static int DefaultHeight() { return 330; }
    static int DefaultBPP() { return 16; }
    // The screen's pixels per millimetre times 25.4, rounded half away from zero.
    static int DefaultResolution();
    static int DefaultResolution(double pixelsPerMillimetre);

private:
    std::unique_ptr<ItDib> image_;
    std::uint32_t background_ = 0x00FFFFFF;
    std::vector<std::unique_ptr<outside::ornil1::string>> tips_;
    PreviewPoint point_;
};

} // namespace ornil2

#pragma once
// What a drawing tool paints: the regions of the sheet, kinds of content, frames in place of texts,
// rasters and embedded objects, layer print settings, object types (0-63) and curve styles. A disable
// counter lets everything pass for a while. The host keeps a filter through its flag word, the two
// packed words of the type flags and the list of disabled styles.
#include <cstdint>

#include "ornil2/base/SArray.h"
#include "ornil2/drawing/styles/WsStyle.h"

namespace ornil2 {

// The host's object type, 0 to 63 here.
using MdeObjectType = int;
inline constexpr MdeObjectType kRasterObjectType = 39;

// Style ids in ascending order of their 16-bit value, each once.
class IDArray : public SArray<WsStyleId> {
public:
    IDArray() : SArray<WsStyleId>(0, 5) {}
    // The index of the value, -1 when it is not held.
    int Find(const WsStyleId& id) const;
    // The value at its sorted place; null (and nothing changed) when it is held already.
    WsStyleId* Add(const WsStyleId& id);
};

class GrFilter {
public:
    enum Flag : std::uint16_t {
        kInsideFrame = 0x0001,
        kOutsideFrame = 0x0002,
        kTitleBlock = 0x0004,
        kTDemand = 0x0008,
        kSheetSpc = 0x0010,
        kTextFrame = 0x0020,
        kHideViews = 0x0040,
        kHideLayers = 0x0080,
        kUserStyles = 0x0100,
        kRough = 0x0200,
        kFilterForCompObj = 0x0400,
        kRasterFrame = 0x0800,
        kOLEFrame = 0x1000,
        kUseLayerPrint = 0x2000,
        kUnprintLayer = 0x4000,
    };

    // Flag word: the complement of mask without the two layer-print bits; styles copied when given.
    explicit GrFilter(const IDArray* styles = nullptr, std::uint16_t mask = 0);
    // Everything but the two layer-print bits (cleared) and the draw-selected flag (false).
    GrFilter(const GrFilter& other);
    GrFilter& operator=(const GrFilter& other);
    // Virtual, so a host's filter deleted by the tool as a GrFilter goes whole.
    virtual ~GrFilter();

    // Counters compare only as zero or non-zero.
    bool operator==(const GrFilter& other) const;
    bool operator!=(const GrFilter& other) const { return !(*this == other); }

    virtual void Disable() {
        if (disabled_ < 255) ++disabled_;
    }
    void Enable() {
        if (disabled_ > 0) --disabled_;
    }
    void SetDisableCount(unsigned char count) { disabled_ = count; }
    int IsDisabled() const { return disabled_; }

    std::uint16_t GetFilterValue() const { return flags_; }
    void SetFilterValue(std::uint16_t value) { flags_ = value; }

    bool PaintInsideFrame() const { return forced(kInsideFrame); }
    bool PaintOutsideFrame() const { return forced(kOutsideFrame); }
    bool PaintTitleBlock() const { return forced(kTitleBlock); }
    bool PaintTDemand() const { return forced(kTDemand); }
    bool PaintSheetSpc() const { return forced(kSheetSpc); }
    bool IsTextFrame() const { return bit(kTextFrame); }
    bool PaintHideViews() const { return forced(kHideViews); }
    bool PaintHideLayers() const { return forced(kHideLayers); }
    bool PaintUserStyles() const { return forced(kUserStyles); }
    bool PaintRough() const { return forced(kRough); }
    bool UseFiltersForCompObj() const { return bit(kFilterForCompObj); }
    bool IsRasterFrame() const { return bit(kRasterFrame); }
    bool IsOLEFrame() const { return bit(kOLEFrame); }
    bool UseLayerPrint() const { return bit(kUseLayerPrint); }
    bool PaintUnprintLayer() const { return bit(kUnprintLayer); }

    void EnableInsideFrame(bool on) { set(kInsideFrame, on); }
    void EnableOutsideFrame(bool on) { set(kOutsideFrame, on); }
    void EnableTitleBlock(bool on) { set(kTitleBlock, on); }
    void EnableTDemand(bool on) { set(kTDemand, on); }
    void EnableSheetSpc(bool on) { set(kSheetSpc, on); }
    void EnableTextFrame(bool on) { set(kTextFrame, on); }
    void EnableHideViews(bool on) { set(kHideViews, on); }
    void EnableHideLayers(bool on) { set(kHideLayers, on); }
    void EnableUserStyles(bool on) { set(kUserStyles, on); }
    void EnableRough(bool on) { set(kRough, on); }
    void EnableUseFilterForCompObj(bool on) { set(kFilterForCompObj, on); }
    void EnableRasterFrame(bool on) { set(kRasterFrame, on); }
    void EnableOLEFrame(bool on) { set(kOLEFrame, on); }
    void EnableUseLayerPrint(bool on) { set(kUseLayerPrint, on); }
    void EnabelUnprintLayer(bool on) { set(kUnprintLayer, on); }

    void EnableDrawSelected() { drawSelected_ = true; }
    void DisableDrawSelected() { drawSelected_ = false; }
    bool IsEnableDrawSelected() const { return drawSelected_; }

    // t in 0..63 (others are ignored, and answer drawn).
    void EnableType(MdeObjectType t, bool on);
    // Objects of the type are drawn: always while the counter is set, but for rasters (39) and 29.
    bool IsType(MdeObjectType t) const;
    bool operator()(MdeObjectType t) const { return IsType(t); }
    // Bits set for the disabled types: low for 0-31, high for 32-63; only sets bits.
    void TypePack(unsigned long& low, unsigned long& high) const;
    void TypeUnPack(unsigned long low, unsigned long high);

    // Curves of the style are drawn.
    bool IsStyle(const WsStyleId& id) const;
    bool operator()(const WsStyleId& id) const { return IsStyle(id); }
    bool operator()(MdeObjectType t, const WsStyleId& id) const { return IsType(t) && IsStyle(id); }
    void EnableStyle(const WsStyleId& id, bool on);
    const IDArray& GetDisableStyles() const { return styles_; }
    unsigned GetDisableStylesCount() const { return styles_.Count(); }
    void SetDisableStyles(const IDArray& styles) { styles_ = styles; }

private:
    bool bit(std::uint16_t mask) const { return flags_ & mask; }
    bool forced(std::uint16_t mask) const { return disabled_ != 0 || bit(mask); }
    void set(std::uint16_t mask, bool on) { flags_ = static_cast<std::uint16_t>(on ? flags_ | mask : flags_ & ~mask); }

    unsigned char disabled_ = 0;
    std::uint16_t flags_ = 0;
    unsigned char* types_;
    IDArray styles_;
    bool drawSelected_ = false;
};

} // namespace ornil2

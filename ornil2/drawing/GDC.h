#pragma once
// A device context: what a drawing tool draws on. Logical coordinates (the tool's device-logical
// points) map onto the device's pixels; this context maps them one to one and has no device of its
// own. Contexts that draw on images and windows would derive from it; there is no raster back end
// yet, and the host's recording tool draws without a device.
#include "ornil2/drawing/DrawTypes.h"

namespace ornil2 {

class GDC {
public:
    GDC() = default;
    GDC(const GDC&) = delete;
    GDC& operator=(const GDC&) = delete;
    virtual ~GDC() = default;

    // A context that can be drawn on.
    virtual bool IsValidDC() const { return true; }
    // A context that records a metafile.
    virtual bool IsMetafileDC() const { return false; }

    // Device pixels to logical units and back.
    virtual void DPtoLP(Point_<long>&) const {}
    virtual void DPtoLP(Point_<double>&) const {}
    virtual void DPtoLP(Rect_<long>&) const {}
    virtual void DPtoLP(Size_<long>&) const {}
    virtual void DPtoLP(TRect&) const {}
    virtual void LPtoDP(Point_<long>&) const {}
    virtual void LPtoDP(TRect&) const {}
};

} // namespace ornil2

#pragma once
// What the abstract drawing tool asks of the device context it draws on: the conversions between the
// context's device pixels and its logical coordinates, whether it can be drawn on, and whether it records
// a metafile. The back ends' contexts implement it (GDC of the raster back end, ornil2/drawing/gdi), so that
// the tool depends on none of them; a tool that draws through one back end asks its context for more.
#include "ornil2/drawing/DrawTypes.h"

namespace ornil2 {

class DeviceContext {
public:
    virtual ~DeviceContext() = default;
    virtual void DPtoLP(Point_<long>& p) const = 0;
    virtual void DPtoLP(Point_<double>& p) const = 0;
    virtual void DPtoLP(Rect_<long>& r) const = 0;
    virtual void DPtoLP(Size_<long>& s) const = 0;
    virtual void DPtoLP(TRect& r) const = 0;
    virtual void LPtoDP(Point_<long>& p) const = 0;
    virtual void LPtoDP(TRect& r) const = 0;
    virtual bool IsValidDC() const = 0;
    virtual bool IsMetafileDC() const = 0;
};

}  // namespace ornil2

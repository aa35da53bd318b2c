// The limits of printing and exporting in blocks, and the host's general flags.
#include "ornil2/base/options/HostFunctions.h"

namespace ornil2 {

// A strict reread or rewrite leaves the block settings alone: they are read once a run.
void FontEscapementOpt::ReadWriteOptionsTuning(bool after) {
    ItOptionContainer::ReadWriteOptionsTuning(after);
    if (after) return;
    prnBlockSize.SetEnableDirectRW(false);
    outTTasBMP.SetEnableDirectRW(false);
}

int GetMaxSizeBmpBlock() { return int(GetFontEscapementOpt().prnBlockSize) * 10240; }

bool IsTextAsBitmap() { return bool(GetFontEscapementOpt().outTTasBMP); }

void CalculateBmpSize(int bitsPerPixel, int& columns, int& rows, int& width, int& height) {
    const int limit = GetMaxSizeBmpBlock();
    int bw = width, bh = height;
    auto bytes = [&] { return double(bitsPerPixel) * double(bw) * double(bh) / 8.0; };
    if (limit <= 0 || bytes() <= limit) return;
    // A block no larger than one pixel always fits; the guard keeps a count in range when the
    // limit is below one pixel's bytes.
    do {
        if (bh < bw) {
            ++columns;
            bw = width / columns;
        } else {
            ++rows;
            bh = height / rows;
        }
    } while (bytes() > limit && (columns < width || rows < height));
    width /= columns;
    height /= rows;
}

bool IsRebuildParallel() { return int(GetGeneralOpt().rebuildParallel) != 0; }
void SetRebuildParallel(bool on) { GetGeneralOpt().rebuildParallel = on ? 1 : 0; }
bool IsLowPriority() { return int(GetGeneralOpt().lowPriority) != 0; }
void SetLowPriority(bool on) { GetGeneralOpt().lowPriority = on ? 1 : 0; }
bool IsAutoSaveBeforeProjection() { return int(GetGeneralOpt().autoSaveBeforeProjection) != 0; }
void SetAutoSaveBeforeProjection(bool on) { GetGeneralOpt().autoSaveBeforeProjection = on ? 1 : 0; }

} // namespace ornil2

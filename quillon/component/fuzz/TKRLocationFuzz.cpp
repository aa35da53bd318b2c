// The fastener-set location reader: texts the host hands back (position blocks filled in), the registry keeps
// and the server stores. None may crash or hang; a refusal is the component's own Error.

#include "quillon/component/TKRLocations.h"

#include "quillon/core/Errors.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quillon;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TKRLocations info;
    try {
        info.SetTKRLocation(text);
    } catch (const Error&) {
        // The conversion error of a bad count, index or flag: the text counts as read.
        info.SetTKRLocation(text);
    }
    for (int i = 0; i < info.PartCount() && i < 64; ++i)
        (void)info.PartOIDs(i);
    (void)info.PosThreadDiameter();
    QString location = text;
    try {
        info.ParametrizeLocation(location, QString());
    } catch (const Error&) {
    }
    (void)TKRLocations::GetUnPosLocation(text);
    (void)TKRLocations::GetLocationPosParams(text);
    return 0;
}

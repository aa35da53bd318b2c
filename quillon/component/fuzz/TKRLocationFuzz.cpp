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
        // The conversion error of a bad count, index or flag: the text counts as read, and every entry the
        // count announces is there.
        info.SetTKRLocation(text);
    }
    qsizetype total = 0;
    for (int i = 0; i < info.PartCount(); ++i) {
        total += info.PartLocations(i).size() + info.PartOIDs(i).size();
        total += int(info.PartKinds(i)) + int(info.PartPositions(i)) + int(info.PartOrientations(i));
    }
    (void)total;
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

// The "*.ces" reader on arbitrary bytes: it reads 19 values or refuses with the line at fault, and the
// material name it hands to the box is never longer than the name read.
#include "plugins/common/PluginError.h"
#include "plugins/tensel/ProjectCalcLogic.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const plugins::tensel::InputData values = plugins::tensel::ParseInputData(bytes);
        const QString name = plugins::tensel::LoadedMaterialName(values.materialName, {QStringLiteral("51ХФА-Ш")});
        if (name.size() > values.materialName.size() || values.materialName.size() > 255) {
            std::abort();
        }
    } catch (const plugins::PluginError&) {
    }
    return 0;
}

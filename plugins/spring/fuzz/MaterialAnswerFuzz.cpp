// The material picker's answer is outside text: whatever it holds, reading it either fills the record
// or raises the plug-in's error, and a request built from any name keeps its fifteen fields.
#include "plugins/common/PluginError.h"
#include "plugins/spring/MaterialLink.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        plugins::spring::ParseMaterialAnswer(text);
    } catch (const plugins::PluginError&) {
    }
    plugins::spring::MaterialRecord record;
    record.name = text;
    const QString request = plugins::spring::BuildMaterialRequest(record);
    if (request.count(u'#') != 15) {
        __builtin_trap();
    }
    return 0;
}

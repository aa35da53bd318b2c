// Reads any bytes as the three printer capability files (split at 0xFF bytes): what is taken stays
// inside the layer's tables.
#include "plugins/spring/PrinterCapabilities.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace plugins::spring;
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\xFF');
    PrinterCapabilities c;
    c.paperWidth = 1;
    c.paperHeight = 1;
    const bool read = ParseCapabilityFiles(parts.value(0), parts.size() > 1 ? std::optional<QByteArray>(parts[1]) : std::nullopt,
                                           parts.size() > 2 ? std::optional<QByteArray>(parts[2]) : std::nullopt, c);
    if (read) {
        if (c.paperWidth <= 0 || c.paperHeight <= 0 || c.paperCount < 0 || c.paperCount > PrinterCapabilities::PaperTableSize
            || c.binCount < 1 || c.binCount > PrinterCapabilities::BinTableSize || c.binNames.isEmpty()) {
            std::abort();
        }
        for (const QString& name : c.paperNames) {
            if (name.size() > PaperNameLength) {
                std::abort();
            }
        }
    } else if (c.paperWidth != 1 || c.paperHeight != 1) {
        std::abort();  // a refusal keeps the driver's values
    }
    return 0;
}

// Formula texts come from the units catalogue, an outside source: no text may crash the interpreter.
#include "materials/units/CalcExpress.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    materials::TCalcExpress express;
    express.Variables().append(QStringLiteral("PARAM"));
    try {
        express.SetFormula(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const materials::ECalcExpressError&) {
    }
    express.Calculate({1.5});
    express.Calculate({});
    return 0;
}

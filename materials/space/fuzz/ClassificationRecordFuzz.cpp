// What a classification library writes into the engine's buffers (key records and the records of its objects) is
// outside input: any bytes, zeros or none, may stand in a field. Decoding must stay within the buffer.

#include "materials/space/ClassificationEngine.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using materials::TClassificationEngine;
    static const char* const kClasses[] = {"ClassificationLeaf", "ClassificationNode", "ExternalEnum",
                                           "ExternalPropDefCategory", "ExternalPropDef", "ExternalProp", "Other"};
    if (size == 0) return 0;
    const QString className = QString::fromLatin1(kClasses[data[0] % 7]);
    const QByteArray record(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const materials::TClassificationRecordFields fields = TClassificationEngine::DecodeRecord(className, record);
    for (const QString& text : fields.Texts)
        if (text.size() > TClassificationEngine::kFieldSize) __builtin_trap();
    // A key buffer of exactly 256 bytes with no zero in it.
    std::vector<char> key(TClassificationEngine::kFieldSize, 'k');
    std::memcpy(key.data(), data, std::min(size, key.size()));
    const QString native = TClassificationEngine::FieldText(key.data());
    if (native.size() > TClassificationEngine::kFieldSize) __builtin_trap();
    if (TClassificationEngine::StripRoutinePrefix(native).size() > TClassificationEngine::kFieldSize - 1) __builtin_trap();
    return 0;
}

// Feeds outside texts to the foundation's readers: stored XML, codec texts of stored bitmaps, numbers and
// colour texts typed by users. None may crash, hang or read out of bounds.
#include "materials/foundation/ColorUtils.h"
#include "materials/foundation/TextCodec.h"
#include "materials/foundation/ValueFormater.h"
#include "materials/foundation/XMLElement.h"

#include <cstddef>
#include <cstdint>

using namespace materials;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    auto xml = TXMLElement::CreateFromXML(text);
    if (xml.HasElement()) {
        xml.GetAttribute(QStringLiteral("name"));
        (void)xml.SelectNodes(QStringLiteral("//condition"));
        (void)TXMLElement::CreateFromXML(xml.GetXML());
    }

    for (int n = 1; n <= 7; ++n) {
        QByteArray stream;
        DecodeTextToStream(text, stream, n);
        QByteArray again;
        DecodeTextToStream(EncodeStreamToText(stream, n), again, n);
        if (again != stream) __builtin_trap();
    }
    QImage bitmap;
    TextToBitmap(bitmap, text.left(4096));

    double value = 0;
    if (TryParseFloat(text, value)) (void)FormatFloatValue(value);
    std::array<std::uint8_t, 9> colour{};
    ParseColorValueText(text, colour);
    (void)ColorFromText(text);
    return 0;
}

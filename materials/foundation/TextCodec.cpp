#include "materials/foundation/TextCodec.h"

#include "platform/pictures/Pictures.h"

#include <QBuffer>

#include <algorithm>
#include <array>
#include <cstdint>

namespace materials {

namespace {

// Base64 first, then the Cyrillic capitals without Ё, the small letters without ё, б and ю, "!" and "-".
// The order is part of every stored text: never change it.
const std::array<char16_t, 128>& CodecAlphabet() {
    static const std::array<char16_t, 128> alphabet = [] {
        std::array<char16_t, 128> a{};
        int i = 0;
        for (char16_t c = u'A'; c <= u'Z'; ++c) a[i++] = c;
        for (char16_t c = u'a'; c <= u'z'; ++c) a[i++] = c;
        for (char16_t c = u'0'; c <= u'9'; ++c) a[i++] = c;
        a[i++] = u'+';
        a[i++] = u'/';
        for (char16_t c = u'А'; c <= u'Я'; ++c) a[i++] = c;
        for (char16_t c = u'а'; c <= u'я'; ++c)
            if (c != u'б' && c != u'ю') a[i++] = c;
        a[i++] = u'!';
        a[i++] = u'-';
        return a;
    }();
    return alphabet;
}

// The symbol value of a character; -1 for a character outside the alphabet.
int CodecSymbolValue(QChar c) {
    static const std::array<int, 0x460> values = [] {
        std::array<int, 0x460> v{};
        v.fill(-1);
        const auto& alphabet = CodecAlphabet();
        for (int i = 0; i < 128; ++i) v[alphabet[i]] = i;
        return v;
    }();
    return c.unicode() < values.size() ? values[c.unicode()] : -1;
}

int CodecClampBits(int bitsPerSymbol) { return std::clamp(bitsPerSymbol, 1, 7); }

}  // namespace

QString EncodeStreamToText(const QByteArray& stream, int bitsPerSymbol) {
    const int n = CodecClampBits(bitsPerSymbol);
    const std::uint16_t mask = (1u << n) - 1;
    const auto& alphabet = CodecAlphabet();
    const qsizetype bits = stream.size() * 8;
    QString text(qsizetype((bits + n - 1) / n), Qt::Uninitialized);
    QChar* out = text.data();

    std::uint16_t accumulator = 0;
    int pending = 0;
    for (const char byte : stream) {
        if (pending < n) {
            accumulator = std::uint16_t((accumulator << 8) | static_cast<unsigned char>(byte));
            pending += 8;
        }
        while (pending >= n) {
            pending -= n;
            *out++ = QChar(alphabet[(accumulator >> pending) & mask]);
        }
    }
    if (pending > 0) *out++ = QChar(alphabet[accumulator & ((1u << pending) - 1)]);
    return text;
}

void DecodeTextToStream(const QString& text, QByteArray& stream, int bitsPerSymbol) {
    if (text.isEmpty()) return;
    const int n = CodecClampBits(bitsPerSymbol);
    QByteArray decoded;
    decoded.reserve(text.size() * n / 8 + 1);

    // 16-bit arithmetic throughout: a character outside the alphabet adds -1 and spoils its neighbours
    // exactly as it always has, instead of failing.
    std::uint16_t accumulator = 0;
    int pending = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        accumulator = std::uint16_t((accumulator << n) + CodecSymbolValue(text[i]));
        pending += n;
        while (pending >= 8) {
            pending -= 8;
            decoded.append(char((accumulator >> pending) & 0xFF));
        }
    }
    const int shift = 8 - pending;
    accumulator = std::uint16_t((accumulator << shift) + CodecSymbolValue(text.back()));
    decoded.append(char(accumulator & 0xFF));

    // Written over the stream from its beginning; bytes beyond what is written keep their values.
    if (stream.size() < decoded.size()) stream.resize(decoded.size());
    std::copy(decoded.cbegin(), decoded.cend(), stream.begin());
}

QString BitmapToText(const QImage& bitmap) {
    if (bitmap.isNull() || bitmap.width() == 0 || bitmap.height() == 0) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!bitmap.save(&buffer, "BMP")) return {};
    return EncodeStreamToText(bytes, 7);
}

bool TextToBitmap(QImage& bitmap, const QString& text) {
    if (text.isEmpty()) {
        bitmap = QImage();
        return false;
    }
    QByteArray bytes;
    DecodeTextToStream(text, bytes, 7);
    const QImage loaded = suite::pictures::ReadPicture(bytes, "BMP");
    if (loaded.isNull()) return false;
    bitmap = loaded;
    return true;
}

}  // namespace materials

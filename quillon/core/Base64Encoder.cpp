/*
 * Turns bytes into line-broken Base64 text and back; both directions rest on one alphabet string,
 * from which the decoding table is computed at compile time.
 */
#include "quillon/core/Base64Encoder.h"

#include <array>

namespace quillon {

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Has to stay a multiple of 3: the encoder steps by 3 and tests for a line break only at the start
// of a group. 57 bytes are 19 groups, or 76 characters.
constexpr int kBytesPerLine = 57;

// Entries outside the alphabet hold -1, which is how the decoder knows what to skip. Characters
// index the table as unsigned char, since a plain char may be negative.
constexpr std::array<signed char, 256> makeDecodeTable() {
    std::array<signed char, 256> table{};
    for (auto& entry : table)
        entry = -1;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<signed char>(i);
    return table;
}

constexpr std::array<signed char, 256> kBase64DecodeTable = makeDecodeTable();

}  // namespace

QByteArray Base64Encode(const QByteArray& data) {
    QByteArray out;
    const qsizetype n = data.size();
    if (n == 0)
        return out;
    // The exact final size: 58 bytes give 20 groups, or 80 characters, plus 2 for one line break.
    out.reserve((n + 2) / 3 * 4 + (n - 1) / kBytesPerLine * 2);
    for (qsizetype i = 0; i < n; i += 3) {
        if (i > 0 && i % kBytesPerLine == 0)
            out.append("\r\n");
        const unsigned b0 = static_cast<unsigned char>(data[i]);
        const unsigned b1 = i + 1 < n ? static_cast<unsigned char>(data[i + 1]) : 0;
        const unsigned b2 = i + 2 < n ? static_cast<unsigned char>(data[i + 2]) : 0;
        const unsigned group = (b0 << 16) | (b1 << 8) | b2;
        out.append(kBase64Alphabet[(group >> 18) & 63]);
        out.append(kBase64Alphabet[(group >> 12) & 63]);
        out.append(i + 1 < n ? kBase64Alphabet[(group >> 6) & 63] : '=');
        out.append(i + 2 < n ? kBase64Alphabet[group & 63] : '=');
    }
    return out;
}

QByteArray Base64Decode(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size() / 4 * 3 + 2);
    unsigned group = 0;
    int filled = 0;
    for (char c : text) {
        const int value = kBase64DecodeTable[static_cast<unsigned char>(c)];
        if (value < 0)
            continue;
        group = (group << 6) | static_cast<unsigned>(value);
        if (++filled == 4) {
            out.append(static_cast<char>((group >> 16) & 0xFF));
            out.append(static_cast<char>((group >> 8) & 0xFF));
            out.append(static_cast<char>(group & 0xFF));
            group = 0;
            filled = 0;
        }
    }
    // Three leftover characters carry 18 bits, two bytes and 2 filler bits that the shifts drop;
    // two carry 12 bits, one byte and 4 filler bits.
    if (filled == 3) {
        out.append(static_cast<char>((group >> 10) & 0xFF));
        out.append(static_cast<char>((group >> 2) & 0xFF));
    } else if (filled == 2) {
        out.append(static_cast<char>((group >> 4) & 0xFF));
    }
    return out;
}

}  // namespace quillon

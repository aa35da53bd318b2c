/*
 * Computes a table-driven CRC-64 with one lookup per byte, from a table built at compile time.
 * Crc64 sets the register to all ones, runs UpdateCrc64 over the buffer and returns the same bits
 * as a signed number.
 */
#include "materials/foundation/Crc64.h"

#include <array>

namespace materials {

namespace {

constexpr std::uint64_t kCrc64Polynomial = 0xC96C5795D7870F42ULL;  // ECMA-182, reflected

constexpr std::array<std::uint64_t, 256> MakeCrc64Table() {
    std::array<std::uint64_t, 256> table{};
    for (std::uint64_t i = 0; i < 256; ++i) {
        std::uint64_t v = i;
        for (int bit = 0; bit < 8; ++bit)
            v = (v & 1) ? (v >> 1) ^ kCrc64Polynomial : v >> 1;
        table[i] = v;
    }
    return table;
}

constexpr std::array<std::uint64_t, 256> kCrc64Table = MakeCrc64Table();

}  // namespace

// The register carries the whole state between calls, so data fed in consecutive pieces gives the
// same result as one call; a zero length leaves it unchanged.
void UpdateCrc64(const void* buffer, std::size_t length, std::uint64_t& reg) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    for (std::size_t i = 0; i < length; ++i)
        reg = kCrc64Table[(reg ^ bytes[i]) & 0xFF] ^ (reg >> 8);
}

std::int64_t Crc64(const void* buffer, std::size_t length) {
    std::uint64_t reg = ~std::uint64_t{0};
    UpdateCrc64(buffer, length, reg);
    return static_cast<std::int64_t>(reg);
}

std::int64_t Crc64(const QByteArray& bytes) { return Crc64(bytes.constData(), static_cast<std::size_t>(bytes.size())); }

// The bits are printed as unsigned: -1 gives sixteen "F".
QString CheckSumToHex(std::int64_t checkSum) {
    return QStringLiteral("%1").arg(static_cast<std::uint64_t>(checkSum), 16, 16, QLatin1Char('0')).toUpper();
}

}  // namespace materials

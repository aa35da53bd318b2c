#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace materials {

// CRC-64 of the ECMA-182 polynomial, reflected (the CRC-64/XZ computation) without its final inversion:
// the register starts at all ones and the final register is the checksum. "123456789" gives
// 0x66A2364420E6C605; no bytes give 0xFFFFFFFFFFFFFFFF (that is -1).

// Advances Register over the bytes of the buffer.
void UpdateCrc64(const void* buffer, std::size_t length, std::uint64_t& reg);
// The checksum as the signed 64-bit value the program compares and stores.
std::int64_t Crc64(const void* buffer, std::size_t length);
std::int64_t Crc64(const QByteArray& bytes);

// 16 upper-case hexadecimal digits of the checksum's bit pattern, with leading zeros.
QString CheckSumToHex(std::int64_t checkSum);

}  // namespace materials

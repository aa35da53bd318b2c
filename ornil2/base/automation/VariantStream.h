#pragma once
// The stream form of automation values, as the host keeps them in its files:
// 1. the type, unsigned 16-bit;
// 2. with VT_ARRAY and an array held: the number of dimensions, unsigned 32-bit (only in streams newer
//    than kVariantDimensionsVersion; older ones hold one dimension), the element count of dimension 1
//    and, for two dimensions (newer streams only), of dimension 2, unsigned 32-bit each; then
//    - element types VT_I2, VT_I4, VT_R4, VT_R8, VT_DATE, VT_BOOL, VT_UI1, VT_INT, VT_UINT: the element
//      size, 32-bit, and element size x (count of dimension 1) bytes of the data as they lie in memory
//      (of a two-dimensional array only those are kept);
//    - other element types: the value part of each element (3.), dimension 1 outside, dimension 2
//      inside; element types without a value part add nothing;
// 3. otherwise the value part: nothing for VT_EMPTY and VT_NULL; 16-bit for VT_I2 and VT_BOOL; 32-bit
//    for VT_I4, VT_INT and VT_UINT; a float for VT_R4; a double for VT_R8 and VT_DATE; the base
//    library's string for VT_BSTR; 8-bit for VT_UI1; nothing for any other type (not supported).
#include <cstdint>

#include "ornil2/base/automation/Variant.h"
#include "outside/ornil1/Stream.h"

namespace ornil2 {

// Streams of this version and older hold no dimension count and only one-dimensional arrays.
inline constexpr std::int32_t kVariantDimensionsVersion = 0x0D00003A;
// The most bytes an array read from a stream may take (a two-dimensional number array stores only its
// first dimension, so its size is not bounded by the stream).
inline constexpr std::size_t kMaxStreamArrayBytes = std::size_t(1) << 28;

// True for a supported single value and for an array that was written (a number array always, another
// one with at least one element). Written as the type alone, with false: an unsupported single type, a
// VT_ARRAY type without an array, an array of more than two dimensions, or of two into a stream of
// kVariantDimensionsVersion or older. False also when the stream failed.
bool WriteVariant(outside::ornil1::writer& out, const Variant& variant);

// The variant is cleared and takes the type read. False, keeping that type, for a single type that is not
// supported and for an array of an element type without a value part (the stream stays good: nothing
// else was written for it). A stored element size other than the element type's, counts beyond the
// bytes left (or beyond kMaxStreamArrayBytes), another number of dimensions, or a value that cannot be
// read fail the stream and give false.
bool ReadVariant(outside::ornil1::reader& in, Variant& variant);

} // namespace ornil2

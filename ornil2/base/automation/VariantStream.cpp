/*
 * Stores variants in a binary stream and reads them back. A type code comes first; a single value
 * follows directly, an array as its element counts and then either one memory block or its
 * elements one by one. Writer and reader share the type tables and the version test, so a change
 * to the layout has to be made on both sides. A false result from reading has two forms: the
 * stream is in a failed state, or it is still good and the variant holds a type whose value could
 * not follow.
 */
#include "ornil2/base/automation/VariantStream.h"

#include <algorithm>
#include <vector>

namespace ornil2 {

namespace o1 = outside::ornil1;

namespace {

// Element types stored as one block of memory.
bool isBlockElement(VARTYPE t) {
    // This list is part of the stream layout: moving a type in or out changes how its arrays are
    // stored. Number types left out, such as VT_UI4 or VT_I8, have no value part either, so their
    // arrays carry counts but no elements.
    switch (t) {
    case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_DATE: case VT_BOOL: case VT_UI1: case VT_INT: case VT_UINT:
        return true;
    default:
        return false;
    }
}

// The fewest bytes the value part of a type takes; 0 for a type without one.
std::size_t valuePartBytes(VARTYPE t) {
    // Lets the reader test an element count against the bytes left before it allocates anything.
    // Among array elements only VT_BSTR gets that far, since the other types listed here are block
    // elements.
    switch (t) {
    case VT_UI1: return 1;
    case VT_I2: case VT_BOOL: return 2;
    case VT_I4: case VT_INT: case VT_UINT: case VT_R4: case VT_BSTR: return 4;
    case VT_R8: case VT_DATE: return 8;
    default: return 0;
    }
}

// The casts select the stored width and must match the variables readValuePart reads into. An
// unsupported type writes nothing and gives false.
bool writeValuePart(o1::writer& out, const Variant& v, VARTYPE type) {
    switch (type) {
    case VT_EMPTY: case VT_NULL: break;
    case VT_I2: case VT_BOOL: out << static_cast<short>(v.Integer()); break;
    case VT_I4: case VT_INT: out << static_cast<int>(v.Integer()); break;
    case VT_UINT: out << static_cast<unsigned int>(v.Integer()); break;
    case VT_R4: out << static_cast<float>(v.Real()); break;
    case VT_R8: case VT_DATE: out << v.Real(); break;
    case VT_BSTR: out << o1::string(v.Text()); break;
    case VT_UI1: out << static_cast<unsigned char>(v.Integer()); break;
    default: return false;
    }
    return true;
}

// The value part of `type` into v (which has that type); false for a type without one.
bool readValuePart(o1::reader& in, Variant& v, VARTYPE type) {
    // OfInteger normalises Booleans, so a stored 1 comes back as -1. The result does not report a
    // broken stream; callers test good() afterwards.
    switch (type) {
    case VT_EMPTY: case VT_NULL: return true;
    case VT_I2: case VT_BOOL: { short x = 0; in >> x; v = Variant::OfInteger(type, x); return true; }
    case VT_I4: case VT_INT: { int x = 0; in >> x; v = Variant::OfInteger(type, x); return true; }
    case VT_UINT: { unsigned int x = 0; in >> x; v = Variant::OfInteger(type, x); return true; }
    case VT_UI1: { unsigned char x = 0; in >> x; v = Variant::OfInteger(type, x); return true; }
    case VT_R4: { float x = 0; in >> x; v = Variant::OfReal(type, x); return true; }
    case VT_R8: case VT_DATE: { double x = 0; in >> x; v = Variant::OfReal(type, x); return true; }
    case VT_BSTR: { o1::string x; in >> x; v = Variant(x.u16()); return true; }
    default: return false;
    }
}

bool failed(o1::reader& in) {
    // Marks the data as unusable, which sets bad counts apart from a type that merely has no
    // stored value, where the stream stays readable.
    in.setstate(o1::kStateFailed);
    return false;
}

bool readArray(o1::reader& in, Variant& variant, VARTYPE element) {
    std::uint32_t dims = 1;
    // Streams up to that version hold no dimension count, so dims keeps its 1.
    if (in.version() > kVariantDimensionsVersion) in >> dims;
    if (!in.good()) return false;
    // Tested before the bounds vector is sized from it, so a damaged count cannot cause a huge
    // allocation.
    if (dims != 1 && !(dims == 2 && in.version() > kVariantDimensionsVersion)) return failed(in);
    std::vector<SafeArrayBound> bounds(dims);
    for (SafeArrayBound& b : bounds) in >> b.cElements;
    if (!in.good()) return false;
    // Computed as a double because a product of two 32-bit counts can wrap: 65536 x 65536 would be
    // 0 in 32 bits.
    const double count = dims == 1 ? double(bounds[0].cElements) : double(bounds[0].cElements) * bounds[1].cElements;

    if (isBlockElement(element)) {
        std::uint32_t size = 0;
        in >> size;
        if (!in.good()) return false;
        // The stored block spans the first dimension only: for 3 x 4 elements of VT_I4 that is 12
        // bytes, while the size limit is tested against all 48.
        const std::size_t stored = std::size_t(size) * bounds[0].cElements;
        if (size != SafeArray::ElementSize(element) || stored > in.bytesLeft() || count * size > kMaxStreamArrayBytes)
            return failed(in);
        std::unique_ptr<SafeArray> array = SafeArray::Create(element, std::move(bounds));
        if (!array) return failed(in);
        // A second dimension of 0 elements leaves no room for the first one's stored data.
        const std::size_t held = std::min(stored, array->Count() * size);
        if (!in.getln(array->Data(), held)) return false;
        // Reads and discards what the array cannot hold, so the stream ends up behind the block.
        // For 3 x 0 elements of VT_I4, held is 0 and 12 bytes are skipped.
        std::vector<std::uint8_t> rest(stored - held);
        if (!in.getln(rest.data(), rest.size())) return false;
        variant.SetArray(std::move(array));
        return true;
    }
    const std::size_t least = valuePartBytes(element);
    if (least == 0) return false;  // nothing was stored for the elements: the stream goes on
    // A count of 1000 texts needs at least 4000 bytes left in the stream; a larger claim is
    // refused before the array is created.
    if (count * double(least) > double(in.bytesLeft()) || count * sizeof(Variant) > kMaxStreamArrayBytes)
        return failed(in);
    std::unique_ptr<SafeArray> array = SafeArray::Create(element, std::move(bounds));
    if (!array) return failed(in);
    for (std::size_t i = 0; i < array->Count(); ++i) {
        readValuePart(in, array->Item(i), element);
        if (!in.good()) return false;
    }
    // Taken before the move, after which `array` is null.
    const bool any = array->Count() > 0;
    variant.SetArray(std::move(array));
    return any;
}

} // namespace

bool WriteVariant(o1::writer& out, const Variant& variant) {
    const VARTYPE type = variant.Type();
    // Written before any check, so the code is in the stream even when the result is false.
    out << static_cast<unsigned short>(type);
    if (!(type & VT_ARRAY)) return writeValuePart(out, variant, type) && out.good();

    const SafeArray* array = variant.Array();
    const bool newer = out.version() > kVariantDimensionsVersion;
    if (!array || !(array->Dims() == 1 || (array->Dims() == 2 && newer))) return false;
    if (newer) out << static_cast<std::uint32_t>(array->Dims());
    for (unsigned d = 1; d <= array->Dims(); ++d) out << array->Bound(d).cElements;
    const VARTYPE element = array->ElementType();
    if (isBlockElement(element)) {
        const auto size = static_cast<std::uint32_t>(array->ElementSize());
        out << size;
        const std::size_t stored = std::size_t(size) * array->Bound(1).cElements;
        const std::size_t held = std::min(stored, array->Count() * size);
        if (held) out.putln(array->Data(), held);
        // Pads to the length the reader works out from the first dimension; 3 x 0 elements of
        // VT_I4 give 12 zero bytes.
        const std::vector<std::uint8_t> rest(stored - held);  // an empty second dimension: zeros
        if (!rest.empty()) out.putln(rest.data(), rest.size());
        return out.good();
    }
    if (valuePartBytes(element))
        for (std::size_t i = 0; i < array->Count(); ++i) writeValuePart(out, array->Get(i), element);
    return array->Count() > 0 && out.good();
}

bool ReadVariant(o1::reader& in, Variant& variant) {
    variant.Clear();
    unsigned short type = 0;
    in >> type;
    if (!in.good()) return false;
    // Set before the value is read, so a caller can still see the type when this returns false
    // further down.
    variant.SetType(type);
    if (type & VT_BYREF) return false;
    if (type & VT_ARRAY) return readArray(in, variant, VARTYPE(type & ~VT_ARRAY));
    // Reads into a separate variant so that a stream breaking off midway leaves the target with
    // its type and no partial value. Its type is set first because readValuePart leaves VT_EMPTY
    // and VT_NULL as they are.
    Variant value;
    value.SetType(type);
    if (!readValuePart(in, value, type)) return false;
    if (!in.good()) return false;
    variant = std::move(value);
    return true;
}

} // namespace ornil2

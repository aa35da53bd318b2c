/*
 * Copies points, numbers, texts, variants and fonts between the library's arrays and variants.
 * Going out, the functions build a complete new array, through fillVector for the item lists and
 * directly for points, and hand it over with SetArray as the last step, so a failure while filling
 * leaves the target without a half-filled array. Coming in, vectorOf limits arrays to one
 * dimension, and copyNumbers does the shared work for the number types. Elements are addressed by
 * position from 0, so an array's lower bound plays no part here.
 */
#include "ornil2/base/automation/VariantConversions.h"

#include <cstring>
#include <limits>

namespace ornil2 {

namespace {

// A null matrix and the identity both count as no movement, so callers can skip Transform and keep
// the coordinates bit for bit.
bool moves(const QgMatrix* matrix) { return matrix && !matrix->IsSingle(); }

// The array of a one-dimensional array variant, else null.
const SafeArray* vectorOf(const Variant& variant) {
    // The type flag alone does not prove there is an array: SetType can leave VT_ARRAY set with no
    // array behind it, so the pointer is tested too.
    const SafeArray* a = variant.IsArray() ? variant.Array() : nullptr;
    return a && a->Dims() == 1 ? a : nullptr;
}

// A new vector variant of `type` holding the items, each put through `put`.
template <class Items, class Put>
int fillVector(Variant& variant, VARTYPE type, const Items& items, Put put) {
    // Every exit before SetArray, including a ComError raised by `put`, leaves the variant as this
    // function received it.
    if (items.Count() == 0) return 0;
    std::unique_ptr<SafeArray> array = SafeArray::CreateVector(type, 0, items.Count());
    if (!array) return 0;
    for (unsigned i = 0; i < items.Count(); ++i) put(*array, i, items[i]);
    variant.SetArray(std::move(array));
    return 1;
}

// Number arrays: a vector of the element type becomes the items' raw copy; the single type is converted
// and appended.
template <class T>
int copyNumbers(const Variant& variant, SArray<T>& items, VARTYPE elementType, VARTYPE itemType) {
    // A VT_ARRAY type code with no array behind it fails this test and the single-value test
    // below, and so ends in 0.
    if (variant.Type() == VARTYPE(VT_ARRAY | elementType) && variant.Array()) {
        const SafeArray* a = vectorOf(variant);
        if (!a || a->Count() == 0) return 0;
        static_assert(std::is_trivially_copyable_v<T>);
        // The block is reinterpreted as T below, so the element width must match exactly;
        // otherwise the copy would read beyond the data or split elements.
        if (a->ElementSize() != sizeof(T)) return 0;
        if constexpr (sizeof(T) == 4 && std::numeric_limits<T>::is_integer) {
            // Unsigned elements above the long range would turn negative in a raw copy.
            if (elementType == VT_UI4 || elementType == VT_UINT)
                for (std::size_t i = 0; i < a->Count(); ++i)
                    if (a->Get(i).Integer() > std::numeric_limits<T>::max()) throw ComError(DISP_E_OVERFLOW);
        }
        items.SetCArray(reinterpret_cast<const T*>(a->Data()), unsigned(a->Count()));
        return 1;
    }
    // The single value goes through ChangeType, so it is range checked where the raw copy is not.
    // A true VT_BOOL becomes -1 as VT_I2, the same number an array element of true holds.
    if (variant.Type() == elementType) {
        const Variant item = variant.ChangeType(itemType);
        items.Add(itemType == VT_R8 ? T(item.Real()) : T(item.Integer()));
    }
    return 0;
}

} // namespace

int TransformMbCartPointToVariant(Variant& variant, const QgCartPoint& point) {
    // Create refuses only unsuitable element types, missing dimensions and oversized data; two
    // doubles are 16 bytes, so the result is used without a null test.
    std::unique_ptr<SafeArray> array = SafeArray::CreateVector(VT_R8, 0, 2);
    array->Put(0, point.x);
    array->Put(1, point.y);
    variant.SetArray(std::move(array));
    return 1;
}

int TransformVariantToMbCartPoint(QgCartPoint& point, const Variant& variant) {
    const SafeArray* a = vectorOf(variant);
    if (!a || a->Count() < 2) return 0;
    try {
        const double x = a->Get(0).ChangeType(VT_R8).Real();
        // The last element gives y, so an array of 3 yields its first and third values. Both
        // conversions finish before the point is assigned, and a failing one leaves it unchanged.
        const double y = a->Get(a->Count() - 1).ChangeType(VT_R8).Real();
        point = QgCartPoint(x, y);
    } catch (const ComError&) {
        return 0;
    }
    return 1;
}

int FillSafeArray(Variant& variant, const SArray<QgCartPoint>& points, const QgMatrix* matrix) {
    if (points.Count() == 0) return 0;
    std::unique_ptr<SafeArray> array = SafeArray::CreateVector(VT_R8, 0, 2 * points.Count());
    if (!array) return 0;
    // Writes straight into the data block, two doubles a point: point 3 lands in elements 6 and 7.
    // The loop variable is a copy, so Transform does not alter the caller's points.
    double* out = reinterpret_cast<double*>(array->Data());
    for (QgCartPoint p : points) {
        if (moves(matrix)) p.Transform(*matrix);
        *out++ = p.x;
        *out++ = p.y;
    }
    variant.SetArray(std::move(array));
    return 1;
}

int FillMbCartPointArray(const Variant& variant, SArray<QgCartPoint>& points, const QgMatrix* matrix) {
    if (variant.Type() != (VT_ARRAY | VT_R8)) return 0;
    const SafeArray* a = vectorOf(variant);
    if (!a || a->Count() == 0 || a->Count() % 2 != 0) return 0;
    // Emptied only after all the checks, so a result of 0 leaves the caller's points as they were.
    points.Flush();
    const double* in = reinterpret_cast<const double*>(a->Data());
    for (std::size_t i = 0; i + 1 < a->Count(); i += 2) {
        QgCartPoint p(in[i], in[i + 1]);
        if (moves(matrix)) p.Transform(*matrix);
        points.Add(p);
    }
    return 1;
}

int CopySArrayToVariant(const SArray<double>& items, Variant& variant) {
    return fillVector(variant, VT_R8, items, [](SafeArray& a, unsigned i, double v) { a.Put(i, v); });
}

int CopySArrayToVariant(const SArray<std::int16_t>& items, Variant& variant) {
    return fillVector(variant, VT_BOOL, items, [](SafeArray& a, unsigned i, std::int16_t v) {
        // Put would convert VT_I2 to VT_BOOL and turn an item of 5 into -1; copying the two bytes
        // keeps 5. Item 3 goes to byte offset 6.
        std::memcpy(a.Data() + 2 * i, &v, 2);  // VARIANT_BOOL values as they are
    });
}

int CopySArrayToVariant(const SArray<std::int32_t>& items, Variant& variant) {
    return fillVector(variant, VT_I4, items, [](SafeArray& a, unsigned i, std::int32_t v) { a.Put(i, v); });
}

int CopySArrayToVariant(const RPArray<Variant>& items, Variant& variant) {
    return fillVector(variant, VT_VARIANT, items, [](SafeArray& a, unsigned i, const Variant* v) {
        if (v) a.Put(i, *v);
    });
}

int FillBSTRSafeArray(Variant& variant, const RPArray<outside::ornil1::string>& strings) {
    if (variant.Array()) {
        const VARTYPE type = variant.Type();
        // Setting the same type code again drops the array but keeps the code, so an empty list
        // leaves a variant with its old type and no array.
        variant.SetType(type);
    }
    if (strings.Count() == 0) return 1;
    return fillVector(variant, VT_BSTR, strings, [](SafeArray& a, unsigned i, const outside::ornil1::string* s) {
        a.Put(i, Variant(s ? s->u16() : std::u16string()));
    });
}

int FillStrArray(const Variant& variant, PArray<outside::ornil1::string>& strings) {
    const VARTYPE type = variant.Type();
    if (type != VT_EMPTY && type != VT_BSTR && type != (VT_ARRAY | VT_BSTR)) return 1;
    // The list is emptied before the dimensions are looked at, so a two-dimensional text array
    // leaves it empty and still gives 1.
    strings.Flush();
    if (type == VT_BSTR) {
        strings.Add(new outside::ornil1::string(variant.Text()));
    } else if (const SafeArray* a = type == VT_EMPTY ? nullptr : vectorOf(variant)) {
        for (std::size_t i = 0; i < a->Count(); ++i) strings.Add(new outside::ornil1::string(a->Item(i).Text()));
    }
    return 1;
}

int CopyVariantToSArray(const Variant& variant, PArray<Variant>& items) {
    if (variant.Type() != (VT_ARRAY | VT_VARIANT)) {
        items.Add(new Variant(variant));
        return 1;
    }
    // Only a variant array replaces the list; this too happens before the dimension test, so an
    // array of two dimensions leaves the list empty.
    items.Flush();
    if (const SafeArray* a = vectorOf(variant))
        for (std::size_t i = 0; i < a->Count(); ++i) items.Add(new Variant(a->Item(i)));
    return 1;
}

int CopyVariantToSArray(const Variant& variant, SArray<HFONT>& fonts) {
    const auto addFont = [&fonts](const Variant& element) {
        // The cast gives null for a null object as well as for one of another class, and both are
        // skipped. Fonts are appended; this function does not empty the list first.
        const auto* font = dynamic_cast<const FontDispatch*>(element.Object().get());
        LOGFONTW logFont;
        if (font && font->GetLogFont(logFont)) fonts.Add(CreateFontIndirect(logFont));
    };
    if (variant.Type() == VT_DISPATCH) {
        addFont(variant);
        return 1;
    }
    if (variant.Type() != (VT_ARRAY | VT_DISPATCH)) return 0;
    const SafeArray* a = vectorOf(variant);
    if (!a || a->Count() == 0) return 0;
    for (std::size_t i = 0; i < a->Count(); ++i) addFont(a->Item(i));
    return 1;
}

int CopyVariantToSArray(const Variant& variant, SArray<std::int16_t>& items) {
    return copyNumbers(variant, items, VT_BOOL, VT_I2);
}

int CopyVariantToSArray(const Variant& variant, SArray<double>& items) {
    return copyNumbers(variant, items, VT_R8, VT_R8);
}

int CopyVariantToSArray(const Variant& variant, SArray<unsigned char>& items) {
    // The choice matters for an element such as -1: a VT_I1 array is copied raw and gives 255,
    // while a single VT_I1 of -1 does not fit VT_UI1 and raises ComError.
    const VARTYPE element = variant.Type() == (VT_ARRAY | VT_UI1) ? VT_UI1 : VT_I1;
    return copyNumbers(variant, items, element, VT_UI1);
}

int CopyVariantToSArray(const Variant& variant, SArray<std::int32_t>& items) {
    // Strips the array flag so that one test covers both forms: 0x2003 gives 3 (VT_I4), and
    // copyNumbers then looks at the variant's full type to tell array from single value.
    const VARTYPE element = variant.Type() & ~VT_ARRAY;
    if (!IsInt(element, false)) return 0;
    return copyNumbers(variant, items, element, VT_I4);
}

int IsInt(VARTYPE type, bool isArray) {
    // With isArray false the flag stays in place, so 0x2003 is no integer type here, while with
    // isArray true it becomes 3 and is one.
    const VARTYPE t = isArray ? VARTYPE(type & ~VT_ARRAY) : type;
    return t == VT_I4 || t == VT_UI4 || t == VT_INT || t == VT_UINT ? 1 : 0;
}

} // namespace ornil2

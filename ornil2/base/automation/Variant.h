#pragma once
// Automation values of the host: `Variant` keeps a VT type code and its value, `SafeArray` the arrays a
// variant carries under VT_ARRAY (dimensions, lower bounds, element type and data). `_variant_t` is
// `Variant`, `BSTR` a UTF-16 text. Objects (VT_DISPATCH, VT_UNKNOWN) are shared references to the
// business-object library's `Referable`, the same objects the bus layer hands across processes.
//
// Conversion of a single value to another type (`ChangeType`) follows these rules; a conversion that
// cannot be made raises `ComError` with its HRESULT:
// - to the value's own type: a copy; to VT_EMPTY: always, the value is dropped;
// - numbers (VT_I1 ... VT_UI8, VT_INT, VT_UINT, VT_R4, VT_R8, VT_DATE, VT_BOOL) convert into each
//   other exactly when the value fits the target's range (else DISP_E_OVERFLOW); a real becomes an
//   integer rounded half to even; NaN fits no integer; a Boolean is the number -1 (true) or 0, and any
//   number other than 0 becomes true; a date is the number of its days (since 30 December 1899);
// - VT_EMPTY converts to 0, false, an empty text and a null object;
// - text becomes a number when, trimmed, it reads as one in the C locale ("2.5", "-3", "1e3"; never
//   "2,5"); it becomes a Boolean also from "True" or "False" in any case (else DISP_E_TYPEMISMATCH);
// - numbers become text in the C locale, reals in the shortest form that reads back exactly; Booleans
//   "True" and "False";
// - objects convert only between VT_DISPATCH and VT_UNKNOWN; VT_NULL, VT_ERROR, arrays and objects
//   convert to nothing else (DISP_E_TYPEMISMATCH);
// - a target that is no single value type (VT_VARIANT, VT_BYREF, VT_CY, ...) gives DISP_E_BADVARTYPE.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "ornil2/base/HResult.h"
#include "outside/bosimple/Variant.h"

namespace ornil2 {

using VARTYPE = std::uint16_t;
enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

using VARIANT_BOOL = std::int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

inline constexpr HRESULT DISP_E_TYPEMISMATCH = HRESULT(0x80020005u);
inline constexpr HRESULT DISP_E_BADVARTYPE = HRESULT(0x80020008u);
inline constexpr HRESULT DISP_E_OVERFLOW = HRESULT(0x8002000Au);
inline constexpr HRESULT DISP_E_BADINDEX = HRESULT(0x8002000Bu);

// A failed automation call, carrying its HRESULT.
class ComError : public std::exception {
public:
    explicit ComError(HRESULT hr);
    HRESULT Error() const noexcept { return hr_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    HRESULT hr_;
    std::string text_;
};

using BSTR = std::u16string;
using Dispatch = outside::bosimple::Referable;
using DispatchRef = outside::bosimple::Reference;

struct SafeArrayBound {
    std::uint32_t cElements = 0;
    std::int32_t lLbound = 0;
};

class Variant;

// The array of a VT_ARRAY variant. Elements are numbered 0 .. Count() - 1 with dimension 1 varying
// fastest. Number elements lie in one block of memory as the stream form stores them; texts, objects
// and variants are held as variants of the element type (of any type in a VT_VARIANT array).
class SafeArray {
public:
    // Null when the element type cannot be held in an array (VT_EMPTY, VT_NULL, VT_CY, VT_DECIMAL, ...),
    // there is no dimension, or the elements would take 2^31 bytes or more.
    static std::unique_ptr<SafeArray> Create(VARTYPE elementType, std::vector<SafeArrayBound> bounds);
    static std::unique_ptr<SafeArray> CreateVector(VARTYPE elementType, std::int32_t lowerBound, std::uint32_t count) {
        return Create(elementType, {{count, lowerBound}});
    }
    SafeArray(const SafeArray& other);
    SafeArray& operator=(const SafeArray&) = delete;
    ~SafeArray();

    VARTYPE ElementType() const { return elementType_; }
    unsigned Dims() const { return unsigned(bounds_.size()); }
    // Dimensions count from 1; the bound of a dimension the array does not have is (0, 0).
    SafeArrayBound Bound(unsigned dim) const;
    std::int32_t LBound(unsigned dim) const { return Bound(dim).lLbound; }
    std::int64_t UBound(unsigned dim) const { return std::int64_t(LBound(dim)) + Bound(dim).cElements - 1; }
    std::size_t Count() const { return count_; }
    // Bytes of one element in the data block; 0 for elements held as variants.
    std::size_t ElementSize() const { return ElementSize(elementType_); }
    static std::size_t ElementSize(VARTYPE elementType);
    // Whether elements of the type are numbers in the data block.
    static bool IsNumberElement(VARTYPE elementType) { return ElementSize(elementType) != 0; }

    // The data block of a number array (null for other arrays).
    std::uint8_t* Data() { return raw_.empty() ? nullptr : raw_.data(); }
    const std::uint8_t* Data() const { return raw_.empty() ? nullptr : raw_.data(); }

    // Element i as a variant of the element type; i must be below Count().
    Variant Get(std::size_t i) const;
    // Stores `value` converted to the element type (as is into a VT_VARIANT array); raises ComError
    // when it does not convert, or DISP_E_BADINDEX for an index beyond the array.
    void Put(std::size_t i, const Variant& value);
    // The element held as a variant (texts, objects, variants); i must be below Count().
    Variant& Item(std::size_t i);
    const Variant& Item(std::size_t i) const;

    bool operator==(const SafeArray& other) const;

private:
    SafeArray(VARTYPE elementType, std::vector<SafeArrayBound> bounds, std::size_t count);

    VARTYPE elementType_;
    std::vector<SafeArrayBound> bounds_;
    std::size_t count_;
    std::vector<std::uint8_t> raw_;
    std::vector<Variant> items_;
};

class Variant {
public:
    Variant() = default;
    Variant(const Variant& other);
    Variant(Variant&& other) noexcept = default;
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept = default;
    ~Variant();

    Variant(std::int16_t value) : vt_(VT_I2), int_(value) {}
    Variant(std::int32_t value) : vt_(VT_I4), int_(value) {}
    Variant(std::uint8_t value) : vt_(VT_UI1), int_(value) {}
    Variant(bool value) : vt_(VT_BOOL), int_(value ? VARIANT_TRUE : VARIANT_FALSE) {}
    Variant(float value) : vt_(VT_R4), real_(value) {}
    Variant(double value) : vt_(VT_R8), real_(value) {}
    Variant(std::u16string text) : vt_(VT_BSTR), text_(std::move(text)) {}
    Variant(const char16_t* text) : vt_(VT_BSTR), text_(text ? text : u"") {}
    Variant(DispatchRef object) : vt_(VT_DISPATCH), object_(std::move(object)) {}
    // VT_ARRAY with the array's element type; a null array gives VT_EMPTY.
    explicit Variant(std::unique_ptr<SafeArray> array);

    // A number of an integer type (VT_I1, VT_I2, VT_I4, VT_I8, VT_UI1, VT_UI2, VT_UI4, VT_UI8, VT_INT,
    // VT_UINT, VT_ERROR; VT_BOOL makes any value but 0 true), cut to the type's width as a stored
    // value of that type would be. Another type raises ComError (DISP_E_BADVARTYPE).
    static Variant OfInteger(VARTYPE type, long long value);
    // A real of VT_R4, VT_R8 or VT_DATE (VT_R4 rounds it to float).
    static Variant OfReal(VARTYPE type, double value);
    static Variant Null();

    VARTYPE Type() const { return vt_; }
    bool IsArray() const { return (vt_ & VT_ARRAY) != 0; }
    void Clear() { *this = Variant(); }
    // The type code alone with no value: what a stream read leaves when the value could not follow.
    void SetType(VARTYPE type);

    // The integer of an integer type or VT_BOOL (-1 or 0); VT_UI8 beyond 2^63 reads as its bits.
    long long Integer() const { return int_; }
    double Real() const { return real_; }
    const std::u16string& Text() const { return text_; }
    const DispatchRef& Object() const { return object_; }
    SafeArray* Array() { return array_.get(); }
    const SafeArray* Array() const { return array_.get(); }
    // Makes the variant VT_ARRAY | the array's element type (VT_EMPTY for a null array).
    void SetArray(std::unique_ptr<SafeArray> array);

    // The value converted by the rules above; raises ComError.
    Variant ChangeType(VARTYPE type) const;

    // Same type and equal value (objects by identity, arrays element by element).
    bool operator==(const Variant& other) const;

    // The bus layer's value: VT_EMPTY empty, VT_BOOL a Boolean, integers a 32-bit integer (a real
    // beyond that range), reals and dates a double, texts a text, objects an object. Arrays, VT_NULL
    // and VT_ERROR have no bus form: ComError (DISP_E_TYPEMISMATCH).
    outside::bosimple::Variant ToBus() const;
    // Empty, Boolean, integer (VT_I4), double (VT_R8), text and object; a byte array has no single
    // value form: ComError (DISP_E_TYPEMISMATCH).
    static Variant FromBus(const outside::bosimple::Variant& value);

private:
    VARTYPE vt_ = VT_EMPTY;
    long long int_ = 0;
    double real_ = 0;
    std::u16string text_;
    DispatchRef object_;
    std::unique_ptr<SafeArray> array_;
};

using _variant_t = Variant;

} // namespace ornil2

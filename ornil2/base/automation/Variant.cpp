/*
 * Holds automation values: Variant is one value with a type tag, SafeArray a block of elements of
 * one type with its bounds. A Variant keeps whole numbers in int_, real ones in real_, and text,
 * objects and arrays in members of their own; vt_ says which one counts. ChangeType is the centre:
 * SafeArray::Put brings values to the element type through it, and Get builds a Variant again from
 * the stored bytes. ToBus and FromBus translate to and from the smaller set of bus types.
 * Conversions that cannot be done throw a ComError, while SafeArray::Create answers a refused
 * array with null.
 */
#include "ornil2/base/automation/Variant.h"

#include <QString>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "ornil2/base/ArrayBlock.h"

namespace ornil2 {

namespace {

const char* errorName(HRESULT hr) {
    switch (hr) {
    case E_OUTOFMEMORY: return "out of memory";
    case DISP_E_TYPEMISMATCH: return "type mismatch";
    case DISP_E_BADVARTYPE: return "bad variable type";
    case DISP_E_OVERFLOW: return "out of present range";
    case DISP_E_BADINDEX: return "invalid index";
    default: return "failure";
    }
}

bool isIntegerType(VARTYPE t) {
    switch (t) {
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8:
    case VT_INT: case VT_UINT:
        return true;
    default:
        return false;
    }
}

bool isRealType(VARTYPE t) { return t == VT_R4 || t == VT_R8 || t == VT_DATE; }
bool isObjectType(VARTYPE t) { return t == VT_DISPATCH || t == VT_UNKNOWN; }

// The range of an integer type.
void integerRange(VARTYPE t, long double& low, long double& high) {
    switch (t) {
    case VT_I1: low = INT8_MIN; high = INT8_MAX; return;
    case VT_I2: low = INT16_MIN; high = INT16_MAX; return;
    case VT_I4: case VT_INT: low = INT32_MIN; high = INT32_MAX; return;
    case VT_I8: low = INT64_MIN; high = INT64_MAX; return;
    case VT_UI1: low = 0; high = UINT8_MAX; return;
    case VT_UI2: low = 0; high = UINT16_MAX; return;
    case VT_UI4: case VT_UINT: low = 0; high = UINT32_MAX; return;
    default: low = 0; high = UINT64_MAX; return;  // VT_UI8
    }
}

// A value cut to the width of its integer type, as a stored value of that type holds it.
long long cutToType(VARTYPE t, long long v) {
    // VT_UI1 turns 300 into 44, and VT_I1 turns 200 into -56. A VT_BOOL is brought to VARIANT_TRUE
    // or VARIANT_FALSE, whatever nonzero value came in.
    switch (t) {
    case VT_I1: return std::int8_t(v);
    case VT_I2: return std::int16_t(v);
    case VT_I4: case VT_INT: case VT_ERROR: return std::int32_t(v);
    case VT_UI1: return std::uint8_t(v);
    case VT_UI2: return std::uint16_t(v);
    case VT_UI4: case VT_UINT: return std::uint32_t(v);
    case VT_BOOL: return v ? VARIANT_TRUE : VARIANT_FALSE;
    default: return v;  // VT_I8, VT_UI8 (its bits)
    }
}

// Text read as a number in the C locale; false when it is none.
bool parseNumber(const std::u16string& text, long double& value) {
    const QString s = QString::fromStdU16String(text).trimmed();
    if (s.isEmpty()) return false;
    bool ok = false;
    const qlonglong i = s.toLongLong(&ok);
    if (ok) {
        value = i;
        return true;
    }
    const qulonglong u = s.toULongLong(&ok);
    if (ok) {
        value = u;
        return true;
    }
    const double d = s.toDouble(&ok);  // always the C locale
    if (ok) value = d;
    return ok;
}

// std::to_chars gives the fewest digits that read back as the same T. The type counts: 0.1 held as
// float gives "0.1", while the same value widened to double gives "0.10000000149011612".
template <class T>
std::u16string shortestText(T value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::u16string(buffer, result.ptr);
}

std::u16string asciiText(const std::string& s) { return std::u16string(s.begin(), s.end()); }

template <class T>
T load(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void store(std::uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

} // namespace

ComError::ComError(HRESULT hr) : hr_(hr) {
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "automation error 0x%08X: %s", unsigned(hr), errorName(hr));
    text_ = buffer;
}

// --- SafeArray ---------------------------------------------------------------------------------

std::size_t SafeArray::ElementSize(VARTYPE t) {
    switch (t) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_I8: case VT_UI8: case VT_R8: case VT_DATE: return 8;
    default: return 0;
    }
}

SafeArray::SafeArray(VARTYPE elementType, std::vector<SafeArrayBound> bounds, std::size_t count)
    : elementType_(elementType), bounds_(std::move(bounds)), count_(count) {
    // Just one store is filled: raw_ with zero bytes for numbers, items_ with Variants for the
    // rest. The blank carries the element type, so a VT_BSTR element that was never set already
    // reads as an empty text of that type.
    if (IsNumberElement(elementType_)) {
        raw_.assign(count_ * ElementSize(), 0);
    } else {
        Variant blank;
        if (elementType_ != VT_VARIANT) blank.SetType(elementType_);
        items_.assign(count_, blank);
    }
}

SafeArray::SafeArray(const SafeArray& other) = default;
SafeArray::~SafeArray() = default;

std::unique_ptr<SafeArray> SafeArray::Create(VARTYPE elementType, std::vector<SafeArrayBound> bounds) {
    const bool held = IsNumberElement(elementType) || elementType == VT_BSTR || elementType == VT_VARIANT ||
                      isObjectType(elementType);
    if (!held || bounds.empty()) return nullptr;
    // Counted in double because a product of whole numbers could wrap: four bounds of 65536 make
    // 2^64, which is 0 in 64 bits. The conversion to size_t waits until FitsBlock has agreed.
    double count = 1;
    for (const SafeArrayBound& b : bounds) count *= double(b.cElements);
    const std::size_t itemSize = IsNumberElement(elementType) ? ElementSize(elementType) : sizeof(Variant);
    if (!ArrayBlock::FitsBlock(count, itemSize)) return nullptr;
    return std::unique_ptr<SafeArray>(new SafeArray(elementType, std::move(bounds), std::size_t(count)));
}

SafeArrayBound SafeArray::Bound(unsigned dim) const {
    return dim >= 1 && dim <= bounds_.size() ? bounds_[dim - 1] : SafeArrayBound{};
}

Variant SafeArray::Get(std::size_t i) const {
    if (!IsNumberElement(elementType_)) return items_[i];
    const std::uint8_t* p = raw_.data() + i * ElementSize();
    switch (elementType_) {
    case VT_I1: return Variant::OfInteger(VT_I1, load<std::int8_t>(p));
    case VT_UI1: return Variant::OfInteger(VT_UI1, load<std::uint8_t>(p));
    case VT_I2: return Variant::OfInteger(VT_I2, load<std::int16_t>(p));
    case VT_BOOL: return Variant::OfInteger(VT_BOOL, load<std::int16_t>(p));
    case VT_UI2: return Variant::OfInteger(VT_UI2, load<std::uint16_t>(p));
    case VT_I4: case VT_INT: case VT_ERROR: return Variant::OfInteger(elementType_, load<std::int32_t>(p));
    case VT_UI4: case VT_UINT: return Variant::OfInteger(elementType_, load<std::uint32_t>(p));
    // A VT_UI8 travels as its bits: 2^64 - 1 is loaded as -1 and cast back to unsigned where its
    // size matters.
    case VT_I8: case VT_UI8: return Variant::OfInteger(elementType_, load<std::int64_t>(p));
    case VT_R4: return Variant::OfReal(VT_R4, load<float>(p));
    default: return Variant::OfReal(elementType_, load<double>(p));  // VT_R8, VT_DATE
    }
}

void SafeArray::Put(std::size_t i, const Variant& value) {
    if (i >= count_) throw ComError(DISP_E_BADINDEX);
    if (elementType_ == VT_VARIANT) {
        items_[i] = value;
        return;
    }
    // Converts before touching the store, so a value that cannot be converted throws and leaves
    // the element as it was.
    Variant converted = value.ChangeType(elementType_);
    if (!IsNumberElement(elementType_)) {
        items_[i] = std::move(converted);
        return;
    }
    std::uint8_t* p = raw_.data() + i * ElementSize();
    const long long n = converted.Integer();
    // Signed and unsigned types of one width share a store: -1 as VT_I2 is written as 0xFFFF, and
    // Get reads it back through int16_t as -1.
    switch (elementType_) {
    case VT_I1: case VT_UI1: store(p, std::uint8_t(n)); return;
    case VT_I2: case VT_UI2: case VT_BOOL: store(p, std::uint16_t(n)); return;
    case VT_I4: case VT_INT: case VT_ERROR: case VT_UI4: case VT_UINT: store(p, std::uint32_t(n)); return;
    case VT_I8: case VT_UI8: store(p, std::int64_t(n)); return;
    case VT_R4: store(p, float(converted.Real())); return;
    default: store(p, converted.Real()); return;
    }
}

Variant& SafeArray::Item(std::size_t i) { return items_[i]; }
const Variant& SafeArray::Item(std::size_t i) const { return items_[i]; }

bool SafeArray::operator==(const SafeArray& other) const {
    if (elementType_ != other.elementType_ || bounds_.size() != other.bounds_.size() || raw_ != other.raw_ ||
        items_ != other.items_)
        return false;
    // Equal contents are not enough: a 2 by 3 array differs from a 3 by 2 one, and a different
    // lower bound counts as well.
    for (std::size_t d = 0; d < bounds_.size(); ++d)
        if (bounds_[d].cElements != other.bounds_[d].cElements || bounds_[d].lLbound != other.bounds_[d].lLbound)
            return false;
    return true;
}

// --- Variant -----------------------------------------------------------------------------------

Variant::Variant(const Variant& other)
    : vt_(other.vt_), int_(other.int_), real_(other.real_), text_(other.text_), object_(other.object_),
      array_(other.array_ ? std::make_unique<SafeArray>(*other.array_) : nullptr) {}

Variant& Variant::operator=(const Variant& other) {
    if (this != &other) {
        // The copy is complete before the old contents go. This keeps the target whole when
        // copying throws, and lets a Variant take over an element of its own array.
        Variant copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Variant::~Variant() = default;

Variant::Variant(std::unique_ptr<SafeArray> array) { SetArray(std::move(array)); }

void Variant::SetArray(std::unique_ptr<SafeArray> array) {
    // Reads the element type before the move empties the pointer, and comes before array_ is set
    // because SetType wipes the whole value.
    SetType(array ? VARTYPE(VT_ARRAY | array->ElementType()) : VARTYPE(VT_EMPTY));
    array_ = std::move(array);
}

void Variant::SetType(VARTYPE type) {
    *this = Variant();
    vt_ = type;
}

Variant Variant::OfInteger(VARTYPE type, long long value) {
    if (!isIntegerType(type) && type != VT_BOOL && type != VT_ERROR) throw ComError(DISP_E_BADVARTYPE);
    Variant v;
    v.vt_ = type;
    v.int_ = cutToType(type, value);
    return v;
}

Variant Variant::OfReal(VARTYPE type, double value) {
    if (!isRealType(type)) throw ComError(DISP_E_BADVARTYPE);
    Variant v;
    v.vt_ = type;
    v.real_ = type == VT_R4 ? double(float(value)) : value;
    return v;
}

Variant Variant::Null() {
    Variant v;
    v.vt_ = VT_NULL;
    return v;
}

Variant Variant::ChangeType(VARTYPE to) const {
    // The order of the checks decides the result. The same type comes back even for arrays and
    // VT_NULL, and VT_EMPTY can be reached from every type; after that an unsupported target gives
    // DISP_E_BADVARTYPE before the source is looked at.
    if (to == vt_) return *this;
    if (to == VT_EMPTY) return Variant();
    const bool targetNumber = isIntegerType(to) || isRealType(to) || to == VT_BOOL;
    if (!targetNumber && to != VT_BSTR && !isObjectType(to) && to != VT_NULL && to != VT_ERROR)
        throw ComError(DISP_E_BADVARTYPE);
    if (IsArray() || vt_ == VT_NULL || vt_ == VT_ERROR || to == VT_NULL || to == VT_ERROR)
        throw ComError(DISP_E_TYPEMISMATCH);

    if (isObjectType(to)) {
        if (vt_ != VT_EMPTY && !isObjectType(vt_)) throw ComError(DISP_E_TYPEMISMATCH);
        // An empty value becomes an object type with no object; between VT_DISPATCH and VT_UNKNOWN
        // only the tag changes.
        Variant v(object_);
        v.vt_ = to;
        return v;
    }
    if (isObjectType(vt_)) throw ComError(DISP_E_TYPEMISMATCH);

    if (to == VT_BSTR) {
        if (vt_ == VT_EMPTY) return Variant(u"");
        if (vt_ == VT_BOOL) return Variant(int_ ? u"True" : u"False");
        if (vt_ == VT_UI8) return Variant(asciiText(std::to_string((unsigned long long)int_)));
        if (isIntegerType(vt_)) return Variant(asciiText(std::to_string(int_)));
        if (vt_ == VT_R4) return Variant(shortestText(float(real_)));
        // VT_DATE ends here too and gives its number, not a calendar date.
        return Variant(shortestText(real_));
    }

    // A number from a number, text or nothing.
    long double x = 0;
    if (vt_ == VT_BSTR) {
        // The words are tried first; other text has to be a number, so "2" gives true, "0" gives
        // false and "abc" throws.
        if (to == VT_BOOL) {
            const QString word = QString::fromStdU16String(text_).trimmed();
            if (word.compare(u"true", Qt::CaseInsensitive) == 0) return Variant(true);
            if (word.compare(u"false", Qt::CaseInsensitive) == 0) return Variant(false);
        }
        if (!parseNumber(text_, x)) throw ComError(DISP_E_TYPEMISMATCH);
    } else if (vt_ == VT_UI8) {
        x = (unsigned long long)int_;
    } else if (isIntegerType(vt_) || vt_ == VT_BOOL) {
        x = int_;
    } else if (isRealType(vt_)) {
        x = real_;
    } else if (vt_ != VT_EMPTY) {
        throw ComError(DISP_E_TYPEMISMATCH);
    }

    // For VT_EMPTY x is still 0, so it becomes false here and zero below.
    if (to == VT_BOOL) return Variant(x != 0);
    if (isRealType(to)) {
        // Infinity and NaN pass, since float has them; only a finite value beyond the reach of
        // float is an overflow.
        if (to == VT_R4 && std::isfinite(x) && std::fabs(x) > FLT_MAX) throw ComError(DISP_E_OVERFLOW);
        return OfReal(to, double(x));
    }
    long double low = 0, high = 0;
    integerRange(to, low, high);
    // Rounds before the range check: for VT_UI1 255.4 becomes 255 and fits, 255.5 becomes 256 and
    // overflows, and 2.5 becomes 2. NaN needs its own test because both comparisons are false for
    // it.
    const long double rounded = std::nearbyint(x);  // the default rounding: half to even
    if (std::isnan(rounded) || rounded < low || rounded > high) throw ComError(DISP_E_OVERFLOW);
    // Above INT64_MAX a direct cast to long long would be undefined; going through unsigned keeps
    // the bits.
    return OfInteger(to, to == VT_UI8 ? (long long)(unsigned long long)rounded : (long long)rounded);
}

bool Variant::operator==(const Variant& other) const {
    // No conversion takes place: 5 as VT_I2 and 5 as VT_I4 differ. VT_EMPTY and VT_NULL have no
    // value of their own and reach the last line, which compares int_.
    if (vt_ != other.vt_) return false;
    if (IsArray()) return array_ && other.array_ ? *array_ == *other.array_ : !array_ && !other.array_;
    if (vt_ == VT_BSTR) return text_ == other.text_;
    if (isObjectType(vt_)) return object_ == other.object_;
    if (isRealType(vt_)) return real_ == other.real_;
    return int_ == other.int_;
}

outside::bosimple::Variant Variant::ToBus() const {
    using Bus = outside::bosimple::Variant;
    if (vt_ == VT_EMPTY) return Bus();
    if (vt_ == VT_BOOL) return Bus(int_ != 0);
    if (vt_ == VT_BSTR) return Bus(QString::fromStdU16String(text_));
    if (isObjectType(vt_)) return Bus(object_);
    if (isRealType(vt_)) return Bus(real_);
    if (isIntegerType(vt_)) {
        // A VT_UI8 with a negative int_ is above INT64_MAX. Whole numbers outside 32 bits go as
        // double: 3000000000 becomes 3000000000.0, and above 2^53 the last digits may be lost.
        if (vt_ == VT_UI8 && int_ < 0) return Bus(double((unsigned long long)int_));
        if (int_ >= INT32_MIN && int_ <= INT32_MAX) return Bus(std::int32_t(int_));
        return Bus(double(int_));
    }
    throw ComError(DISP_E_TYPEMISMATCH);
}

Variant Variant::FromBus(const outside::bosimple::Variant& value) {
    using Type = outside::bosimple::Variant::Type;
    // The exact type does not survive the way over the bus: a VT_DATE sent by ToBus arrives as
    // Type::Double and becomes a plain real number here.
    switch (value.type()) {
    case Type::Empty: return Variant();
    case Type::Bool: return Variant(value.toBool());
    case Type::Int: return Variant(value.toInt());
    case Type::Double: return Variant(value.toDouble());
    case Type::String: return Variant(value.toString().toStdU16String());
    case Type::Object: return Variant(value.toObject());
    default: throw ComError(DISP_E_TYPEMISMATCH);
    }
}

} // namespace ornil2

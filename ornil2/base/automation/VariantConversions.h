#pragma once
// Moving data between automation values and the library's arrays and geometry, as the host's automation
// interface needs them. Points travel as flat arrays of doubles: x, y, x, y, ...
//
// Array types and their automation element types: SArray of double VT_R8, of 16-bit short VT_BOOL
// (VARIANT_BOOL values), of 32-bit long VT_I4 (reading also takes VT_UI4, VT_INT, VT_UINT), of unsigned
// char VT_UI1 or VT_I1, of points VT_R8 (two doubles a point), of font handles VT_DISPATCH (font
// objects); RPArray/PArray of variants VT_VARIANT and of texts VT_BSTR. Reading takes one-dimensional
// arrays only, with any lower bound. Functions returning int report failure by 0; an output array
// emptied before a failing step stays empty. Conversions of single values raise ComError.
#include <cstdint>

#include "ornil2/base/PArray.h"
#include "ornil2/base/SArray.h"
#include "ornil2/base/automation/Variant.h"
#include "ornil2/base/options/SystemVariables.h"
#include "outside/ornil1/String.h"
#include "outside/quetra/Matrix.h"
#include "outside/quetra/Points.h"

namespace ornil2 {

using outside::quetra::QgCartPoint;
using outside::quetra::QgMatrix;

// A font handed through automation: an object that answers the font interface with its logical font.
// A host's own font objects derive from it.
class FontDispatch : public Dispatch {
public:
    explicit FontDispatch(const LOGFONTW& font) : font_(font) {}
    // False when the object has no usable font.
    virtual bool GetLogFont(LOGFONTW& font) const {
        font = font_;
        return true;
    }

private:
    LOGFONTW font_;
};

// Points.
// The variant becomes a VT_R8 vector of 2 (lower bound 0): x, y. 1.
int TransformMbCartPointToVariant(Variant& variant, const QgCartPoint& point);
// x from the element at the lower bound of a one-dimensional array, y from the one at its upper bound,
// each converted to a double; 0 for fewer than 2 elements, no array, or elements that are no numbers.
int TransformVariantToMbCartPoint(QgCartPoint& point, const Variant& variant);
// The variant becomes a VT_ARRAY | VT_R8 vector of 2 x count doubles from index 0, each point moved by
// the matrix first when one is given that is not the identity. 0 for no points.
int FillSafeArray(Variant& variant, const SArray<QgCartPoint>& points, const QgMatrix* matrix = nullptr);
// 0 unless the variant is VT_ARRAY | VT_R8, one-dimensional, with an even count above 0; the points are
// emptied first and get count / 2 points (element 2i, element 2i + 1), each moved by the matrix as above.
int FillMbCartPointArray(const Variant& variant, SArray<QgCartPoint>& points, const QgMatrix* matrix = nullptr);

// Arrays to variants: 0 for an empty array; otherwise the variant becomes a vector (lower bound 0) of
// the array's element type holding a copy of each item; 1.
int CopySArrayToVariant(const SArray<double>& items, Variant& variant);
int CopySArrayToVariant(const SArray<std::int16_t>& items, Variant& variant);
int CopySArrayToVariant(const SArray<std::int32_t>& items, Variant& variant);
// Null items become VT_EMPTY elements.
int CopySArrayToVariant(const RPArray<Variant>& items, Variant& variant);
// Any array the variant holds is dropped first; an empty list then gives 1 with the variant's type
// left as it was; otherwise the variant becomes a VT_ARRAY | VT_BSTR vector of copies (null items
// empty texts); 1.
int FillBSTRSafeArray(Variant& variant, const RPArray<outside::ornil1::string>& strings);

// Variants to arrays.
// VT_EMPTY, VT_BSTR and VT_ARRAY | VT_BSTR empty the list first; a text adds one item, a
// one-dimensional array one item an element; 1. Any other type: 1 with the list unchanged.
int FillStrArray(const Variant& variant, PArray<outside::ornil1::string>& strings);
// VT_ARRAY | VT_VARIANT: the list is emptied and gets a copy of each element of a one-dimensional
// array; 1. Any other variant: a copy of it is appended (nothing emptied); 1.
int CopyVariantToSArray(const Variant& variant, PArray<Variant>& items);
// VT_ARRAY | VT_DISPATCH with at least one element, or a single VT_DISPATCH: each element that is a
// FontDispatch with a usable font adds a new font made from its logical font (the caller owns the fonts
// and deletes them); others are skipped; 1. Anything else: 0.
int CopyVariantToSArray(const Variant& variant, SArray<HFONT>& fonts);
// Number arrays. The accepted element type T: short VT_BOOL; double VT_R8; unsigned char VT_UI1 for a
// VT_ARRAY | VT_UI1 variant, else VT_I1; long the variant's own type when it is (without VT_ARRAY) one of
// VT_I4, VT_UI4, VT_INT, VT_UINT, else 0 at once.
// - VT_ARRAY | T: a one-dimensional array of at least one element replaces the items (else 0); 1. An
//   unsigned element beyond the long range raises ComError (DISP_E_OVERFLOW), the items unchanged.
// - the single type T: the value converted to the item type is appended; 0 (raises ComError when it
//   does not convert).
// - anything else: 0.
int CopyVariantToSArray(const Variant& variant, SArray<std::int16_t>& items);
int CopyVariantToSArray(const Variant& variant, SArray<double>& items);
int CopyVariantToSArray(const Variant& variant, SArray<unsigned char>& items);
int CopyVariantToSArray(const Variant& variant, SArray<std::int32_t>& items);

// 1 when the type (without VT_ARRAY when isArray) is VT_I4, VT_UI4, VT_INT or VT_UINT, else 0.
int IsInt(VARTYPE type, bool isArray);

} // namespace ornil2

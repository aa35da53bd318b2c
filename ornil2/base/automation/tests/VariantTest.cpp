// Automation values: conversions of single values, the array and point conversions of the host's automation
// interface, and the stream form.
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "ornil2/base/automation/VariantConversions.h"
#include "ornil2/base/automation/VariantStream.h"
#include "platform/testing/RussianLocale.h"

namespace ornil2 {
namespace {

namespace o1 = outside::ornil1;

// The index of Put counts from 0 whatever the lower bound is: with bound 5 and the values 7 and 8
// the calls are Put(0) and Put(1).
Variant vectorOf(VARTYPE type, std::int32_t lowerBound, const std::vector<Variant>& values) {
    auto array = SafeArray::CreateVector(type, lowerBound, unsigned(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) array->Put(i, values[i]);
    return Variant(std::move(array));
}

// Turns a thrown ComError into its code, so a refusal can be compared like a value. S_OK means
// that nothing was thrown; an exception of another type passes through and fails the test.
HRESULT errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const ComError& e) {
        return e.Error();
    }
    return S_OK;
}

// --- Points -----------------------------------------------------------------------------------------

TEST(AutomationPoints, APointGoesThroughAVariantAndBack) {
    Variant v;
    EXPECT_EQ(TransformMbCartPointToVariant(v, QgCartPoint(1.5, -2)), 1);
    EXPECT_EQ(v.Type(), VT_ARRAY | VT_R8);
    EXPECT_EQ(v.Array()->LBound(1), 0);
    QgCartPoint p;
    EXPECT_EQ(TransformVariantToMbCartPoint(p, v), 1);
    EXPECT_EQ(p, QgCartPoint(1.5, -2));

    // Three numbers: x the first, y the last; integers are numbers too.
    EXPECT_EQ(TransformVariantToMbCartPoint(p, vectorOf(VT_R8, 0, {1.0, 2.0, 3.0})), 1);
    EXPECT_EQ(p, QgCartPoint(1, 3));
    EXPECT_EQ(TransformVariantToMbCartPoint(p, vectorOf(VT_I4, 5, {7, 8})), 1);
    EXPECT_EQ(p, QgCartPoint(7, 8));
    // A marker value: the three refusals below, for one number, a single value and texts, must
    // leave the point as it is.
    p = QgCartPoint(9, 9);
    EXPECT_EQ(TransformVariantToMbCartPoint(p, vectorOf(VT_R8, 0, {1.0})), 0);
    EXPECT_EQ(TransformVariantToMbCartPoint(p, Variant(2.0)), 0);
    EXPECT_EQ(TransformVariantToMbCartPoint(p, vectorOf(VT_BSTR, 0, {u"a", u"b"})), 0);
    EXPECT_EQ(p, QgCartPoint(9, 9));
}

TEST(AutomationPoints, PointListsBecomeFlatNumbersMovedByAMatrixThatIsNotTheIdentity) {
    SArray<QgCartPoint> points;
    points.Add(QgCartPoint(1, 2));
    points.Add(QgCartPoint(3, 4));
    Variant v;
    const QgMatrix identity;
    // An identity matrix leaves the coordinates alone. The numbers lie flat as x, y, x, y, so two
    // points take four doubles.
    ASSERT_EQ(FillSafeArray(v, points, &identity), 1);
    ASSERT_EQ(v.Array()->Count(), 4u);
    const double* d = reinterpret_cast<const double*>(v.Array()->Data());
    EXPECT_EQ(std::vector<double>(d, d + 4), (std::vector<double>{1, 2, 3, 4}));

    QgMatrix move;
    // Each point is shifted before it is stored: (1, 2) becomes 11, 22 and (3, 4) becomes 13, 24.
    move.Move(10, 20);
    ASSERT_EQ(FillSafeArray(v, points, &move), 1);
    d = reinterpret_cast<const double*>(v.Array()->Data());
    EXPECT_EQ(std::vector<double>(d, d + 4), (std::vector<double>{11, 22, 13, 24}));

    SArray<QgCartPoint> back;
    // Without a matrix nothing is undone: the points come back as stored, already moved.
    ASSERT_EQ(FillMbCartPointArray(v, back, nullptr), 1);
    ASSERT_EQ(back.Count(), 2u);
    EXPECT_EQ(back[1], QgCartPoint(13, 24));
    EXPECT_EQ(FillSafeArray(v, SArray<QgCartPoint>()), 0);
}

TEST(AutomationPoints, OnlyEvenNonEmptyVectorsOfDoublesGivePoints) {
    SArray<QgCartPoint> points;
    // Stands in the list to show that a refused vector leaves it alone and that an accepted one
    // replaces it: after four doubles the list holds two points, not three.
    points.Add(QgCartPoint(5, 5));
    EXPECT_EQ(FillMbCartPointArray(vectorOf(VT_R8, 0, {1.0, 2.0, 3.0}), points), 0);
    // Integers are refused here, although TransformVariantToMbCartPoint takes them for a single
    // point.
    EXPECT_EQ(FillMbCartPointArray(vectorOf(VT_I4, 0, {1, 2}), points), 0);
    EXPECT_EQ(points.Count(), 1u) << "untouched when refused";
    // Lower bound 1, four elements: two points.
    ASSERT_EQ(FillMbCartPointArray(vectorOf(VT_R8, 1, {1.0, 2.0, 3.0, 4.0}), points), 1);
    ASSERT_EQ(points.Count(), 2u);
    EXPECT_EQ(points[0], QgCartPoint(1, 2));
    EXPECT_EQ(points[1], QgCartPoint(3, 4));
}

// --- Arrays and variants ---------------------------------------------------------------------------

TEST(AutomationArrays, ArraysBecomeVectorsOfTheirElementType) {
    Variant v(u"kept");
    // An empty source gives 0 and leaves the variant, unlike FillBSTRSafeArray at the end of this
    // test, which gives 1 and drops the array.
    EXPECT_EQ(CopySArrayToVariant(SArray<double>(), v), 0);
    EXPECT_EQ(v, Variant(u"kept"));

    SArray<std::int16_t> flags;
    flags.Add(VARIANT_TRUE);
    flags.Add(VARIANT_FALSE);
    ASSERT_EQ(CopySArrayToVariant(flags, v), 1);
    EXPECT_EQ(v.Type(), VT_ARRAY | VT_BOOL);
    EXPECT_EQ(v.Array()->Get(0).Integer(), VARIANT_TRUE);

    SArray<std::int32_t> longs;
    longs.Add(-7);
    ASSERT_EQ(CopySArrayToVariant(longs, v), 1);
    EXPECT_EQ(v, vectorOf(VT_I4, 0, {-7}));

    RPArray<Variant> items;
    // A local object whose address goes into the list, so the list must not own it; the variant
    // array gets a value equal to it. A null entry becomes an empty element, so positions are
    // kept.
    Variant text(u"a");
    items.Add(&text);
    items.Add(nullptr);
    ASSERT_EQ(CopySArrayToVariant(items, v), 1);
    EXPECT_EQ(v.Type(), VT_ARRAY | VT_VARIANT);
    EXPECT_EQ(v.Array()->Item(0), text);
    EXPECT_EQ(v.Array()->Item(1).Type(), VT_EMPTY);

    PArray<o1::string> strings;
    strings.Add(new o1::string(u"один"));
    strings.Add(nullptr);
    ASSERT_EQ(FillBSTRSafeArray(v, strings), 1);
    EXPECT_EQ(v, vectorOf(VT_BSTR, 0, {u"один", u""}));
    // An empty list drops the array and keeps the type.
    ASSERT_EQ(FillBSTRSafeArray(v, PArray<o1::string>()), 1);
    EXPECT_EQ(v.Type(), VT_ARRAY | VT_BSTR);
    EXPECT_EQ(v.Array(), nullptr);
}

// The result tells whether a vector replaced the list, not whether something was added: a single
// value that converts is appended and still gives 0.
TEST(AutomationArrays, LongsTakeVectorsWholeAndSingleValuesConverted) {
    SArray<std::int32_t> longs;
    EXPECT_EQ(CopyVariantToSArray(Variant(2.5), longs), 0);
    EXPECT_EQ(longs.Count(), 0u);
    EXPECT_EQ(CopyVariantToSArray(Variant(5), longs), 0);
    ASSERT_EQ(longs.Count(), 1u);
    EXPECT_EQ(longs[0], 5);
    EXPECT_EQ(CopyVariantToSArray(vectorOf(VT_I4, 1, {1, 2, 3}), longs), 1);
    EXPECT_EQ(longs, SArray<std::int32_t>(std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(CopyVariantToSArray(vectorOf(VT_I4, 0, {}), longs), 0);
    EXPECT_EQ(CopyVariantToSArray(Variant::OfInteger(VT_UINT, 9), longs), 0);
    // Index 3 shows two things: the empty vector before left the three numbers in place, and the
    // single VT_UINT went in behind them.
    EXPECT_EQ(longs[3], 9);

    // 4000000000 is above 2147483647, the largest signed 32-bit number. The refusal is thrown
    // rather than returned, both for a single value and for an element of a vector.
    EXPECT_EQ(errorOf([&] { CopyVariantToSArray(Variant::OfInteger(VT_UI4, 4000000000LL), longs); }), DISP_E_OVERFLOW);
    EXPECT_EQ(errorOf([&] { CopyVariantToSArray(vectorOf(VT_UI4, 0, {Variant::OfInteger(VT_UI4, 4000000000LL)}), longs); }),
              DISP_E_OVERFLOW);
    EXPECT_EQ(longs.Count(), 4u) << "a refused value adds nothing";
    EXPECT_EQ(CopyVariantToSArray(vectorOf(VT_UI4, 0, {Variant::OfInteger(VT_UI4, 12)}), longs), 1);
    EXPECT_EQ(longs[0], 12);
}

TEST(AutomationArrays, ShortsDoublesAndBytesAcceptTheirOwnElementTypes) {
    SArray<std::int16_t> shorts;
    EXPECT_EQ(CopyVariantToSArray(vectorOf(VT_BOOL, 0, {true, false}), shorts), 1);
    EXPECT_EQ(shorts, SArray<std::int16_t>(std::vector<std::int16_t>{-1, 0}));
    EXPECT_EQ(CopyVariantToSArray(Variant(true), shorts), 0);
    EXPECT_EQ(shorts.Count(), 3u);
    // A VT_I2 vector is not taken, though its elements are 16 bits wide like those of VT_BOOL.
    EXPECT_EQ(CopyVariantToSArray(vectorOf(VT_I2, 0, {std::int16_t(1)}), shorts), 0);

    SArray<double> doubles;
    EXPECT_EQ(CopyVariantToSArray(vectorOf(VT_R8, 0, {0.5, 1.5}), doubles), 1);
    EXPECT_EQ(doubles.Count(), 2u);
    EXPECT_EQ(CopyVariantToSArray(Variant(2), doubles), 0);
    EXPECT_EQ(doubles.Count(), 2u);

    SArray<unsigned char> bytes;
    EXPECT_EQ(CopyVariantToSArray(vectorOf(VT_UI1, 0, {std::uint8_t(200)}), bytes), 1);
    EXPECT_EQ(bytes[0], 200);
    // A signed byte fits while it is not negative: 5 is appended, -5 overflows.
    EXPECT_EQ(CopyVariantToSArray(Variant::OfInteger(VT_I1, 5), bytes), 0);
    EXPECT_EQ(bytes[1], 5);
    EXPECT_EQ(errorOf([&] { CopyVariantToSArray(Variant::OfInteger(VT_I1, -5), bytes); }), DISP_E_OVERFLOW);
}

TEST(AutomationArrays, TextsAndVariantsTakeVectorsOfAnyLowerBound) {
    PArray<o1::string> strings;
    strings.Add(new o1::string(u"old"));
    EXPECT_EQ(FillStrArray(Variant(4), strings), 1);
    ASSERT_EQ(strings.Count(), 1u) << "another type leaves the list";
    EXPECT_EQ(FillStrArray(vectorOf(VT_BSTR, 1, {u"a", u"b", u"c", u"d"}), strings), 1);
    ASSERT_EQ(strings.Count(), 4u);
    EXPECT_EQ(strings[3]->u16(), u"d");
    // A single text replaces the list and an empty variant clears it, while the list of variants
    // below appends single values.
    EXPECT_EQ(FillStrArray(Variant(u"один"), strings), 1);
    ASSERT_EQ(strings.Count(), 1u);
    EXPECT_EQ(strings[0]->u16(), u"один");
    EXPECT_EQ(FillStrArray(Variant(), strings), 1);
    EXPECT_EQ(strings.Count(), 0u);

    PArray<Variant> items;
    EXPECT_EQ(CopyVariantToSArray(Variant(1.5), items), 1);
    EXPECT_EQ(CopyVariantToSArray(Variant(u"x"), items), 1);
    EXPECT_EQ(items.Count(), 2u) << "single values are appended";
    // The vector replaces the two appended values. Lower bound 1 does not shift the positions, so
    // index 1 holds the second element.
    EXPECT_EQ(CopyVariantToSArray(vectorOf(VT_VARIANT, 1, {1, u"two", 3.0, Variant()}), items), 1);
    ASSERT_EQ(items.Count(), 4u);
    EXPECT_EQ(*items[1], Variant(u"two"));
}

TEST(AutomationArrays, FontObjectsBecomeNewFontsOthersAreSkipped) {
    LOGFONTW lf;
    lf.lfHeight = -13;
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = 1;
    std::memcpy(lf.lfFaceName, u"Arial", 6 * sizeof(char16_t));
    struct Other : Dispatch {};
    // Three places with two filled: the last keeps its initial empty state and must be passed over
    // like the object that is not a font.
    auto array = SafeArray::CreateVector(VT_DISPATCH, 0, 3);
    array->Put(0, Variant(DispatchRef(std::make_shared<FontDispatch>(lf))));
    array->Put(1, Variant(DispatchRef(std::make_shared<Other>())));
    const Variant fonts(std::move(array));

    SArray<HFONT> handles;
    EXPECT_EQ(CopyVariantToSArray(fonts, handles), 1);
    ASSERT_EQ(handles.Count(), 1u);
    EXPECT_EQ(std::u16string(handles[0]->logFont.lfFaceName), u"Arial");
    EXPECT_EQ(handles[0]->font.family(), u"Arial");
    EXPECT_EQ(handles[0]->font.pixelSize(), 13);
    EXPECT_TRUE(handles[0]->font.bold());
    EXPECT_TRUE(handles[0]->font.italic());
    // A single font object is appended and gives 1, unlike the single numbers above, which give 0.
    EXPECT_EQ(CopyVariantToSArray(Variant(DispatchRef(std::make_shared<FontDispatch>(lf))), handles), 1);
    EXPECT_EQ(handles.Count(), 2u);
    EXPECT_EQ(CopyVariantToSArray(Variant(u"Arial"), handles), 0);
    // The conversion makes new fonts and the list holds bare pointers, so the caller deletes them.
    for (HFONT f : handles) delete f;
}

// The second argument decides whether an array type counts: VT_ARRAY with VT_UI4 is accepted with
// true and refused with false. A 16-bit type is not one of the long types.
TEST(AutomationArrays, IsIntNamesTheLongTypes) {
    EXPECT_EQ(IsInt(VT_I4, false), 1);
    EXPECT_EQ(IsInt(VT_UINT, false), 1);
    EXPECT_EQ(IsInt(VT_ARRAY | VT_UI4, true), 1);
    EXPECT_EQ(IsInt(VT_ARRAY | VT_UI4, false), 0);
    EXPECT_EQ(IsInt(VT_I2, false), 0);
}

// --- Single values ---------------------------------------------------------------------------------

struct ChangeCase {
    // Also the source of the test's name, so two entries must still differ after the name function
    // below has replaced spaces.
    const char* what;
    Variant from;
    VARTYPE to;
    Variant expected;  // VT_ERROR with the HRESULT when the conversion fails
};

// Lets one table column hold both outcomes; because of this, a conversion that succeeds with a
// VT_ERROR value cannot be listed.
Variant fails(HRESULT hr) { return Variant::OfInteger(VT_ERROR, hr); }

class ChangeTypeTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangeTypeTest, FollowsTheStatedRules) {
    const ChangeCase& c = GetParam();
    if (c.expected.Type() == VT_ERROR) {
        EXPECT_EQ(errorOf([&] { c.from.ChangeType(c.to); }), c.expected.Integer());
    } else {
        EXPECT_EQ(c.from.ChangeType(c.to), c.expected);
    }
}

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2. 70000 exceeds 32767,
// the limit of VT_I2. 18446744073709551615 is 2^64 - 1, the same 64 bits as -1, which is how the
// expected value is written. 0.1f gives the short text 0.1 and not the digits of its double value.
// Blank text is a type mismatch, whereas an empty variant is zero.
INSTANTIATE_TEST_SUITE_P(Table, ChangeTypeTest, ::testing::Values(
    ChangeCase{"ui4 fits i4", Variant::OfInteger(VT_UI4, 7), VT_I4, Variant(7)},
    ChangeCase{"ui4 beyond i4", Variant::OfInteger(VT_UI4, 4000000000LL), VT_I4, fails(DISP_E_OVERFLOW)},
    ChangeCase{"negative to unsigned", Variant(-1), VT_UI4, fails(DISP_E_OVERFLOW)},
    ChangeCase{"half to even down", Variant(2.5), VT_I4, Variant(2)},
    ChangeCase{"half to even up", Variant(3.5), VT_I2, Variant(std::int16_t(4))},
    ChangeCase{"negative half", Variant(-2.5), VT_I4, Variant(-2)},
    ChangeCase{"nan", Variant(std::nan("")), VT_I4, fails(DISP_E_OVERFLOW)},
    ChangeCase{"double beyond float", Variant(1e300), VT_R4, fails(DISP_E_OVERFLOW)},
    ChangeCase{"true is minus one", Variant(true), VT_I4, Variant(-1)},
    ChangeCase{"non-zero is true", Variant(0.25), VT_BOOL, Variant(true)},
    ChangeCase{"empty is zero", Variant(), VT_R8, Variant(0.0)},
    ChangeCase{"empty is no text", Variant(), VT_BSTR, Variant(u"")},
    ChangeCase{"text with a point", Variant(u" 2.5 "), VT_R8, Variant(2.5)},
    ChangeCase{"text with a comma", Variant(u"2,5"), VT_R8, fails(DISP_E_TYPEMISMATCH)},
    ChangeCase{"text exponent", Variant(u"1e3"), VT_I4, Variant(1000)},
    ChangeCase{"text beyond", Variant(u"70000"), VT_I2, fails(DISP_E_OVERFLOW)},
    ChangeCase{"empty text", Variant(u"  "), VT_I4, fails(DISP_E_TYPEMISMATCH)},
    ChangeCase{"text true", Variant(u"TRUE"), VT_BOOL, Variant(true)},
    ChangeCase{"big unsigned text", Variant(u"18446744073709551615"), VT_UI8, Variant::OfInteger(VT_UI8, -1)},
    ChangeCase{"real to text", Variant(0.1), VT_BSTR, Variant(u"0.1")},
    ChangeCase{"float to text", Variant(0.1f), VT_BSTR, Variant(u"0.1")},
    ChangeCase{"integer to text", Variant(-42), VT_BSTR, Variant(u"-42")},
    ChangeCase{"bool to text", Variant(false), VT_BSTR, Variant(u"False")},
    ChangeCase{"null", Variant::Null(), VT_I4, fails(DISP_E_TYPEMISMATCH)},
    ChangeCase{"array", vectorOf(VT_I4, 0, {1}), VT_I4, fails(DISP_E_TYPEMISMATCH)},
    ChangeCase{"object to number", Variant(DispatchRef(std::make_shared<Dispatch>())), VT_I4, fails(DISP_E_TYPEMISMATCH)},
    ChangeCase{"to a variant", Variant(1), VT_VARIANT, fails(DISP_E_BADVARTYPE)},
    ChangeCase{"anything to empty", Variant(u"x"), VT_EMPTY, Variant()}),
    [](const auto& info) {
        // The framework accepts letters, digits and underscores in names, so "ui4 fits i4" becomes
        // ui4_fits_i4. The cast to unsigned char keeps isalnum defined for negative char values.
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(AutomationValues, BusValuesConvertForTheKindsThatFit) {
    using Bus = outside::bosimple::Variant;
    const DispatchRef object = std::make_shared<Dispatch>();
    EXPECT_EQ(Variant(7).ToBus(), Bus(7));
    // Beyond the signed 32-bit range, so the number crosses as a double, which holds 4000000000
    // exactly.
    EXPECT_EQ(Variant::OfInteger(VT_UI4, 4000000000LL).ToBus(), Bus(4000000000.0));
    EXPECT_EQ(Variant(true).ToBus(), Bus(true));
    EXPECT_EQ(Variant(u"текст").ToBus(), Bus(QStringLiteral("текст")));
    EXPECT_EQ(Variant(object).ToBus(), Bus(object));
    EXPECT_EQ(Variant().ToBus(), Bus());
    EXPECT_EQ(errorOf([] { vectorOf(VT_R8, 0, {1.0}).ToBus(); }), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(errorOf([] { Variant::Null().ToBus(); }), DISP_E_TYPEMISMATCH);

    for (const Variant& v : {Variant(), Variant(false), Variant(-3), Variant(2.5), Variant(u"я"), Variant(object)})
        EXPECT_EQ(Variant::FromBus(v.ToBus()), v);
    EXPECT_EQ(errorOf([] { Variant::FromBus(Bus(QByteArray("ab"))); }), DISP_E_TYPEMISMATCH);
}

// Conversions must not follow the process's locale.
class RussianLocaleVariant : public suite::testing::RussianLocaleTest {};

// In a Russian locale the decimal sign is a comma and a space groups digits; a conversion that
// used the locale would write 1234,5 and accept the texts that are refused here.
TEST_F(RussianLocaleVariant, NumbersAndTextsUseThePoint) {
    EXPECT_EQ(Variant(1234.5).ChangeType(VT_BSTR), Variant(u"1234.5"));
    EXPECT_EQ(Variant(u"1234.5").ChangeType(VT_R8), Variant(1234.5));
    EXPECT_EQ(errorOf([] { Variant(u"1234,5").ChangeType(VT_R8); }), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(Variant(u"1 234").ChangeType(VT_BSTR), Variant(u"1 234"));
    EXPECT_EQ(errorOf([] { Variant(u"1 234").ChangeType(VT_I4); }), DISP_E_TYPEMISMATCH);
}

// --- Streams ----------------------------------------------------------------------------------------

std::vector<std::uint8_t> written(const Variant& v, bool& ok, std::int32_t version = o1::defaultVersion()) {
    o1::membuf buf;
    o1::writer out(buf, version);
    // The bytes are handed back even when the value was refused, so the tests can check what a
    // refusal leaves in the stream.
    ok = WriteVariant(out, v);
    return buf.bytes();
}

Variant readBack(const std::vector<std::uint8_t>& bytes, bool& ok, bool& good, std::int32_t version = o1::defaultVersion()) {
    o1::membuf buf(bytes);
    o1::reader in(buf, version);
    // Holds text before the read, so a value that is not cleared shows up. ok and good are kept
    // apart because a type without a value part gives false on a stream that stays good.
    Variant v(u"before");
    ok = ReadVariant(in, v);
    good = in.good();
    return v;
}

// Low byte first, as the stream stores numbers: 4 becomes 04 00 00 00.
std::vector<std::uint8_t> le32(std::uint32_t x) { return {std::uint8_t(x), std::uint8_t(x >> 8), std::uint8_t(x >> 16), std::uint8_t(x >> 24)}; }

TEST(VariantStream, ADoubleIsItsTypeAndEightBytes) {
    bool ok = false, good = false;
    const auto bytes = written(Variant(2.5), ok);
    EXPECT_TRUE(ok);
    // Two bytes of type and eight of value; VT_R8 is 5, low byte first.
    ASSERT_EQ(bytes.size(), 10u);
    EXPECT_EQ(bytes[0], 5);
    EXPECT_EQ(bytes[1], 0);
    double d;
    // The value starts at offset 2, where a double may not be aligned, so it is copied out.
    std::memcpy(&d, bytes.data() + 2, 8);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(readBack(bytes, ok, good), Variant(2.5));
    EXPECT_TRUE(ok && good);
}

TEST(VariantStream, ANumberVectorIsItsCountsSizeAndData) {
    bool ok = false, good = false;
    const Variant v = vectorOf(VT_R8, 0, {1.0, 2.0, 3.0, 4.0});
    const auto bytes = written(v, ok);
    EXPECT_TRUE(ok);
    // VT_ARRAY | VT_R8 is 0x2005. One dimension, four elements and the size 8 follow, then 4 x 8 =
    // 32 bytes of data: 46 bytes in all.
    std::vector<std::uint8_t> expected = {0x05, 0x20};
    for (std::uint32_t x : {1u, 4u, 8u}) {
        const auto w = le32(x);
        expected.insert(expected.end(), w.begin(), w.end());
    }
    const auto* data = v.Array()->Data();
    expected.insert(expected.end(), data, data + 32);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(readBack(bytes, ok, good), v);
    EXPECT_TRUE(ok && good);

    // Streams up to the old version hold no dimension count.
    const auto old = written(v, ok, kVariantDimensionsVersion);
    EXPECT_TRUE(ok);
    // 46 - 4 = 42 bytes; the element count moves up to offset 2. The reader needs the same version
    // as the writer, as nothing in the bytes tells the two forms apart.
    EXPECT_EQ(old.size(), bytes.size() - 4);
    EXPECT_EQ(std::vector<std::uint8_t>(old.begin() + 2, old.begin() + 6), le32(4));
    EXPECT_EQ(readBack(old, ok, good, kVariantDimensionsVersion), v);
    EXPECT_TRUE(ok && good);
}

TEST(VariantStream, TextsAndSmallValuesRoundTrip) {
    // VT_EMPTY and VT_NULL store their type alone and still give true, unlike a type that is not
    // supported.
    for (const Variant& v : {vectorOf(VT_BSTR, 0, {u"первый", u"second"}), Variant(u"текст"), Variant(std::int16_t(-3)),
                             Variant(true), Variant::OfInteger(VT_UINT, 4000000000LL), Variant(std::uint8_t(200)),
                             Variant(0.5f), Variant::OfReal(VT_DATE, 45000.25), Variant(), Variant::Null(),
                             vectorOf(VT_BOOL, 0, {true, false, true}), vectorOf(VT_UI1, 0, {std::uint8_t(1)})}) {
        bool ok = false, good = false;
        const auto bytes = written(v, ok);
        EXPECT_TRUE(ok) << v.Type();
        EXPECT_EQ(readBack(bytes, ok, good), v) << v.Type();
        EXPECT_TRUE(ok && good) << v.Type();
    }
}

TEST(VariantStream, TypesWithoutAValuePartWriteTheirTypeAloneAndReadFalse) {
    bool ok = true, good = false;
    auto bytes = written(Variant(DispatchRef(std::make_shared<Dispatch>())), ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{9, 0}));
    Variant back = readBack(bytes, ok, good);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(good);
    EXPECT_EQ(back.Type(), VT_DISPATCH) << "the type read is kept";

    Variant typeOnly;
    typeOnly.SetType(VT_ARRAY | VT_R8);
    bytes = written(typeOnly, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(bytes.size(), 2u);

    // A vector of variants stores its counts and nothing for its elements: the next value still reads.
    o1::membuf buf;
    {
        o1::writer out(buf, o1::defaultVersion());
        // Writing gives true because the array has elements, yet reading gives false: 2 + 4 + 4
        // bytes hold the type, the dimension count and the element count, and no values can be
        // restored from them.
        EXPECT_TRUE(WriteVariant(out, vectorOf(VT_VARIANT, 0, {1, 2})));
        EXPECT_TRUE(WriteVariant(out, Variant(7)));
    }
    buf.seek(0);
    o1::reader in(buf, o1::defaultVersion());
    Variant v;
    EXPECT_FALSE(ReadVariant(in, v));
    EXPECT_EQ(v.Type(), VT_ARRAY | VT_VARIANT);
    EXPECT_TRUE(ReadVariant(in, v));
    EXPECT_EQ(v, Variant(7));
}

TEST(VariantStream, TwoDimensionsOnlyInNewStreamsAndOnlyTheFirstDimensionsData) {
    // Each pair is an element count and a lower bound: two by three, six elements.
    auto array = SafeArray::Create(VT_I4, {{2, 0}, {3, 0}});
    for (std::size_t i = 0; i < 6; ++i) array->Put(i, Variant(std::int32_t(i + 1)));
    const Variant matrix(std::move(array));
    bool ok = false, good = false;
    auto bytes = written(matrix, ok);
    EXPECT_TRUE(ok);
    // Type, dimension count, two element counts, element size and the data of two elements: 26
    // bytes for an array of six.
    EXPECT_EQ(bytes.size(), 2u + 4 + 4 + 4 + 4 + 2 * 4);
    const Variant back = readBack(bytes, ok, good);
    EXPECT_TRUE(ok && good);
    ASSERT_EQ(back.Array()->Dims(), 2u);
    EXPECT_EQ(back.Array()->Count(), 6u);
    EXPECT_EQ(back.Array()->Get(1), Variant(2));
    EXPECT_EQ(back.Array()->Get(2), Variant(0)) << "beyond the first dimension nothing is kept";

    // An empty second dimension still stores the first one's bytes, which read back into nothing.
    const Variant empty(SafeArray::Create(VT_R8, {{3, 0}, {0, 0}}));
    bytes = written(empty, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(bytes.size(), 2u + 4 + 4 + 4 + 4 + 3 * 8);
    // One byte beyond the value. The reader must pass over the 3 x 8 = 24 data bytes although the
    // array has no elements, and this byte is then the one left.
    bytes.push_back(7);
    o1::membuf buf(bytes);
    o1::reader in(buf, o1::defaultVersion());
    Variant emptyBack;
    EXPECT_TRUE(ReadVariant(in, emptyBack));
    EXPECT_EQ(emptyBack, empty);
    EXPECT_EQ(in.bytesLeft(), 1u) << "the stored bytes are passed over";

    bytes = written(matrix, ok, kVariantDimensionsVersion);
    EXPECT_FALSE(ok);
    EXPECT_EQ(bytes.size(), 2u);
    bytes = written(Variant(SafeArray::Create(VT_R8, {{1, 0}, {1, 0}, {1, 0}})), ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(bytes.size(), 2u);
}

TEST(VariantStream, DamagedArraysFailTheStream) {
    // Builds the start of a new-style stream of a VT_R8 array, 2 + 3 x 4 = 14 bytes; the cases add
    // their data themselves.
    const auto header = [](std::uint32_t dims, std::uint32_t count, std::uint32_t size) {
        std::vector<std::uint8_t> b = {0x05, 0x20};
        for (std::uint32_t x : {dims, count, size}) {
            const auto w = le32(x);
            b.insert(b.end(), w.begin(), w.end());
        }
        return b;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // Two doubles' worth of data follows, so the stated size of 4 is the sole reason to refuse it.
    std::vector<std::uint8_t> wrongSize = header(1, 2, 4);
    wrongSize.resize(wrongSize.size() + 16);
    std::vector<std::uint8_t> shortData = header(1, 4, 8);
    // One byte short of the 4 x 8 = 32 needed.
    shortData.resize(shortData.size() + 31);
    std::vector<std::uint8_t> threeDims = header(3, 1, 8);
    std::vector<std::uint8_t> texts = {0x08, 0x20};
    // VT_ARRAY | VT_BSTR is 0x2008. 0x40000000 texts are announced and no byte follows, so the
    // count must be refused against the bytes left, before an array of that size is made.
    for (std::uint32_t x : {1u, 0x40000000u}) {
        const auto w = le32(x);
        texts.insert(texts.end(), w.begin(), w.end());
    }
    for (const Case& c : {Case{"size 4 for doubles", wrongSize}, Case{"data cut short", shortData},
                          Case{"three dimensions", threeDims}, Case{"more texts than bytes", texts},
                          Case{"cut in the type", {0x05}}}) {
        bool ok = true, good = true;
        readBack(c.bytes, ok, good);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_FALSE(good) << c.what;
    }
}

} // namespace
} // namespace ornil2

/*
 * Checks the Variant conversion rules, partly on bare variants and partly through Attribute, whose
 * typed getters and setters must follow the same rules. A table of rows drives the reads that
 * succeed; separate tests cover refused conversions, text that reads back and object identity.
 */
#include "outside/bosimple/Attribute.h"
#include "outside/bosimple/Error.h"
#include "platform/testing/CaseName.h"

#include <gtest/gtest.h>

using namespace outside::bosimple;

struct TypedReadCase {
    Variant value;
    std::int32_t asInt;
    double asFloat;
    bool asBool;
    QString asText;
};

void PrintTo(const TypedReadCase& row, std::ostream* out) {
    // Indexed by Variant::Type, so the order must follow that enumeration.
    static const char* const kTypeNames[] = {"empty", "bool", "int", "double", "string", "bytes", "object"};
    *out << kTypeNames[static_cast<int>(row.value.type())];
    // Text is quoted so that the row " 3 " can be told from "3" and from the integer 3.
    if (row.value.type() == Variant::Type::String)
        *out << " \"" << row.value.toString().toStdString() << '"';
    else if (!row.value.isEmpty())
        *out << ' ' << row.asText.toStdString();
}

class BoSimpleTypedReadTest : public ::testing::TestWithParam<TypedReadCase> {};

TEST_P(BoSimpleTypedReadTest, EveryTypeReadsTheSameValue) {
    Attribute attribute(QStringLiteral("A"), GetParam().value);
    EXPECT_EQ(attribute.AsInteger(), GetParam().asInt);
    EXPECT_DOUBLE_EQ(attribute.AsFloat(), GetParam().asFloat);
    EXPECT_EQ(attribute.AsBoolean(), GetParam().asBool);
    EXPECT_EQ(attribute.AsString(), GetParam().asText);
}

// Halves round to the even neighbour, so 2.5 reads as 2 and 3.5 as 4; the text "2,5" gives 2 as
// well. Text read as text keeps its spelling: the blanks in " 3 " and the comma in "2,5" stay.
INSTANTIATE_TEST_SUITE_P(Table, BoSimpleTypedReadTest, ::testing::Values(
    TypedReadCase{Variant(), 0, 0.0, false, QString()},
    TypedReadCase{Variant("3"), 3, 3.0, true, QStringLiteral("3")},
    TypedReadCase{Variant(3), 3, 3.0, true, QStringLiteral("3")},
    TypedReadCase{Variant(" 3 "), 3, 3.0, true, QStringLiteral(" 3 ")},
    TypedReadCase{Variant("2,5"), 2, 2.5, true, QStringLiteral("2,5")},
    TypedReadCase{Variant(2.5), 2, 2.5, true, QStringLiteral("2.5")},
    TypedReadCase{Variant(3.5), 4, 3.5, true, QStringLiteral("3.5")},
    TypedReadCase{Variant(0.1), 0, 0.1, true, QStringLiteral("0.1")},
    TypedReadCase{Variant(true), 1, 1.0, true, QStringLiteral("True")},
    TypedReadCase{Variant("False"), 0, 0.0, false, QStringLiteral("False")},
    TypedReadCase{Variant(""), 0, 0.0, false, QString()}),
    suite::testing::NameOfRow<&TypedReadCase::asText>());

TEST(BoSimpleVariantTest, FailedConversionsRaise) {
    EXPECT_THROW(Variant("abc").toInt(), ConversionError);
    EXPECT_THROW(Variant("abc").toDouble(), ConversionError);
    EXPECT_THROW(Variant("abc").toBool(), ConversionError);
    EXPECT_THROW(Variant("1.5.2").toDouble(), ConversionError);
    // 1e12 is a valid double but lies beyond 2147483647, the largest 32-bit integer.
    EXPECT_THROW(Variant(1e12).toInt(), ConversionError);
    EXPECT_THROW(Variant(QByteArray("x")).toString(), ConversionError);
    EXPECT_THROW(Variant(QByteArray("x")).toInt(), ConversionError);
    EXPECT_THROW(Variant(5).toObject(), ConversionError);
    EXPECT_NO_THROW(Variant("True").toBool());
}

TEST(BoSimpleVariantTest, TextOfTrueAndTypedSettersReadBack) {
    Attribute attribute(QStringLiteral("A"));
    attribute.SetAsBoolean(true);
    EXPECT_EQ(attribute.AsString(), "True");
    EXPECT_TRUE(Variant(attribute.AsString()).toBool());
    attribute.SetAsFloat(1.0 / 3.0);
    // One third has no finite decimal form, so the text must carry enough digits to give the
    // double back.
    EXPECT_DOUBLE_EQ(Variant(attribute.AsString()).toDouble(), 1.0 / 3.0);
    attribute.SetAsInteger(-7);
    EXPECT_EQ(attribute.Value(), Variant(-7));
}

TEST(BoSimpleVariantTest, ObjectReferencesCompareByIdentity) {
    const auto first = std::make_shared<Attribute>(QStringLiteral("x"));
    const Variant held{Reference(first)};
    EXPECT_EQ(held.toObject(), first);
    EXPECT_EQ(held, Variant(Reference(first)));
    // Same class and same name, yet a different object, so the variants differ.
    EXPECT_FALSE(held == Variant(Reference(std::make_shared<Attribute>(QStringLiteral("x")))));
    EXPECT_EQ(Variant().toObject(), nullptr);
    // Uses the template constructor: going from a derived pointer to Reference and then to Variant
    // would take two user-defined conversions, which C++ does not chain implicitly.
    const Variant direct = first;
    EXPECT_EQ(direct.toObject(), first);
}

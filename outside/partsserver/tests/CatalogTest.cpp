/*
 * Holds the shipped catalog to what clients rely on: column names, part types, fixed ids,
 * dimension values and flags that agree with the tables. No server is started; the tests call the
 * catalog functions directly and take their data from ShippedCatalog(). The last two tests write
 * to a temporary folder instead, one saving the catalog and loading it back, the other feeding
 * LoadCatalog a bad file and a missing one. Much of the expected data is written out here, so a
 * change to the shipped catalog may need a matching change in these tests.
 */
#include "outside/partsserver/tests/ServerFixture.h"

#include "outside/partsserver/Typesize.h"
#include "platform/testing/CaseName.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace outside::partsserver::testing {
namespace {

// The two patterns tell the kinds of column apart by where the brackets stand. A key column starts
// with its group, so "[Материал]Наименование" passes and a bare "Наименование" fails. A free
// column ends in a space and two numbers, so "L [10;200]" passes, while "L[10;200]" and "L [10;
// 200]" fail.
TEST(PartsCatalog, EveryTableIsLabelledAndNamedAsTheClientMatchesNames) {
    const QRegularExpression keyName(QStringLiteral(R"(^\[[^\[\]]+\][^\[\]]+$)"));
    const QRegularExpression freeName(QStringLiteral(R"(^[^\[\]]+ \[[0-9.]+;[0-9.]+\]$)"));
    for (const PartClass& part : ShippedCatalog().classes) {
        for (const Table& table : part.tables) {
            EXPECT_FALSE(table.standard.isEmpty()) << part.oid.toStdString();
            EXPECT_FALSE(table.rows.empty()) << part.oid.toStdString();
            for (const Column& column : table.columns)
                EXPECT_TRUE((column.isFree() ? freeName : keyName).match(column.name).hasMatch()) << column.name.toStdString();
            // The marks are looked for anywhere in a cell, so one ";" in the middle of a value is
            // enough to fail.
            for (const QStringList& row : table.rows)
                for (const QString& value : row)
                    for (const char* mark : {";", "]", "{", "##@", "$$&"})
                        EXPECT_FALSE(value.contains(QLatin1String(mark))) << value.toStdString();
        }
    }
}

TEST(PartsCatalog, HasEveryPartTypeAndFixedEntityTheClientExpects) {
    const Catalog& catalog = ShippedCatalog();
    std::set<int> types;
    for (const PartClass& part : catalog.classes)
        types.insert(part.partType);
    // The types were gathered from all classes into one set, so a single class of a type satisfies
    // its check, and types beyond this list do no harm.
    for (const int type : {1, 2, 3, 13, 14, 4, 5, 6, 21, 9, 11, 10, 12, 15})
        EXPECT_TRUE(types.count(type)) << type;
    for (const char* oid : {"rxFMPack", "UserClassificationPack", "A86A9_90A393C3458B476D", "BASE_DCEF9A662B9D4B6E",
                            "A259_9F066DC33FC24FFC", "A259_3A46F059F284433A", "A259_F4D238A4931D4C02", "A259_6DCF7C3500054692",
                            "A259_839C6856C6D54DC4", "A259_3CB139A5195440D1", "A259_9A2B707D7A8344E4", "A259_F5B7986EB22E4B73"})
        EXPECT_TRUE(catalog.findFolder(QLatin1String(oid))) << oid;
    EXPECT_TRUE(catalog.findClass(QLatin1String(kSuperPart)));
    // The lookups below run on a non-const copy, which leaves the shared catalog untouched.
    Catalog copy = catalog;
    EXPECT_TRUE(copy.findPackage(QLatin1String(kSetPackage)));
    EXPECT_TRUE(copy.findMethod(QStringLiteral("BASE_AFB2BAC5DFC04ACB")));
    EXPECT_TRUE(copy.findMethod(QStringLiteral("BASE_BA4CFE41109C4F83")));
    // A folder listed before its parent: the client loads such rows in a later pass.
    const auto position = [&](const char* oid) {
        // An id that is not found yields folders.size(), past every real position, so the
        // comparison below fails if FLD_BOLTS is missing.
        for (std::size_t i = 0; i < catalog.folders.size(); ++i)
            if (catalog.folders[i].oid == QLatin1String(oid))
                return i;
        return catalog.folders.size();
    };
    EXPECT_LT(position("FLD_BOLTS"), position("FLD_FASTENERS"));
}

// The class row's material and covering flags say what its tables offer: the first table named "Материалы"
// ("Покрытия") has a column named "[Материал]Наименование" ("[Покрытие]Вид покрытия") that offers "Без
// указания материала" ("Без покрытия"). Clients find the column by the name after its group and set the same
// flags in their index.
TEST(PartsCatalog, MaterialAndCoveringFlagsAgreeWithTheTablesTheyDescribe) {
    // Gives 1 or 0 so that it compares directly with the class's flag. The first table whose name
    // contains the text decides alone: if that table lacks the column, the answer is 0 and later
    // tables are not tried.
    const auto offered = [](const PartClass& part, const char* table, const char* column, const char* value) {
        for (const Table& t : part.tables) {
            if (!t.name.contains(QString::fromUtf8(table)))
                continue;
            // The column is matched without its group, and row.value() gives an empty text for a
            // row that is too short, which equals none of the values asked for.
            for (std::size_t c = 0; c < t.columns.size(); ++c)
                if (ShortColumnName(t.columns[c].name) == QString::fromUtf8(column))
                    return std::any_of(t.rows.begin(), t.rows.end(),
                                       [&](const QStringList& row) { return row.value(qsizetype(c)) == QString::fromUtf8(value); })
                               ? 1
                               : 0;
            return 0;
        }
        return 0;
    };
    int withMaterial = 0;
    for (const PartClass& part : ShippedCatalog().classes) {
        EXPECT_EQ(part.material, offered(part, "Материалы", "Наименование", "Без указания материала")) << part.oid.toStdString();
        EXPECT_EQ(part.covering, offered(part, "Покрытия", "Вид покрытия", "Без покрытия")) << part.oid.toStdString();
        withMaterial += part.material;
    }
    // Flags and tables that were all empty would agree too; the sum of the flags shows that
    // materials are really there.
    EXPECT_GT(withMaterial, 10);
}

// One expected cell: in class oid, the typesize that key selects has value in the column with id
// column. The key may be partial, as in the case that gives arguments 1 and 3 but not 2. Values
// are compared as text, so "10.8" and "10.80" differ.
struct DimensionCase {
    const char* oid;
    KeyValues key;
    const char* column;
    const char* value;
};
class PartsCatalogDimensionTest : public ::testing::TestWithParam<DimensionCase> {};

TEST_P(PartsCatalogDimensionTest, TablesCarryTheStandardsValues) {
    const PartClass& part = *ShippedCatalog().findClass(QLatin1String(GetParam().oid));
    const Typesize typesize = FindTypesize(part, GetParam().key);
    EXPECT_EQ(ValueById(part, typesize, QLatin1String(GetParam().column)), QLatin1String(GetParam().value));
}

// The case name is made from oid and column, and gtest requires names to be unique.
// CLS_BOLT_ISO4014 can appear twice because its cases ask for "s" and "b".
INSTANTIATE_TEST_SUITE_P(Standards, PartsCatalogDimensionTest, ::testing::Values(
    DimensionCase{"CLS_NUT_ISO4032", {{1, "12"}}, "m", "10.8"},       // ISO 4032
    DimensionCase{"CLS_NUT_GOST5915", {{1, "12"}}, "s", "19"},        // ГОСТ 5915-70
    DimensionCase{"CLS_BOLT_GOST7798", {{1, "10"}}, "s", "17"},       // ГОСТ 7798-70
    DimensionCase{"CLS_BOLT_ISO4014", {{1, "10"}}, "s", "16"},        // ISO 4014
    DimensionCase{"CLS_BOLT_ISO4014", {{1, "16"}, {3, "100"}}, "b", "38"},
    DimensionCase{"CLS_HOLE_ISO273", {{1, "10"}, {2, "Средний"}}, "DH", "11"},
    DimensionCase{"CLS_WASHER_ISO7089", {{1, "16"}}, "d2", "30"},
    DimensionCase{"CLS_WASHER_GOST6402", {{1, "8"}}, "h", "2"},
    DimensionCase{"CLS_THOLE_ISO262", {{1, "8"}}, "TD", "6.8"},
    DimensionCase{"CLS_EYEBOLT_DIN580", {{1, "12"}}, "d1", "54"}),
    [](const auto& info) { return suite::testing::CaseName(info.param.oid, info.param.column); });

TEST(PartsCatalog, SavedCatalogReadsBackTheSame) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("catalog.xml"));
    SaveCatalog(ShippedCatalog(), path);
    const Catalog back = LoadCatalog(path);
    // These sizes are asserted, not just expected, because the loop indexes both catalogs with the
    // same i and must not run past the shorter one.
    ASSERT_EQ(back.classes.size(), ShippedCatalog().classes.size());
    ASSERT_EQ(back.folders.size(), ShippedCatalog().folders.size());
    for (std::size_t i = 0; i < back.classes.size(); ++i) {
        const PartClass& a = ShippedCatalog().classes[i];
        const PartClass& b = back.classes[i];
        EXPECT_EQ(a.oid, b.oid);
        EXPECT_EQ(a.methods.size(), b.methods.size());
        ASSERT_EQ(a.tables.size(), b.tables.size());
        // An empty filter is used on both sides, and each selection is made from its own class, so
        // the table strings also show that selecting works on the catalog read back.
        const Selection all = SelectRows(a, {});
        for (std::size_t t = 0; t < a.tables.size(); ++t)
            EXPECT_EQ(TableString(a, t, all), TableString(b, t, SelectRows(b, {})));
    }
}

TEST(PartsCatalog, DamagedFilesAreRefusedWithTheirName) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("catalog.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // This is well-formed XML, so an XML parser alone would accept it; the loader has to refuse it
    // for its content, such as the row "1|2" under a single column.
    file.write("<catalog><classes><class oid=\"X\"><table><column id=\"a\"/><row>1|2</row></table></class></classes></catalog>");
    // Closing writes out the buffered text before LoadCatalog opens the same path.
    file.close();
    try {
        LoadCatalog(path);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(path));
    }
    // A file that does not exist must raise the same exception type as a damaged one, so callers
    // need only one handler.
    EXPECT_THROW(LoadCatalog(dir.filePath(QStringLiteral("missing.xml"))), std::runtime_error);
}

}  // namespace
}  // namespace outside::partsserver::testing

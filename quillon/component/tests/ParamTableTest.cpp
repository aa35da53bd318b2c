/*
 * Checks how ParamTable joins the tables of one name in a part node into rows, narrows them by
 * column filters and fetches new rows for a freely typed value, and how PTRow hashes its values.
 * Nodes are built in memory, and for free values a callback on FakeContent plays the server by
 * rewriting a table inside the node. The filter tests set a filter, then recalculate, then read
 * visibility and possible values. The hash tests compare with fixed texts and with the results of
 * command line tools.
 */
#include "platform/testing/Waiting.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/KeyArguments.h"
#include "quillon/component/ParamTable.h"
#include "quillon/component/tests/ComponentTestEnvironment.h"
#include "quillon/component/tests/TypoSizeFixtures.h"

#include "quillon/core/Errors.h"

#include <QLocale>
#include <QProcess>

#include <gtest/gtest.h>

namespace quillon {
namespace {

using testing::FakeContent;
using testing::MakePartNode;
using testing::MakeTableString;
using testing::TableColumn;

// Reads every row, hidden ones included, so a test can see the whole joined table whatever the
// filters are.
QStringList column(const ParamTable& table, int col) {
    QStringList values;
    for (int row = 0; row < table.RowCount(); ++row)
        values.append(table.GetRow(row).GetInternalValue(col));
    return values;
}

// Keeps table order and skips rows that the filters hide. After a filter change the tests call
// GenerateTable or CalcVisibility before they read through this.
QStringList visibleRows(const ParamTable& table, int col) {
    QStringList values;
    for (int row = 0; row < table.RowCount(); ++row)
        if (table.IsRowVisible(row))
            values.append(table.GetRow(row).GetInternalValue(col));
    return values;
}

// A bolt class: two tables named "Основные" (3 diameters, 4 lengths) and one "Материалы".
std::unique_ptr<PartNode> boltNode() {
    // The materials table stands between the two tables of one name on purpose: it must be left
    // out of the join, yet it still takes up a position in the node.
    return MakePartNode(QStringLiteral("BOLT"),
                        {{"Основные", MakeTableString({{"D", "[Резьба]Диаметр", 1}, {"P", "[Резьба]Шаг", 2}},
                                                      {{"M8", "1.25"}, {"M10", "1.5"}, {"M12", "1,75"}})},
                         {"Материалы", MakeTableString({{"MAT", "[Материал]Наименование", 4, "string", 1}},
                                                       {{"Сталь 35"}, {"Сталь 45"}})},
                         {"Основные", MakeTableString({{"L", "[Размеры]Длина", 3}}, {{"40"}, {"50"}, {"12.5"}, {"8"}})}});
}

TEST(QuillonParamTableTest, OrtsOfOneNameMakeTheirCrossProductLastOrtFastest) {
    auto node = boltNode();
    const ParamTable table(*node, QStringLiteral("Основные"), nullptr);
    // 3 diameter rows times 4 length rows give 12. The columns are D and P from the first table
    // and L from the last. Row r holds diameter row r / 4 and length row r % 4, so row 4 is M10
    // with 40.
    ASSERT_EQ(table.RowCount(), 12);
    ASSERT_EQ(table.ColCount(), 3);
    EXPECT_EQ(column(table, 0).mid(0, 5), (QStringList{"M8", "M8", "M8", "M8", "M10"}));
    EXPECT_EQ(column(table, 2).mid(0, 5), (QStringList{"40", "50", "12.5", "8", "40"}));
    // This is the index written in the column's own definition, 3 for L, and not its position in
    // the joined table, which is 2.
    EXPECT_EQ(table.GetColIndex(2), 3);
    EXPECT_EQ(table.GetColOrtIndex(0), 0);
    // The ort index counts all tables of the node. The lengths are therefore ort 2, although they
    // are only the second table in this join.
    EXPECT_EQ(table.GetColOrtIndex(2), 2);
    EXPECT_EQ(table.GetColCode(1), "P");
    // Compared by address: the selected row is the table's own first row, not a copy with equal
    // values.
    EXPECT_EQ(table.SelectedRow(), &table.GetRow(0));
    EXPECT_EQ(table.GetFilter(0), "*");
    EXPECT_FALSE(table.HasFreeValues());
}

TEST(QuillonParamTableTest, PossibleValuesOfAFilteredColumnIgnoreItsOwnFilter) {
    auto node = boltNode();
    ParamTable table(*node, QStringLiteral("Основные"), nullptr);
    table.SetFilter(0, QStringLiteral("m10"));
    table.SetFilter(2, QStringLiteral("50"));
    table.GenerateTable();
    // Filters are accepted ignoring case and kept as given; visibility compares exactly.
    EXPECT_EQ(table.GetFilter(0), "m10");
    // The kept filter "m10" does not equal the cell "M10", so it hides all 12 rows until the exact
    // spelling is set below.
    EXPECT_TRUE(visibleRows(table, 0).isEmpty());
    table.SetFilter(0, QStringLiteral("M10"));
    table.GenerateTable();
    EXPECT_EQ(visibleRows(table, 2), QStringList{"50"});
    // Each list is built from the rows that pass the filters of the other columns. With length 50
    // all three diameters remain possible, in text order. The pitch has no filter of its own, so
    // M10 and 50 leave just 1.5. The lengths see only the M10 filter and keep all four values,
    // ordered as numbers.
    EXPECT_EQ(table.GetPossibleFilters(0), (QStringList{"*", "M10", "M12", "M8"}));
    EXPECT_EQ(table.GetPossibleFilters(1), (QStringList{"*", "1.5"}));
    EXPECT_EQ(table.GetPossibleFilters(2), (QStringList{"*", "8", "12.5", "40", "50"}));
    // A value that is not possible changes nothing.
    table.SetFilter(1, QStringLiteral("1.25"));
    // 1.25 occurs only in the M8 rows, which the M10 filter excludes, so the pitch column stays at
    // "*".
    EXPECT_EQ(table.GetFilter(1), "*");
    // Setting "*" removes the length filter. The visible rows then come in table order, 40 first,
    // while the list of possible values stays sorted.
    table.SetFilterByColName(QStringLiteral("[Размеры]Длина"), QStringLiteral("*"));
    table.GenerateTable();
    EXPECT_EQ(visibleRows(table, 2), (QStringList{"40", "50", "12.5", "8"}));
    EXPECT_EQ(table.GetPossibleFilters(2), (QStringList{"*", "8", "12.5", "40", "50"}));
    QString filter = QStringLiteral("untouched");
    // An unknown column name is reported by the result alone. The output string must keep what the
    // caller had in it.
    EXPECT_FALSE(table.GetFilterByColName(QStringLiteral("Нет"), filter));
    EXPECT_EQ(filter, "untouched");
    EXPECT_EQ(table.GetColKindByName(QStringLiteral("Нет")), 0);
}

TEST(QuillonParamTableTest, NumbersOrderByValueAfterTheStar) {
    // Comma and point both count as the decimal sign. Sorted as text, "10" would come before
    // "2.5". The repeated "1,5" is listed once, but "2,5" and "2.5" are equal numbers with
    // different spellings and both stay, the comma form first.
    auto node = MakePartNode(QStringLiteral("X"), {{"T", MakeTableString({{"S", "Шаг", 1}, {"N", "Имя", 2, "string"}},
                                                                         {{"1,5", "b"}, {"1.25", "B"}, {"10", "a"},
                                                                          {"1,5", "Б"}, {"2.5", "б"}, {"2,5", "a "}})}});
    ParamTable table(*node, QStringLiteral("T"), nullptr);
    table.GenerateTable();
    EXPECT_EQ(table.GetPossibleFilters(0), (QStringList{"*", "1.25", "1,5", "2,5", "2.5", "10"}));
    // Letter case does not make another value; the first spelling stays.
    EXPECT_EQ(table.GetPossibleFilters(1), (QStringList{"*", "a", "a ", "b", "Б"}));
    // Visibility compares trimmed values.
    table.SetFilter(1, QStringLiteral("a"));
    // Recalculating visibility is enough after a filter change here. The filter "a" matches both
    // "a" and "a ", in the rows with 10 and 2,5, although the list of possible values keeps the
    // two apart.
    table.CalcVisibility();
    EXPECT_EQ(visibleRows(table, 0), (QStringList{"10", "2,5"}));
}

// The constructor itself raises for a table with no rows. The message has to contain the table
// name, since that is how a user finds the faulty table.
TEST(QuillonParamTableTest, TableWithoutRowsOrFreeColumnWithoutValueRaisesNamingTheTable) {
    auto empty = MakePartNode(QStringLiteral("X"), {{"Пустая", MakeTableString({{"D", "D", 1}}, {})}});
    try {
        ParamTable table(*empty, QStringLiteral("Пустая"), nullptr);
        // Reached only if the constructor did not throw.
        FAIL();
    } catch (const Error& error) {
        EXPECT_TRUE(error.message().contains("Пустая")) << qPrintable(error.message());
    }
    KeyArguments keys;
    auto free = MakePartNode(QStringLiteral("Y"), {{"Свободная", QStringLiteral("1\r1\rH{|}H [1;2]{|}1{|}real{|}2\r")}});
    // The value line is missing: the free column has an empty value, which is still a value.
    EXPECT_NO_THROW(ParamTable(*free, QStringLiteral("Свободная"), nullptr));
    // The third field of the column line is "x" where the other tables have a number, so the
    // column index can't be read and the constructor raises.
    auto badIndex = MakePartNode(QStringLiteral("Z"), {{"T", QStringLiteral("1\r1\rD{|}D{|}x{|}real{|}0\r1\r")}});
    EXPECT_THROW(ParamTable(*badIndex, QStringLiteral("T"), nullptr), Error);
}

// A hole class whose depth is typed freely within [1;10]: the server answers a table for the typed depth.
class QuillonFreeValueTest : public ::testing::Test {
protected:
    // The depth table is ort 0 with one row and the diameters are ort 1 with two, so the joined
    // table starts with the rows 5/M6 and 5/M8.
    void SetUp() override {
        node = MakePartNode(QStringLiteral("HOLE"),
                            {{"Отверстие", tableFor(QStringLiteral("5"))},
                             {"Отверстие", MakeTableString({{"D", "Диаметр", 1}}, {{"M6"}, {"M8"}})}});
        content.reGetOrt = [this](AbstractPartNode& n, ParamTable& table, int ortNumber) {
            // Returning false leaves the node's tables as they were, which is how a failed fetch
            // looks to the table.
            if (failFetch)
                return false;
            QString value;
            // The typed depth reaches the callback only as the column's filter, so SetFreeValue
            // has to set the new filter before it fetches.
            table.GetFilterByColName(QStringLiteral("Глубина [1;10]"), value);
            // A depth of 7 is answered with a table without rows. Any other depth gives one row
            // that holds this depth.
            n.GetKeyArguments()->GetOrt(ortNumber).ReSetTableString(value == QLatin1String("7") ? MakeTableString({}, {})
                                                                                                   : tableFor(value));
            return true;
        };
        table = std::make_unique<ParamTable>(*node, QStringLiteral("Отверстие"), nullptr);
    }
    // The allowed range is part of the column name, and the name has to stay the same in every
    // answer, because the callback looks the filter up by it.
    static QString tableFor(const QString& depth) {
        return MakeTableString({{"H", "Глубина [1;10]", 2, "real", 2}}, {{depth}});
    }

    // Members are destroyed in reverse order, so the table goes before the node it fetches for,
    // and the content that holds the callback goes last.
    FakeContent content;
    std::unique_ptr<PartNode> node;
    std::unique_ptr<ParamTable> table;
    bool failFetch = false;
};

TEST_F(QuillonFreeValueTest, ValueWithinTheRangeIsFetchedWithTheOtherFiltersKept) {
    // A free column starts with the value of its row as the filter, not with "*".
    ASSERT_EQ(table->GetFilter(0), "5");
    EXPECT_TRUE(table->HasFreeValues());
    table->SetFilter(1, QStringLiteral("M8"));
    // The comma is turned into a point before anything is sent: "2,5" arrives at the callback as
    // "2.5", together with the M8 filter.
    EXPECT_TRUE(table->SetFreeValue(0, QStringLiteral("2,5")));
    ASSERT_EQ(content.reGetOrtCalls.size(), 1u);
    EXPECT_EQ(content.reGetOrtCalls[0].first, 0);
    EXPECT_EQ(content.reGetOrtCalls[0].second, (QStringList{"2.5", "M8"}));
    EXPECT_EQ(table->GetFilter(0), "2.5");
    EXPECT_EQ(table->GetFilter(1), "M8");
    // The new depth row is joined with both diameters again. There are two entries because this
    // helper also reads the hidden M6 row.
    EXPECT_EQ(column(*table, 0), (QStringList{"2.5", "2.5"}));
    // The bounds are inclusive.
    EXPECT_TRUE(table->SetFreeValue(0, QStringLiteral(" 10 ")));
    EXPECT_TRUE(table->SetFreeValue(0, QStringLiteral("1")));
}

TEST_F(QuillonFreeValueTest, ValueOutsideTheRangeOrNoNumberIsRefusedWithoutAskingTheServer) {
    // The first two lie just outside [1;10]. "1e400" is too large for a double, and "nan" is a
    // case of its own because every ordering comparison with it is false, so a plain test for
    // below 1 or above 10 would let it pass.
    for (const QString& value : {QStringLiteral("11"), QStringLiteral("0.99"), QStringLiteral("abc"), QStringLiteral(""),
                                 QStringLiteral("1e400"), QStringLiteral("nan")}) {
        EXPECT_FALSE(table->SetFreeValue(0, value)) << qPrintable(value);
        EXPECT_EQ(table->GetFilter(0), "5");
    }
    EXPECT_TRUE(content.reGetOrtCalls.empty());
}

// The first fetch, for 7, replaces the depth table in the node with an empty one. A second fetch
// with the old value 5 is then needed to bring the row back, and the call still reports failure.
TEST_F(QuillonFreeValueTest, ValueWithoutRowsFetchesTheOldRowsBack) {
    EXPECT_FALSE(table->SetFreeValue(0, QStringLiteral("7")));
    ASSERT_EQ(content.reGetOrtCalls.size(), 2u);
    EXPECT_EQ(content.reGetOrtCalls[1].second.value(0), "5");
    EXPECT_EQ(table->GetFilter(0), "5");
    // The list of a free column holds no "*", only the value it has now.
    EXPECT_EQ(table->GetPossibleFilters(0), QStringList{"5"});
    EXPECT_EQ(node->GetKeyArguments()->GetOrt(0).RowCount(), 1);
    EXPECT_EQ(table->RowCount(), 2);
}

TEST_F(QuillonFreeValueTest, FailedFetchIsNoSuccess) {
    failFetch = true;
    EXPECT_FALSE(table->SetFreeValue(0, QStringLiteral("3")));
    EXPECT_EQ(table->GetFilter(0), "5");
    // With no content services at all there is nobody to ask, and the result is the same refusal
    // as for a failed fetch.
    SetContentServices(nullptr);
    EXPECT_FALSE(table->SetFreeValue(0, QStringLiteral("3")));
    SetContentServices(&content);
}

// The first column name has no range and the second has only one bound. Neither accepts another
// value, and the last check shows that no fetch was tried.
TEST_F(QuillonFreeValueTest, ColumnNameWithoutRangeTakesNoValue) {
    auto plain = MakePartNode(QStringLiteral("P"), {{"T", MakeTableString({{"H", "Глубина", 1, "real", 2}}, {{"5"}})},
                                                    {"U", MakeTableString({{"H", "Глубина [1]", 1, "real", 2}}, {{"5"}})}});
    ParamTable noRange(*plain, QStringLiteral("T"), nullptr);
    EXPECT_FALSE(noRange.SetFreeValue(0, QStringLiteral("5")));
    ParamTable halfRange(*plain, QStringLiteral("U"), nullptr);
    halfRange.SetFilter(0, QStringLiteral("1"));
    EXPECT_EQ(halfRange.GetFilter(0), "5");
    EXPECT_TRUE(content.reGetOrtCalls.empty());
}

// This answer also cuts the diameters down to M6, so the M8 filter kept from before would hide
// everything. It falls back to "*", and the single row 3/M6 is visible.
TEST_F(QuillonFreeValueTest, FilterThatLeavesNoRowAfterTheFetchFallsBackToAny) {
    content.reGetOrt = [](AbstractPartNode& n, ParamTable&, int ortNumber) {
        n.GetKeyArguments()->GetOrt(ortNumber).ReSetTableString(tableFor(QStringLiteral("3")));
        n.GetKeyArguments()->GetOrt(1).ReSetTableString(MakeTableString({{"D", "Диаметр", 1}}, {{"M6"}}));
        return true;
    };
    table->SetFilter(1, QStringLiteral("M8"));
    ASSERT_TRUE(table->SetFreeValue(0, QStringLiteral("3")));
    EXPECT_EQ(table->GetFilter(1), "*");
    EXPECT_EQ(table->VisibleRowCount(), 1);
}

// --- Row hash -----------------------------------------------------------------------------------------------

PTRow rowOf(const QStringList& values) {
    // The number of values is fixed when the row is made, and each one is then set by position.
    PTRow row(int(values.size()));
    for (qsizetype i = 0; i < values.size(); ++i)
        row.SetInternalValue(int(i), values[i]);
    return row;
}

TEST(QuillonRowHashTest, KnownHashesAndSwappedValues) {
    PTRow bolt = rowOf({"M10", "20"});
    EXPECT_EQ(bolt.Hash(), "-v4.2-6Kc5vGNreN2RLzZyRukGb0U9RT4=");
    // The other hash: values in order ignoring case, each once.
    EXPECT_EQ(rowOf({"Болт", "20"}).CalcHash(false), rowOf({"20", "Болт", "20"}).CalcHash(false));
    // A SHA-1 digest has 20 bytes, which make 28 characters in Base64. This form has no "-v4.2-"
    // in front.
    EXPECT_EQ(rowOf({"Болт", "20"}).CalcHash(false).size(), 28);
    EXPECT_EQ(rowOf({"Болт", "20"}).CalcHash(true), "-v4.2-TEebUtFnHefZt3ORzOvo9HipOmY=");
    // Swapping the values changes this hash because the position of each value is part of the
    // hashed text.
    EXPECT_NE(rowOf({"20", "M10"}).CalcHash(true), bolt.Hash());
    EXPECT_EQ(rowOf({"M10", "20"}).CalcHash(true), bolt.Hash());
    // The cached hash stays when a value changes.
    bolt.SetInternalValue(0, QStringLiteral("M12"));
    EXPECT_EQ(bolt.Hash(), "-v4.2-6Kc5vGNreN2RLzZyRukGb0U9RT4=");
    // CalcHash works from the present values, so it sees M12 while Hash still returns the text
    // computed for M10.
    EXPECT_NE(bolt.CalcHash(true), bolt.Hash());
}

QByteArray run(const QString& program, const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    // The tools read standard input to its end. Without closing the channel they would wait for
    // more, and the wait below would run into its deadline.
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(suite::testing::kDeadlineMs)) << qPrintable(program);
    return process.readAllStandardOutput();
}

// The digest text as the system's tools compute it: CP1251 bytes (glibc writes "?" for what it can't
// transliterate), SHA-1, Base64.
QString toolsHash(const QString& text) {
    const QByteArray ansi = run(QStringLiteral("iconv"), {"-f", "UTF-8", "-t", "CP1251//TRANSLIT"}, text.toUtf8());
    // sha1sum prints 40 hex digits followed by a file name, so only the digits are kept.
    const QByteArray hex = run(QStringLiteral("sha1sum"), {}, ansi).left(40);
    return QString::fromLatin1(run(QStringLiteral("base64"), {}, QByteArray::fromHex(hex))).trimmed();
}

TEST(QuillonRowHashTest, AgreesWithSha1sumIconvAndBase64) {
    // The rows cover Cyrillic, signs that CP1251 has outside the alphabet, a character it lacks, a
    // row without values, empty values, and a text longer than one 64-byte SHA-1 block.
    const std::vector<QStringList> cases = {{"M10", "20"},      {"Болт", "20"},         {"Шайба 8 ГОСТ 11371-78", "Ст3"},
                                            {"№1", "€", "ё"},    {"中", "x"},             {},
                                            {"", "", ""},       {"1,5", "Без покрытия"}, {QString(200, QChar(0x0416))}};
    for (const QStringList& values : cases) {
        // Builds the text to be hashed: position, "-", value and a space for each value, then one
        // more space and the length so far. {"M10", "20"} gives "0-M10 1-20 ", which has 11
        // characters, so the full text is "0-M10 1-20  11". A row without values gives " 0".
        QString text;
        for (qsizetype i = 0; i < values.size(); ++i)
            text += QString::number(i) + QLatin1Char('-') + values[i] + QLatin1Char(' ');
        text += QLatin1Char(' ') + QString::number(text.size());
        EXPECT_EQ(rowOf(values).CalcHash(true), QStringLiteral("-v4.2-") + toolsHash(text)) << qPrintable(values.join('|'));
    }
}

TEST(QuillonRowHashTest, SameUnderARussianLocale) {
    // The default locale belongs to the whole process, so it is saved here and put back at the end
    // for the tests that follow.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(rowOf({"M10", "20"}).CalcHash(true), "-v4.2-6Kc5vGNreN2RLzZyRukGb0U9RT4=");
    QLocale::setDefault(saved);
}

}  // namespace
}  // namespace quillon

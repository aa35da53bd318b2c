/*
 * Checks how texts from the server become typed objects: key-argument tables from strings of
 * carriage-return separated lines, and extra parameters and the attribute-type catalogue from XML
 * row sets. Raw table strings come from lines(), tables described by columns and rows from
 * MakeTableString, and XML from rowSet(); the parsed object is then read back through its lookups.
 * The failure cases fix which malformed texts raise Error and what stays stored after one.
 * Attributes and derived data, which are built without parsing, are covered in between.
 */
#include "quillon/component/Attribute.h"
#include "quillon/component/DerivedData.h"
#include "quillon/component/ExtraParams.h"
#include "quillon/component/KeyArguments.h"
#include "quillon/component/RowSet.h"
#include "quillon/component/TypesManager.h"
#include "quillon/component/tests/ComponentTestEnvironment.h"
#include "quillon/component/tests/TypoSizeFixtures.h"

#include "quillon/core/Errors.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

using testing::MakeTableString;
using testing::SessionLogLinesWith;
using testing::TableColumn;

const QChar kCr(13);

// A carriage return follows each part, the last one included.
QString lines(std::initializer_list<const char*> parts) {
    QString text;
    for (const char* part : parts)
        text += QString::fromUtf8(part) + kCr;
    return text;
}

// --- Key-argument tables ----------------------------------------------------------------------------------

TEST(QuillonOrtTest, FreeValueColumnSkipsItsThreeExtraLines) {
    // The string gives the column count, the row count, one line per column and then the values. A
    // column line has five fields: ID, name, index, type word and type code. Code 2 marks a free
    // value, whose column line is followed by three further lines, here 1, 200 and 10. They have
    // to be passed over, or the value would read as 1 instead of 25.
    const Ort ort(QStringLiteral("Глубина"), lines({"1", "1", "H{|}Глубина [1;200]{|}4{|}real{|}2", "1", "200", "10", "25"}));
    ASSERT_EQ(ort.ColCount(), 1);
    ASSERT_EQ(ort.RowCount(), 1);
    EXPECT_EQ(ort.GetColID(0), "H");
    EXPECT_EQ(ort.GetColName(0), "Глубина [1;200]");
    EXPECT_EQ(ort.GetColIndex(0), "4");
    EXPECT_EQ(ort.GetColType(0), ctReal);
    EXPECT_EQ(ort.GetColTypeCode(0), kColFlagFreeValue);
    QStringList values;
    ort.GetValuesByColIndex(0, values);
    EXPECT_EQ(values, QStringList{"25"});
}

TEST(QuillonOrtTest, ValueTypeWordsAndTypeCodeByte) {
    // Type words are matched with their case, so "REAL" falls back to string, as does "list",
    // which has no type of its own here. Five columns and zero rows make a valid table.
    const Ort ort(QStringLiteral("T"), lines({"5", "0", "a{|}A{|}1{|}real{|}0", "b{|}B{|}2{|}boolean{|}1", "c{|}C{|}3{|}list{|}0",
                                              "d{|}D{|}4{|}string{|}257", "e{|}E{|}5{|}REAL{|}0"}));
    ASSERT_EQ(ort.ColCount(), 5);
    EXPECT_EQ(ort.GetColType(0), ctReal);
    EXPECT_EQ(ort.GetColType(1), ctBoolean);
    EXPECT_EQ(ort.GetColType(2), ctString);
    EXPECT_EQ(ort.GetColType(3), ctString);
    EXPECT_EQ(ort.GetColType(4), ctString);
    // The type code is kept in one byte.
    EXPECT_EQ(ort.GetColTypeCode(3), 1);
    EXPECT_EQ(ort.RowCount(), 0);
}

TEST(QuillonOrtTest, ShortTableStringGivesEmptyValues) {
    // Two rows announced, one value given; the last line has no carriage return.
    const Ort ort(QStringLiteral("T"), QStringLiteral("1\r2\rD{|}Диаметр{|}1{|}real{|}0\rM10"));
    QStringList values;
    ort.GetValuesByColIndex(0, values);
    EXPECT_EQ(values, (QStringList{"M10", ""}));
    // A column line that is missing has no type code: that is no table.
    EXPECT_THROW(Ort(QStringLiteral("T"), QStringLiteral("2\r1\rD{|}D{|}1{|}real{|}0\r")), Error);
}

TEST(QuillonOrtTest, CountOrTypeCodeThatIsNoIntegerRaisesTheConversionError) {
    // The texts fail at different places: the column count, the row count, an empty string, the
    // type code "two", and a column line without separators and so without a type code. The last
    // two consist of valid integers, a negative count and a pair of huge ones, and have to be
    // refused as well.
    for (const QString& text : {QStringLiteral("x\r1\r"), QStringLiteral("1\r1.5\r"), QStringLiteral(""),
                                QStringLiteral("1\r1\rD{|}N{|}1{|}real{|}two\r5\r"), QStringLiteral("1\r1\rno separators\r5\r"),
                                QStringLiteral("-1\r0\r"), QStringLiteral("100000000\r100000000\r")}) {
        EXPECT_THROW(Ort(QStringLiteral("T"), text), Error) << qPrintable(text);
    }
    try {
        Ort(QStringLiteral("T"), QStringLiteral("abc\r"));
        FAIL();
    } catch (const Error& error) {
        // The message quotes the offending text itself, so a log shows what the server sent.
        EXPECT_EQ(error.message(), "\"abc\" is not a valid integer value");
    }
}

TEST(QuillonOrtTest, CopyStaysUnchangedWhenTheSourceIsReset) {
    Ort source(QStringLiteral("Размеры"), lines({"1", "2", "L{|}[Размеры]Длина{|}2{|}real{|}0", "40", "50"}));
    const std::unique_ptr<Ort> copy = Ort::CreateFromOrt(source);
    // Resetting replaces columns and rows but keeps the table's name. The copy must hold data of
    // its own, or it would now show two columns as well.
    source.ReSetTableString(lines({"2", "1", "a{|}A{|}1{|}real{|}0", "b{|}B{|}2{|}real{|}0", "1", "2"}));
    EXPECT_EQ(source.Name(), "Размеры");
    EXPECT_EQ(source.ColCount(), 2);
    EXPECT_EQ(copy->Name(), "Размеры");
    ASSERT_EQ(copy->ColCount(), 1);
    EXPECT_EQ(copy->RowCount(), 2);
    EXPECT_EQ(copy->GetColName(0), "[Размеры]Длина");
    EXPECT_EQ(copy->ColValues(0), (QStringList{"40", "50"}));
}

TEST(QuillonKeyArgumentsTest, LookupsByColumnNameAndGlobalIndexOverAllTables) {
    KeyArguments keys;
    // The third field is a global index that runs on through the tables: 1 and 2 here, 3 in the
    // next table. The name "Диаметр" occurs in both.
    keys.AddOrt(QStringLiteral("A"), MakeTableString({{"D", "Диаметр", 1, "real", 0}, {"L", "Длина", 2, "real", 1}},
                                                     {{"M10", "40"}, {"M12", "50"}}));
    keys.AddOrt(QStringLiteral("B"), MakeTableString({{"D2", "Диаметр", 3, "real", 2}}, {{"M16"}}));
    ASSERT_EQ(keys.Ortcount(), 2);
    QStringList values{"before"};
    // Values are appended, so what the list held before stays in front, and the tables contribute
    // in the order they were added.
    keys.GetValuesByColName(QStringLiteral("Диаметр"), values);
    EXPECT_EQ(values, (QStringList{"before", "M10", "M12", "M16"}));
    // When a name occurs twice, the last table wins: index 3 and type code 2 come from "B", not 1
    // and 0 from "A".
    EXPECT_EQ(keys.getColIndexByName(QStringLiteral("Диаметр")), "3");
    EXPECT_EQ(keys.GetTypeCodeByColName(QStringLiteral("Диаметр")), 2);
    EXPECT_EQ(keys.GetTypeCodeByColIndex(2), 1);
    // Names compare exactly.
    EXPECT_EQ(keys.getColIndexByName(QStringLiteral("диаметр")), "-1");
    // An unknown name or index gives 0, which is also the code of an ordinary column such as D, so
    // the result alone does not tell whether the column exists.
    EXPECT_EQ(keys.GetTypeCodeByColName(QStringLiteral("Нет")), 0);
    EXPECT_EQ(keys.GetTypeCodeByColIndex(7), 0);
    Ort& copy = keys.AddOrtAsCopy(keys.GetOrt(0));
    EXPECT_EQ(copy.Name(), "A");
    EXPECT_EQ(keys.Ortcount(), 3);
    // The replacement turns the index of column X into "x". Looking for index 1 then fails
    // although table "A" has it, because the search goes on through the remaining columns and
    // converts each index on the way.
    keys.AddOrt(QStringLiteral("C"), MakeTableString({{"X", "X", 1, "real", 0}}, {{"1"}}).replace("1{|}real", "x{|}real"));
    EXPECT_THROW(keys.GetTypeCodeByColIndex(1), Error);
}

// --- Attributes, derived data, extra parameters -------------------------------------------------------------

TEST(QuillonAttributeTest, DisplayNameIsTheLastBracketWord) {
    // If the name ends with a bracket, the word inside the last pair is shown; otherwise it is the
    // text after the group. Empty brackets give an empty name.
    EXPECT_EQ(Attribute(QStringLiteral("[Болт][Длина]")).DisplayName(false), "Длина");
    EXPECT_EQ(Attribute(QStringLiteral("[Размеры]Длина")).DisplayName(false), "Длина");
    EXPECT_EQ(Attribute(QStringLiteral("Длина")).DisplayName(false), "Длина");
    EXPECT_EQ(Attribute(QStringLiteral("")).DisplayName(false), "");
    EXPECT_EQ(Attribute(QStringLiteral("[]")).DisplayName(true), "");
}

TEST(QuillonAttributeTest, UnboundAttributeRefusesAValue) {
    Attribute attribute(QStringLiteral("Масса"));
    EXPECT_EQ(attribute.Index(), "-1");
    EXPECT_EQ(attribute.OwnerPT(), nullptr);
    // Derived values are stored directly with their code. SetValue is meant for attributes bound
    // to a table and throws without one, leaving the stored 0.1 as it was.
    attribute.SetDerProp(QStringLiteral("0.1"), QStringLiteral("[МЦХ][Масса]"));
    try {
        attribute.SetValue(QStringLiteral("2"));
        FAIL();
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), "Can't edit this attribute(not in ort)");
    }
    EXPECT_EQ(attribute.Value(), "0.1");
    EXPECT_EQ(attribute.AttrCode(), "[МЦХ][Масса]");
    const Attribute typed(AttrTypeId(5));
    EXPECT_EQ(typed.AttrType(), 5);
    EXPECT_EQ(typed.Index(), "-1");
}

TEST(QuillonDerivedDataTest, AttributesInDeliveryOrder) {
    DerivedData data;
    data.AddAttr(QStringLiteral("Обозначение"));
    data.AddAttr(QStringLiteral("Масса"));
    // The first argument is the position at which the attribute was added, so the entry must exist
    // before its properties are set.
    data.SetIndexAttrProps(1, QStringLiteral("Масса"), QStringLiteral("[МЦХ][Масса]"), QStringLiteral("0.021"));
    ASSERT_EQ(data.AttrCount(), 2);
    EXPECT_EQ(data.GetAttr(0).InternalName(), "Обозначение");
    EXPECT_EQ(data.GetAttr(1).Value(), "0.021");
    EXPECT_EQ(data.GetAttr(1).AttrCode(), "[МЦХ][Масса]");
    // Adding attributes does not record a location. Whoever fetches the data has to set it, or the
    // holder takes the data for that of another location and fetches again.
    EXPECT_TRUE(data.DerLocation().isEmpty());
}

// Builds a row set with one ROW element per list and the columns named by position: {"7", "A"}
// becomes c0="7" c1="A". Values are escaped so that quotes, ampersands and angle brackets cannot
// break the attribute.
QString rowSet(const std::vector<QStringList>& rows) {
    QString xml = QStringLiteral("<?xml version=\"1.0\"?>\n<DATAPACKET>\n  <METADATA/>\n  <ROWDATA>\n");
    for (const QStringList& row : rows) {
        xml += QStringLiteral("    <ROW");
        for (qsizetype i = 0; i < row.size(); ++i)
            xml += QStringLiteral(" c%1=\"%2\"").arg(i).arg(row[i].toHtmlEscaped());
        xml += QStringLiteral("/>\n");
    }
    return xml + QStringLiteral("  </ROWDATA>\n</DATAPACKET>\n");
}

TEST(QuillonExtraParamsTest, DescriptionsFromARowSet) {
    ExtraParams params;
    // Columns are the database index, name, code, type code, data list and a final flag. Type code
    // 14 is a list, 4 a string, 0 a boolean and 3 a real; the unknown 99 falls back to string.
    params.Fill(rowSet({{"7", "Поставщик", "SUPPLIER", "14", "{Завод}{Склад}", "0"},
                        {"8", "Примечание", "NOTE", "4", "", "1"},
                        {"9", "Годен", "OK", "0", "", "0"},
                        {"10", "Вес", "W", "3", "", "0"},
                        {"11", "Код", "CODE", "99", "", "0"}}));
    ASSERT_EQ(params.Count(), 5);
    EXPECT_EQ(params.Params[0]->DBIndex, 7);
    EXPECT_EQ(params.Params[0]->ValueType, ctStringList);
    EXPECT_EQ(params.Params[0]->DelimitedDataList(), "Завод\rСклад");
    // The description joins name, type word, data list, code and flag. An empty data list is
    // written as "FreeValue".
    EXPECT_EQ(params.Params[0]->GetDescr(), "Поставщик|list|{Завод}{Склад}|SUPPLIER|0");
    EXPECT_EQ(params.Params[1]->GetDescr(), "Примечание|string|FreeValue|NOTE|1");
    EXPECT_EQ(params.Params[2]->ValueType, ctBoolean);
    EXPECT_EQ(params.Params[3]->GetDescr(), "Вес|real|FreeValue|W|0");
    EXPECT_EQ(params.Params[4]->ValueType, ctString);
    // Names and codes of extra parameters are found regardless of case, unlike the column names of
    // the key arguments.
    EXPECT_EQ(params.ParamByName(QStringLiteral("пОСТАВЩИК")), params.Params[0].get());
    EXPECT_EQ(params.ParamByCode(QStringLiteral("note")), params.Params[1].get());
    EXPECT_EQ(params.ParamByName(QStringLiteral("Нет")), nullptr);
    // An empty text leaves the five descriptions in place. The valued parameters behave
    // differently: there an empty text clears the list.
    params.Fill(QString());
    EXPECT_EQ(params.Count(), 5);
    // "single" shares code 3 with the real type, and an unknown word gets 4, the code of a string.
    EXPECT_EQ(ServerCodeOfTypeWord(QStringLiteral("single")), 3);
    EXPECT_EQ(ServerCodeOfTypeWord(QStringLiteral("list")), 14);
    EXPECT_EQ(ServerCodeOfTypeWord(QStringLiteral("other")), 4);
}

TEST(QuillonExtraParamsTest, ValuesJoinTheirSplitValueAndAnEmptyTextEmpties) {
    ExtraValuedParams values;
    // After the type code the value comes in two columns. They are joined as they are, so the
    // blank that ends the first piece has to survive: "Завод " and "№1" give "Завод №1".
    values.Fill(rowSet({{"1", "501", "7", "Поставщик", "SUPPLIER", "14", "Завод ", "№1"}}));
    ASSERT_EQ(values.Count(), 1);
    EXPECT_EQ(values.Params[0]->ParValInd, 501);
    EXPECT_EQ(values.Params[0]->DBIndex, 7);
    EXPECT_EQ(values.Params[0]->ParValue, "Завод №1");
    EXPECT_EQ(values.Params[0]->DataList, "");
    EXPECT_EQ(values.ParamByName(QStringLiteral("поставщик")), values.Params[0].get());
    values.Fill(QString());
    EXPECT_EQ(values.Count(), 0);
}

TEST(QuillonExtraParamsTest, NonIntegerColumnRaisesWithTheEarlierRowsKept) {
    ExtraParams params;
    // The second row's index "x" raises the error. Rows are added while reading, so the first
    // stays and the third is never reached; a caller that catches the error sees a partly filled
    // list.
    EXPECT_THROW(params.Fill(rowSet({{"1", "A", "A", "4", "", "0"}, {"x", "B", "B", "4", "", "0"}, {"3", "C", "C", "4", "", "0"}})),
                 Error);
    ASSERT_EQ(params.Count(), 1);
    EXPECT_EQ(params.Params[0]->InternalName, "A");
}

// --- Row sets -----------------------------------------------------------------------------------------------

TEST(QuillonRowSetTest, RowsAreTheElementsOfTheSecondElementWhateverSurroundsThem) {
    // The stand-in writes no whitespace; here a declaration, comments, blank text and a processing instruction
    // stand between the elements, and a row lacks a column.
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\"?>\n<!-- answer -->\n<DATAPACKET>\n  <!-- meta -->\n  <METADATA><FIELDS/></METADATA>\n"
        "  <?pi x?>\n  <ROWDATA>\n    <ROW c0=\"1\" c2=\"&lt;b&gt;\" x=\"y\"/>\n    text\n    <ROW c1=\"Б\"/>\n  </ROWDATA>\n"
        "  <EXTRA><ROW c0=\"9\"/></EXTRA>\n</DATAPACKET>");
    // The rows are taken from the root's second child element, found by position and not by name.
    // Comments, text and the processing instruction do not count, so ROWDATA is the second, and
    // the row under EXTRA is not read.
    const std::vector<RowSetRow> rows = ReadRowSet(xml);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Int(0), 1);
    EXPECT_EQ(rows[0].Text(1), "");
    EXPECT_EQ(rows[0].Text(2), "<b>");
    EXPECT_EQ(rows[1].Text(1), "Б");
    // A missing column reads as empty text, but as an integer it raises an error, because an empty
    // string is no number.
    EXPECT_THROW(rows[1].Int(0), Error);
    EXPECT_THROW(ReadRowSet(QStringLiteral("<DATAPACKET><METADATA/></DATAPACKET>")), Error);
    EXPECT_THROW(ReadRowSet(QStringLiteral("not xml")), Error);
    // Element names play no part: c is the second element and has no rows. With a single element
    // under the root, as above, there is nothing to read and an error is raised.
    EXPECT_TRUE(ReadRowSet(QStringLiteral("<a><b/><c/></a>")).empty());
}

// --- Attribute-type catalogue -------------------------------------------------------------------------------

TEST(QuillonTypesManagerTest, FreshCatalogueHoldsAnyProductWithItsName) {
    const TypesManager manager;
    ASSERT_EQ(manager.ClassCount(), 1);
    const ClassTypeObj& any = manager.GetClassTypeObjByInd(0);
    EXPECT_EQ(any.clTypeID, 0);
    EXPECT_EQ(any.clTypeName, "<Любое изделие>");
    // The set holds positions in the attribute-type list: bit 0 stands for the entry at position
    // 0.
    EXPECT_EQ(any.clTypeAttrs.count(), 1u);
    EXPECT_TRUE(any.clTypeAttrs.test(0));
    ASSERT_EQ(manager.AttrTypeCount(), 1);
    // The key joins the attribute type and the key flag, and these two decide whether an entry
    // already exists.
    EXPECT_EQ(manager.AttrTypeKey(0), "AtrType=101#AtrIsKeyArg=1");
    EXPECT_EQ(manager.GetAttrTypeObjByInd(0).atTypeName, "Название изделия");
    EXPECT_EQ(manager.GetAttrTypeObjByInd(0).atIsKeyArg, 1);
}

TEST(QuillonTypesManagerTest, OneEntryPerAttributeTypeAndKeyValueSharedByClassTypes) {
    TypesManager manager;
    // The second call meets type 3 with key flag 1 again, so the nut shares entry 1 and its own
    // attribute name and value type are dropped. The third differs in the key flag and opens entry
    // 2. Class names follow the same rule: the first one, "Гайка", stays.
    manager.AddType(1, 3, QStringLiteral("Болт"), QStringLiteral("Диаметр резьбы"), ctReal, 1);
    manager.AddType(4, 3, QStringLiteral("Гайка"), QStringLiteral("Другое имя"), ctString, 1);
    manager.AddType(4, 3, QStringLiteral("Другая гайка"), QStringLiteral("Диаметр"), ctReal, 0);
    ASSERT_EQ(manager.AttrTypeCount(), 3);
    EXPECT_EQ(manager.GetAttrTypeObjByInd(1).atTypeName, "Диаметр резьбы");
    EXPECT_EQ(manager.GetAttrTypeObjByInd(1).atValueType, ctReal);
    const ClassTypeObj* bolt = manager.FindClassType(1);
    const ClassTypeObj* nut = manager.FindClassType(4);
    ASSERT_TRUE(bolt && nut);
    EXPECT_EQ(nut->clTypeName, "Гайка");
    EXPECT_TRUE(bolt->clTypeAttrs.test(1));
    EXPECT_TRUE(nut->clTypeAttrs.test(1));
    EXPECT_TRUE(nut->clTypeAttrs.test(2));
    EXPECT_FALSE(bolt->clTypeAttrs.test(2));
}

TEST(QuillonTypesManagerTest, ClassTypesInTextOrderAndEntriesPast255InNoSet) {
    TypesManager manager;
    for (int type : {9, 10, 2})
        manager.AddType(type, 1, QStringLiteral("T%1").arg(type), QStringLiteral("A"), ctReal, 1);
    // The IDs are ordered as text, which puts 10 before 2: 0, 10, 2, 9.
    ASSERT_EQ(manager.ClassCount(), 4);
    EXPECT_EQ(manager.GetClassTypeObjByInd(0).clTypeID, 0);
    EXPECT_EQ(manager.GetClassTypeObjByInd(1).clTypeID, 10);
    EXPECT_EQ(manager.GetClassTypeObjByInd(2).clTypeID, 2);
    EXPECT_EQ(manager.GetClassTypeObjByInd(3).clTypeID, 9);
    // Two entries exist at this point, the built-in one and the one shared by the three classes.
    // The loop adds 298 more at positions 2 to 299, with types 1000 to 1297. The set covers
    // positions 0 to 255, so 254 of them are marked for class 7; the others are in the list but in
    // no set.
    for (int type = 1000; manager.AttrTypeCount() < 300; ++type)
        manager.AddType(7, type, QStringLiteral("Много"), QStringLiteral("A%1").arg(type), ctString, 0);
    EXPECT_EQ(manager.AttrTypeCount(), 300);
    EXPECT_EQ(manager.FindClassType(7)->clTypeAttrs.count(), 254u);  // positions 2-255
    EXPECT_EQ(manager.GetAttrTypeObjByInd(299).atTypeName, "A1297");
}

TEST(QuillonTypesManagerTest, RowSetRowsOfUntypedClassesAreLoggedNotAdded) {
    TypesManager manager;
    // Columns are the class type, class name, attribute type, attribute name, value type and key
    // flag. Class type 0 means untyped, so the second row is logged and adds nothing. Classes 0, 1
    // and 4 remain, and the built-in entry plus two new ones make three attribute types.
    manager.Fill(rowSet({{"1", "Болт", "3", "Диаметр резьбы", "0", "1"}, {"0", "Прочее", "5", "Шаг", "0", "1"},
                         {"4", "Гайка", "8", "Диаметр резьбы", "9", "1"}}));
    EXPECT_EQ(manager.ClassCount(), 3);
    EXPECT_EQ(manager.AttrTypeCount(), 3);
    // A value type outside the enumeration reads as text.
    EXPECT_EQ(manager.GetAttrTypeObjByInd(2).atValueType, ctString);
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("WARNG|Untyped class has index attrs!  clDispName=Прочее  atID=5  atDispName=Шаг|")).size(), 1);
    // The second row's attribute type is no number. As with the extra parameters, the row before
    // the error has taken effect, so class 2 can be found afterwards.
    EXPECT_THROW(manager.Fill(rowSet({{"2", "Винт", "1", "Длина", "0", "1"}, {"2", "Винт", "x", "Длина", "0", "1"}})), Error);
    EXPECT_NE(manager.FindClassType(2), nullptr);
}

}  // namespace
}  // namespace quillon

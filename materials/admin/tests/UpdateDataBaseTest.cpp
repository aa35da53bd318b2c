// The database update on catalogs of versions 1.3.3, 2.0 and 3.0 made by the command line programs of SQLite and
// PostgreSQL, through the object space's connection as the program makes it; the texts and version rules without a
// database; the index test.

#include "materials/admin/TestDBIndexes.h"
#include "materials/model/tests/ServiceStandIns.h"
#include "materials/admin/UpdateDataBaseForm.h"
#include "materials/admin/UpdateSteps.h"
#include "materials/admin/tests/AdminFixture.h"
#include "materials/admin/tests/UpdateFixture.h"
#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/ProgressIndicator.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelServices.h"
#include "materials/modules/codification/Codification.h"
#include "materials/space/CatalogMapping.h"
#include "materials/space/CatalogPersistence.h"
#include "materials/space/CoreObject.h"
#include "materials/sql/CatalogDatabase.h"
#include "platform/testing/OutsideProgram.h"
#include "platform/testing/RequiredTool.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace materials::admintest {
namespace {

// Checks the catalog update on several levels: plain functions for texts and version rules, the
// decision taken at connect, single schema operations, the index test, and whole runs over stored
// old layouts. A whole-run test loads a layout, may set hooks on the update window, calls Connect,
// and then looks at the result both by SQL and through the model. Hooks have to be in place before
// Connect, because the update window appears inside that call. The database suites share their
// fixture's connection and object space, and are instantiated at the end for the database kinds of
// SqlTestKinds.
const QString kNotSupported = QStringLiteral("Данная версия базы данных не поддерживается.");

// Goes through the space's own evaluator, so the answer is what the model reads after the update,
// while Count and Scalar show what the tables hold. The whole-run tests use both views, since a
// row can be in its table and still not be reachable as an object.
std::vector<om::Object*> Objects(TObjectSpace& space, const QString& expression) {
    return TCatalogSpace::ObjectsOf(space.Evaluator()->Evaluate(expression));
}

// Both ends are included: Range(0, 20) gives the 21 rows of the full list. With from greater than
// to the result is empty.
std::vector<int> Range(int from, int to) {
    std::vector<int> rows;
    for (int i = from; i <= to; ++i) rows.push_back(i);
    return rows;
}

// ---- without a database ----

TEST(UpdateTextsTest, VersionTextsAndTheStepsOfferedForEachVersion) {
    // The number holds the version as hundreds, tens and units, and a last part of zero is
    // dropped: 300 reads 3.0, 301 reads 3.0.1, 210 reads 2.1.
    EXPECT_EQ(DatabaseVersionText(300), u"3.0"_qs);
    EXPECT_EQ(DatabaseVersionText(301), u"3.0.1"_qs);
    EXPECT_EQ(DatabaseVersionText(132), u"1.3.2"_qs);
    EXPECT_EQ(DatabaseVersionText(210), u"2.1"_qs);
    EXPECT_EQ(DatabaseVersionText(133), u"1.3.3"_qs);
    const std::vector<int> all = Range(0, 20);
    // 133 and 199 get the same full list, so a version between 1.3.3 and 2.0 is treated like
    // 1.3.3.
    EXPECT_EQ(OfferedUpdateSteps(133).Rows, all);
    EXPECT_EQ(OfferedUpdateSteps(199).Rows, all);
    // Row 16 is the one difference between 200 and 205; row 15 is offered to neither and stays
    // with the versions before 2.0.
    EXPECT_EQ(OfferedUpdateSteps(200).Rows, (std::vector<int>{9, 10, 11, 12, 13, 14, 16, 17, 18, 19, 20}));
    EXPECT_EQ(OfferedUpdateSteps(205).Rows, (std::vector<int>{9, 10, 11, 12, 13, 14, 17, 18, 19, 20}));
    EXPECT_EQ(OfferedUpdateSteps(210).Rows, (std::vector<int>{9, 10, 11, 12, 13, 14, 17, 18, 19, 20}));
    EXPECT_EQ(OfferedUpdateSteps(211).Rows, std::vector<int>{14});
    EXPECT_EQ(OfferedUpdateSteps(300).Rows, std::vector<int>{14});
    // With List301 set, the row numbers index a separate list of five steps. Row 0 there is the
    // creation of the 3.0 tables, whereas row 0 of the full list creates those of 2.0, so the
    // numbers of the two lists must not be mixed.
    EXPECT_TRUE(OfferedUpdateSteps(301).List301);
    EXPECT_EQ(OfferedUpdateSteps(301).Rows, (std::vector<int>{0, 1, 2, 3, 4}));
    // Unreadable, too old, never written by this program, current: nothing to offer.
    for (int version : {0, 132, 302, 305, 309, 310, 311, 320, 400}) EXPECT_TRUE(OfferedUpdateSteps(version).Rows.empty()) << version;
}

// The comparisons are literal, with ampersands, blanks before the dots and trailing blanks. A
// change that looks harmless on screen, such as trimming the blank at the end of umNotDone, breaks
// the texts put together from it.
TEST(UpdateTextsTest, TheMessagesAreThoseOfTheProgramLetterForLetter) {
    EXPECT_EQ(UpdateMessageText(umNotDone), u"Обновление данных не выполнено. "_qs);
    EXPECT_EQ(UpdateMessageText(umNotSupported), kNotSupported);
    EXPECT_EQ(UpdateMessageText(umRunButton), u"&Выполнить"_qs);
    EXPECT_EQ(UpdateMessageText(umCodifier3), u"Обновление кодификатора (3) ..."_qs);
    EXPECT_EQ(UpdateMessageText(umCopyTable), u"Ошибка при копировании таблицы \"%s\". %s."_qs);
    // The breaks are \n\r in this order, not \r\n, and the window test further down checks the
    // same order at the end of the report.
    EXPECT_EQ(UpdateMessageText(umDoneReport),
              u"Начало обновления: %s \n\rОкончание обновления: %s\n\rОбновление данных завершено.\n\r\n\r"
              "Рекомендуется выполнить проверку данных."_qs);
    // "спиcка" with a Latin c; row 16 opens with a Latin C, its caption too.
    const QString list = UpdateMessageText(umObjectList);
    // Searches for the three Cyrillic letters alone, because the whole word typed in Cyrillic
    // would not be found; the letter at offset 3 is then compared by its code, as the two
    // alphabets look the same there.
    const qsizetype at = list.indexOf(u"спи");
    ASSERT_GE(at, 0);
    EXPECT_EQ(list.at(at + 3), QChar(u'c'));
    EXPECT_EQ(QString::fromUtf8(kUpdateSteps[16].Title).at(0), QChar(u'C'));
    EXPECT_EQ(QString::fromUtf8(kUpdateSteps[16].Caption).at(0), QChar(u'C'));
    // The row before it opens with a Cyrillic letter, so the Latin one belongs to row 16 and is
    // not a rule for the titles.
    EXPECT_EQ(QString::fromUtf8(kUpdateSteps[15].Title).at(0), QChar(u'П'));
    // The second argument itself contains %s and must come out unchanged: arguments are put in
    // without scanning the inserted text again. Otherwise a database error text with a percent
    // sign could swallow or shift the following arguments.
    EXPECT_EQ(UpdateMessage(umCreateTable, {QStringLiteral("T"), QStringLiteral("сбой %s")}),
              u"Ошибка при создании таблицы T. сбой %s."_qs);
}

// The cases fix how the title is cut out: the keyword is found in any letter case and after it a
// colon, blank or tab is skipped, following lines are joined with one blank, and a dot is added at
// the end. A text without the keyword, or of blanks alone, gives an empty title without a dot.
TEST(UpdateTextsTest, TheTitleOfADocumentComesFromTheLinesAfterItsName) {
    struct Case {
        const char* text;
        const char* title;
    };
    // In the first case the line "стальной" is joined and the line opening with "Дата" ends the
    // title. The last case shows that "Дота 1990" ends it as well, so "лишнее" after it is left
    // out and "Круг." remains.
    for (const Case& c : {Case{"Наименование:  Прокат сортовой\nстальной\nДата введения 01.01.2000", "Прокат сортовой стальной."},
                          Case{"Обозначение\r\nНАИМЕНОВАНИЕ\tТрубы.\r\nКод 12", "Трубы."},
                          Case{"ГОСТ без названия\nДата введения", ""},
                          Case{"   \n\t ", ""},
                          Case{"наименование: Лента\nстальная\nСрок действия", "Лента стальная."},
                          Case{"Наименование Круг\nДота 1990\nлишнее", "Круг."}})
        EXPECT_EQ(ExtractDocumentTitle(QString::fromUtf8(c.text)), QString::fromUtf8(c.title)) << c.text;
    // The limit is on the whole result: 300 letters come back as 255 characters.
    EXPECT_EQ(ExtractDocumentTitle(QStringLiteral("Наименование ") + QString(300, u'я')).size(), 255);
}

// A column is expected by its name, and the answer then depends on the table too, which is why the
// same column appears below with both answers. Adding a column to the list means raising the count
// here and keeping the list sorted.
TEST(UpdateTextsTest, TheIndexTestExpectsSixtyColumnsLessTheExcludedCases) {
    const QStringList& columns = TTestDBIndexes::ExpectedColumns();
    EXPECT_EQ(columns.size(), 60);
    EXPECT_TRUE(std::is_sorted(columns.begin(), columns.end()));
    // The pair is matched without regard to letter case, which matters because PostgreSQL reports
    // unquoted names in lower case.
    EXPECT_TRUE(TTestDBIndexes::NeedsIndex(u"SORTAMENT"_qs, u"PARTOF"_qs));
    EXPECT_TRUE(TTestDBIndexes::NeedsIndex(u"sortament"_qs, u"partof"_qs));
    EXPECT_TRUE(TTestDBIndexes::NeedsIndex(u"MEASUREMENTELEMENT"_qs, u"ID"_qs));
    // ID is expected in MEASUREMENTELEMENT but excluded in CONFIGKEY; in the same way CODE is
    // expected in MATERIAL and excluded in PROPDEFENUMITEM and ExtObjectProxy, and PARTOF is
    // excluded in FRIC.
    EXPECT_FALSE(TTestDBIndexes::NeedsIndex(u"CONFIGKEY"_qs, u"ID"_qs));
    EXPECT_FALSE(TTestDBIndexes::NeedsIndex(u"BOLD_ID"_qs, u"BOLD_ID"_qs));
    EXPECT_FALSE(TTestDBIndexes::NeedsIndex(u"PROPDEFENUMITEM"_qs, u"CODE"_qs));
    EXPECT_FALSE(TTestDBIndexes::NeedsIndex(u"ExtObjectProxy"_qs, u"CODE"_qs));
    EXPECT_TRUE(TTestDBIndexes::NeedsIndex(u"MATERIAL"_qs, u"CODE"_qs));
    EXPECT_FALSE(TTestDBIndexes::NeedsIndex(u"FRIC"_qs, u"PARTOF"_qs));
    // This is the plain negative case: NAME is not refused for the table but is no expected column
    // at all.
    EXPECT_FALSE(TTestDBIndexes::NeedsIndex(u"MATERIAL"_qs, u"NAME"_qs));
}

// ---- versions on connect ----

class UpdateVersionTest : public UpdateTest {
protected:
    // A skip in the base SetUp returns only from that function, so each derived SetUp has to ask
    // IsSkipped itself before touching the connection.
    void SetUp() override {
        UpdateTest::SetUp();
        if (IsSkipped()) return;
        // The schema is made from the current model, so these catalogs differ from an up-to-date
        // one only in what a test changes: the VERSION table, or a table it drops.
        CreateCatalogSchema(connection, TCatalogMapping(BusinessTypeSystem()));
    }
    // A new object space (and binding) connects; its result.
    bool Reconnect() {
        // The bindings were built on the old object space, so they go first; the assignment below
        // then destroys that space. They are built again on the new one before Connect, as the
        // program does it.
        admin.reset();
        properties.reset();
        objectSpace = std::make_unique<TObjectSpace>();
        properties = std::make_unique<TPropertiesBinding>(*objectSpace);
        admin = std::make_unique<TAdminBinding>(*objectSpace);
        // Window count and message boxes start from zero, so that the expectations after a
        // Reconnect speak of that connect alone.
        windows = 0;
        boxes.Clear();
        const bool connected = Connect();
        // The result is kept first and the space disconnected in either case, which leaves the
        // test free to change VERSION through its own connection and connect again.
        objectSpace->Disconnect();
        return connected;
    }
    // Leaves exactly one row, whatever was there before. It needs the table in its ID and DATA
    // form, so it cannot follow SetOldVersion within one test.
    void SetVersion(const QString& id, const QString& data) {
        ExecuteStatement(connection, QStringLiteral("DELETE FROM VERSION"));
        ExecuteStatement(connection, QStringLiteral("INSERT INTO VERSION (ID, DATA) VALUES (?, ?)"), {id, data});
    }
    // Replaces VERSION by its old form with two number columns. The version is read as NUM times
    // ten plus SUBNUM: 13 and 3 give 133, 20 and 5 give 205. Because the table is dropped and made
    // again, the call can be repeated with other numbers.
    void SetOldVersion(int num, int subnum) {
        ExecuteStatement(connection, QStringLiteral("DROP TABLE VERSION"));
        ExecuteStatement(connection, QStringLiteral("CREATE TABLE VERSION (BOLD_ID INTEGER NOT NULL, BOLD_TYPE SMALLINT "
                                                    "NOT NULL, NUM INTEGER, SUBNUM INTEGER)"));
        ExecuteStatement(connection, QStringLiteral("INSERT INTO VERSION (BOLD_ID, BOLD_TYPE, NUM, SUBNUM) VALUES (1, 36, ?, ?)"),
                         {num, subnum});
    }
};

TEST_P(UpdateVersionTest, TheVersionDecidesWhetherTheCatalogOpensIsOfferedTheUpdateOrIsRefused) {
    // An offered window is closed without running the update, so the catalog stays as it is and
    // one test can go through many versions in turn.
    action = WindowAction::Close;
    SetVersion(u"VERSION"_qs, u"3.1"_qs);
    EXPECT_TRUE(Reconnect());
    EXPECT_EQ(windows, 0);
    // The key of the row is found in lower case too.
    SetVersion(u"version"_qs, u"3.1"_qs);
    EXPECT_TRUE(Reconnect());
    EXPECT_EQ(windows, 0);
    // Not "3.1": read as 0 and refused, now with the message.
    SetVersion(u"VERSION"_qs, u"3.10"_qs);
    EXPECT_FALSE(Reconnect());
    EXPECT_EQ(windows, 0);
    EXPECT_TRUE(Shown(kNotSupported));
    // An empty VERSION table is refused like an unreadable version, without offering the update.
    ExecuteStatement(connection, QStringLiteral("DELETE FROM VERSION"));
    EXPECT_FALSE(Reconnect());
    EXPECT_TRUE(Shown(kNotSupported));
    // 3.0 with the classification tables: one step; closing the window refuses the catalog.
    SetVersion(u"VERSION"_qs, u"3.0"_qs);
    EXPECT_FALSE(Reconnect());
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(windowItems, QStringList{u"Обновление структуры таблиц до версии 3.1"_qs});
    EXPECT_EQ(windowCaption, u"Обновление базы данных от версии 3.0 до версии 3.1"_qs);
    EXPECT_TRUE(Shown(kNotSupported));
    // The stored text is still 3.0. The missing CLASSIFICATIONLIBRARY table alone makes the
    // catalog count as 3.0.1, with five steps instead of one.
    ExecuteStatement(connection, QStringLiteral("DROP TABLE CLASSIFICATIONLIBRARY"));
    EXPECT_FALSE(Reconnect());
    EXPECT_EQ(windowCaption, u"Обновление базы данных от версии 3.0.1 до версии 3.1"_qs);
    EXPECT_EQ(windowItems.size(), 5);
    // 132 lies just below the oldest version that can be updated, and 133 in the next case is that
    // oldest version; together they hold the border.
    SetOldVersion(13, 2);
    EXPECT_FALSE(Reconnect());
    EXPECT_EQ(windows, 0);
    EXPECT_TRUE(Shown(kNotSupported));
    SetOldVersion(13, 3);
    EXPECT_FALSE(Reconnect());
    // All 21 rows are shown, in two columns; the ten rows of version 205 below fit into one.
    EXPECT_EQ(windowItems.size(), 21);
    EXPECT_EQ(windowColumns, 2);
    EXPECT_EQ(windowItems.front(), u"Создание новых таблиц версии 2.0"_qs);
    SetOldVersion(20, 5);
    EXPECT_FALSE(Reconnect());
    EXPECT_EQ(windowItems.size(), 10);
    EXPECT_EQ(windowColumns, 1);
    // The list opens with row 9 of the full list, as the rows 0 to 8 are not offered to a catalog
    // of 2.0.5.
    EXPECT_EQ(windowItems.front(), u"Создание новых таблиц версии 3.0"_qs);
    // Versions this program never wrote are refused, not taken as current.
    SetOldVersion(30, 2);
    EXPECT_FALSE(Reconnect());
    EXPECT_EQ(windows, 0);
    EXPECT_TRUE(Shown(kNotSupported));
    SetOldVersion(32, 0);
    EXPECT_FALSE(Reconnect());
    EXPECT_EQ(windows, 0);
}

// ---- operations ----

class UpdateOperationsTest : public UpdateVersionTest {
protected:
    void SetUp() override {
        UpdateVersionTest::SetUp();
        if (IsSkipped()) return;
        // A catalog of the current schema opens without an update, so the operations below work on
        // a connected space.
        ASSERT_TRUE(Connect()) << GetCoreObject().ErrorText().toStdString();
        // Built by hand with version 133 instead of by the window. No step runs by itself; the
        // tests call the single operations and see their effect on the schema.
        update = std::make_unique<TUpdateDataBase>(*objectSpace, 133);
    }
    // The update was given the object space by reference, so it goes before the base class takes
    // the space down.
    void TearDown() override {
        update.reset();
        UpdateVersionTest::TearDown();
    }
    // Upper case and sorted, because PostgreSQL folds unquoted names to lower case and neither
    // database promises an order. One expected list then serves both.
    QStringList IndexNames(const QString& table) {
        QStringList names;
        for (const TIndexInfo& index : update->Schema().Indexes(table)) names << index.Name.toUpper();
        names.sort();
        return names;
    }
    std::unique_ptr<TUpdateDataBase> update;
};

// Here only an index on the single column counts as present. A is covered by T1_ONLY_A and nothing
// is made; C stands merely second in T1_B_C, so T1_C is added.
TEST_P(UpdateOperationsTest, EnsureIndexMakesAnIndexOnlyWhereNoneOfOneColumnIsAndTriesFurtherNames) {
    update->Schema().Execute(QStringLiteral("CREATE TABLE T1 (BOLD_ID INTEGER, A INTEGER, B INTEGER, C INTEGER)"));
    update->Schema().Execute(QStringLiteral("CREATE INDEX T1_ONLY_A ON T1 (A)"));
    update->Schema().Execute(QStringLiteral("CREATE INDEX T1_B_C ON T1 (B, C)"));
    update->EnsureIndex(u"T1"_qs, u"A"_qs);
    EXPECT_EQ(IndexNames(u"T1"_qs), (QStringList{u"T1_B_C"_qs, u"T1_ONLY_A"_qs}));
    update->EnsureIndex(u"T1"_qs, u"C"_qs);
    EXPECT_EQ(IndexNames(u"T1"_qs), (QStringList{u"T1_B_C"_qs, u"T1_C"_qs, u"T1_ONLY_A"_qs}));
    EXPECT_EQ(update->FindIndexName(u"t1"_qs, u"c"_qs).toUpper(), u"T1_C"_qs);
    // ARTICLE_OWNER and ARTICLE_1 are taken by other objects: ARTICLE_2 is made.
    update->Schema().Execute(QStringLiteral("DROP INDEX IX_ARTICLE_OWNER"));
    // Tables and indexes share one set of names in SQLite and in a PostgreSQL schema, so a plain
    // table is enough to take a name. The tries go ARTICLE_OWNER, ARTICLE_1, ARTICLE_2.
    update->Schema().Execute(QStringLiteral("CREATE TABLE ARTICLE_OWNER (X INTEGER)"));
    update->Schema().Execute(QStringLiteral("CREATE TABLE ARTICLE_1 (X INTEGER)"));
    update->EnsureIndex(u"ARTICLE"_qs, u"OWNER"_qs);
    EXPECT_TRUE(IndexNames(u"ARTICLE"_qs).contains(u"ARTICLE_2"_qs)) << IndexNames(u"ARTICLE"_qs).join(u',').toStdString();
    // T1_C goes while the two-column index that also holds C stays, so the search for the index to
    // drop follows the same single-column rule.
    update->DropIndex(u"T1"_qs, u"C"_qs, true);
    EXPECT_EQ(IndexNames(u"T1"_qs), (QStringList{u"T1_B_C"_qs, u"T1_ONLY_A"_qs}));
    // A column with an index of its own is dropped with it (SQLite refuses an indexed column otherwise).
    update->DropColumn(u"T1"_qs, u"A"_qs);
    EXPECT_FALSE(update->Schema().Columns(u"T1"_qs).contains(u"A"_qs, Qt::CaseInsensitive));
    // Names that are not plain identifiers never reach a statement.
    EXPECT_THROW(update->Schema().Quote(u"T1; DROP TABLE T1"_qs), EMaterialsError);
    // The column type is checked like the names, since it goes into the statement as text and
    // cannot be bound as a parameter.
    EXPECT_THROW(update->AddColumn(u"T1"_qs, u"D"_qs, u"INTEGER); DROP TABLE T1; --"_qs), EMaterialsError);
}

// The update changes column types on the connection the model reads through: reads kept from before the change
// (on PostgreSQL prepared with the old result type) are made again, not refused.
TEST_P(UpdateOperationsTest, TheModelReadsOnAfterAColumnTypeChangesOnItsConnection) {
    TCatalogPersistence& persistence = *objectSpace->Persistence();
    const om::ClassInfo& typoSize = *objectSpace->GetSystemTypeInfo()->classInfo(u"TypoSizeValue");
    const QString condition = QStringLiteral("ITEMKEY = ?");
    // This read finds nothing on purpose; it is here to leave a prepared statement behind, which
    // the next line confirms. Without it the read after the change would be prepared afresh and
    // the test would prove nothing.
    EXPECT_TRUE(persistence.LoadWhere(typoSize, condition, {QStringLiteral("none")}).empty());
    ASSERT_GT(persistence.Statements().Size(), 0u);
    update->AlterColumnType(u"TYPOSIZEVALUE"_qs, u"ITEMKEY"_qs, u"VARCHAR(255)"_qs);
    update->Schema().Forget();
    // SQLite does not enforce the length of a VARCHAR, so the new length is checked on PostgreSQL
    // alone. The names in the query are in lower case because information_schema holds them
    // folded.
    if (GetParam() == SqlTestKind::PostgreSQL) {
        EXPECT_EQ(update->Schema().FindColumn(u"TYPOSIZEVALUE"_qs, u"ITEMKEY"_qs).isEmpty(), false);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT character_maximum_length FROM information_schema.columns WHERE "
                                        "table_schema = current_schema() AND table_name = 'typosizevalue' AND "
                                        "column_name = 'itemkey'")).toInt(), 255);
    }
    // PostgreSQL refuses a prepared statement whose result type has changed since, so a kept
    // statement used again would throw here. The inner expectation also requires the same empty
    // answer as before.
    EXPECT_NO_THROW(EXPECT_TRUE(persistence.LoadWhere(typoSize, condition, {QStringLiteral("none")}).empty()));
}

// A column type changed inside a transaction that is then rolled back (a failed update, run again on the same
// connection): reads prepared in between are made again, inside a new transaction too.
TEST_P(UpdateOperationsTest, TheModelReadsOnAfterAColumnTypeChangeIsRolledBack) {
    TCatalogPersistence& persistence = *objectSpace->Persistence();
    const om::ClassInfo& typoSize = *objectSpace->GetSystemTypeInfo()->classInfo(u"TypoSizeValue");
    const QString condition = QStringLiteral("ITEMKEY = ?");
    {
        // Reading between the change and the rollback prepares a statement for the new column
        // type. The rollback restores the old type, but a prepared statement on PostgreSQL lives
        // on past it, so the two no longer match.
        TSqlTransaction transaction(objectSpace->Database());
        update->AlterColumnType(u"TYPOSIZEVALUE"_qs, u"ITEMKEY"_qs, u"VARCHAR(255)"_qs);
        EXPECT_NO_THROW(persistence.LoadWhere(typoSize, condition, {QStringLiteral("none")}));
        transaction.Rollback();
    }
    {
        // A new transaction is the harder place for this: once a statement fails inside it,
        // PostgreSQL refuses the rest until a rollback. Trying the old statement and preparing it
        // again after the error would therefore not help.
        TSqlTransaction transaction(objectSpace->Database());
        // The second pass meets whatever the first one kept. Exceptions are caught inside the
        // loop, so a failure names its pass and the other pass still runs.
        for (int pass = 0; pass < 2; ++pass) {
            try {
                EXPECT_TRUE(persistence.LoadWhere(typoSize, condition, {QStringLiteral("none")}).empty());
            } catch (const EMaterialsError& e) {
                ADD_FAILURE() << "pass " << pass << ": " << e.Message().toStdString();
            }
        }
    }
    EXPECT_NO_THROW(persistence.LoadWhere(typoSize, condition, {QStringLiteral("none")}));
}

TEST_P(UpdateOperationsTest, DescriptionsTypesAndDocumentGroups) {
    EXPECT_EQ(update->ReadNextBoldId(), Count(QStringLiteral("SELECT BOLD_ID FROM BOLD_ID")));
    // Before ReadTypeMap no class has a number and the answer is -1. The delete below must then
    // leave the object registry as it was, which the equal counts show.
    EXPECT_EQ(update->TypeOfClass(u"MATERIAL"_qs), -1);
    const int objects = Count(QStringLiteral("SELECT COUNT(*) FROM BOLD_OBJECT"));
    update->DeleteObjectsOfClass(u"MATERIAL"_qs);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BOLD_OBJECT")), objects);
    // Blanks and line breaks make no description and take no id.
    update->ReadTypeMap();
    EXPECT_EQ(update->TypeOfClass(u"material"_qs), 71);
    // NextId shows the next free id without taking it; that is why it can be compared before and
    // after the blank description and still be the same.
    const int next = update->NextId();
    update->InsertDescription(7, QStringLiteral("  \r\n \n\t"));
    EXPECT_EQ(update->NextId(), next);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DESCRIPTION")), 0);
    update->InsertDescription(7, QStringLiteral("Описание"));
    EXPECT_EQ(update->NextId(), next + 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT OWNER FROM DESCRIPTION")), 7);
    // A group whose class has no type is not made and keeps id 0.
    ExecuteStatement(connection, QStringLiteral("DELETE FROM BOLD_TYPE WHERE CLASSNAME = 'GOSTGROUP'"));
    // The map was read before the row was deleted, so it has to be read again for the missing
    // class to take effect.
    update->ReadTypeMap();
    update->CreateDocumentGroups();
    // Two answers to keep apart: 0 is a known group that was not made, -1 a name with no group at
    // all.
    EXPECT_EQ(update->GroupIdOf(u"GOST_TU"_qs), 0);
    // The skipped group took no id. The description used next, so the first group that is made
    // gets next + 1.
    EXPECT_EQ(update->GroupIdOf(u"sortamentgroup"_qs), next + 1);
    EXPECT_EQ(update->GroupIdOf(u"OTHER"_qs), -1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NAME FROM ABSTREENODE WHERE BOLD_ID = %1").arg(next + 1)).toString(), u"Сортаменты"_qs);
}

TEST_P(UpdateOperationsTest, AModelThatCannotBeLoadedFailsTheRunWithTheObjectSpacesText) {
    if (GetParam() != SqlTestKind::SQLite) GTEST_SKIP() << "the catalog file is put out of reach on SQLite";
    const QString file = objectSpace->Database().databaseName();
    // The model is unloaded and the connection closed before the file is moved, so that Load has
    // to open the catalog anew.
    objectSpace->Unload();
    objectSpace->Database().close();
    // A folder where the catalog file was: the connection cannot open again.
    ASSERT_TRUE(QFile::rename(file, file + u".away"_qs));
    // SQLite cannot open a folder as a database, and with the folder in place it cannot create an
    // empty file under that name either, which would hide the failure.
    ASSERT_TRUE(QDir().mkdir(file));
    QString message;
    try {
        update->Load();
    } catch (const EMaterialsError& e) {
        message = e.Message();
    }
    // The catalog file is put back before the expectations, so the fixture finds it in its place
    // whatever they show.
    QDir().rmdir(file);
    QFile::rename(file + u".away"_qs, file);
    EXPECT_FALSE(message.isEmpty());
    // The message must be the core object's own text and not a general one, because it is what
    // tells the user why the load failed.
    EXPECT_EQ(message, GetCoreObject().ErrorText());
}

// ---- the index test ----

class IndexTestTest : public UpdateTest {
protected:
    void Tables(const QStringList& statements) {
        for (const QString& sql : statements) ExecuteStatement(connection, sql);
    }
    // The table's index names as the database's own program lists them.
    void ListedIndexes(const QString& table, QString& listed) {
        // The database's own program lists the indexes, so the result does not rest on the schema
        // code that the index test uses. Both branches turn the output to upper case, and callers
        // look for a name within it.
        if (GetParam() == SqlTestKind::SQLite) {
            SUITE_REQUIRE_PROGRAM(sqlite3, "sqlite3", "sqlite3");
            const auto run = suite::testing::RunProgram(
                sqlite3, {db->ConnectionString().section(QStringLiteral("Data Source="), 1),
                          QStringLiteral("PRAGMA index_list(%1);").arg(table)});
            listed = QString::fromUtf8(run.output).toUpper();
            return;
        }
        SUITE_REQUIRE_PROGRAM(psql, "psql", "postgresql-client");
        // The switches -At make psql print bare values without headings or padding. The table name
        // is lowered because the catalog view holds unquoted names folded, and the schema comes
        // from the connection string.
        const auto run = suite::testing::RunProgram(
            psql, {QStringLiteral("-At"), QStringLiteral("-h"), qEnvironmentVariable("SUITE_PG_HOST"), QStringLiteral("-p"),
                   qEnvironmentVariable("SUITE_PG_PORT"), QStringLiteral("-U"), qEnvironmentVariable("SUITE_PG_USER"),
                   QStringLiteral("-d"), qEnvironmentVariable("SUITE_PG_DATABASE"), QStringLiteral("-c"),
                   QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = '%1' AND tablename = '%2'")
                       .arg(db->ConnectionString().section(QStringLiteral("Schema="), 1), table.toLower())});
        listed = QString::fromUtf8(run.output).toUpper();
    }
};

TEST_P(IndexTestTest, MissingIndexesAreMadeAndCoveredOrExcludedColumnsLeftAlone) {
    // Each table stands for one case: PARTOF of SORTAMENT has no index and gets one, PARTOF of
    // MATERIAL lies in a two-column index, ID is expected in MEASUREMENTELEMENT and excluded in
    // CONFIGKEY.
    Tables({QStringLiteral("CREATE TABLE SORTAMENT (BOLD_ID INTEGER, NAME VARCHAR(255), PARTOF INTEGER)"),
            QStringLiteral("CREATE INDEX IX_SORT_ID ON SORTAMENT (BOLD_ID)"),
            QStringLiteral("CREATE TABLE MATERIAL (BOLD_ID INTEGER, NAME VARCHAR(255), PARTOF INTEGER)"),
            QStringLiteral("CREATE INDEX IX_MAT_ID ON MATERIAL (BOLD_ID)"),
            QStringLiteral("CREATE INDEX IX_MAT_NAME_PARTOF ON MATERIAL (NAME, PARTOF)"),
            QStringLiteral("CREATE TABLE MEASUREMENTELEMENT (BOLD_ID INTEGER, ID VARCHAR(35))"),
            QStringLiteral("CREATE INDEX IX_ME_ID ON MEASUREMENTELEMENT (BOLD_ID)"),
            QStringLiteral("CREATE TABLE CONFIGKEY (BOLD_ID INTEGER, ID VARCHAR(255))"),
            QStringLiteral("CREATE INDEX IX_CK_ID ON CONFIGKEY (BOLD_ID)"),
            // Listed with its owner: examined as SORTAMENT.
            QStringLiteral("CREATE TABLE \"dbo.SORTAMENT\" (X INTEGER)")});
    // Without an indicator the test runs to its end, since there is nothing that could ask it to
    // stop.
    TTestDBIndexes test(connection, nullptr);
    EXPECT_TRUE(test.Run());
    EXPECT_TRUE(test.Errors().isEmpty()) << test.Errors().join(u'\n').toStdString();
    QString listed;
    ListedIndexes(u"SORTAMENT"_qs, listed);
    EXPECT_TRUE(listed.contains(u"SORTAMENT_PARTOF"_qs)) << listed.toStdString();
    ListedIndexes(u"MATERIAL"_qs, listed);
    // PARTOF is only second in IX_MAT_NAME_PARTOF and still counts as covered. This is looser than
    // EnsureIndex, which would make an index of its own here.
    EXPECT_FALSE(listed.contains(u"MATERIAL_PARTOF"_qs)) << listed.toStdString();
    ListedIndexes(u"MEASUREMENTELEMENT"_qs, listed);
    EXPECT_TRUE(listed.contains(u"MEASUREMENTELEMENT_ID"_qs)) << listed.toStdString();
    ListedIndexes(u"CONFIGKEY"_qs, listed);
    EXPECT_FALSE(listed.contains(u"CONFIGKEY_ID"_qs)) << listed.toStdString();
    // A second run finds nothing to do.
    EXPECT_TRUE(test.Run());
    EXPECT_TRUE(test.Errors().isEmpty());
}

TEST_P(IndexTestTest, TakenNamesAreTriedTenTimesThenReportedAndAStopAnswersFalse) {
    Tables({QStringLiteral("CREATE TABLE SORTAMENT (BOLD_ID INTEGER, PARTOF INTEGER)"),
            QStringLiteral("CREATE INDEX IX_SORT_ID ON SORTAMENT (BOLD_ID)"),
            QStringLiteral("CREATE TABLE SORTAMENT_PARTOF (X INTEGER)")});
    {
        TTestDBIndexes test(connection, nullptr);
        EXPECT_TRUE(test.Run());
        EXPECT_TRUE(test.Errors().isEmpty());
        QString listed;
        ListedIndexes(u"SORTAMENT"_qs, listed);
        // The name SORTAMENT_PARTOF is held by a table, so the first numbered name is taken.
        EXPECT_TRUE(listed.contains(u"SORTAMENT_1"_qs)) << listed.toStdString();
    }
    Tables({QStringLiteral("CREATE TABLE MATERIAL (BOLD_ID INTEGER, PARTOF INTEGER)"),
            QStringLiteral("CREATE INDEX IX_MAT_ID ON MATERIAL (BOLD_ID)"), QStringLiteral("CREATE TABLE MATERIAL_PARTOF (X INTEGER)")});
    // Together with MATERIAL_PARTOF these nine tables take all ten names that are tried, so no
    // index can be made for MATERIAL.
    for (int i = 1; i <= 9; ++i) ExecuteStatement(connection, QStringLiteral("CREATE TABLE MATERIAL_%1 (X INTEGER)").arg(i));
    TTestDBIndexes test(connection, nullptr);
    // Run still answers true: an index that could not be made is put into Errors and the test goes
    // on. False is kept for a stop asked for by the indicator.
    EXPECT_TRUE(test.Run());
    // One error only, because SORTAMENT got its index in the block above and has nothing missing
    // any more.
    ASSERT_EQ(test.Errors().size(), 1);
    EXPECT_TRUE(test.Errors().front().startsWith(u"Таблица \"MATERIAL\" поле \"PARTOF\" : "_qs, Qt::CaseInsensitive))
        << test.Errors().front().toStdString();
    // Stopped after the third table: the tables after it (in name order) are not examined.
    for (const char* table : {"AAA_1", "AAA_2", "AAA_3", "ZZZ"})
        ExecuteStatement(connection, QStringLiteral("CREATE TABLE %1 (PARTOF INTEGER)").arg(QLatin1String(table)));
    TProgressIndicator indicator;
    // The handler answers false at position 3, which asks for the stop. In name order that is
    // AAA_3: it has been handled and has its index, while ZZZ is not reached. MATERIAL comes later
    // in the order too, so its taken names play no part.
    indicator.SetHandler(false, [&](TProgressCode code, int value, const QString&) { return !(code == pcPosition && value == 3); });
    TTestDBIndexes stopped(connection, &indicator);
    EXPECT_FALSE(stopped.Run());
    QString listed;
    ListedIndexes(u"AAA_3"_qs, listed);
    EXPECT_TRUE(listed.contains(u"AAA_3_PARTOF"_qs)) << listed.toStdString();
    ListedIndexes(u"ZZZ"_qs, listed);
    EXPECT_FALSE(listed.contains(u"ZZZ_PARTOF"_qs)) << listed.toStdString();
}

// ---- whole updates ----

class UpdateCatalogTest : public UpdateTest {
protected:
    TUpdateDataBase* running = nullptr;
    // Statements run by the command line program before the step of the row.
    std::map<int, QString> before;
    void SetUp() override {
        UpdateTest::SetUp();
        if (IsSkipped()) return;
        // Installed for the whole suite, so a test only has to fill `before`. A test that assigns
        // onWindow anew loses the planted statements unless it calls the earlier hook first, as
        // RunAndClose does.
        onWindow = [this](TfrmUpdateDataBase& window) {
            running = &window.Update();
            window.Update().BeforeStep = [this](int row) {
                // The text is cut at every semicolon, so a literal in it must not contain one.
                // Blank pieces are dropped, so a text appended to an entry may open with a
                // semicolon to close the statement before it.
                if (const auto it = before.find(row); it != before.end()) {
                    // The update's transaction holds the catalog: the statements run on its connection.
                    for (const QString& sql : it->second.split(u';', Qt::SkipEmptyParts))
                        if (!sql.trimmed().isEmpty()) ExecuteStatement(objectSpace->Database(), sql.trimmed());
                }
            };
        };
    }
    // Works on the ID and DATA form of the table, which a catalog of the old form has only after
    // its update.
    QString Version() { return Scalar(QStringLiteral("SELECT DATA FROM VERSION WHERE ID = 'VERSION'")).toString(); }
    void FailAt(const char* layout, int failing);
    // The object registry and the tables of the model agree, checked by one query per class and table: no row of a
    // class's table without its registry row, no registry row without a row in each table of the class, no row of a
    // table of none of its classes, no registry row of no class.
    void ExpectRegistryAgrees();
    // Each property value of the catalog by id: its value (the defined-size values of the old layout among them).
    std::map<qint64, double> StoredValues(const QStringList& tables);
    // Each of the values is read by the model, with its value.
    void ExpectReadByTheModel(const std::map<qint64, double>& values);
    // The window runs the update and is closed; the run's error text goes to `error`.
    void RunAndClose(QString& error) {
        // The fixture is told to leave the window alone, as the timer below presses the buttons.
        action = WindowAction::None;
        // The earlier hook is copied into the new one and called first, so planted statements keep
        // working. Hooks therefore have to be set before RunAndClose, and the error string has to
        // live until Connect returns.
        onWindow = [&error, previous = onWindow](TfrmUpdateDataBase& window) {
            previous(window);
            // A timer of zero fires from the event loop, after this hook has returned and the
            // window is up. Having the window as its context, it does not fire once the window is
            // gone.
            QTimer::singleShot(0, &window, [&window, &error] {
                window.RunUpdate();
                error = window.Update().ErrorText();
                window.CloseButton()->click();
            });
        };
    }
};

TEST_P(UpdateCatalogTest, ACatalogOfVersion133IsUpdatedAndOpensWithItsMaterialsDocumentsAndTypoSizes) {
    LoadLayout(QStringLiteral("layout-1.3.3.sql"));
    // Edge cases of the documents and the groups, added to the catalog before their steps.
    before[2] = QStringLiteral("UPDATE MATERIALGROUP SET STATUS = 5; ALTER TABLE CONTEXTGROUP DROP COLUMN STATUS");
    // Documents 43 and 44 differ only in letter case and must end as one; 45 has a description
    // without the keyword and must get an empty title. The registry rows are added along with
    // them, or the check of the registry below would report the documents.
    before[6] = QStringLiteral(
        "INSERT INTO GOST_SORT (BOLD_ID, BOLD_TYPE, OBJECTID, NAME, URL, STATUS, DESCRIPTION) VALUES (43, 17, 'V43', 'Сталь', '', 0, 'Наименование Сталь');"
        "INSERT INTO GOST_TU (BOLD_ID, BOLD_TYPE, OBJECTID, NAME, URL, STATUS, DESCRIPTION) VALUES (44, 18, 'V44', 'СТАЛЬ', '', 0, NULL);"
        "INSERT INTO GOST_SORT (BOLD_ID, BOLD_TYPE, OBJECTID, NAME, URL, STATUS, DESCRIPTION) VALUES (45, 17, 'V45', 'ГОСТ 8509-93', '', 0, 'Уголки стальные');"
        "INSERT INTO BOLD_OBJECT (BOLD_ID, BOLD_TYPE) VALUES (43, 17);"
        "INSERT INTO BOLD_OBJECT (BOLD_ID, BOLD_TYPE) VALUES (44, 18);"
        "INSERT INTO BOLD_OBJECT (BOLD_ID, BOLD_TYPE) VALUES (45, 17)");
    // Taken before Connect, because the update removes the DEFINEDSIZEVALUE table and moves its
    // values to where the model reads them.
    const auto values = StoredValues({u"PROPVALUE"_qs, u"DEFINEDSIZEVALUE"_qs});
    ASSERT_TRUE(Connect()) << GetCoreObject().ErrorText().toStdString();
    ExpectRegistryAgrees();
    ExpectReadByTheModel(values);
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(windowCaption, QStringLiteral("Обновление базы данных от версии 1.3.3 до версии 3.1"));
    EXPECT_EQ(Version(), u"3.1"_qs);
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_TRUE(boxes.Last().Text.contains(u"Обновление данных завершено."_qs)) << boxes.Last().Text.toStdString();
    TObjectSpace& space = *objectSpace;
    ASSERT_TRUE(space.IsActive());
    QStringList materials;
    // The names are sorted because allInstances promises no order; the documents below are ordered
    // in the expression itself.
    for (om::Object* m : Objects(space, QStringLiteral("Material.allInstances"))) materials << m->get(u"name").toString();
    materials.sort();
    EXPECT_EQ(materials, QStringList({QStringLiteral("Сталь 20"), QStringLiteral("Сталь 45")}));
    // One document of the two of one name (and of Сталь and СТАЛЬ), with the title from its description.
    const auto documents = Objects(space, QStringLiteral("Gost.allInstances->orderby(name)"));
    ASSERT_EQ(documents.size(), 4u);
    EXPECT_EQ(documents[0]->get(u"name").toString(), u"ГОСТ 1050-88"_qs);
    EXPECT_EQ(documents[0]->get(u"title").toString(), u"Прокат сортовой стальной."_qs);
    EXPECT_EQ(documents[1]->get(u"title").toString(), u"Прокат сортовой стальной горячекатаный круглый."_qs);
    EXPECT_EQ(documents[2]->get(u"title").toString(), QString());
    EXPECT_EQ(documents[3]->get(u"name").toString().toUpper(), u"СТАЛЬ"_qs);
    // The proxies keep their ids 43 and 44 and now share one document, so the merge loses no
    // reference.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM GOST_PROXY WHERE GOST = (SELECT GOST FROM GOST_PROXY WHERE BOLD_ID = 44)")), 2);
    // The two proxies of ГОСТ 1050-88 stand in the material-documents and the TU-documents groups.
    // (Bit 8 is the applicability mark computed at the end.)
    EXPECT_EQ(Scalar(QStringLiteral("SELECT N.OPTIONS FROM GOST_PROXY P, ABSTREENODE N WHERE P.PARTOF = N.BOLD_ID AND P.BOLD_ID = 40")).toInt() & ~8, 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT N.OPTIONS FROM GOST_PROXY P, ABSTREENODE N WHERE P.PARTOF = N.BOLD_ID AND P.BOLD_ID = 41")).toInt() & ~8, 4);
    // ГОСТ 1050-88 and гост 1050-88 are one document, though ГОСТ 2590-2006 sorts between them byte by byte: the
    // material's document and the TU document of the other material's pair are the same.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM GOST_PROXY WHERE GOST = (SELECT GOST FROM GOST_PROXY WHERE BOLD_ID = 40)")), 3);
    const auto materialDocument = Objects(space, QStringLiteral("Material.allInstances->select(name='Сталь 20').gost_MAT.gost"));
    const auto tuDocument = Objects(space, QStringLiteral("SortamentMaterial.allInstances->select(material.name='Сталь 45').gost_TU.gost"));
    ASSERT_EQ(materialDocument.size(), 1u);
    ASSERT_EQ(tuDocument.size(), 1u);
    // Compares the objects themselves, so the two paths through the model have to end at the same
    // document and not at two of equal name.
    EXPECT_EQ(tuDocument[0], materialDocument[0]);
    // Groups: STATUS copied as OPTIONS, 0 from a table without it.
    EXPECT_EQ(Count(QStringLiteral("SELECT OPTIONS FROM ABSTREENODE WHERE BOLD_ID = 10")) & ~8, 5);
    EXPECT_EQ(Count(QStringLiteral("SELECT OPTIONS FROM ABSTREENODE WHERE BOLD_ID = 230")) & ~8, 0);
    // Two defined sizes "Диаметр" of one unit are one property with the smaller id; values of both point to it.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PROPDEF WHERE NAME = 'Диаметр'")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT BOLD_ID FROM PROPDEF WHERE NAME = 'Диаметр'")), 80);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE WHERE PROPDEF = 80")), 3);
    // Three sizes, three sortament properties in the order first met, then numbered 1, 2, 3.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTPROPDEF WHERE SORTAMENT = 70")), 3);
    EXPECT_EQ(Count(QStringLiteral("SELECT OPTIONS FROM SORTAMENTPROPDEF WHERE PROPDEF = 80")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT OPTIONS FROM SORTAMENTPROPDEF WHERE PROPDEF = 83")), 3);
    // The data fixes: the masks property became configuration keys, field expressions name the documents.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PROPDEF WHERE BOLD_ID = 65")), 0);
    EXPECT_EQ(space.GetDesignationPatternMasks(), (QStringList{u"-###"_qs, u"x###"_qs}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT EXPRESSION FROM FIELDDEF WHERE BOLD_ID = 221")).toString(),
              u"sortamentMaterial.gost_TU.gost.name"_qs);
    // Keys merged, obsolete tables gone, the old class 66 renamed.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT EXTKEY FROM CLASSIFICATIONNODE WHERE BOLD_ID = 240")).toString(), u"AB"_qs);
    EXPECT_FALSE(db->ColumnNames(connection, u"CLASSIFICATIONNODE"_qs).contains(u"rootkey"_qs));
    EXPECT_FALSE(db->TableExists(connection, u"GOST_MAT"_qs));
    EXPECT_FALSE(db->TableExists(connection, u"DEFINEDSIZEVALUE"_qs));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CLASSNAME FROM BOLD_TYPE WHERE BOLD_TYPE = 66")).toString(), u"SUBOBJECTINTABLE"_qs);
    const auto sizes = Objects(space, QStringLiteral("TypoSizeValue.allInstances->orderby(itemValue)"));
    ASSERT_EQ(sizes.size(), 3u);
    QStringList designations;
    // Built by the designation engine from the sortament's new pattern and the typo-sizes' auxiliary values.
    ASSERT_TRUE(ModelServicesOf(*sizes.front()).Designations().BuildsDesignations());
    for (om::Object* s : sizes) designations << ModelServicesOf(*s).Designations().BuildDesignation(*s, 1);
    EXPECT_EQ(designations, QStringList({QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("16")}));
    // The typo-size codes of the old code table are the codes of the sortament's typo-size table.
    QStringList codes;
    for (om::Object* s : sizes) codes << TypoSizeCodeOf(ModelCast<TTypoSizeValue>(s));
    // Sizes and codes are listed in the same order, so this also checks the pairing: 10 has 01, 12
    // has 02, 16 has 03.
    EXPECT_EQ(codes, QStringList({QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")}));
}

TEST_P(UpdateCatalogTest, ACatalogOfVersion20GetsTheStepsOf30And31) {
    LoadLayout(QStringLiteral("layout-2.0.sql"));
    // Attributes of the codifier: one with an empty value, one without but with a " PRIVATE" value and its code.
    before[19] = QStringLiteral(
        "INSERT INTO CODIFICATIONATTRIBUTE (BOLD_ID, BOLD_TYPE, NAME, STATUS, CODIFICATIONTOPIC) VALUES (600, 41, 'Марка', 0, 400);"
        "INSERT INTO CODIFICATIONATTRIBUTEITEM (BOLD_ID, BOLD_TYPE, ITEMVALUE, STATUS, ATTRIBUTE) VALUES (601, 42, '', 0, 600);"
        "INSERT INTO CODIFICATIONATTRIBUTEITEM (BOLD_ID, BOLD_TYPE, ITEMVALUE, STATUS, ATTRIBUTE) VALUES (602, 42, 'X', 0, 600);"
        "INSERT INTO CODIFICATIONATTRIBUTE (BOLD_ID, BOLD_TYPE, NAME, STATUS, CODIFICATIONTOPIC) VALUES (603, 41, 'Класс', 0, 400);"
        "INSERT INTO CODIFICATIONATTRIBUTEITEM (BOLD_ID, BOLD_TYPE, ITEMVALUE, STATUS, ATTRIBUTE) VALUES (604, 42, 'Y', 0, 603);"
        "INSERT INTO CODIFICATIONATTRIBUTEITEM (BOLD_ID, BOLD_TYPE, ITEMVALUE, STATUS, ATTRIBUTE) VALUES (605, 42, ' PRIVATE', 0, 603);"
        "INSERT INTO CODIFICATIONCODE (BOLD_ID, BOLD_TYPE, CODE, ATTRIBUTEITEM, INTABLE) VALUES (606, 43, 'Z', 605, -1);"
        "INSERT INTO BOLD_OBJECT (BOLD_ID, BOLD_TYPE) VALUES (600, 41);"
        "INSERT INTO BOLD_OBJECT (BOLD_ID, BOLD_TYPE) VALUES (601, 42);"
        "INSERT INTO BOLD_OBJECT (BOLD_ID, BOLD_TYPE) VALUES (602, 42);"
        "INSERT INTO BOLD_OBJECT (BOLD_ID, BOLD_TYPE) VALUES (603, 41);"
        "INSERT INTO BOLD_OBJECT (BOLD_ID, BOLD_TYPE) VALUES (604, 42);"
        "INSERT INTO BOLD_OBJECT (BOLD_ID, BOLD_TYPE) VALUES (605, 42);"
        "INSERT INTO BOLD_OBJECT (BOLD_ID, BOLD_TYPE) VALUES (606, 43)");
    // A stored code width that is no number: the sortament's typo-size table keeps the default width.
    before[19] += QStringLiteral(
        ";INSERT INTO ARTICLE (BOLD_ID, BOLD_TYPE, LINES, STATUS, THEME, OWNER) VALUES (660, 34, 'CodeSize=ab', 1, "
        "'Attributes.Hidden', 70);"
        "INSERT INTO BOLD_OBJECT (BOLD_ID, BOLD_TYPE) VALUES (660, 34)");
    // This layout holds its sizes in PROPVALUE already, so one table is enough here.
    const auto values = StoredValues({u"PROPVALUE"_qs});
    ASSERT_TRUE(Connect()) << GetCoreObject().ErrorText().toStdString();
    // The sortaments' sizes and the filter of definitions keep their registry rows, the value of the old
    // defined-size value class its class.
    ExpectRegistryAgrees();
    ExpectReadByTheModel(values);
    TObjectSpace& space = *objectSpace;
    EXPECT_EQ(Objects(space, QStringLiteral("SortamentPropDef.allInstances")).size(), 5u);
    EXPECT_EQ(Objects(space, QStringLiteral("PropDefFilter.allInstances")).size(), 2u);
    QStringList angle;
    // Values without a definition are passed over. The typo-size also carries its auxiliary value,
    // so the list is longer than the sizes and the checks below look for single entries.
    for (om::Object* value : Objects(space, QStringLiteral("TypoSizeValue.allInstances->select(itemValue='50x50x5').propValue")))
        if (om::Object* propDef = value->get(u"propDef").toObject())
            angle << propDef->get(u"name").toString() + u'=' + QString::number(value->get(u"bu_Origin").toDouble());
    // The base value is a thousandth of the number in the designation: 5 is read as 0.005 and 50
    // as 0.05.
    EXPECT_TRUE(angle.contains(u"Толщина t=0.005"_qs)) << angle.join(u", ").toStdString();
    EXPECT_TRUE(angle.contains(u"Ширина b=0.05"_qs)) << angle.join(u", ").toStdString();
    // The eleven rows that the version rules give for 200, row 16 among them.
    EXPECT_EQ(windowItems.size(), 11);
    EXPECT_EQ(Version(), u"3.1"_qs);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT EXTKEY FROM EXTERNALPROPDEF WHERE BOLD_ID = 242")).toString(), u"PQ"_qs);
    EXPECT_FALSE(db->ColumnNames(connection, u"EXTERNALPROPDEF"_qs).contains(u"rootkey"_qs));
    // Sizes numbered by their ids.
    EXPECT_EQ(Count(QStringLiteral("SELECT OPTIONS FROM SORTAMENTPROPDEF WHERE BOLD_ID = 320")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT OPTIONS FROM SORTAMENTPROPDEF WHERE BOLD_ID = 322")), 3);
    // The index check made the missing indexes.
    EXPECT_TRUE(db->Indexes(connection, u"SORTAMENT"_qs).contains(u"sortament_partof"_qs));
    // A sortament without typo-sizes still gets a pattern whose field is the auxiliary property.
    const auto fields = Objects(space, QStringLiteral("Sortament.allInstances->select(name='Квадрат').designationPattern.fieldDef"));
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0]->get(u"fieldType").toInt(), 5);
    EXPECT_EQ(fields[0]->get(u"propDef").toObject()->get(u"objectID").toString(), u"HiddenPropDefObjectID"_qs);
    // The attribute with an empty value keeps its one; the other gets one, which takes the " PRIVATE" value's code.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CODIFICATIONATTRIBUTEITEM WHERE ATTRIBUTE = 600 AND ITEMVALUE = ''")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CODIFICATIONATTRIBUTEITEM WHERE ATTRIBUTE = 603 AND ITEMVALUE = ''")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CODIFICATIONATTRIBUTEITEM WHERE BOLD_ID = 605")), 0);
    // The code is followed through its item to the attribute. The item 605 is gone, so 603 can
    // only come from the new empty item having taken the code over.
    EXPECT_EQ(Count(QStringLiteral("SELECT I.ATTRIBUTE FROM CODIFICATIONCODE C, CODIFICATIONATTRIBUTEITEM I "
                                   "WHERE C.ATTRIBUTEITEM = I.BOLD_ID AND C.BOLD_ID = 606")), 603);
    // The width "ab" is ignored and the run goes on; 2 is the width a table gets without a stored
    // one.
    EXPECT_EQ(Count(QStringLiteral("SELECT CODESIZE FROM CODIFICATIONTABLE WHERE TABLEOWNER = 70")), 2);
    // Applicability computed: the material with its usable instance is marked.
    EXPECT_EQ(Count(QStringLiteral("SELECT OPTIONS FROM SORTAMENTMATERIAL WHERE BOLD_ID = 200")) & 8, 8);
}

TEST_P(UpdateCatalogTest, ACatalogOfVersion301RunsItsOwnStepsAndOneOf300OnlyTheStructureOf31) {
    LoadLayout(QStringLiteral("layout-3.0.1.sql"));
    const auto values = StoredValues({u"PROPVALUE"_qs});
    ASSERT_TRUE(Connect()) << GetCoreObject().ErrorText().toStdString();
    ExpectRegistryAgrees();
    ExpectReadByTheModel(values);
    // These are the steps of the separate list for 3.0.1, compared in full since order and wording
    // are what the user sees.
    EXPECT_EQ(windowItems, (QStringList{u"Создание новых таблиц версии 3.0"_qs, u"Создание новых типов данных версии 3.0"_qs,
                                        u"Обновление структуры таблиц до версии 3.0"_qs,
                                        u"Обновление структуры таблиц до версии 3.1"_qs,
                                        u"Обновление кодификатора"_qs}));
    EXPECT_EQ(Version(), u"3.1"_qs);
    // The absence of this table is what marked the catalog as 3.0.1, so after the update it has to
    // exist.
    EXPECT_TRUE(db->TableExists(connection, u"CLASSIFICATIONLIBRARY"_qs));
    EXPECT_TRUE(db->TableExists(connection, u"SUPPLIERSORTAMENTEX"_qs));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT EXTKEY FROM CLASSIFICATIONNODE WHERE BOLD_ID = 240")).toString(), u"AB"_qs);
    EXPECT_FALSE(db->ColumnNames(connection, u"CLASSIFICATIONNODE"_qs).contains(u"rootkey"_qs));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BOLD_TYPE WHERE BOLD_TYPE = 140")), 1);
}

TEST_P(UpdateCatalogTest, ACatalogOfVersion300RunsOnlyTheStructureOf31) {
    LoadLayout(QStringLiteral("layout-3.0.sql"));
    const auto values = StoredValues({u"PROPVALUE"_qs});
    ASSERT_TRUE(Connect()) << GetCoreObject().ErrorText().toStdString();
    ExpectRegistryAgrees();
    ExpectReadByTheModel(values);
    EXPECT_EQ(windowItems, QStringList{u"Обновление структуры таблиц до версии 3.1"_qs});
    EXPECT_EQ(Version(), u"3.1"_qs);
    EXPECT_TRUE(db->ColumnNames(connection, u"CONFIGKEY"_qs).contains(u"options"_qs));
    EXPECT_TRUE(db->Indexes(connection, u"SMTSV"_qs).contains(u"smtsv_typosizevalue"_qs));
}

TEST_P(UpdateCatalogTest, DataFixesWhoseMarkersArePresentChangeNothing) {
    LoadLayout(QStringLiteral("layout-1.3.3.sql"));
    // The system configuration lists every fix as made (written into the update's new tables before the fixes).
    before[15] = QStringLiteral(
        "INSERT INTO USERCONFIG (BOLD_ID, BOLD_TYPE, ID) VALUES (4999, 116, '{4DBD5118-AFFD-58BC-B5C8-0015BC48A769}');"
        "INSERT INTO BOLD_OBJECT (BOLD_ID, BOLD_TYPE) VALUES (4999, 116)");
    // The earlier hook has to run first, as it sets the BeforeStep that is then copied and
    // wrapped. Taking the copy before that call would lose the planted INSERT.
    onWindow = [this, previous = onWindow](TfrmUpdateDataBase& window) {
        previous(window);
        auto inner = window.Update().BeforeStep;
        window.Update().BeforeStep = [this, inner](int row) {
            // The inner hook inserts the row 4999 at step 15, and only then can the UPDATE below
            // fill its CONFIG. The bytes are bound as a parameter, which a planted text cannot do.
            inner(row);
            if (row == 15)
                ExecuteStatement(objectSpace->Database(), QStringLiteral("UPDATE USERCONFIG SET CONFIG = ? WHERE BOLD_ID = 4999"),
                                 {QByteArray("designationPatternMasks\ndesignationPatternGosts\nfieldDefOrdering\n"
                                             "propDefDomains\nuserUnits\n")});
        };
    };
    ASSERT_TRUE(Connect()) << GetCoreObject().ErrorText().toStdString();
    EXPECT_EQ(Version(), u"3.1"_qs);
    // The masks property is still there and the field expression below is the old one, whereas the
    // plain update of the same layout removes the first and rewrites the second.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PROPDEF WHERE BOLD_ID = 65")), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT EXPRESSION FROM FIELDDEF WHERE BOLD_ID = 221")).toString(),
              u"sortamentMaterial.gost_TU.name"_qs);
}

// Works from the model's mapping and not from a fixed list, so new classes and tables are checked
// without changes here. The checks need the update finished, as they take the type numbers from
// BOLD_TYPE.
void UpdateCatalogTest::ExpectRegistryAgrees() {
    const TCatalogMapping mapping(BusinessTypeSystem());
    // Holds only the types whose class the model knows; other rows of BOLD_TYPE are left out here
    // and still count as known types in the last check.
    std::map<const om::ClassInfo*, int> codes;
    {
        QSqlQuery types(connection);
        EXPECT_TRUE(types.exec(QStringLiteral("SELECT BOLD_TYPE, CLASSNAME FROM BOLD_TYPE")));
        while (types.next())
            if (const om::ClassInfo* cls = mapping.Types().classInfo(types.value(1).toString().trimmed()))
                codes[cls] = types.value(0).toInt();
    }
    QStringList found;
    // Notes a line only when the query counts something. All disagreements are gathered and
    // reported in one failure at the end, since one faulty step tends to touch several tables.
    const auto check = [&](const QString& what, const QString& sql) {
        if (const int n = Count(sql)) found << QStringLiteral("%1: %2").arg(what).arg(n);
    };
    std::map<QString, QStringList> codesOfTable;
    for (const auto& [cls, code] : codes) {
        const QString c = QString::number(code);
        // An object has a row in every table its class is stored in, so each of them is compared
        // with the registry. The registry table is passed over, as it would be compared with
        // itself.
        for (int index : mapping.Storage(*cls).Tables) {
            const QString table = mapping.Table(index).Name;
            if (table == u"BOLD_OBJECT") continue;
            codesOfTable[table] << c;
            if (!db->TableExists(connection, table)) {
                // A missing table is accepted as long as the registry holds no object of the
                // class; with objects there, their data would have nowhere to be.
                check(cls->name + u" without its table "_qs + table,
                      QStringLiteral("SELECT COUNT(*) FROM BOLD_OBJECT WHERE BOLD_TYPE = %1").arg(c));
                continue;
            }
            // The inner query asks for the same type as well, so a row whose registry entry has
            // another type is reported too, not just one without an entry.
            check(cls->name + u" rows of "_qs + table + u" without their registry row"_qs,
                  QStringLiteral("SELECT COUNT(*) FROM %1 WHERE BOLD_TYPE = %2 AND BOLD_ID NOT IN "
                                 "(SELECT BOLD_ID FROM BOLD_OBJECT WHERE BOLD_TYPE = %2)").arg(table, c));
            check(cls->name + u" registry rows without their row of "_qs + table,
                  QStringLiteral("SELECT COUNT(*) FROM BOLD_OBJECT WHERE BOLD_TYPE = %2 AND BOLD_ID NOT IN "
                                 "(SELECT BOLD_ID FROM %1)").arg(table, c));
        }
    }
    // Needs the codes of all classes of a table, so it runs after the loop over the classes. It
    // finds rows whose type belongs to no class stored there, which the checks per class cannot
    // see.
    for (const auto& [table, tableCodes] : codesOfTable)
        if (db->TableExists(connection, table))
            check(table + u" rows of no class of the table"_qs,
                  QStringLiteral("SELECT COUNT(*) FROM %1 WHERE BOLD_TYPE NOT IN (%2)").arg(table, tableCodes.join(u',')));
    check(u"registry rows of no class"_qs,
          QStringLiteral("SELECT COUNT(*) FROM BOLD_OBJECT WHERE BOLD_TYPE NOT IN (SELECT BOLD_TYPE FROM BOLD_TYPE)"));
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

std::map<qint64, double> UpdateCatalogTest::StoredValues(const QStringList& tables) {
    std::map<qint64, double> values;
    for (const QString& table : tables) {
        QSqlQuery rows(connection);
        EXPECT_TRUE(rows.exec(QStringLiteral("SELECT BOLD_ID, BU_ORIGIN FROM %1").arg(table)));
        while (rows.next()) values[rows.value(0).toLongLong()] = rows.value(1).toDouble();
    }
    return values;
}

void UpdateCatalogTest::ExpectReadByTheModel(const std::map<qint64, double>& values) {
    std::map<qint64, double> read;
    // The instances are read once into a map, instead of one query for each stored value.
    for (om::Object* value : Objects(*objectSpace, QStringLiteral("PropValue.allInstances")))
        read[value->dbId()] = value->get(u"bu_Origin").toDouble();
    // Goes one way only: values the model has beyond the stored ones are accepted, because the
    // update adds auxiliary values of its own.
    for (const auto& [id, value] : values) {
        const auto it = read.find(id);
        if (it == read.end()) ADD_FAILURE() << "the value " << id << " is not read by the model";
        else EXPECT_DOUBLE_EQ(it->second, value) << "the value " << id;
    }
}

// Runs the update of the layout with a failure of the step of the row; the catalog must be as before.
void UpdateCatalogTest::FailAt(const char* layout, int failing) {
    LoadLayout(QString::fromLatin1(layout));
    QString beforeRun;
    Dump(beforeRun);
    // Two empty dumps would be equal and the comparison at the end would pass without having
    // compared anything.
    ASSERT_FALSE(beforeRun.isEmpty());
    action = WindowAction::None;
    QString label, error;
    // Takes the place of the suite's hook, so `before` has no effect in these tests. The exception
    // comes at the start of the chosen step, after the steps before it have already written, and
    // that is what the rollback has to undo.
    onWindow = [&](TfrmUpdateDataBase& window) {
        window.Update().BeforeStep = [failing](int row) {
            if (row == failing) throw EMaterialsError(QStringLiteral("сбой диска"));
        };
        QTimer::singleShot(0, &window, [&window, &label, &error] {
            window.RunUpdate();
            label = window.ProgressLabel()->text();
            error = window.Update().ErrorText();
            // The window stays with only "&Закрыть" to press.
            EXPECT_TRUE(window.isVisible());
            EXPECT_FALSE(window.RunButton()->isEnabled());
            EXPECT_TRUE(window.CloseButton()->isEnabled());
            window.CloseButton()->click();
        });
    };
    // The failed run shows two boxes, the error of the run and then the refusal of the catalog,
    // whose version is still the old one.
    EXPECT_FALSE(Connect());
    EXPECT_EQ(label, u"Обновление данных не выполнено. "_qs);
    EXPECT_EQ(error, u"Обновление данных не выполнено. сбой диска"_qs);
    EXPECT_TRUE(Shown(u"Обновление данных не выполнено. сбой диска"_qs));
    EXPECT_TRUE(Shown(kNotSupported));
    QString afterRun;
    Dump(afterRun);
    EXPECT_EQ(afterRun, beforeRun);
    // Names the first line that differs, as a dump of a whole catalog is too long to compare by
    // eye.
    if (afterRun != beforeRun) {
        const QStringList a = beforeRun.split(u'\n'), b = afterRun.split(u'\n');
        for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
            if (a[i] != b[i]) {
                ADD_FAILURE() << "first difference at line " << i << ":\n" << a[i].toStdString() << "\n" << b[i].toStdString();
                break;
            }
    }
}

TEST_P(UpdateCatalogTest, IndexesThatCannotBeMadeFailTheRunWithTheIndexCheckMessage) {
    LoadLayout(QStringLiteral("layout-1.3.3.sql"));
    // The names of the index of ZZSORT.PARTOF are all taken by tables.
    QString taken = QStringLiteral("CREATE TABLE ZZSORT (BOLD_ID INTEGER, PARTOF INTEGER); CREATE TABLE ZZSORT_PARTOF (X INTEGER)");
    for (int i = 1; i <= 9; ++i) taken += QStringLiteral("; CREATE TABLE ZZSORT_%1 (X INTEGER)").arg(i);
    // Planted inside the run, so the tables are part of the update's transaction; RunAndClose
    // keeps the suite's hook, which runs them.
    before[13] = taken;
    QString error;
    RunAndClose(error);
    EXPECT_FALSE(Connect());
    EXPECT_TRUE(error.startsWith(u"Обновление данных не выполнено. Ошибка при проверке индексации базы данных. "
                                 u"Таблица \"ZZSORT\" поле \"PARTOF\" : "_qs,
                                 Qt::CaseInsensitive))
        << error.toStdString();
    // The catalog keeps its old version table.
    EXPECT_FALSE(db->ColumnNames(connection, u"VERSION"_qs).contains(u"DATA"_qs, Qt::CaseInsensitive));
    // The index test's own box is not shown in the middle of the update.
    for (const auto& shown : boxes.Shown()) EXPECT_FALSE(shown.Text.startsWith(u"Проверка индексации."_qs));
}

TEST_P(UpdateCatalogTest, AnUnreadableIdCounterFailsTheRunWithTheCommonPrefix) {
    LoadLayout(QStringLiteral("layout-1.3.3.sql"));
    ExecuteStatement(connection, QStringLiteral("DROP TABLE BOLD_ID"));
    QString error;
    int steps = 0;
    // Has to be set before RunAndClose, which wraps the hook it finds. The count stays at 0
    // because the counter is read before the first step.
    onWindow = [&steps](TfrmUpdateDataBase& window) { window.Update().BeforeStep = [&steps](int) { ++steps; }; };
    RunAndClose(error);
    EXPECT_FALSE(Connect());
    EXPECT_TRUE(error.startsWith(u"Обновление данных не выполнено. "_qs)) << error.toStdString();
    EXPECT_EQ(steps, 0);
}

// Typo-sizes of two sortaments, stored out of the order of their ids, one without a value.
const char* const kMoreTypoSizes =
    "INSERT INTO TYPOSIZEVALUE (BOLD_ID, BOLD_TYPE, ITEMVALUE, SORTAMENT, OPTIONS) VALUES (131, 13, 'Ø 7''x', 71, 0);"
    "INSERT INTO TYPOSIZEVALUE (BOLD_ID, BOLD_TYPE, ITEMVALUE, SORTAMENT, OPTIONS) VALUES (130, 13, NULL, 71, 0);"
    "INSERT INTO TYPOSIZEVALUE (BOLD_ID, BOLD_TYPE, ITEMVALUE, SORTAMENT, OPTIONS) VALUES (99, 13, 'сбой', 70, 0);"
    "INSERT INTO BOLD_OBJECT (BOLD_ID, BOLD_TYPE) VALUES (131, 13);"
    "INSERT INTO BOLD_OBJECT (BOLD_ID, BOLD_TYPE) VALUES (130, 13);"
    "INSERT INTO BOLD_OBJECT (BOLD_ID, BOLD_TYPE) VALUES (99, 13);";

TEST_P(UpdateCatalogTest, EveryTypoSizeGetsItsAuxiliaryValueWithTheNextIdInTheOrderOfSortamentsAndIds) {
    LoadLayout(QStringLiteral("layout-2.0.sql"));
    RunScript(QString::fromUtf8(kMoreTypoSizes));
    ASSERT_TRUE(Connect()) << GetCoreObject().ErrorText().toStdString();
    // The auxiliary definition is the one of the value of the typo-size without defined sizes.
    const int hidden = Count(QStringLiteral("SELECT PROPDEF FROM PROPVALUE WHERE PROPHAVINGOBJECT = 99"));
    ASSERT_GT(hidden, 0);
    QSqlQuery rows(connection);
    ASSERT_TRUE(rows.exec(QStringLiteral("SELECT BOLD_ID, BOLD_TYPE, PROPHAVINGOBJECT, TEXTVALUE, FORMATTYPE, ENUMITEM, "
                                         "CONTEXT, OPTIONS FROM PROPVALUE WHERE PROPDEF = %1 ORDER BY BOLD_ID")
                              .arg(hidden)))
        << rows.lastError().text().toStdString();
    QStringList values;
    int first = 0, last = 0, type = 0;
    while (rows.next()) {
        last = rows.value(0).toInt();
        if (!first) first = last;
        type = rows.value(1).toInt();
        // Writes a value as its owner, the text in quotes and the four further columns. NULL
        // stands without quotes, so it cannot be taken for an empty text.
        values << rows.value(2).toString() + u'=' +
                      (rows.value(3).isNull() ? QStringLiteral("NULL") : u'"' + rows.value(3).toString() + u'"') +
                      u' ' + QStringList{rows.value(4).toString(), rows.value(5).toString(), rows.value(6).toString(),
                                         rows.value(7).toString()}
                                 .join(u',');
    }
    // The order is by sortament first and by id within it: 130 comes before 131 though it was
    // stored after it, and 110 stands last because its sortament follows. The typo-size without a
    // value keeps NULL.
    EXPECT_EQ(values.join(u"; ").toStdString(),
              "99=\"сбой\" 4,-1,-1,0; 100=\"10\" 4,-1,-1,0; 101=\"12\" 4,-1,-1,0; 102=\"16\" 4,-1,-1,0; "
              "130=NULL 4,-1,-1,0; 131=\"Ø 7'x\" 4,-1,-1,0; 110=\"50x50x5\" 4,-1,-1,0");
    // Ids one after another, below the counter, each with its object row of the value's class.
    EXPECT_EQ(last - first + 1, int(values.size()));
    EXPECT_GT(Count(QStringLiteral("SELECT BOLD_ID FROM BOLD_ID")), last);
    EXPECT_EQ(type, Count(QStringLiteral("SELECT BOLD_TYPE FROM BOLD_TYPE WHERE UPPER(CLASSNAME) = 'PROPVALUE'")));
    // Joined on id and type together, so a registry row of another class does not count.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BOLD_OBJECT o, PROPVALUE v WHERE o.BOLD_ID = v.BOLD_ID AND "
                                   "o.BOLD_TYPE = v.BOLD_TYPE AND v.PROPDEF = %1")
                        .arg(hidden)),
              int(values.size()));
}

TEST_P(UpdateCatalogTest, AFailedAuxiliaryValueLeavesTheCatalogAsItWas) {
    LoadLayout(QStringLiteral("layout-2.0.sql"));
    // The script and the trigger below are put in before the first dump, so they belong to the
    // state that has to come back.
    RunScript(QString::fromUtf8(kMoreTypoSizes));
    // The database refuses the value of one typo-size.
    RunScript(GetParam() == SqlTestKind::SQLite
                  ? QStringLiteral("CREATE TRIGGER REFUSE BEFORE INSERT ON PROPVALUE WHEN NEW.TEXTVALUE = 'сбой' BEGIN "
                                   "SELECT RAISE(ABORT, 'значение отклонено'); END;")
                  : QStringLiteral("CREATE FUNCTION REFUSE() RETURNS trigger AS $$ BEGIN IF NEW.TEXTVALUE = 'сбой' THEN "
                                   "RAISE EXCEPTION 'значение отклонено'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql;"
                                   "CREATE TRIGGER REFUSE BEFORE INSERT ON PROPVALUE FOR EACH ROW EXECUTE FUNCTION REFUSE();"));
    QString beforeRun;
    Dump(beforeRun);
    ASSERT_FALSE(beforeRun.isEmpty());
    QString error;
    action = WindowAction::None;
    onWindow = [&error](TfrmUpdateDataBase& window) {
        // The run is started from the event loop once the window is up, and the error is read
        // before the click, while the window still exists.
        QTimer::singleShot(0, &window, [&window, &error] {
            window.RunUpdate();
            error = window.Update().ErrorText();
            window.CloseButton()->click();
        });
    };
    EXPECT_FALSE(Connect());
    // The database's own words must reach the error text, whatever it adds around them.
    EXPECT_TRUE(error.contains(u"значение отклонено"_qs)) << error.toStdString();
    QString afterRun;
    Dump(afterRun);
    // Compared as a truth value, so a failure does not print two whole catalogs.
    EXPECT_TRUE(afterRun == beforeRun);
}

// For version 2.0 row 12 comes after the rows 9, 10 and 11, so their work has to be undone.
TEST_P(UpdateCatalogTest, AFailureInTheObsoleteDataLeavesTheCatalogAsItWas) { FailAt("layout-2.0.sql", 12); }

// Row 19 is next to last, so nearly the whole update from 1.3.3 has to be undone, including the
// changes made through the model.
TEST_P(UpdateCatalogTest, AFailureInAModelStepLeavesTheCatalogAsItWas) { FailAt("layout-1.3.3.sql", 19); }

TEST_P(UpdateCatalogTest, PicturesOfTheWindowOfferedRunningAndDone) {
    if (GetParam() != SqlTestKind::SQLite) GTEST_SKIP() << "the pictures are taken once, on SQLite";
    LoadLayout(QStringLiteral("layout-1.3.3.sql"));
    TfrmUpdateDataBase* shown = nullptr;
    QString running, doneLabel;
    int ticked = 0;
    onWindow = [&](TfrmUpdateDataBase& window) {
        // Kept for the report box, which gets only its text and has no other way to the window.
        shown = &window;
        window.show();
        catalogtest::CatalogFixture::ProcessEvents();
        EXPECT_EQ(window.ProgressLabel()->text(), u"Обновление не выполнено"_qs);
        EXPECT_EQ(window.RunGroup()->title().trimmed(), u"Порядок обновления данных"_qs);
        EXPECT_EQ(window.RunButton()->text(), u"&Выполнить"_qs);
        EXPECT_EQ(window.CloseButton()->text(), u"&Закрыть"_qs);
        EXPECT_TRUE(SaveWindowShot(window, QStringLiteral("update-offered")));
        // Takes the place of the suite's hook. The update itself is started by the fixture's usual
        // action, as in the other tests that just call Connect.
        window.Update().BeforeStep = [&](int row) {
            if (row != 6) return;
            running = window.ProgressLabel()->text();
            // The steps before are ticked, this one is in progress; the window cannot be closed meanwhile.
            EXPECT_EQ(window.Items()[5]->checkState(), Qt::Checked);
            EXPECT_EQ(window.Items()[6]->checkState(), Qt::PartiallyChecked);
            EXPECT_FALSE(window.CloseButton()->isEnabled());
            // The request to close must be refused while a step runs; closing here would take the
            // window away from under the running update.
            window.close();
            EXPECT_TRUE(window.isVisible());
            EXPECT_TRUE(SaveWindowShot(window, QStringLiteral("update-running")));
        };
    };
    // The report box of the end: the window is pictured as the user sees it behind the box.
    class TReportShot : public TScriptedMessageService {
    public:
        std::function<void(const QString&)> OnShow;
        int ShowMessageBox(const QString& text, const QString& caption, int flags) override {
            // Called before the scripted answer, so the window is pictured while the box would
            // still be open.
            if (OnShow) OnShow(text);
            return TScriptedMessageService::ShowMessageBox(text, caption, flags);
        }
    } reports;
    reports.OnShow = [&](const QString& text) {
        // Other boxes pass through untouched; the report is recognised by its opening words.
        if (!shown || !text.startsWith(u"Начало обновления: "_qs)) return;
        doneLabel = shown->ProgressLabel()->text();
        // Each ticked item adds one, and the 21 expected below is the full list, so none may be
        // left unticked or half ticked.
        for (QCheckBox* item : shown->Items()) ticked += item->checkState() == Qt::Checked;
        EXPECT_TRUE(text.endsWith(u"Обновление данных завершено.\n\r\n\rРекомендуется выполнить проверку данных."_qs));
        EXPECT_TRUE(SaveWindowShot(*shown, QStringLiteral("update-done")));
    };
    // Declared after `reports`, so it ends first and the message service is given back while the
    // object it pointed to still exists.
    TMessageServiceScope scope(reports);
    ASSERT_TRUE(Connect()) << GetCoreObject().ErrorText().toStdString();
    EXPECT_EQ(running, u"Обновление документов..."_qs);
    EXPECT_EQ(doneLabel, u"Обновление данных завершено."_qs);
    EXPECT_EQ(ticked, 21);
}

// The tests of a TEST_P suite run only through such a line, once for each database kind, so a new
// suite of this sort needs one of its own.
INSTANTIATE_TEST_SUITE_P(Update, UpdateVersionTest, sqltest::SqlTestKinds(), UpdateKindName);
INSTANTIATE_TEST_SUITE_P(Update, UpdateOperationsTest, sqltest::SqlTestKinds(), UpdateKindName);
INSTANTIATE_TEST_SUITE_P(Update, IndexTestTest, sqltest::SqlTestKinds(), UpdateKindName);
INSTANTIATE_TEST_SUITE_P(Update, UpdateCatalogTest, sqltest::SqlTestKinds(), UpdateKindName);

}  // namespace
}  // namespace materials::admintest

// The steps that bring a catalog of version 2.x to the structures of 3.0 and 3.1 by SQL (rows 9 to 14 and the
// structural steps of version 3.0.1).

#include "materials/admin/TestDBIndexes.h"
#include "materials/foundation/QueryHelper.h"
#include "materials/admin/UpdateDataBase.h"

#include "materials/foundation/Exception.h"
#include "materials/foundation/ProgressIndicator.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace materials {

namespace {

// Rebuilds the SQL structure of an older catalog step by step, working directly on tables, columns
// and type rows. New tables and type numbers come first, then column changes, then the removal of
// obsolete tables and types, an index check and a last group of supplier tables. The order carries
// data: Structure30 turns DEFINEDSIZEVALUE rows into PROPVALUE ones before ObsoleteData drops that
// class, and ObsoleteData copies the typo-size codes into typoSizeCodes_ before it drops
// CODIFICATIONTSV, so that the codifier step can still use them. The order of this array matters
// too, since a name's place in it gives its type number.
const char* const kClassificationTables[] = {"CLASSIFICATIONLIBRARY", "CLASSIFICATIONROUTINE", "CLASSIFICATIONFILTER",
                                             "CLASSIFICATIONDISPATCHER"};

// Literals are read as Latin-1, so this suits plain ASCII table and column names only.
QStringList Names(std::initializer_list<const char*> names) {
    QStringList list;
    for (const char* n : names) list << QString::fromLatin1(n);
    return list;
}

}  // namespace

// ---- rows 9, 10 ----

void TUpdateDataBase::NewTables30(bool classificationOnly) {
    QStringList tables;
    // With classificationOnly the list starts empty and just the four classification tables are
    // created; otherwise eight tables are.
    if (!classificationOnly)
        tables = Names({"CUSTOMTREELEAF", "EXTOBJECTPROXY", "COMPOSITE", "COMPOSITEPART"});
    for (const char* name : kClassificationTables) tables << QString::fromLatin1(name);
    CreateTables(tables);
}

// Pairs each class with a fixed type number and hands them all to InsertTypes in one call. The
// full set is 120 to 127 and 130 to 133; with classificationOnly it shrinks to 127 and 130 to 133.
// Structure31 goes on from 134, so the ranges must stay apart.
void TUpdateDataBase::NewTypes30(bool classificationOnly) {
    std::vector<std::pair<QString, int>> types;
    if (!classificationOnly)
        types = {{QStringLiteral("CUSTOMTREELEAF"), 120}, {QStringLiteral("COATINGGROUP"), 121},
                 {QStringLiteral("COATING"), 122},        {QStringLiteral("EXTOBJECTPROXY"), 123},
                 {QStringLiteral("SELECTEDABLEOBJECT"), 124}, {QStringLiteral("COMPOSITE"), 125},
                 {QStringLiteral("COMPOSITEPART"), 126}};
    types.emplace_back(QStringLiteral("CODIFICATIONROOTOBJECT"), 127);
    // The position gives the number: CLASSIFICATIONLIBRARY at 0 gets 130 and
    // CLASSIFICATIONDISPATCHER at 3 gets 133. Reordering the array would renumber the classes, and
    // the bound 4 must follow its length.
    for (int i = 0; i < 4; ++i) types.emplace_back(QString::fromLatin1(kClassificationTables[i]), 130 + i);
    InsertTypes(types);
}

// ---- row 11 ----

void TUpdateDataBase::MergeClassificationKeys() {
    // Each index goes before the column it covers, because a database may refuse to drop a column
    // that an index still uses.
    for (const char* name : {"CLASSIFICATIONLEAF", "CLASSIFICATIONNODE"}) {
        const QString table = QString::fromLatin1(name);
        DropIndex(table, QStringLiteral("PARTOF"), false);
        DropColumn(table, QStringLiteral("PARTOF"));
    }
    // Folds ROOTKEY into EXTKEY for six tables and then drops ROOTKEY. The external key comes
    // first: EXTKEY 'AB' with ROOTKEY '12' becomes 'AB12', and a NULL on either side adds nothing.
    for (const char* name : {"CLASSIFICATIONLEAF", "CLASSIFICATIONNODE", "EXTERNALPROPDEFCATEGORY", "EXTERNALENUM",
                             "EXTERNALPROP", "EXTERNALPROPDEF"}) {
        const QString table = QString::fromLatin1(name);
        // A missing table stops the whole merge here, before any statement is built with an empty
        // name.
        if (schema_.FindTable(table).isEmpty())
            throw EMaterialsError(QStringLiteral("Таблица \"%1\" не найдена.").arg(table));
        const QString rootKey = schema_.FindColumn(table, QStringLiteral("ROOTKEY"));
        const QString extKey = schema_.FindColumn(table, QStringLiteral("EXTKEY"));
        // Both columns must exist. Once ROOTKEY is dropped this test fails, so a repeated run does
        // not append the root key a second time.
        if (!rootKey.isEmpty() && !extKey.isEmpty()) {
            // One statement for every row; a key that cannot be read counts as empty.
            schema_.Execute(QStringLiteral("UPDATE %1 SET %2 = COALESCE(%2, '') || COALESCE(%3, '')")
                                .arg(schema_.QuoteTable(table), schema_.QuoteColumn(table, extKey),
                                     schema_.QuoteColumn(table, rootKey)));
        }
        // ROOTKEY may go only after the update above, which holds the last use of its values.
        DropIndex(table, QStringLiteral("ROOTKEY"), false);
        DropColumn(table, QStringLiteral("ROOTKEY"));
    }
}

// Describes the column changes as a list of table names with the work for each, and lets
// RunTableChanges carry it out. With classificationOnly the list is cut down to the key merge.
void TUpdateDataBase::Structure30(bool classificationOnly) {
    const QString I = QStringLiteral("INTEGER");
    // The lambdas capture this variable by reference and read the table name from it when they
    // run, so it must outlive RunTableChanges and hold the right name before each of them is
    // called.
    QString table;
    const auto S = [](const char* s) { return QString::fromLatin1(s); };
    TTableChanges parts = {
        {"ASSEMBLYMEMBER",
         [&] {
             AddColumn(table, S("OPTIONS"), I);
             // Rows that existed before the column need a value as well, so the column is filled
             // right after it is added.
             SetColumn(table, S("OPTIONS"), 0);
             AddColumn(table, S("ENUMITEM"), I);
             // Here -1 stands for no linked item; TypoSizeDesignations writes the same value into
             // ENUMITEM of the rows it inserts.
             SetColumn(table, S("ENUMITEM"), -1);
             EnsureIndex(table, S("ENUMITEM"));
         }},
        {"PROPVALUE",
         [&] {
             AddColumn(table, S("OPTIONS"), I);
             SetColumn(table, S("OPTIONS"), 0);
         }},
        {"TYPOSIZEVALUE",
         [&] {
             // The value is widened to 255 characters while the key stays at 80, which is why the
             // copy below cuts with SUBSTR: a value of 100 characters gives a key of its first 80.
             AlterColumnType(table, S("ITEMVALUE"), S("VARCHAR(255)"));
             AddColumn(table, S("ITEMKEY"), S("VARCHAR(80)"));
             // The key keeps what fits of the value.
             schema_.Execute(QStringLiteral("UPDATE %1 SET %2 = SUBSTR(%3, 1, 80)")
                                 .arg(schema_.QuoteTable(table), schema_.QuoteColumn(table, S("ITEMKEY")),
                                      schema_.QuoteColumn(table, S("ITEMVALUE"))));
             // Indexed after the fill, so the index is built once over finished keys instead of
             // being changed by the update.
             EnsureIndex(table, S("ITEMKEY"));
         }},
        {"BOLD_TYPE",
         [&] {
             // Merges class DEFINEDSIZEVALUE into PROPVALUE. The type numbers are looked up by
             // class name, as they belong to the catalog at hand and are not fixed in the code.
             QSqlQuery types(schema_.Database());
             if (!types.exec(QStringLiteral("SELECT BOLD_TYPE, CLASSNAME FROM BOLD_TYPE")))
                 throw EMaterialsError(DatabaseErrorText(types.lastError()));
             // Zero means the class was not found.
             int definedSizeValue = 0, propValue = 0;
             while (types.next()) {
                 if (types.value(1).toString() == u"DEFINEDSIZEVALUE") definedSizeValue = types.value(0).toInt();
                 if (types.value(1).toString() == u"PROPVALUE") propValue = types.value(0).toInt();
             }
             // Closes the read cursor before the statements below change the same table.
             types.finish();
             // Both numbers are needed. If DEFINEDSIZEVALUE is already gone nothing happens, so
             // the merge can be repeated. With 40 for DEFINEDSIZEVALUE and 35 for PROPVALUE, type
             // row 40 is deleted and every row marked 40 in the two tables becomes 35.
             if (definedSizeValue != 0 && propValue != 0) {
                 schema_.Execute(QStringLiteral("DELETE FROM BOLD_TYPE WHERE BOLD_TYPE = ?"), {definedSizeValue});
                 // The values' own rows carry the type as well: a row left with a type of no class is not loaded.
                 for (const char* name : {"BOLD_OBJECT", "PROPVALUE"})
                     schema_.Execute(QStringLiteral("UPDATE %1 SET BOLD_TYPE = ? WHERE BOLD_TYPE = ?")
                                         .arg(schema_.QuoteTable(QString::fromLatin1(name))),
                                     {propValue, definedSizeValue});
             }
         }},
        {"CODIFICATIONTABLE",
         [&] {
             AddColumn(table, S("TABLEOWNER"), I);
             SetColumn(table, S("TABLEOWNER"), -1);
             EnsureIndex(table, S("TABLEOWNER"));
         }},
        {"CODIFICATIONCODE",
         [&] {
             DropIndex(table, S("GROUPINGITEM"), false);
             DropColumn(table, S("GROUPINGITEM"));
         }},
        {"CODIFICATIONATTRIBUTEITEM", [&] { AlterColumnType(table, S("ITEMVALUE"), S("VARCHAR(255)")); }},
        {"VERSION",
         [&] {
             // VERSION gives up its object id and type along with NUM and SUBNUM, and gets two
             // text columns instead. The old numbers are not copied. ObsoleteData later removes
             // only the type of this class and leaves the table.
             DropIndex(table, S("BOLD_ID"), true);
             DropColumn(table, S("BOLD_ID"));
             DropIndex(table, S("BOLD_TYPE"), false);
             DropColumn(table, S("BOLD_TYPE"));
             AddColumn(table, S("ID"), S("VARCHAR(255)"));
             AddColumn(table, S("DATA"), S("VARCHAR(255)"));
             DropColumn(table, S("NUM"));
             DropColumn(table, S("SUBNUM"));
         }},
        {"CLASSIFICATIONLEAF", [&] { MergeClassificationKeys(); }},
    };
    // Keeps the last entry only, so CLASSIFICATIONLEAF has to stay at the end of the list; an
    // entry added after it would be the one that survives.
    if (classificationOnly) parts.erase(parts.begin(), parts.end() - 1);
    RunTableChanges(table, parts);
}

// ---- row 12 ----

void TUpdateDataBase::ObsoleteData() {
    const int total = 69;
    int done = 0;
    // Saves what the codifier will need, then removes obsolete tables, types and objects in a
    // fixed order, moving the bar after each one.
    const QSqlDatabase& db = schema_.Database();
    // Kept for the codifier.
    typoSizeCodes_.clear();
    // Both lists are members that outlive this step, so they are emptied first; otherwise a second
    // run would collect each entry twice.
    objectCodeIds_.clear();
    {
        // The query lives in its own block so that its cursor is closed before the drops begin,
        // CODIFICATIONTSV among them. Forward-only mode must be set before exec and suits rows
        // that are read just once.
        QSqlQuery codes(db);
        codes.setForwardOnly(true);
        if (!codes.exec(QStringLiteral("SELECT * FROM CODIFICATIONTSV ORDER BY BOLD_ID")))
            throw EMaterialsError(DatabaseErrorText(codes.lastError()));
        while (codes.next())
            typoSizeCodes_.emplace_back(codes.value(QStringLiteral("CODE")).toString(),
                                        codes.value(QStringLiteral("TYPOSIZEVALUE")).toInt());
        // Releases the first result before the same query object runs the second statement.
        codes.finish();
        if (!codes.exec(QStringLiteral(
                "SELECT CODIFICATIONOBJECTCODE.BOLD_ID FROM CODIFICATIONOBJECTCODE, CODIFICATIONTEMPLATEITEM WHERE "
                "(CODIFICATIONOBJECTCODE.TEMPLATEITEM = CODIFICATIONTEMPLATEITEM.BOLD_ID) AND "
                "(CODIFICATIONTEMPLATEITEM.CODIFICATIONTABLE=-1)")))
            throw EMaterialsError(DatabaseErrorText(codes.lastError()));
        while (codes.next()) objectCodeIds_.push_back(codes.value(0).toInt());
    }
    Bar(++done, total);
    struct TDrop {
        const char* Name;
        char Kind;  // W with type and objects, T table only, D the type only
    };
    // Kind T drops the table and keeps the class: MATERIALGROUP and SHAPE lose their tables here,
    // yet the applicability step still asks the model for their instances. Kind D is the reverse,
    // as for Version, whose table Structure30 has just reshaped. Changing a W, T or D therefore
    // decides whether objects survive.
    static const TDrop drops[] = {
        {"PROPERTIES", 'W'}, {"MATERIALGROUP", 'T'}, {"PROCESSINGGROUP", 'T'}, {"SHAPEGROUP", 'T'},
        {"CONTEXTGROUP", 'T'}, {"PROPDEFGROUP", 'T'}, {"SHAPE", 'T'}, {"PROCESSING", 'T'}, {"ADMROLE", 'W'},
        {"ADMUSER", 'W'}, {"ROLEUSER", 'W'}, {"ROLEACTION", 'W'}, {"ADMACTION", 'W'}, {"ROLECATEGORY", 'W'},
        {"ADMACTIONGROUP", 'W'}, {"ADMROLEGROUP", 'W'}, {"ADMUSERGROUP", 'W'}, {"GOST_PROC", 'W'},
        {"GOST_Mat", 'T'}, {"GOST_SORT", 'T'}, {"GOST_TU", 'T'}, {"DEFINEDSIZEDEF", 'W'}, {"DEFINEDSIZEVALUE", 'W'},
        {"MENTITYREFERENCE", 'W'}, {"ADMFILTER", 'W'}, {"ADMFILTERCATEGORY", 'W'}, {"CODIFICATION", 'W'},
        {"CODIFICATIONTSV", 'W'}, {"CODIFICATIONSORTAMENT", 'W'}, {"EXTERNALREFERENCE", 'W'}, {"ORDEREDITEM", 'W'},
        {"PROPHAVINGOBJECTPROPDEF", 'W'}, {"PROPVALUENUMERIC", 'W'}, {"MATERIALSORTAMENT", 'D'},
        {"SUBSTITUTESSUBSTITUTEDBY", 'W'}, {"PROPDEFABS", 'W'}, {"ACCESSSTATUS", 'W'}, {"ROLESOFUSERS", 'W'},
        {"ROLESOFACTIONS", 'W'}, {"ROLESANDCATEGORIES", 'W'}, {"CODIFICATIONOFATTRIBUTEITEM", 'W'},
        {"CODIFICATIONOFOBJECT", 'W'}, {"OBJECTANDCODE", 'W'}, {"VARSIONABLEOBJECT", 'W'},
        {"CLASSIFICATIONOBJECT", 'W'}, {"ARTICLEABLEOBJECT", 'W'}, {"CODIFICATIONINUSEOBJECT", 'W'},
        {"PROPSUBVALUEITEMS", 'W'}, {"ACCESSOBJECTANDADMCATEGORY", 'W'}, {"CODIFICATIONABSCODE", 'W'},
        {"ADMFILTERCATEGORIES", 'W'}, {"STATUSABLEOBJECT", 'W'}, {"SORTAMENTMATERIALS", 'D'},
        {"SORTAMENTPROPDEFS", 'W'}, {"PROPDEFFILTERS", 'W'}, {"BOLD_MEMBER_INFOLINK", 'T'},
        {"BOLD_MEMBERMAPPING", 'T'}, {"BOLD_R_CLSMAP", 'T'}, {"BOLD_W_CLSMAP", 'T'}, {"CLASSIFICATION", 'W'},
        {"Version", 'D'},
    };
    // The classes as the catalog names them now (the merge of row 11 removed one).
    ReadTypeMap();
    for (const TDrop& drop : drops) {
        const QString name = QString::fromLatin1(drop.Name);
        if (drop.Kind == 'D') DeleteTypeOfClass(name);
        else DropTable(name, drop.Kind == 'W');
        Bar(++done, total);
    }
    Bar(++done, total);
    RenameType(66, QStringLiteral("SUBOBJECTINTABLE"));
    Bar(++done, total);
    for (int type : {8, 70, 85, 102, 130, 131}) {
        DeleteObjectsOfType(type);
        Bar(++done, total);
    }
}

// ---- row 13 ----

void TUpdateDataBase::IndexCheck() {
    // Success needs both a completed run and an empty error list. Anything else is reported
    // through Fail as a single message with one entry per line.
    TProgressIndicator indicator;
    BindIndicator(indicator);
    TTestDBIndexes test(space_, &indicator);
    test.ShowFailure = false;
    const bool examined = test.Run();
    if (examined && test.Errors().isEmpty()) return;
    // The failure that ended the test, then one line per index that could not be made.
    QStringList lines = test.Errors();
    // The general failure goes on top: with text A and errors X and Y the message reads A, X, Y on
    // three lines.
    if (!test.FailureText().isEmpty()) lines.prepend(test.FailureText());
    Fail(UpdateMessage(umIndexCheck, {lines.join(u'\n')}));
}

// ---- row 14 ----

void TUpdateDataBase::Structure31() {
    // Replaces five tables with newly created ones, indexes them and registers their types. Rows
    // in earlier tables of the same names are not carried over.
    int done = 0;
    const int total = 8;
    for (const char* name : {"SMTSV", "SUPPLIER", "SUPPLIERMATERIAL", "SUPPLIERSORTAMENTEX", "cnPROPHAVINGPROXY"}) {
        const QString table = QString::fromLatin1(name);
        // The second argument asks for the type to go as well. SMTSV is left out because its class
        // is listed under another name, SORTAMENTMATERIALTYPOSIZEVALUE, whose type the next loop
        // deletes.
        Ignoring([&] { DropTable(table, table != u"SMTSV"); });
    }
    for (const char* name : {"SORTAMENTMATERIALTYPOSIZEVALUE", "REPORTTEMPLATE", "SUPPLIERGROUP"})
        DeleteTypeOfClass(QString::fromLatin1(name));
    CreateTables(Names({"SMTSV", "SUPPLIER", "SUPPLIERMATERIAL", "SUPPLIERSORTAMENTEX", "cnPROPHAVINGPROXY"}), false);
    Bar(++done, total);
    // Declared outside the try so that the handler can name the table being worked on when the
    // failure came.
    QString table = QStringLiteral("CONFIGKEY");
    try {
        Ignoring([&] {
            AddColumn(table, QStringLiteral("OPTIONS"), QStringLiteral("INTEGER"));
            SetColumn(table, QStringLiteral("OPTIONS"), 0);
        });
        Bar(++done, total);
        for (const auto& [name, columns] :
             std::vector<std::pair<const char*, QStringList>>{{"SMTSV", Names({"SORTAMENTMATERIAL", "TYPOSIZEVALUE"})},
                                                              {"SUPPLIER", Names({"PARTOF", "OBJECTID"})},
                                                              {"SUPPLIERMATERIAL", Names({"SUPPLIER", "MATERIAL"})},
                                                              {"SUPPLIERSORTAMENTEX", Names({"SUPPLIER", "SORTAMENTEX"})},
                                                              {"cnPROPHAVINGPROXY", Names({"CLASSIFICATIONELEMENT"})}}) {
            // The eight bar steps are one for creation, one for CONFIGKEY, five for the tables of
            // this loop and one for the types.
            table = QString::fromLatin1(name);
            for (const QString& column : columns) EnsureIndex(table, column);
            Bar(++done, total);
        }
    } catch (const EMaterialsError& e) {
        Fail(UpdateMessage(umTableStructure, {table, e.Message()}));
    }
    // These numbers follow straight on from 133, the last one given out by NewTypes30.
    InsertTypes({{QStringLiteral("REPORTTEMPLATE"), 134}, {QStringLiteral("SORTAMENTMATERIALTYPOSIZEVALUE"), 135},
                 {QStringLiteral("SUPPLIER"), 136}, {QStringLiteral("SUPPLIERMATERIAL"), 137},
                 {QStringLiteral("SUPPLIERSORTAMENTEX"), 138}, {QStringLiteral("SUPPLIERGROUP"), 139},
                 {QStringLiteral("PROPHAVINGPROXY"), 140}});
    Bar(++done, total);
}

}  // namespace materials

// The steps that bring a catalog of versions 1.3.3 to 1.9.9 to the structure of 2.0 (rows 0 to 8).

#include "materials/admin/UpdateDataBase.h"
#include "materials/foundation/QueryHelper.h"
#include "materials/admin/UpdateSteps.h"

#include "materials/foundation/CommonDefs.h"
#include "materials/foundation/Exception.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <QRegularExpression>

#include <algorithm>
#include <set>
#include <tuple>

namespace materials {

namespace {

// Runs one SELECT with its values bound by position and returns it standing before the first row.
// The query is forward-only, so a caller can read it once and cannot step back. A failed prepare
// or exec becomes an EMaterialsError, which the step methods below turn into their own message.
QSqlQuery Open(const QSqlDatabase& database, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery query(database);
    query.setForwardOnly(true);
    bool ok = query.prepare(sql);
    for (qsizetype i = 0; ok && i < values.size(); ++i) query.bindValue(int(i), values.at(i));
    if (!ok || !query.exec()) throw EMaterialsError(DatabaseErrorText(query.lastError()));
    return query;
}

// A statement prepared once and run for many rows.
class TPrepared {
public:
    // Preparing in the constructor makes a wrong table or column name fail before the first row is
    // written.
    TPrepared(const QSqlDatabase& database, const QString& sql) : query_(database) {
        if (!query_.prepare(sql)) throw EMaterialsError(DatabaseErrorText(query_.lastError()));
    }
    // The list must hold one value for each placeholder, in the order of the statement's question
    // marks; nothing here checks the count.
    void Run(const QVariantList& values) {
        for (qsizetype i = 0; i < values.size(); ++i) query_.bindValue(int(i), values.at(i));
        if (!query_.exec()) throw EMaterialsError(DatabaseErrorText(query_.lastError()));
    }

private:
    QSqlQuery query_;
};

// Used where a new document replaces several old ones, so that it has an identity of its own while
// the old object ids stay with the proxies.
QString NewObjectId() { return GuidToIdentifier(QUuid::createUuid().toString()); }

QString TextOf(const QVariant& value) { return value.isNull() ? QString() : value.toString(); }

}  // namespace

// Scans line by line in two states. While title is empty it looks for the "Наименование" line;
// after that it appends lines until one opens with a stop word. For example "Наименование: Сталь",
// "листовая", "Дата: 2001" gives "Сталь листовая.".
QString ExtractDocumentTitle(const QString& text) {
    if (text.trimmed().isEmpty()) return QString();
    QString title;
    // Windows line ends are reduced first; otherwise each would split into two breaks with an
    // empty line between them, and the joined title would get an extra space there.
    const QStringList lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QRegularExpression(QStringLiteral("[\r\n]")));
    for (QString line : lines) {
        line = line.trimmed();
        // Colons become spaces after the trimming, not before. A line that is just "Дата:" thus
        // keeps a trailing space and still matches "ДАТА ".
        line.replace(u'\t', u' ').replace(u':', u' ');
        const QString upper = line.toUpper();
        if (title.isEmpty()) {
            // 12 is the length of "НАИМЕНОВАНИЕ". The test uses the upper-case copy, but the text
            // is taken from the line itself, so its case is preserved.
            if (upper.startsWith(QStringLiteral("НАИМЕНОВАНИЕ"))) title = line.mid(12).trimmed();
            continue;
        }
        if (upper.startsWith(QStringLiteral("ДАТА ")) || upper.startsWith(QStringLiteral("КОД ")) ||
            upper.startsWith(QStringLiteral("ДОТА ")) || upper.startsWith(QStringLiteral("СРОК ")))
            break;
        title += u' ' + line;
    }
    if (!title.isEmpty() && !title.endsWith(u'.')) title += u'.';
    // The cut comes after the full stop is added: 254 characters plus the stop fit exactly, while
    // a title of 255 characters loses the added stop again.
    if (title.size() >= 256) title.truncate(255);
    return title;
}

// ---- row 0, row 1 ----

void TUpdateDataBase::NewTables20() {
    // These tables are the targets of the later rows: the groups are copied into ABSTREENODE and
    // SORTAMENTMEMBER, the documents into GOST and GOST_PROXY, so this has to run before them.
    CreateTables({QStringLiteral("ABSTREENODE"), QStringLiteral("DESCRIPTION"), QStringLiteral("GOST"),
                  QStringLiteral("GOST_PROXY"), QStringLiteral("CONFIGKEY"), QStringLiteral("MEASUREMENTELEMENT"),
                  QStringLiteral("PROPDEFDOMAIN"), QStringLiteral("SORTAMENTMEMBER"), QStringLiteral("SORTAMENTPROPDEF"),
                  QStringLiteral("USERCONFIG"), QStringLiteral("PROPDEFFILTER")});
}

void TUpdateDataBase::NewTypes20() {
    InsertTypes({{QStringLiteral("CONFIGKEY"), 105}, {QStringLiteral("DESCRIPTION"), 106},
                 {QStringLiteral("GOST_PROXY"), 107}, {QStringLiteral("GOSTGROUP"), 108},
                 {QStringLiteral("MEASUREMENTELEMENT"), 109}, {QStringLiteral("MEASUREMENTENTITY"), 110},
                 {QStringLiteral("MEASUREMENTUNIT"), 111}, {QStringLiteral("PROPDEFDOMAIN"), 112},
                 {QStringLiteral("SORTAMENTGROUP"), 113}, {QStringLiteral("SORTAMENTMATERIALS"), 6},
                 {QStringLiteral("SORTAMENTMEMBER"), 114}, {QStringLiteral("SORTAMENTPROPDEF"), 115},
                 {QStringLiteral("SORTAMENTPROPDEFS"), 115}, {QStringLiteral("USERCONFIG"), 116},
                 {QStringLiteral("PROPDEFFILTER"), 117}, {QStringLiteral("PROPDEFFILTERS"), 117}});
    // Later rows look up new classes by name, such as SORTAMENTPROPDEF in row 5 and GOSTGROUP in
    // row 7, so the map is read again once the type rows have been inserted.
    ReadTypeMap();
    CreateDocumentGroups();
}

// ---- row 2 ----

void TUpdateDataBase::CopyGroupTable(const QString& source, const QString& target) {
    try {
        // Only ABSTREENODE has the PROPDEFDOMAIN column. It is filled with the constant -1 inside
        // the statement, so both forms take the same six bound values.
        const bool tree = target.compare(u"ABSTREENODE", Qt::CaseInsensitive) == 0;
        TPrepared insert(schema_.Database(),
                         QStringLiteral("INSERT INTO %1 (BOLD_ID, BOLD_TYPE, OBJECTID, OPTIONS, NAME, PARTOF%2) "
                                        "VALUES (?, ?, ?, ?, ?, ?%3)")
                             .arg(schema_.QuoteTable(target), tree ? QStringLiteral(", PROPDEFDOMAIN") : QString(),
                                  tree ? QStringLiteral(", -1") : QString()));
        // All columns are selected because STATUS and DESCRIPTION may be absent from a source
        // table. Naming them would make the statement fail, whereas indexOf answers -1 and the row
        // gets options 0 or an empty description.
        QSqlQuery rows = Open(schema_.Database(), QStringLiteral("SELECT * FROM %1").arg(schema_.QuoteTable(source)));
        const QSqlRecord record = rows.record();
        const int status = record.indexOf(QStringLiteral("STATUS"));
        const int description = record.indexOf(QStringLiteral("DESCRIPTION"));
        struct TRow {
            QVariantList Values;
            QString Description;
        };
        // The whole source is read and its cursor released before the first insert. This also
        // supplies the total that the progress bar needs.
        std::vector<TRow> all;
        while (rows.next()) {
            all.push_back({{rows.value(QStringLiteral("BOLD_ID")), rows.value(QStringLiteral("BOLD_TYPE")),
                            rows.value(QStringLiteral("OBJECTID")), status >= 0 ? rows.value(status).toInt() : 0,
                            TextOf(rows.value(QStringLiteral("NAME"))), rows.value(QStringLiteral("PARTOF"))},
                           description >= 0 ? TextOf(rows.value(description)) : QString()});
        }
        rows.finish();
        int done = 0;
        for (const TRow& row : all) {
            // Tested before each insert, so once error_ is set no further row is written,
            // including by the calls CopyGroups still makes for its remaining tables.
            if (!error_.isEmpty()) break;
            insert.Run(row.Values);
            // Values[0] is the BOLD_ID, which the copy keeps. The PARTOF links between groups
            // therefore stay valid without translation, and the description is attached to the
            // same id.
            InsertDescription(row.Values[0].toInt(), row.Description);
            Bar(++done, int(all.size()));
        }
    } catch (const EMaterialsError& e) {
        Fail(UpdateMessage(umCopyTable, {source, e.Message()}));
    }
}

void TUpdateDataBase::CopyGroups() {
    const QString tree = QStringLiteral("ABSTREENODE");
    const QString member = QStringLiteral("SORTAMENTMEMBER");
    // Copied outside the list below because it sets no progress text of its own; each of the other
    // sources announces itself first.
    CopyGroupTable(QStringLiteral("MATERIALGROUP"), tree);
    const std::pair<TUpdateMessage, std::pair<const char*, QString>> parts[] = {
        {umProcessingGroups, {"PROCESSINGGROUP", tree}}, {umShapeGroups, {"SHAPEGROUP", tree}},
        {umContextGroups, {"CONTEXTGROUP", tree}},       {umPropDefGroups, {"PROPDEFGROUP", tree}},
        {umShapes, {"SHAPE", member}},                   {umProcesses, {"PROCESSING", member}}};
    for (const auto& [text, tables] : parts) {
        Text(UpdateMessage(text));
        CopyGroupTable(QString::fromLatin1(tables.first), tables.second);
    }
}

// ---- row 3 ----

void TUpdateDataBase::Structure20() {
    const QString I = QStringLiteral("INTEGER");
    // The lambdas below capture this variable by reference, and RunTableChanges sets it before
    // each call. That lets one lambda such as copy serve many tables; captured by value, the name
    // would stay empty.
    QString table;
    const auto copy = [&] { CopyDescriptions(table); };
    const auto drop = [&](std::initializer_list<const char*> columns) {
        for (const char* c : columns) DropColumn(table, QString::fromLatin1(c));
    };
    const auto S = [](const char* s) { return QString::fromLatin1(s); };
    const TTableChanges tables = {
        {"ARTICLE", [&] { MoveColumn(table, S("ARTICLEABLEOBJECT"), true, I, S("OWNER")); }},
        {"ASSEMBLY",
         [&] {
             // The former STATUS values live on in OPTIONS here. Tables that instead add OPTIONS
             // and set it to 0, such as CONTEXT, do not carry their STATUS over.
             MoveColumn(table, S("STATUS"), false, I, S("OPTIONS"));
             // The index goes before its column, since a database such as SQLite refuses to drop a
             // column that is still indexed.
             DropIndex(table, S("OBJECTID"), false);
             drop({"OBJECTID", "VERSIONID", "NAME", "DESCRIPTION"});
         }},
        {"ASSEMBLYMEMBER", [&] { drop({"DENIED", "SVALUE"}); }},
        {"CLASSIFICATIONNODE", copy},
        {"CODIFICATIONATTRIBUTE", copy},
        {"CODIFICATIONGROUP", copy},
        {"CODIFICATIONTABLE", copy},
        {"CODIFICATIONTEMPLATE", copy},
        {"CODIFICATIONTEMPLATEITEM",
         [&] {
             DropIndex(table, S("STATUS"), false);
             DropColumn(table, S("STATUS"));
         }},
        {"CODIFICATIONTOPIC", copy},
        {"CONTEXT",
         [&] {
             DropIndex(table, S("STATUS"), false);
             DropColumn(table, S("STATUS"));
             AddColumn(table, S("OPTIONS"), I);
             SetColumn(table, S("OPTIONS"), 0);
             DropColumn(table, S("VERSIONID"));
             copy();
         }},
        {"DESIGNATIONPATTERN",
         [&] {
             AddColumn(table, S("OPTIONS"), I);
             SetColumn(table, S("OPTIONS"), 0);
             DropIndex(table, S("OBJECTID"), false);
             drop({"OBJECTID", "VERSIONID", "NAME"});
             copy();
             MoveColumn(table, S("GOST_TU"), true, I, S("OWNER"));
         }},
        {"EXTAPP",
         [&] {
             MoveColumn(table, S("STATUS"), true, I, S("OPTIONS"));
             DropColumn(table, S("VERSIONID"));
             copy();
         }},
        {"FIELDDEF",
         [&] {
             MoveColumn(table, S("STATUS"), false, I, S("OPTIONS"));
             DropIndex(table, S("OBJECTID"), false);
             drop({"OBJECTID", "VERSIONID", "NAME", "GROUPINDEX"});
             AddColumn(table, S("NUMB"), I);
             SetColumn(table, S("NUMB"), 0);
             AddColumn(table, S("NATIVENUMB"), I);
             SetColumn(table, S("NATIVENUMB"), 0);
             AddColumn(table, S("MEASUREMENTUNIT"), I);
             // -1 stands for "no unit" in this reference column, as it does for other empty
             // references written by these steps.
             SetColumn(table, S("MEASUREMENTUNIT"), -1);
             EnsureIndex(table, S("MEASUREMENTUNIT"));
             copy();
         }},
        {"MATERIAL",
         [&] {
             MoveColumn(table, S("STATUS"), false, I, S("OPTIONS"));
             DropColumn(table, S("VERSIONID"));
             copy();
         }},
        {"PROPDEF",
         [&] {
             DropIndex(table, S("MENTITYREFERENCE"), false);
             // The old integer reference is moved aside to MENTITYREFERENCE1 so that its name is
             // free for a text column. Row 4 fills the text from the old reference and then drops
             // MENTITYREFERENCE1, so the two rows must run in this order.
             MoveColumn(table, S("MENTITYREFERENCE"), false, I, S("MENTITYREFERENCE1"));
             AddColumn(table, S("MENTITYREFERENCE"), S("VARCHAR(35)"));
             // CopyColumn still needs STATUS, so the column is dropped only on the next line.
             CopyColumn(table, S("OPTIONS"), S("STATUS"));
             drop({"VERSIONID", "STATUS"});
             copy();
         }},
        {"PROPVALUE",
         [&] {
             // Only the columns are made here. Row 4 fills them by joining through
             // PROPVALUE.PROPERTIES, which is why that old column is left in place for now.
             AddColumn(table, S("PROPHAVINGOBJECT"), I);
             AddColumn(table, S("PROPDEF"), I);
             EnsureIndex(table, S("PROPHAVINGOBJECT"));
             EnsureIndex(table, S("PROPDEF"));
         }},
        {"SORTAMENT",
         [&] {
             MoveColumn(table, S("STATUS"), false, I, S("OPTIONS"));
             DropColumn(table, S("VERSIONID"));
             AddColumn(table, S("PARTOF"), I);
             EnsureIndex(table, S("PARTOF"));
             // Sortaments had no parent before; all existing ones are placed under the single root
             // group of their class.
             SetColumn(table, S("PARTOF"), GroupIdOf(S("SORTAMENTGROUP")));
             copy();
         }},
        {"SORTAMENTEX",
         [&] {
             MoveColumn(table, S("STATUS"), false, I, S("OPTIONS"));
             drop({"VERSIONID", "HASHCODE"});
             copy();
         }},
        {"SORTAMENTMATERIAL", [&] { MoveColumn(table, S("STATUS"), false, I, S("OPTIONS")); }},
        {"SUBSTITUTION", copy},
        {"TYPOSIZEVALUE",
         [&] {
             drop({"ITEMKEY", "CODE"});
             AddColumn(table, S("OPTIONS"), I);
             SetColumn(table, S("OPTIONS"), 0);
         }},
        {"DEFINEDSIZEDEF", [&] { DeleteObjectsOfClass(S("DEFINEDSIZEDEF")); }},
        {"EXTERNALPROPDEF",
         [&] {
             AddColumn(table, S("MEASUREMENTUNIT"), I);
             SetColumn(table, S("MEASUREMENTUNIT"), -1);
             EnsureIndex(table, S("MEASUREMENTUNIT"));
         }},
    };
    RunTableChanges(table, tables);
}

// Runs the changes in list order and reports each finished table to the bar. The caller's table
// variable is passed by reference because the changes read it.
void TUpdateDataBase::RunTableChanges(QString& table, const TTableChanges& changes) {
    int done = 0;
    for (const auto& [name, change] : changes) {
        if (!error_.isEmpty()) return;
        table = QString::fromLatin1(name);
        try {
            change();
        } catch (const EMaterialsError& e) {
            // A message of an operation below already names what failed.
            if (error_.isEmpty()) Fail(UpdateMessage(umTableStructure, {table, e.Message()}));
            // Rethrown, unlike in the other steps, so that the failure also reaches the caller of
            // the step. The return above covers errors that were recorded without an exception.
            throw;
        }
        Bar(++done, int(changes.size()));
    }
}

// ---- row 4 ----

void TUpdateDataBase::Properties20() {
    try {
        const QSqlDatabase& db = schema_.Database();
        // Values to their definitions.
        std::vector<int> propDefs;
        {
            QSqlQuery rows = Open(db, QStringLiteral("SELECT BOLD_ID FROM PROPDEF"));
            while (rows.next()) propDefs.push_back(rows.value(0).toInt());
        }
        // Replaces the detour through PROPERTIES by direct links. If PROPERTIES row 7 holds
        // PROPDEF 3 and holder 40, then value 100 with PROPERTIES = 7 is updated with {3, 40,
        // 100}.
        TPrepared update(db, QStringLiteral("UPDATE PROPVALUE SET PROPDEF = ?, PROPHAVINGOBJECT = ? WHERE (BOLD_ID = ?)"));
        int done = 0;
        for (int propDef : propDefs) {
            std::vector<std::pair<int, QVariant>> values;
            {
                // Values are read one definition at a time, which bounds the memory used and gives
                // the bar a step per definition. The block closes the query before the updates
                // start.
                QSqlQuery rows = Open(db,
                                      QStringLiteral("SELECT PROPVALUE.BOLD_ID AS BOLD_ID, PROPERTIES.PROPHAVINGOBJECT "
                                                     "AS PROPHAVINGOBJECT FROM PROPVALUE, PROPERTIES WHERE "
                                                     "((PROPVALUE.PROPERTIES = PROPERTIES.BOLD_ID) AND "
                                                     "(PROPERTIES.PROPDEF = ?))"),
                                      {propDef});
                while (rows.next()) values.emplace_back(rows.value(0).toInt(), rows.value(1));
            }
            for (const auto& [id, holder] : values) update.Run({propDef, holder, id});
            Bar(++done, int(propDefs.size()));
        }
        // Unit references.
        Text(UpdateMessage(umDefinedSizes));
        {
            // Turns the integer kept in MENTITYREFERENCE1 into the OBJECTID text of the row it
            // points to. Definitions without a matching row are left out by the join and keep what
            // the new column holds.
            std::vector<std::pair<int, QString>> refs;
            QSqlQuery rows = Open(db, QStringLiteral("SELECT PROPDEF.BOLD_ID AS BOLD_ID, MENTITYREFERENCE.OBJECTID AS "
                                                     "MENTITYREFERENCE FROM PROPDEF, MENTITYREFERENCE WHERE "
                                                     "(PROPDEF.MENTITYREFERENCE1= MENTITYREFERENCE.BOLD_ID)"));
            while (rows.next()) refs.emplace_back(rows.value(0).toInt(), TextOf(rows.value(1)));
            rows.finish();
            TPrepared set(db, QStringLiteral("UPDATE PROPDEF SET MENTITYREFERENCE = ? WHERE BOLD_ID = ?"));
            for (const auto& [id, ref] : refs) set.Run({ref, id});
        }
        // Defined sizes to property definitions.
        Text(UpdateMessage(umDefinedSizes));
        // Maps the upper-case name of a defined size to its new property definition. It is filled
        // here and read by DefinedSizeValues in row 5, so row 4 has to come first.
        definedSizes_.clear();
        try {
            struct TDefined {
                int Id;
                QString Name, Reference;
                QVariant ObjectId;
            };
            std::vector<TDefined> sizes;
            // Sizes with equal name and reference are merged under their smallest id: 12 and 30,
            // both "D" with the same reference, leave only 12. The outer join keeps sizes that
            // have no reference, with an empty text.
            QSqlQuery rows = Open(
                db, QStringLiteral("SELECT MIN(DEFINEDSIZEDEF.BOLD_ID) AS BOLD_ID, DEFINEDSIZEDEF.NAME AS NAME, "
                                   "MENTITYREFERENCE.OBJECTID AS MENTITYREFERENCE, MIN(DEFINEDSIZEDEF.OBJECTID) AS "
                                   "OBJECTID FROM DEFINEDSIZEDEF LEFT OUTER JOIN MENTITYREFERENCE ON "
                                   "(DEFINEDSIZEDEF.MENTITYREFERENCE = MENTITYREFERENCE.BOLD_ID) GROUP BY "
                                   "DEFINEDSIZEDEF.NAME, MENTITYREFERENCE.OBJECTID ORDER BY 1"));
            while (rows.next())
                sizes.push_back({rows.value(0).toInt(), TextOf(rows.value(1)), TextOf(rows.value(2)), rows.value(3)});
            rows.finish();
            const int propDefType = TypeOfClass(QStringLiteral("PROPDEF"));
            TPrepared insert(db, QStringLiteral("INSERT INTO PROPDEF (BOLD_ID, BOLD_TYPE, OBJECTID, OPTIONS, NAME, "
                                                "PARTOF, PROPTYPE, CODE, MENTITYREFERENCE) VALUES (?, ?, ?, 0, ?, ?, "
                                                "0, ?, ?)"));
            TPrepared object(db, QStringLiteral("INSERT INTO BOLD_OBJECT (BOLD_ID, BOLD_TYPE) VALUES (?, ?)"));
            for (const TDefined& size : sizes) {
                // The size keeps its old id as a property definition, so values that point to it
                // need no change. The code is the name cut to 50 characters.
                insert.Run({size.Id, propDefType, size.ObjectId, size.Name, GroupIdOf(QStringLiteral("PROPDEFGROUP")),
                            size.Name.left(50), size.Reference});
                // Row 3 called DeleteObjectsOfClass for DEFINEDSIZEDEF; the surviving ids are
                // entered here under the PROPDEF type.
                object.Run({size.Id, propDefType});
                // emplace keeps the first entry when names meet again with another reference or
                // another case. As the rows come ordered by id, that is the smallest id.
                definedSizes_.emplace(size.Name.toUpper(), size.Id);
            }
        } catch (const EMaterialsError& e) {
            Fail(UpdateMessage(umCopyTable, {QStringLiteral("PROPDEF"), e.Message()}));
        }
        // Dropped only now, because the joins above read both old columns.
        DropIndex(QStringLiteral("PROPVALUE"), QStringLiteral("PROPERTIES"), false);
        DropColumn(QStringLiteral("PROPVALUE"), QStringLiteral("PROPERTIES"));
        DropColumn(QStringLiteral("PROPDEF"), QStringLiteral("MENTITYREFERENCE1"));
    } catch (const EMaterialsError& e) {
        Fail(UpdateMessage(umProperties, {e.Message()}));
    }
}

// ---- row 5 ----

void TUpdateDataBase::DefinedSizeValues() {
    if (view_) view_->ShowInner(true, UpdateMessage(umDefinedSizeValues));
    try {
        const QSqlDatabase& db = schema_.Database();
        std::vector<int> sortaments;
        {
            QSqlQuery rows = Open(db, QStringLiteral("SELECT BOLD_ID FROM SORTAMENT ORDER BY BOLD_ID"));
            while (rows.next()) sortaments.push_back(rows.value(0).toInt());
        }
        const int valueType = TypeOfClass(QStringLiteral("PROPVALUE"));
        const int sortamentPropDefType = TypeOfClass(QStringLiteral("SORTAMENTPROPDEF"));
        QSqlQuery typoSizes(db);
        typoSizes.setForwardOnly(true);
        // Prepared once outside the loops and run again for each sortament, as is the next query
        // for each size; finish() releases the result before the next run.
        typoSizes.prepare(QStringLiteral("SELECT BOLD_ID FROM TYPOSIZEVALUE WHERE SORTAMENT = ? ORDER BY BOLD_ID"));
        QSqlQuery values(db);
        values.setForwardOnly(true);
        values.prepare(QStringLiteral(
            "SELECT DEFINEDSIZEVALUE.BOLD_ID AS BOLD_ID, DEFINEDSIZEVALUE.BU_MAX AS BU_MAX, DEFINEDSIZEVALUE.BU_MIN AS "
            "BU_MIN, DEFINEDSIZEVALUE.BU_ORIGIN AS BU_ORIGIN, DEFINEDSIZEVALUE.FORMATTYPE AS FORMATTYPE, "
            "DEFINEDSIZEVALUE.DEFINEDSIZEDEF AS PROPDEF, DEFINEDSIZEDEF.NAME AS PROPDEFNAME FROM DEFINEDSIZEVALUE "
            "INNER JOIN DEFINEDSIZEDEF ON (DEFINEDSIZEVALUE.DEFINEDSIZEDEF = DEFINEDSIZEDEF.BOLD_ID) WHERE "
            "(DEFINEDSIZEVALUE.TYPOSIZEVALUE = ?) ORDER BY DEFINEDSIZEVALUE.BOLD_ID"));
        TPrepared insertValue(db, QStringLiteral("INSERT INTO PROPVALUE (BOLD_ID, BOLD_TYPE, BU_MAX, BU_MIN, BU_ORIGIN, "
                                                 "FORMATTYPE, TEXTVALUE, ENUMITEM, CONTEXT, PROPDEF, PROPHAVINGOBJECT) "
                                                 "VALUES (?, ?, ?, ?, ?, ?, '', -1, -1, ?, ?)"));
        TPrepared insertSortamentProp(db, QStringLiteral("INSERT INTO SORTAMENTPROPDEF (BOLD_ID, BOLD_TYPE, OPTIONS, "
                                                         "PROPDEF, SORTAMENT) VALUES (?, ?, 0, ?, ?)"));
        // The ids that survived the merge in row 4, for a quick test whether a value's old
        // reference is still good.
        std::set<int> mapIds;
        for (const auto& [name, id] : definedSizes_) mapIds.insert(id);
        int done = 0;
        for (int sortament : sortaments) {
            if (!error_.isEmpty()) break;
            std::vector<int> propDefs;
            std::vector<int> sizes;
            typoSizes.bindValue(0, sortament);
            if (!typoSizes.exec()) throw EMaterialsError(DatabaseErrorText(typoSizes.lastError()));
            while (typoSizes.next()) sizes.push_back(typoSizes.value(0).toInt());
            typoSizes.finish();
            int inner = 0;
            for (int size : sizes) {
                values.bindValue(0, size);
                if (!values.exec()) throw EMaterialsError(DatabaseErrorText(values.lastError()));
                std::vector<QVariantList> rows;
                while (values.next()) {
                    const int old = values.value(5).toInt();
                    int propDef = -1;
                    // A surviving id is used as it is; otherwise the name decides. With "D" mapped
                    // to 12, a value pointing to 12 stays there, and one pointing to the merged 30
                    // is found by its name and moved to 12. An unknown name leaves -1.
                    if (mapIds.count(old)) propDef = old;
                    else if (const auto it = definedSizes_.find(TextOf(values.value(6)).toUpper());
                             it != definedSizes_.end())
                        propDef = it->second;
                    // The order follows insertValue's placeholders. The value keeps its old id,
                    // which row 7 relies on when it only changes the type of these objects.
                    rows.push_back({values.value(0), valueType, values.value(1), values.value(2), values.value(3),
                                    values.value(4), propDef, size});
                    // Collects each definition once per sortament, in order of first appearance,
                    // however many of its sizes use it.
                    if (std::find(propDefs.begin(), propDefs.end(), propDef) == propDefs.end())
                        propDefs.push_back(propDef);
                }
                values.finish();
                for (const QVariantList& row : rows) insertValue.Run(row);
                // The inner bar counts the sizes of the current sortament, the main bar the
                // sortaments, so a sortament with many sizes still shows movement.
                Inner(++inner, int(sizes.size()));
            }
            // These link rows are new objects and take fresh ids from nextId_, which row 7 saves.
            // Three sizes that all use definitions 12 and 15 give two rows, not six.
            for (int propDef : propDefs) insertSortamentProp.Run({nextId_++, sortamentPropDefType, propDef, sortament});
            Bar(++done, int(sortaments.size()));
        }
    } catch (const EMaterialsError& e) {
        if (view_) view_->ShowInner(false, QString());
        Fail(e.Message());
    }
    if (view_) view_->ShowInner(false, QString());
}

// ---- row 6 ----

void TUpdateDataBase::Documents20() {
    try {
        const QSqlDatabase& db = schema_.Database();
        struct TSource {
            QVariant Id, Type, ObjectId;
            QString Name, Url;
            QString Folded;  // the name in one case
        };
        std::vector<TSource> sources;
        {
            // The three document classes are read as one list, because the same document may occur
            // in more than one of them. BOLD_TYPE is kept to tell later which class a row came
            // from.
            QSqlQuery rows = Open(
                db, QStringLiteral("SELECT BOLD_ID, BOLD_TYPE, OBJECTID, NAME, URL, STATUS FROM GOST_MAT UNION SELECT "
                                   "BOLD_ID, BOLD_TYPE, OBJECTID, NAME, URL, STATUS  FROM GOST_SORT UNION SELECT BOLD_ID, "
                                   "BOLD_TYPE, OBJECTID, NAME, URL, STATUS  FROM GOST_TU"));
            while (rows.next())
                sources.push_back({rows.value(0), rows.value(1), rows.value(2), TextOf(rows.value(3)),
                                   TextOf(rows.value(4)), TextOf(rows.value(3)).toCaseFolded()});
        }
        // Names that differ only in case make one document, so they must stand together: ordered by the name
        // folded to one case (a database orders the bytes of its collation: SQLite, and PostgreSQL in the C
        // locale, put ГОСТ 2590 between ГОСТ 1050 and гост 1050), then as written, then by class and id.
        std::sort(sources.begin(), sources.end(), [](const TSource& a, const TSource& b) {
            // Class and id close the comparison so that the order, and with it the row that
            // supplies a document's name and URL, does not depend on the database.
            return std::tuple(a.Folded, a.Name, a.Type.toInt(), a.Id.toLongLong()) <
                   std::tuple(b.Folded, b.Name, b.Type.toInt(), b.Id.toLongLong());
        });
        const int gostType = TypeOfClass(QStringLiteral("GOST"));
        TPrepared insertDocument(db, QStringLiteral("INSERT INTO GOST (BOLD_ID, BOLD_TYPE, OBJECTID, OPTIONS, NAME, URL, "
                                                    "TITLE) VALUES (?, ?, ?, 0, ?, ?, ?)"));
        TPrepared insertProxy(db, QStringLiteral("INSERT INTO GOST_PROXY (BOLD_ID, BOLD_TYPE, OBJECTID, OPTIONS, NAME, "
                                                 "PARTOF, GOST) VALUES (?, ?, ?, 0, '', ?, ?)"));
        QString previous;
        int document = -1;
        int done = 0;
        for (const TSource& source : sources) {
            if (!error_.isEmpty()) break;
            // Serves both as the name of the table that holds the description and as the key of
            // the group that the proxy is placed in.
            const QString sourceClass = ClassOfType(source.Type.toInt()).toUpper();
            // A first document without a name still gets a document of its own.
            if (document == -1 || source.Name.compare(previous, Qt::CaseInsensitive) != 0) {
                QString description;
                // The description is read only for the first row of each name, and stays empty
                // when the class has no table of its own.
                if (!schema_.FindTable(sourceClass).isEmpty()) {
                    QSqlQuery text = Open(db, QStringLiteral("SELECT DESCRIPTION FROM %1 WHERE BOLD_ID = ?")
                                                  .arg(schema_.QuoteTable(sourceClass)),
                                          {source.Id});
                    if (text.next()) description = TextOf(text.value(0));
                }
                // One document is made per run of equal names. "ГОСТ 1050" and "гост 1050" share
                // the first one, whose spelling, URL and description are used; "ГОСТ 2590" then
                // starts another.
                document = nextId_++;
                insertDocument.Run({document, gostType, NewObjectId(), source.Name, source.Url,
                                    ExtractDocumentTitle(description)});
                InsertDescription(document, description);
                previous = source.Name;
            }
            // Every source row, including the first of its name, becomes a proxy with its old id,
            // type and object id. References to the old document thus stay valid and lead to the
            // shared one through GOST.
            insertProxy.Run({source.Id, source.Type, source.ObjectId, GroupIdOf(sourceClass), document});
            Bar(++done, int(sources.size()));
        }
    } catch (const EMaterialsError& e) {
        Fail(UpdateMessage(umDocuments, {e.Message()}));
    }
}

// ---- row 7 ----

void TUpdateDataBase::ObjectTypes20() {
    // The earlier rows handed out ids from nextId_, and this step takes no more, so the counter
    // can be stored now.
    SaveNextBoldId();
    // Follows the work only so that the error message can name the table being handled.
    QString table = QStringLiteral("BOLD_OBJECT");
    try {
        TPrepared insert(schema_.Database(), QStringLiteral("INSERT INTO BOLD_OBJECT (BOLD_ID, BOLD_TYPE) VALUES (?, ?)"));
        for (const auto& group : {std::pair{"GOST_Mat", "GOSTGROUP"}, std::pair{"GOST_SORT", "GOSTGROUP"},
                                  std::pair{"GOST_TU", "GOSTGROUP"}, std::pair{"SORTAMENTGROUP", "SORTAMENTGROUP"},
                                  std::pair{"PROPDEFGROUP", "PROPDEFGROUP"}}) {
            const int id = GroupIdOf(QString::fromLatin1(group.first));
            // A group that was not found has no positive id and is skipped. The three document
            // groups share the type GOSTGROUP, although each is looked up by its own class name.
            if (id > 0) insert.Run({id, TypeOfClass(QString::fromLatin1(group.second))});
        }
        // The bar has four parts: the groups, then one for each table in the loop below.
        Bar(1, 4);
        int done = 1;
        for (const char* name : {"DESCRIPTION", "GOST", "SORTAMENTPROPDEF"}) {
            table = QString::fromLatin1(name);
            // Copied inside the database in one statement per table. PROPDEF is not in the list
            // because row 4 already entered the definitions it added.
            schema_.Execute(QStringLiteral("INSERT INTO BOLD_OBJECT (BOLD_ID, BOLD_TYPE) SELECT BOLD_ID, BOLD_TYPE FROM %1")
                                .arg(schema_.QuoteTable(table)));
            Bar(++done, 4);
        }
        table = QStringLiteral("BOLD_OBJECT");
        // Row 5 copied these values into PROPVALUE under their old ids, so their existing entries
        // only change type; inserting them would enter the same ids twice.
        RetypeObjects(TypeOfClass(QStringLiteral("DEFINEDSIZEVALUE")), TypeOfClass(QStringLiteral("PROPVALUE")));
    } catch (const EMaterialsError& e) {
        Fail(UpdateMessage(umObjectList, {table, e.Message()}));
    }
}

}  // namespace materials

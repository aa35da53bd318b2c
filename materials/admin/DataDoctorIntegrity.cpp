/*
 * Looks for inconsistent catalog data, repairs part of it and reports the rest as an HTML page.
 * The action's Execute tests the indexes, runs the repairs and then the checks, and all three
 * append to one XML tree; if that tree stays empty, no page is written. A check is a step whose
 * SQL picks candidate rows, whose objects are then loaded together and judged one at a time, and
 * its section survives if at least one row was written. Repairs delete either through the model or
 * by SQL inside a transaction, and memory lets go of SQL-deleted objects after the commit.
 */
#include "materials/admin/DataDoctorIntegrity.h"

#include "materials/foundation/QueryHelper.h"
#include "materials/admin/SchemaDialect.h"
#include "materials/admin/TestDBIndexes.h"
#include "materials/catalog/core/CatalogSpace.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/ProgressIndicator.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/space/CatalogMapping.h"
#include "materials/space/CatalogPersistence.h"
#include "materials/services/UndoManager.h"
#include "materials/space/ObjectSpace.h"
#include "materials/sql/CatalogDatabase.h"
#include "materials/properties/HtmlReport.h"
#include "materials/properties/ObjectInfoXml.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <set>
#include <sstream>
#include <unordered_map>

namespace materials {

namespace dd_integrity {

const QString kIntegritySection = QStringLiteral("ToolsDataDoctorIntegrity");

// The source text itself serves as the lookup key within the integrity section, so changing a
// literal also changes the key its translation is found by.
QString T(const char* text) { return Tr(QString::fromUtf8(text), kIntegritySection); }

// Copies the whole result into memory, so callers can run further statements while walking the
// rows. Values are bound by placeholder name. A failed prepare or exec throws with the database's
// own error text, so an empty vector means that no rows matched.
std::vector<QVariantList> Fetch(TObjectSpace& space, const QString& sql, const QVariantMap& values = {}) {
    QSqlQuery query(space.Database());
    // Has to be set before exec; the rows are read once from first to last, so the driver need not
    // cache them for scrolling.
    query.setForwardOnly(true);
    if (!query.prepare(sql)) throw EMaterialsError(DatabaseErrorText(query.lastError()));
    for (auto it = values.begin(); it != values.end(); ++it) query.bindValue(it.key(), it.value());
    if (!query.exec()) throw EMaterialsError(DatabaseErrorText(query.lastError()));
    std::vector<QVariantList> rows;
    const int columns = query.record().count();
    while (query.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) row << query.value(c);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Takes the first column of the result as a set of ids. Rows holding 7, 3, NULL and 7 come back as
// 3, 7.
std::vector<qint64> FetchIds(TObjectSpace& space, const QString& sql, const QVariantMap& values = {}) {
    std::vector<qint64> ids;
    for (const QVariantList& row : Fetch(space, sql, values))
        if (!row.isEmpty() && !row[0].isNull()) ids.push_back(row[0].toLongLong());
    // std::unique removes adjacent repeats only, so the sort has to come first.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Binds by position, unlike Fetch: the first value goes to the first question mark, so the list
// must follow the order of the marks in the statement.
void Execute(TObjectSpace& space, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery query(space.Database());
    if (!query.prepare(sql)) throw EMaterialsError(DatabaseErrorText(query.lastError()));
    for (int i = 0; i < values.size(); ++i) query.bindValue(i, values[i]);
    if (!query.exec()) throw EMaterialsError(DatabaseErrorText(query.lastError()));
}

// A null object, or a class without the member, gives an empty string, so the result of LinkOf can
// be passed in unchecked and a broken link becomes an empty cell.
QString TextOf(om::Object* object, const char16_t* member) {
    if (!object || !object->classInfo().member(member)) return {};
    return object->get(member).toString();
}

// The path text of tree objects, the display text of others.
QString PathText(om::Object* object) {
    if (!object) return {};
    if (object->classInfo().member(u"pathDisplayValue")) return object->get(u"pathDisplayValue").toString();
    return TextOf(object, u"displayValue");
}

// Accepts null and returns null for a missing role, so hops can be nested: LinkOf(LinkOf(owner,
// mainMember), refPHO) is null as soon as one hop leads nowhere.
om::Object* LinkOf(om::Object* object, const char16_t* role) {
    if (!object || !object->classInfo().member(role)) return nullptr;
    return object->get(role).toObject();
}

// A statement of the program with its names written as the database spells them (see the statements below).
QString DialectSql(TSchemaDialect& dialect, const char* text) {
    // Group 1 is the table, group 2 the separator and group 3 the column. For [SORTAMENT.NAME]
    // they are SORTAMENT, a dot and NAME; for [SORTAMENT] groups 2 and 3 are empty, which is how a
    // bare table name is recognised below.
    static const QRegularExpression name(QStringLiteral("\\[([A-Za-z_][A-Za-z0-9_]*)(?:([.:])([A-Za-z_][A-Za-z0-9_]*))?\\]"));
    const QString sql = QString::fromLatin1(text);
    QString out;
    // End of the text already copied. What lies between two bracketed names goes out unchanged,
    // including literals and placeholders.
    qsizetype last = 0;
    for (auto it = name.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += sql.mid(last, m.capturedStart() - last);
        const QString table = m.captured(1);
        if (m.captured(2).isEmpty()) out += dialect.QuoteTable(table);
        else if (m.captured(2) == u".") out += dialect.QuoteTable(table) + u'.' + dialect.QuoteColumn(table, m.captured(3));
        else out += dialect.QuoteColumn(table, m.captured(3));
        last = m.capturedEnd();
    }
    // The tail after the last name; for a statement without bracketed names, last is still 0 and
    // the text comes back whole.
    return out + sql.mid(last);
}

// ---- deletions by SQL with what memory holds of them ----

// Deletes the rows of the ids from every table of the class (BOLD_OBJECT included), in blocks with bound ids. The
// objects memory holds of them are deleted through the model first, so that no window or later save meets them. An
// object the model will not delete keeps its rows (a live object without rows would lose every later edit): its
// line goes into `refused` and a later run tries again. The ids whose rows were deleted go into `deleted`: once
// the statements are committed, memory lets go of their objects (Forget), which no later save may delete again.
void DeleteRowsOf(TObjectSpace& space, TSchemaDialect& dialect, const char16_t* className, std::vector<qint64> ids,
                  QStringList& refused, std::vector<qint64>& deleted) {
    if (ids.empty() || !space.Persistence()) return;
    const TCatalogMapping& mapping = space.Persistence()->Mapping();
    const om::ClassInfo* cls = mapping.Types().classInfo(className);
    if (!cls) return;
    // Filters the ids before any SQL runs. An id is dropped from the list only if its object is in
    // memory and is still alive after the attempt to delete it.
    if (om::System* system = space.GetSystem())
        std::erase_if(ids, [&](qint64 id) {
            om::Object* object = system->objectByDbId(id);
            // With no object in memory, or one already marked deleted, there is nothing to do in
            // the model, but the rows still have to go, so the id stays.
            if (!object || object->isDeleted()) return false;
            QString error;
            // Caught per object, so that one refusal does not keep the remaining ids from being
            // handled.
            try {
                object->deleteObject();
            } catch (const EMaterialsError& e) {
                error = e.Message();
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
            }
            // The object's state decides, not the exception: one that threw but ended up deleted
            // still loses its rows, and one that stayed alive without throwing is refused with an
            // empty reason.
            if (object->isDeleted()) return false;
            refused << T("Объект %1 (%2) не удален: %3").arg(id).arg(QString::fromUtf16(className), error);
            return true;
        });
    // Gathers the tables of the concrete classes in first-seen order without repeats, since an id
    // may belong to any of them. Lists of (BOLD_OBJECT, A) and (BOLD_OBJECT, B) give BOLD_OBJECT,
    // A, B, which the loop below walks backwards as B, A, BOLD_OBJECT. A table that does not hold
    // an id simply has no row to delete.
    std::vector<int> tables;
    for (const om::ClassInfo* concrete : mapping.Storage(*cls).Concrete)
        for (int table : mapping.Storage(*concrete).Tables)
            if (std::find(tables.begin(), tables.end(), table) == tables.end()) tables.push_back(table);
    // Fallback for a class whose list of concrete classes yields no tables: its own tables are
    // used.
    if (tables.empty()) tables = mapping.Storage(*cls).Tables;
    // Bounds the number of bound values in one statement; 450 ids go out as blocks of 200, 200 and
    // 50.
    constexpr size_t kBlock = 200;
    for (size_t i = 0; i < ids.size(); i += kBlock) {
        const size_t end = std::min(ids.size(), i + kBlock);
        // Values and marks grow together because Execute binds by position. The same pair serves
        // every table of the block.
        QVariantList values;
        QStringList marks;
        for (size_t k = i; k < end; ++k) {
            values << ids[k];
            marks << QStringLiteral("?");
        }
        // The class's own rows first, BOLD_OBJECT last.
        for (auto it = tables.rbegin(); it != tables.rend(); ++it)
            Execute(space, QStringLiteral("DELETE FROM %1 WHERE %2 IN (%3)")
                               .arg(dialect.QuoteTable(mapping.Table(*it).Name),
                                    dialect.QuoteColumn(mapping.Table(*it).Name, QStringLiteral("BOLD_ID")), marks.join(u',')),
                    values);
    }
    // Refused ids were erased above, so what is left is exactly the set whose rows the statements
    // covered. The list is appended to, which lets one transaction collect the ids of several
    // classes.
    deleted.insert(deleted.end(), ids.begin(), ids.end());
}

// The objects memory holds of rows deleted by a committed statement are freed as a saved deletion frees them.
void Forget(TObjectSpace& space, const std::vector<qint64>& deleted) {
    // Call this after the commit: it tells memory that the deletions are saved, which would be
    // untrue if the transaction did not go through.
    om::System* system = space.GetSystem();
    if (!system || deleted.empty()) return;
    std::vector<om::Object*> objects;
    // Ids with no object in memory are passed over, and so are objects not marked deleted, which
    // must not be recorded as saved deletions.
    for (qint64 id : deleted)
        if (om::Object* object = system->objectByDbId(id); object && object->isDeleted()) objects.push_back(object);
    if (objects.empty()) return;
    // With an undo manager the whole list is handed over in one call; otherwise the system is told
    // of each object under its existing id.
    if (TUndoManager* undo = space.UndoManager()) undo->DeletedInCatalog(objects);
    else
        for (om::Object* object : objects) system->markSaved(object, object->dbId());
}

// The ids of the rows of a class whose single link `role` names one of the owners.
std::vector<qint64> RowsNaming(TObjectSpace& space, TSchemaDialect& dialect, const char16_t* className, const char16_t* role,
                               const std::vector<qint64>& owners) {
    // The link column holds one owner per row, so with distinct owners a row turns up in one block
    // only and the joined list has no repeats. It is sorted within a block, not across blocks.
    std::vector<qint64> found;
    if (owners.empty() || !space.Persistence()) return found;
    const TCatalogMapping& mapping = space.Persistence()->Mapping();
    const om::ClassInfo* cls = mapping.Types().classInfo(className);
    const om::MemberInfo* member = cls ? cls->member(role) : nullptr;
    // An unknown class or role, or a class without a main table, gives an empty list rather than
    // an error.
    if (!member || mapping.Storage(*cls).MainTable < 0) return found;
    const QString table = mapping.Table(mapping.Storage(*cls).MainTable).Name;
    const QString column = TCatalogMapping::ColumnName(*member);
    constexpr size_t kBlock = 200;
    for (size_t i = 0; i < owners.size(); i += kBlock) {
        QStringList marks;
        QVariantMap values;
        for (size_t k = i; k < std::min(owners.size(), i + kBlock); ++k) {
            // Placeholder names restart in each block, so owner number 201 is :o0 of the second
            // one. Fetch binds by name, so it does not matter that the map sorts :o10 before :o2.
            const QString name = QStringLiteral(":o%1").arg(k - i);
            marks << name;
            values.insert(name, owners[k]);
        }
        for (qint64 id : FetchIds(space,
                                  QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (%4)")
                                      .arg(dialect.QuoteColumn(table, QStringLiteral("BOLD_ID")), dialect.QuoteTable(table),
                                           dialect.QuoteColumn(table, column), marks.join(u',')),
                                  values))
            found.push_back(id);
    }
    return found;
}

// ---- the checks ----

class TIntegrityStep {
public:
    // The space and the dialect are held by reference and the indicator by plain pointer, so they
    // must outlive the step. The indicator may be null; the step then runs to the end and cannot
    // be stopped.
    TIntegrityStep(TObjectSpace& space, TSchemaDialect& dialect, TCustomProgressIndicator* indicator, pugi::xml_node root)
        : space_(space), dialect_(dialect), indicator_(indicator), root_(root) {}
    virtual ~TIntegrityStep() = default;

    // Becomes the XML element name of the step's section, so it has to be a valid element name.
    virtual const char* SectionName() const = 0;
    // Untranslated column titles, which RunStep translates. An empty list means the section gets
    // no thead.
    virtual QStringList Headers() const { return {}; }
    virtual QString GetTitle() const = 0;
    // The statement as written (names in brackets, see the statements).
    virtual const char* GetSQL() const = 0;
    // Judges one fetched row and returns true if it wrote a report row. RunStep counts these
    // results, and a section whose count stays 0 is removed together with anything in it.
    virtual bool CheckItem(int index) = 0;
    // Hook for reading further columns. It runs once rows_ is sorted and ids_ is filled, but
    // before PreloadIds is asked, so what it gathers can be preloaded too.
    virtual void AfterFetch() {}

    // Runs the whole step in a fixed order: fetch, sort, collect ids, preload, then judge row by
    // row. Returns false if the indicator asked to stop; the rows written up to then stay in the
    // report.
    bool RunStep() {
        // Created up front because Row appends to it, and taken out again at the end if nothing
        // was written.
        section_ = AppendXmlElement(QString::fromLatin1(SectionName()), root_);
        const QStringList headers = Headers();
        if (!headers.isEmpty()) {
            pugi::xml_node tr = AppendXmlElement(QStringLiteral("tr"), AppendXmlElement(QStringLiteral("thead"), section_));
            for (const QString& h : headers) AppendXmlTextElement(QStringLiteral("th"), tr, Tr(h, kIntegritySection));
        }
        // Passes no values to bind, so a step's statement must not contain placeholders.
        rows_ = Fetch(space_, DialectSql(dialect_, GetSQL()));
        // Must come before ids_ is filled: ids_[i] and rows_[i] have to describe the same row, and
        // later code relies on that index.
        SortRows();
        ids_.clear();
        // The first column is the id of the object to visit. An empty row still gets an entry, -1,
        // to keep both lists the same length.
        for (const QVariantList& row : rows_) ids_.push_back(row.isEmpty() ? -1 : row[0].toLongLong());
        AfterFetch();
        // Every object the step visits is read together.
        if (space_.Persistence()) space_.Persistence()->ObjectsByIds(PreloadIds());
        if (indicator_) indicator_->Start(int(ids_.size()), GetTitle());
        bool result = true;
        int written = 0;
        for (int i = 0; i < int(ids_.size()); ++i) {
            if (CheckItem(i)) ++written;
            // Asked after the row is handled, so a stop takes effect between rows and the row just
            // judged is kept.
            if (indicator_ && !indicator_->Progress(i + 1)) {
                result = false;
                break;
            }
        }
        if (indicator_) indicator_->Finish();
        if (written == 0) root_.remove_child(section_);
        return result;
    }

protected:
    // Rows in one order on every database: by their columns, numbers as numbers.
    virtual void SortRows() {
        // The first differing column decides. Rows equal in their shared columns keep the order
        // they were fetched in, since the sort is stable.
        std::stable_sort(rows_.begin(), rows_.end(), [](const QVariantList& a, const QVariantList& b) {
            for (int c = 0; c < std::min(a.size(), b.size()); ++c) {
                const int order = Compare(a[c], b[c]);
                if (order != 0) return order < 0;
            }
            return false;
        });
    }
    // Compares as numbers only if both values convert. 10 against 9 gives 1, although as text 10
    // would come first; 10 against 9x falls back to text and gives a negative result.
    static int Compare(const QVariant& a, const QVariant& b) {
        bool okA = false, okB = false;
        const qint64 x = a.toLongLong(&okA), y = b.toLongLong(&okB);
        if (okA && okB) return x < y ? -1 : (x > y ? 1 : 0);
        return a.toString().compare(b.toString());
    }
    // Override this if CheckItem visits more objects than those in ids_, so that they are read
    // together as well.
    virtual std::vector<qint64> PreloadIds() const { return ids_; }
    // May return null; callers test for that or pass the result on through LinkOf, which accepts
    // it.
    om::Object* ObjectAt(int index) { return LiveObjectById(space_, ids_[size_t(index)]); }
    void Row(const QStringList& cells) {
        pugi::xml_node tr = AppendXmlElement(QStringLiteral("tr"), section_);
        for (const QString& cell : cells) AppendXmlTextElement(QStringLiteral("td"), tr, cell);
    }

    TObjectSpace& space_;
    TSchemaDialect& dialect_;
    TCustomProgressIndicator* indicator_;
    pugi::xml_node root_;
    pugi::xml_node section_;
    std::vector<QVariantList> rows_;
    // Runs parallel to rows_: the entry at an index is the first column of the row at the same
    // index.
    std::vector<qint64> ids_;
};

// The statements name tables as [TABLE], columns as [TABLE.COLUMN] (qualified) or [TABLE:COLUMN] (bare): the
// schema dialect writes each as the database spells it.
const char* kSqlTypoSizeZero =
    "SELECT DISTINCT [TYPOSIZEVALUE.BOLD_ID], [SORTAMENT.NAME] FROM [TYPOSIZEVALUE], [PROPVALUE], [SORTAMENT] WHERE "
    "(([PROPVALUE.BU_ORIGIN]=0) AND ([PROPVALUE.FORMATTYPE]<>4)) AND ([TYPOSIZEVALUE.BOLD_ID] = "
    "[PROPVALUE.PROPHAVINGOBJECT])AND ([SORTAMENT.BOLD_ID]=[TYPOSIZEVALUE.SORTAMENT])";
// Selects the owning sortament rather than the typo-size, and DISTINCT leaves one row for a
// sortament with several blank sizes. NULL and the empty string both count as blank.
const char* kSqlEmptyTypoSize =
    "SELECT DISTINCT [TYPOSIZEVALUE.SORTAMENT] AS BOLD_ID FROM [TYPOSIZEVALUE] WHERE ([TYPOSIZEVALUE.ITEMVALUE] IS NULL) "
    "OR ([TYPOSIZEVALUE.ITEMVALUE]='')";
// In these statements, -1 in a link column stands for no linked object.
const char* kSqlNoDocument = "SELECT [SORTAMENT.BOLD_ID] FROM [SORTAMENT] WHERE [SORTAMENT.GOST_SORT] = -1";
// The left join fills the right side with NULL where a sortament has no link row, and the filter
// keeps just those.
const char* kSqlNoMaterials =
    "SELECT [SORTAMENT.BOLD_ID] FROM [SORTAMENT] LEFT JOIN [SORTAMENTMATERIAL] ON [SORTAMENT.BOLD_ID] = "
    "[SORTAMENTMATERIAL.SORTAMENT] WHERE ([SORTAMENTMATERIAL.SORTAMENT] IS NULL)";
const char* kSqlNoTU = "SELECT [SORTAMENTMATERIAL:BOLD_ID] FROM [SORTAMENTMATERIAL] WHERE [SORTAMENTMATERIAL:GOST_TU]=-1";
// Number values whose lower bound exceeds the upper one, such as 5 to 3. Three steps run this
// statement and each keeps a different kind of owner.
const char* kSqlNumeric =
    "SELECT [PROPVALUE.BOLD_ID] FROM [PROPVALUE], [PROPDEF] WHERE ([PROPVALUE.BU_MIN]>[PROPVALUE.BU_MAX]) AND "
    "([PROPDEF.BOLD_ID]=[PROPVALUE.PROPDEF]) AND ([PROPVALUE.FORMATTYPE] IN (2,3))";
// Column 0 is the typo-size and column 1 the material. These are candidates: a pair with several
// instances is reported only after TDuplicatesSortamentEx has compared their hashes.
const char* kSqlDuplicateInstances =
    "SELECT [TYPOSIZEVALUE.BOLD_ID], [MATERIAL.BOLD_ID] FROM [SORTAMENTEX], [TYPOSIZEVALUE], [MATERIAL], "
    "[SORTAMENTMATERIAL] WHERE ([SORTAMENTEX.TYPOSIZEVALUE] = [TYPOSIZEVALUE.BOLD_ID]) AND "
    "([SORTAMENTEX.SORTAMENTMATERIAL] = [SORTAMENTMATERIAL.BOLD_ID]) AND ([SORTAMENTMATERIAL.MATERIAL] = "
    "[MATERIAL.BOLD_ID]) GROUP BY [TYPOSIZEVALUE.BOLD_ID], [MATERIAL.BOLD_ID] HAVING (COUNT([SORTAMENTEX.BOLD_ID])>1)";
// The first column is the sortament, so ObjectAt returns that and not a typo-size. COUNT skips
// NULL, so sizes without a designation do not form a duplicate group here.
const char* kSqlDuplicateTypoSizes =
    "SELECT [TYPOSIZEVALUE:SORTAMENT], [TYPOSIZEVALUE:ITEMVALUE], COUNT([TYPOSIZEVALUE:ITEMVALUE]) AS ITEMVALUECOUNT "
    "FROM [TYPOSIZEVALUE] GROUP BY [TYPOSIZEVALUE:SORTAMENT], [TYPOSIZEVALUE:ITEMVALUE] HAVING "
    "(COUNT([TYPOSIZEVALUE:ITEMVALUE])>1) AND (COUNT([TYPOSIZEVALUE:SORTAMENT])>1) ORDER BY [TYPOSIZEVALUE:ITEMVALUE]";
// Same left-join pattern as kSqlNoMaterials: definitions of the two listed types that no item row
// refers to.
const char* kSqlNoEnumItems =
    "SELECT [PROPDEF.BOLD_ID] FROM [PROPDEF] LEFT JOIN [PROPDEFENUMITEM] ON [PROPDEF.BOLD_ID] = "
    "[PROPDEFENUMITEM.PROPDEF] WHERE ([PROPDEFENUMITEM.PROPDEF] IS NULL) AND ([PROPDEF.PROPTYPE] IN (1,4))";
// Feeds a repair, not a check: the rows it finds are deleted.
const char* kSqlOrphanInstances =
    "SELECT [SORTAMENTEX.BOLD_ID] FROM [SORTAMENTEX] WHERE ([SORTAMENTEX.TYPOSIZEVALUE]=-1)";
// Picks assemblies of one external application whose joined member count is 1 or 2. The
// placeholder has to be bound, which RunIntegrityRepairs does with the gluing id.
const char* kSqlShortGluings =
    "SELECT [ASSEMBLY.BOLD_ID] FROM [ASSEMBLY], [ASSEMBLYMEMBER], [EXTAPP] WHERE ([ASSEMBLY.BOLD_ID] = "
    "[ASSEMBLYMEMBER.ASSEMBLY]) AND ([ASSEMBLY.EXTAPP] = [EXTAPP.BOLD_ID]) AND ([EXTAPP.OBJECTID]=:OBJECTID) GROUP BY "
    "[ASSEMBLY.BOLD_ID] HAVING (COUNT([ASSEMBLYMEMBER.BOLD_ID])<3)";
// A member counts as empty only if both links are -1; one that names an enum item but no object is
// left alone. The assembly is returned, not the member.
const char* kSqlEmptyMembers =
    "SELECT DISTINCT [ASSEMBLYMEMBER.ASSEMBLY] AS BOLD_ID FROM [ASSEMBLYMEMBER] WHERE ([ASSEMBLYMEMBER.REFPHO]=-1) AND "
    "([ASSEMBLYMEMBER.ENUMITEM]=-1)";
// Values whose owner link is set, so neither -1 nor NULL, but points to an id that has no
// BOLD_OBJECT row.
const char* kSqlOrphanValues =
    "SELECT [PROPVALUE.BOLD_ID] FROM [PROPVALUE] LEFT JOIN [BOLD_OBJECT] ON ([PROPVALUE.PROPHAVINGOBJECT] = "
    "[BOLD_OBJECT.BOLD_ID]) WHERE ([PROPVALUE.PROPHAVINGOBJECT] <> - 1) AND (NOT ([PROPVALUE.PROPHAVINGOBJECT] IS NULL)) "
    "AND ([BOLD_OBJECT.BOLD_ID] IS NULL)";

class TTypoSizeValuesWithEmptyPropValues : public TIntegrityStep {
public:
    using TIntegrityStep::TIntegrityStep;
    const char* SectionName() const override { return "TypoSizeValuesWithEmptyPropValues"; }
    QStringList Headers() const override { return {QStringLiteral("Сортамент"), QStringLiteral("Типоразмер")}; }
    QString GetTitle() const override { return T("Типоразмеры с нулевыми значениями"); }
    const char* GetSQL() const override { return kSqlTypoSizeZero; }
    bool CheckItem(int index) override {
        om::Object* size = ObjectAt(index);
        if (!size) return false;
        // The SQL finds sizes with at least one zero value; this keeps those where the number of
        // zero values equals the number of the sortament's property definitions. With 5
        // definitions, 5 zero values are reported and 4 are not.
        const om::ocl::Value all = space_.Evaluator()->Evaluate(
            QStringLiteral("propValue->select((bu_origin=0)and(formatType<>4))->size=sortament.propDef->size"),
            TCatalogSpace::ValueOf(size));
        if (!all.toBool()) return false;
        Row({PathText(LinkOf(size, u"sortament")), TextOf(size, u"itemValue")});
        return true;
    }
};

// A row with the object's path text.
class TPathStep : public TIntegrityStep {
public:
    using TIntegrityStep::TIntegrityStep;
    // Suits any statement whose first column is the object to name; a derived step then supplies
    // just the section name, title and SQL.
    bool CheckItem(int index) override {
        om::Object* object = ObjectAt(index);
        if (!object) return false;
        Row({PathText(object)});
        return true;
    }
};

class TSortamentWithEmptyTypoSizeValue : public TPathStep {
public:
    using TPathStep::TPathStep;
    const char* SectionName() const override { return "SortamentWithEmptyTypoSizeValue"; }
    QString GetTitle() const override { return T("Сортаменты, содержащие типоразмеры с пустым обозначением"); }
    const char* GetSQL() const override { return kSqlEmptyTypoSize; }
};

class TSortamentWithoutDocument : public TPathStep {
public:
    using TPathStep::TPathStep;
    const char* SectionName() const override { return "SortamentWithoutDocument"; }
    QString GetTitle() const override { return T("Сортаменты без указания документа"); }
    const char* GetSQL() const override { return kSqlNoDocument; }
};

class TSortamentWithoutMaterials : public TPathStep {
public:
    using TPathStep::TPathStep;
    const char* SectionName() const override { return "SortamentWithoutMaterials"; }
    QString GetTitle() const override { return T("Сортаменты, для которых не указан список материалов"); }
    const char* GetSQL() const override { return kSqlNoMaterials; }
};

// Visits the link objects between sortament and material, so the two cells of a row are the two
// ends of one link.
class TSortamentMaterialWithoutDocument : public TIntegrityStep {
public:
    using TIntegrityStep::TIntegrityStep;
    const char* SectionName() const override { return "SortamentMaterialWithoutDocument"; }
    QStringList Headers() const override { return {QStringLiteral("Сортамент"), QStringLiteral("Материал")}; }
    QString GetTitle() const override { return T("Сортаменты с материалами без указания документа на ТУ"); }
    const char* GetSQL() const override { return kSqlNoTU; }
    bool CheckItem(int index) override {
        om::Object* link = ObjectAt(index);
        if (!link) return false;
        Row({PathText(LinkOf(link, u"sortament")), TextOf(LinkOf(link, u"material"), u"displayValue")});
        return true;
    }
};

// Common part of the three number steps. They fetch the same rows, and CheckValue splits them by
// owner: tree elements, gluing assemblies, and assemblies belonging to neither gluing nor coating.
class TIncorrectNumberPropValue : public TIntegrityStep {
public:
    using TIntegrityStep::TIntegrityStep;
    QString GetTitle() const override { return T("Некорректные значения числовых свойств"); }
    const char* GetSQL() const override { return kSqlNumeric; }
    bool CheckItem(int index) override {
        om::Object* value = ObjectAt(index);
        // LinkOf accepts null, so the owner test below also covers a value that could not be
        // loaded.
        om::Object* owner = LinkOf(value, u"propHavingObject");
        if (!owner) return false;
        return CheckValue(value, owner);
    }

protected:
    // Gets a non-null value and owner. It must return true exactly when it wrote a row, since
    // CheckItem passes the result straight on to the count in RunStep.
    virtual bool CheckValue(om::Object* value, om::Object* owner) = 0;
    // Fills the last two columns, property and value, which the headers of all three derived steps
    // end with.
    static QStringList ValueCells(om::Object* value) {
        return {TextOf(LinkOf(value, u"propDef"), u"name"), TextOf(value, u"format")};
    }
    static QString ExtAppId(om::Object* assembly) { return TextOf(LinkOf(assembly, u"extApp"), u"objectID"); }
};

class TIncorrectNumberPropValueSimple : public TIncorrectNumberPropValue {
public:
    using TIncorrectNumberPropValue::TIncorrectNumberPropValue;
    const char* SectionName() const override { return "IncorrectNumberPropValueSimple"; }
    QStringList Headers() const override {
        return {QStringLiteral("Объект"), QStringLiteral("Свойство"), QStringLiteral("Значение")};
    }

protected:
    bool CheckValue(om::Object* value, om::Object* owner) override {
        if (!owner->isA(u"AbsTreeElement")) return false;
        Row(QStringList{PathText(owner)} + ValueCells(value));
        return true;
    }
};

class TIncorrectNumberPropValueGlue : public TIncorrectNumberPropValue {
public:
    using TIncorrectNumberPropValue::TIncorrectNumberPropValue;
    const char* SectionName() const override { return "IncorrectNumberPropValueGlue"; }
    QStringList Headers() const override {
        return {QStringLiteral("Первый объект"), QStringLiteral("Второй объект"), QStringLiteral("Клей"),
                QStringLiteral("Свойство"), QStringLiteral("Значение")};
    }
    QString GetTitle() const override { return T("Склеиваемость.") + TIncorrectNumberPropValue::GetTitle(); }

protected:
    // Builds the row from the members in list order and then the main member. Members A and B with
    // status 0 and glue G with status 1 as the main member give the cells A, B, G, followed by
    // property and value.
    bool CheckValue(om::Object* value, om::Object* owner) override {
        if (!owner->isA(u"Assembly") || ExtAppId(owner) != QString::fromUtf16(kGluingExtAppId)) return false;
        QStringList cells;
        for (om::Object* member : owner->list(u"members").items()) {
            om::Object* ref = LinkOf(member, u"refPHO");
            // Tested before the status, so a member naming no object leaves a placeholder cell
            // whatever its status is.
            if (!ref) cells << QStringLiteral("no data");
            else if (member->get(u"status").toInt() != 1) cells << PathText(ref);
        }
        // Added outside the loop so that the glue lands in the third column wherever it stands in
        // the member list. If the main member or its object is missing, the cell is empty.
        cells << PathText(LinkOf(LinkOf(owner, u"mainMember"), u"refPHO"));
        Row(cells + ValueCells(value));
        return true;
    }
};

class TIncorrectNumberPropValuePairProperties : public TIncorrectNumberPropValue {
public:
    using TIncorrectNumberPropValue::TIncorrectNumberPropValue;
    const char* SectionName() const override { return "IncorrectNumberPropValuePairProperties"; }
    QStringList Headers() const override {
        return {QStringLiteral("Первый объект"), QStringLiteral("Второй объект"), QStringLiteral("Свойство"),
                QStringLiteral("Значение")};
    }
    QString GetTitle() const override { return T("Свойства пар.") + TIncorrectNumberPropValue::GetTitle(); }

protected:
    // Takes the assemblies the gluing step does not, less the coating ones. Every member gets a
    // cell here, with no filter on status.
    bool CheckValue(om::Object* value, om::Object* owner) override {
        if (!owner->isA(u"Assembly")) return false;
        const QString app = ExtAppId(owner);
        if (app == QString::fromUtf16(kGluingExtAppId) || app == QString::fromUtf16(kCoatingExtAppId)) return false;
        QStringList cells;
        for (om::Object* member : owner->list(u"members").items()) {
            om::Object* ref = LinkOf(member, u"refPHO");
            cells << (ref ? PathText(ref) : T("нет данных"));
        }
        Row(cells + ValueCells(value));
        return true;
    }
};

class TDuplicatesSortamentEx : public TIntegrityStep {
public:
    using TIntegrityStep::TIntegrityStep;
    const char* SectionName() const override { return "DuplicatesSortamentEx"; }
    QStringList Headers() const override {
        return {QStringLiteral("Сортамент"), QStringLiteral("Материал"), QStringLiteral("Типоразмер"),
                QStringLiteral("Экземпляр сортамента"), QStringLiteral("Кол-во")};
    }
    QString GetTitle() const override { return T("Дубликаты экземпляров сортаментов"); }
    const char* GetSQL() const override { return kSqlDuplicateInstances; }
    // Runs after the sort, so materials_ lines up with rows_ and ids_ and can be read with the
    // same index.
    void AfterFetch() override {
        materials_.clear();
        for (const QVariantList& row : rows_) materials_.push_back(row.size() > 1 ? row[1].toLongLong() : -1);
    }
    // CheckItem visits a typo-size and a material per row, so both sets of ids are preloaded.
    std::vector<qint64> PreloadIds() const override {
        std::vector<qint64> ids = ids_;
        ids.insert(ids.end(), materials_.begin(), materials_.end());
        return ids;
    }
    bool CheckItem(int index) override {
        om::Object* size = ObjectAt(index);
        om::Object* material = LiveObjectById(space_, materials_[size_t(index)]);
        om::Object* sortament = LinkOf(size, u"sortament");
        // LinkOf has already passed a null size through, so one test covers all three objects.
        if (!size || !material || !sortament) return false;
        TSortamentMaterial* link = FindSortamentMaterial(ModelCast<TSortament>(sortament), ModelCast<TMaterial>(material));
        if (!link) return false;
        const auto byText = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
        // Both sets ignore case, so hashes differing only in letter case count as equal.
        std::set<QString, decltype(byText)> hashes(byText);
        std::set<QString, decltype(byText)> names(byText);
        // A failed insert means the hash was seen before, so that instance repeats an earlier one
        // and its name is noted. Hashes H1, H2, H1 put the third instance's name into the set.
        for (om::Object* instance : InstancesOf(link, size))
            if (!hashes.insert(TextOf(instance, u"derivedHash")).second) names.insert(TextOf(instance, u"derivedName"));
        // Several instances with distinct hashes are legitimate, so such a pair gets no row.
        if (names.empty()) return false;
        // Shows the alphabetically first noted name. The count adds one for the instance that was
        // seen first: one repeated instance gives 2.
        Row({PathText(sortament), TextOf(material, u"displayValue"), TextOf(size, u"itemValue"), *names.begin(),
             QString::number(names.size() + 1)});
        return true;
    }

private:
    // The instances of a pair by typo-size, gathered once a pair (a pair has many rows, one a typo-size).
    const std::vector<om::Object*>& InstancesOf(om::Object* link, om::Object* size) {
        auto found = bySize_.find(link);
        if (found == bySize_.end()) {
            // Creates the entry even if the pair has no instances, so an empty pair is not
            // gathered again on its next row.
            auto& sizes = bySize_[link];
            const std::vector<om::Object*> instances = link->list(u"sortamentEx").items();
            // The fingerprints read the instances' values: read together, a statement a pair.
            if (!instances.empty() && space_.Persistence())
                if (const om::MemberInfo* values = instances.front()->classInfo().member(u"propValue"))
                    space_.Persistence()->FetchRole(instances, *values);
            // Grouping by typo-size here lets the pair's later rows find their instances by
            // lookup, without walking the whole list again.
            for (om::Object* instance : instances)
                if (!instance->isDeleted()) sizes[LinkOf(instance, u"typoSizeValue")].push_back(instance);
            found = bySize_.find(link);
        }
        // The function returns a reference, so the empty answer has to be an object that outlives
        // the call.
        static const std::vector<om::Object*> none;
        const auto instances = found->second.find(size);
        return instances == found->second.end() ? none : instances->second;
    }

    std::vector<qint64> materials_;
    // Keyed by link, then by typo-size. It holds plain pointers that it does not own, and lives no
    // longer than the step.
    std::unordered_map<om::Object*, std::unordered_map<om::Object*, std::vector<om::Object*>>> bySize_;
};

class TTypoSizeValueDuplicates : public TIntegrityStep {
public:
    using TIntegrityStep::TIntegrityStep;
    const char* SectionName() const override { return "TypoSizeValueDuplicates"; }
    QStringList Headers() const override {
        return {QStringLiteral("Сортамент"), QStringLiteral("Типоразмер"), QStringLiteral("Кол-во")};
    }
    QString GetTitle() const override { return T("Дубликаты типоразмеров"); }
    const char* GetSQL() const override { return kSqlDuplicateTypoSizes; }
    bool CheckItem(int index) override {
        om::Object* sortament = ObjectAt(index);
        if (!sortament) return false;
        // The text and the count come straight from the fetched row; the model is needed only for
        // the sortament's path.
        const QVariantList& row = rows_[size_t(index)];
        Row({PathText(sortament), row.value(1).toString(), row.value(2).toString()});
        return true;
    }

protected:
    // By the typo-size text as the statement orders them, the same on every database.
    void SortRows() override {
        // The base order would start with the sortament id in column 0; here the designation leads
        // and the id breaks ties.
        std::stable_sort(rows_.begin(), rows_.end(), [](const QVariantList& a, const QVariantList& b) {
            const int order = a.value(1).toString().compare(b.value(1).toString());
            return order != 0 ? order < 0 : Compare(a.value(0), b.value(0)) < 0;
        });
    }
};

class TPropDefWhithoutEnumItem : public TPathStep {
public:
    using TPathStep::TPathStep;
    const char* SectionName() const override { return "PropDefWhithoutEnumItem"; }
    QString GetTitle() const override { return T("Свойства перечислимого или множественного типа"); }
    const char* GetSQL() const override { return kSqlNoEnumItems; }
};

using TStepMaker = std::unique_ptr<TIntegrityStep> (*)(TObjectSpace&, TSchemaDialect&, TCustomProgressIndicator*,
                                                      pugi::xml_node);
// Gives each step class a plain function of one signature, which is what lets them stand together
// in the kSteps table.
template <class T>
std::unique_ptr<TIntegrityStep> Make(TObjectSpace& space, TSchemaDialect& dialect, TCustomProgressIndicator* indicator,
                                     pugi::xml_node root) {
    return std::make_unique<T>(space, dialect, indicator, root);
}
// The order here is both the running order and the order of the report's sections. A new step also
// needs its statement at the same position in IntegrityCheckQueries.
const TStepMaker kSteps[] = {
    Make<TTypoSizeValuesWithEmptyPropValues>, Make<TSortamentWithEmptyTypoSizeValue>,
    Make<TSortamentWithoutDocument>,          Make<TSortamentWithoutMaterials>,
    Make<TSortamentMaterialWithoutDocument>,  Make<TIncorrectNumberPropValueSimple>,
    Make<TIncorrectNumberPropValueGlue>,      Make<TIncorrectNumberPropValuePairProperties>,
    Make<TDuplicatesSortamentEx>,             Make<TTypoSizeValueDuplicates>,
    Make<TPropDefWhithoutEnumItem>};

// Prints the root element alone, so the XML declaration is added by hand. Raw format puts no
// indentation or line breaks between the elements.
QString XmlText(const pugi::xml_document& document) {
    std::ostringstream out;
    document.document_element().print(out, "", pugi::format_raw);
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + QString::fromStdString(out.str());
}

}  // namespace dd_integrity


// Lists the check statements in the order of kSteps, in the database's own spelling. The number
// statement appears three times because three steps run it, which keeps positions equal to step
// positions; the repair statements are not part of the list.
QStringList IntegrityCheckQueries(const QSqlDatabase& database) {
    TSchemaDialect dialect(database);
    QStringList queries;
    for (const char* sql : {dd_integrity::kSqlTypoSizeZero, dd_integrity::kSqlEmptyTypoSize, dd_integrity::kSqlNoDocument,
                            dd_integrity::kSqlNoMaterials, dd_integrity::kSqlNoTU, dd_integrity::kSqlNumeric,
                            dd_integrity::kSqlNumeric, dd_integrity::kSqlNumeric, dd_integrity::kSqlDuplicateInstances,
                            dd_integrity::kSqlDuplicateTypoSizes, dd_integrity::kSqlNoEnumItems})
        queries << dd_integrity::DialectSql(dialect, sql);
    return queries;
}

// Runs the steps in table order and ends at the first one that was stopped, returning false.
// Sections of the steps already finished stay under root.
bool RunIntegrityChecks(TObjectSpace& space, pugi::xml_node root, TCustomProgressIndicator* indicator) {
    bool result = true;
    TSchemaDialect dialect(space.Database());
    for (dd_integrity::TStepMaker make : dd_integrity::kSteps) {
        // Made anew for each turn, so a step's rows and caches are freed before the next one
        // fetches its own.
        std::unique_ptr<dd_integrity::TIntegrityStep> step = make(space, dialect, indicator, root);
        result = step->RunStep();
        if (!result) break;
    }
    return result;
}

// Three repairs in turn: orphan instances by SQL, broken assemblies through the model, and
// ownerless property values by SQL. Returns one line for each object the model refused to delete;
// database errors are thrown instead.
QStringList RunIntegrityRepairs(TObjectSpace& space) {
    using namespace dd_integrity;
    TSchemaDialect dialect(space.Database());
    QStringList refused;
    // Each repair's statements land whole or not at all: a failure part-way leaves no half-deleted object.
    {
        // Orphan sortament instances.
        TSqlTransaction transaction(space.Database());
        std::vector<qint64> deleted;
        DeleteRowsOf(space, dialect, u"SortamentEx", FetchIds(space, DialectSql(dialect, kSqlOrphanInstances)), refused,
                     deleted);
        transaction.Commit();
        // Follows the commit on purpose, because it records the deletions in memory as saved.
        Forget(space, deleted);
    }
    // Broken assemblies: gluing ones of fewer than three members, and those with a member that names nothing.
    std::vector<qint64> assemblies = FetchIds(space, DialectSql(dialect, kSqlShortGluings),
                                              {{QStringLiteral(":OBJECTID"), QString::fromUtf16(kGluingExtAppId)}});
    // An assembly found by both statements is listed twice, which is why the loop looks each id up
    // anew instead of holding object pointers across deletions.
    for (qint64 id : FetchIds(space, DialectSql(dialect, kSqlEmptyMembers))) assemblies.push_back(id);
    for (qint64 id : assemblies)
        if (om::Object* assembly = LiveObjectById(space, id)) assembly->deleteObject();
    // Property values of vanished owners, with their sub-values and the sub-values' item links.
    TSqlTransaction transaction(space.Database());
    std::vector<qint64> deleted;
    const std::vector<qint64> values = FetchIds(space, DialectSql(dialect, kSqlOrphanValues));
    if (!values.empty()) {
        // Works from the outside in: the sub-values must be found while their rows still exist,
        // and their ids are in turn needed to find the item links.
        const std::vector<qint64> subValues = RowsNaming(space, dialect, u"PropSubValue", u"ownerPropValue", values);
        // The deletions then run the other way, from item links to sub-values to values, so no
        // statement removes a row that remaining rows still name. Empty lists pass through both
        // helpers harmlessly.
        DeleteRowsOf(space, dialect, u"PropSubValueItem",
                     RowsNaming(space, dialect, u"PropSubValueItem", u"propSubValue", subValues), refused, deleted);
        DeleteRowsOf(space, dialect, u"PropSubValue", subValues, refused, deleted);
        DeleteRowsOf(space, dialect, u"PropValue", values, refused, deleted);
    }
    // One commit covers all three classes, so a value does not disappear while its sub-values
    // remain.
    transaction.Commit();
    Forget(space, deleted);
    return refused;
}

// ---- the action ----

TDataDoctorActionIntegrity::TDataDoctorActionIntegrity(TDataDoctorActions& owner) : TDataDoctorAction(owner) {
    stoppable_ = true;
    // Starting point for finding the stylesheet and the report templates; Execute reads it at each
    // run.
    ProgramFolder = QCoreApplication::applicationDirPath();
}

QString TDataDoctorActionIntegrity::GetCaption() const { return QStringLiteral("Проверка целостности данных"); }

// Returns false if the checks were stopped, but a report is still produced from whatever had been
// found by then.
bool TDataDoctorActionIntegrity::Execute() {
    TObjectSpace& space = Space();
    TProgressIndicator& indicator = GetProgressIndicator();
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("DataDoctorInfo");
    {
        TTestDBIndexes indexes(space, &indicator);
        indexes.Run();
        // Index errors get a section of their own, one table row a line, and are enough by
        // themselves to cause a report.
        if (!indexes.Errors().isEmpty()) {
            pugi::xml_node errors = AppendXmlElement(QStringLiteral("TestIndexesErrors"), root);
            for (const QString& line : indexes.Errors())
                AppendXmlTextElement(QStringLiteral("td"), AppendXmlElement(QStringLiteral("tr"), errors), line);
        }
    }
    // Refused deletions are reported rather than thrown, so the checks still run after them.
    if (const QStringList refused = RunIntegrityRepairs(space); !refused.isEmpty()) {
        pugi::xml_node errors = AppendXmlElement(QStringLiteral("RepairErrors"), root);
        for (const QString& line : refused)
            AppendXmlTextElement(QStringLiteral("td"), AppendXmlElement(QStringLiteral("tr"), errors), line);
    }
    const bool result = RunIntegrityChecks(space, root, &indicator);
    // Clears the path of an earlier run; otherwise AfterRun would open an old report when this run
    // finds nothing.
    reportPath_.clear();
    reportXml_ = dd_integrity::XmlText(document);
    // Steps without findings have removed their sections, so a child here means there is something
    // to show: index errors, refused repairs or check rows.
    if (root.first_child()) {
        const QString html = TransformXml(reportXml_, LoadReportXsl(ProgramFolder, QString::fromLatin1(kDataDoctorXslName)),
                                         ReportTemplateFolder(ProgramFolder));
        reportPath_ = WriteNamedReportFile(QString::fromLatin1(kDataDoctorReportName), html.toUtf8());
    }
    return result;
}

void TDataDoctorActionIntegrity::AfterRun() {
    // The path is empty when the run had nothing to report, and the file is looked for again
    // because it may have gone since it was written.
    if (!reportPath_.isEmpty() && QFileInfo::exists(reportPath_)) OpenReportFile(reportPath_);
}

}  // namespace materials

/*
 * Brings a catalog database from an older version up to 3.1, or refuses it. RunDatabaseUpdate
 * reads the version and opens the update window over a TUpdateDataBase, whose rows come from
 * OfferedUpdateSteps. Run executes these rows in one transaction through RunStep or RunStep301 and
 * writes the new version last. The steps share the id counter nextId_, the type map read from
 * BOLD_TYPE and the listings in schema_, so counter and map must be read before they are used. A
 * text in error_ stops the remaining steps and prevents the commit.
 */
#include "materials/admin/UpdateDataBase.h"

#include "materials/foundation/QueryHelper.h"
#include "materials/admin/UpdateDataBaseForm.h"
#include "materials/foundation/CommonDefs.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/ProgressIndicator.h"
#include "materials/space/CatalogMapping.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"
#include "materials/sql/BoldADOSQL.h"
#include "materials/sql/CatalogDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <optional>

namespace materials {

namespace {

std::function<void(TfrmUpdateDataBase&)>& updateWindowHook() {
    static std::function<void(TfrmUpdateDataBase&)> hook;
    return hook;
}

// The tables the update makes: name, then "COLUMN type" pairs (i int, s<n> VARCHAR(n), b blob, f float), then the
// indexed columns.
struct TNewTable {
    const char* Name;
    std::vector<const char*> Columns;
    std::vector<const char*> Indexed;
};

// CreateTables looks a table up by its exact spelling, case included, so cnPROPHAVINGPROXY has to
// be asked for just like that. The column list may be empty, as for CLASSIFICATIONDISPATCHER.
const std::vector<TNewTable>& NewTables() {
    static const std::vector<TNewTable> tables = {
        {"ABSTREENODE", {"OPTIONS i", "OBJECTID s35", "NAME s255", "PARTOF i", "PROPDEFDOMAIN i"}, {"PARTOF", "PROPDEFDOMAIN"}},
        {"DESCRIPTION", {"STRINGS b", "OWNER i"}, {"OWNER"}},
        {"GOST", {"OPTIONS i", "OBJECTID s35", "NAME s255", "URL s255", "TITLE s255"}, {}},
        {"GOST_PROXY", {"OPTIONS i", "OBJECTID s35", "NAME s255", "PARTOF i", "GOST i"}, {"PARTOF", "GOST"}},
        {"CONFIGKEY", {"ID s255", "DATA s255", "PARTOF i", "USERCONFIG i"}, {"PARTOF", "USERCONFIG"}},
        {"MEASUREMENTELEMENT", {"ID s35"}, {}},
        {"PROPDEFDOMAIN", {"OPTIONS i", "OBJECTID s35", "NAME s255", "PROPHAVINGOBJECT i"}, {"PROPHAVINGOBJECT"}},
        {"SORTAMENTMEMBER", {"OPTIONS i", "OBJECTID s35", "NAME s255", "PARTOF i"}, {"PARTOF"}},
        {"SORTAMENTPROPDEF", {"OPTIONS i", "PROPDEF i", "SORTAMENT i"}, {"SORTAMENT", "PROPDEF"}},
        {"USERCONFIG", {"CONFIG b", "ID s255"}, {}},
        {"PROPDEFFILTER", {"OPTIONS i", "PROPDEFGROUP i", "CONFIGKEY i"}, {"PROPDEFGROUP", "CONFIGKEY"}},
        {"CUSTOMTREELEAF", {"OPTIONS i", "OBJECTID s35", "NAME s255", "PARTOF i", "CONFIGKEY i"},
         {"PARTOF", "OBJECTID", "CONFIGKEY"}},
        {"EXTOBJECTPROXY", {"CODE s255", "OBJECTID s35", "PARTOF i", "OPTIONS i", "PROPHAVINGOBJECT i"},
         {"PARTOF", "PROPHAVINGOBJECT"}},
        {"COMPOSITE", {"COMPOSITEMEMBERS i", "COMPOSITEOWNERS i", "OPTIONS i"}, {"COMPOSITEMEMBERS", "COMPOSITEOWNERS"}},
        {"COMPOSITEPART", {"COMPOSITE i", "OPTIONS i", "VMIN f", "VMAX f", "MEASUREMENTUNIT i", "KIND i"},
         {"COMPOSITE", "MEASUREMENTUNIT"}},
        {"CLASSIFICATIONLIBRARY", {"OPTIONS i", "FILENAME s255"}, {}},
        {"CLASSIFICATIONROUTINE", {"CODE s3", "NAME s255", "OPTIONS i", "CLASSIFICATIONLIBRARY i"}, {}},
        {"CLASSIFICATIONFILTER", {"CODE s3", "NAME s255", "OPTIONS i", "CLASSIFICATIONROUTINE i"}, {}},
        {"CLASSIFICATIONDISPATCHER", {}, {}},
        {"SMTSV", {"OPTIONS i", "SORTAMENTMATERIAL i", "TYPOSIZEVALUE i"}, {}},
        {"SUPPLIER", {"OPTIONS i", "OBJECTID s35", "NAME s255", "PARTOF i"}, {}},
        {"SUPPLIERMATERIAL", {"SUPPLIER i", "MATERIAL i"}, {}},
        {"SUPPLIERSORTAMENTEX", {"SUPPLIER i", "SORTAMENTEX i"}, {}},
        {"cnPROPHAVINGPROXY", {"CLASSIFICATIONELEMENT i"}, {}},
    };
    return tables;
}

// One row for ABSTREENODE: ClassName finds the type number in the type map, Key is the name under
// which GroupIdOf later gives out the new id, and Options goes into the OPTIONS column as it
// stands.
struct TDocumentGroup {
    const char* Name;
    const char* ClassName;
    const char* Key;
    int Options;
};
constexpr TDocumentGroup kDocumentGroups[] = {
    {"Документы на материалы", "GOSTGROUP", "GOST_Mat", 1},
    {"Документы на сортаменты", "GOSTGROUP", "GOST_SORT", 2},
    {"Документы на технические условия", "GOSTGROUP", "GOST_TU", 4},
    {"Сортаменты", "SORTAMENTGROUP", "SORTAMENTGROUP", 0},
    {"Определяемые размеры", "PROPDEFGROUP", "PROPDEFGROUP", 16},
};

}  // namespace

void SetUpdateWindowHook(std::function<void(TfrmUpdateDataBase&)> hook) { updateWindowHook() = std::move(hook); }

// ---- versions ----

QString DatabaseVersionText(int version) {
    // Takes the digits apart: 133 gives "1.3.3" and 301 gives "3.0.1", while 200 gives "2.0"
    // because a last digit of zero is left out.
    const QString digits = QString::number(version);
    QString text;
    if (digits.size() >= 1) text = digits.left(1);
    if (digits.size() >= 2) text += u'.' + digits.mid(1, 1);
    if (version % 10 != 0 && digits.size() >= 3) text += u'.' + digits.mid(2, 1);
    return text;
}

// The result holds row numbers, not steps: they index kUpdateSteps301 when List301 is set and
// kUpdateSteps otherwise. No rows means that the version is current or cannot be updated.
TOfferedSteps OfferedUpdateSteps(int version) {
    TOfferedSteps offered;
    // Below 1.3.3 or unreadable, and versions this program never wrote (3.0.2-3.0.9, above 3.1), are not updated.
    if (version < 133 || version == kCurrentDatabaseVersion || version > kCurrentDatabaseVersion ||
        (version > 301 && version < kCurrentDatabaseVersion))
        return offered;
    if (version == 301) {
        offered.List301 = true;
        for (int row = 0; row < int(kUpdateSteps301.size()); ++row) offered.Rows.push_back(row);
        return offered;
    }
    // The steps of 2.0 bring every version from 1.3.3 up to 1.9.9 to 2.0: those versions all count as 1.3.3.
    const int from = version < 200 ? 133 : version;
    for (int row = 0; row < int(kUpdateSteps.size()); ++row) {
        bool ok = false;
        const int threshold = QString::fromLatin1(kUpdateSteps[size_t(row)].Threshold).toInt(&ok);
        // A step is offered when its threshold is not below the starting version: a threshold of
        // 200 would suit 1.5.0 (counted as 133) and 2.0, but not 3.0. A threshold that is no
        // number counts as 0 and is not offered, since the starting version is at least 133.
        if ((ok ? threshold : 0) >= from) offered.Rows.push_back(row);
    }
    return offered;
}

bool RunDatabaseUpdate(TObjectSpace& space) {
    const int version = GetDatabaseVersion(space.Database());
    if (version == kCurrentDatabaseVersion) return true;
    bool current = false;
    TUpdateDataBase update(space, version);
    // With no rows offered the window is skipped and current stays false, which leads to the same
    // message as a window that was not accepted.
    if (!update.Offered().Rows.empty()) {
        TfrmUpdateDataBase window(update);
        window.SetObjectSpace(&space);
        if (updateWindowHook()) updateWindowHook()(window);
        current = window.exec() == QDialog::Accepted;
    }
    // A catalog that cannot be updated, or that the user left as it was, is not opened.
    if (!current) ShowErrorMessage(UpdateMessage(umNotSupported));
    return current;
}

// ---- the update ----

TUpdateDataBase::TUpdateDataBase(TObjectSpace& space, int version)
    : space_(space), schema_(space.Database()), version_(version), offered_(OfferedUpdateSteps(version)) {}

TUpdateDataBase::~TUpdateDataBase() = default;

// Titles stand in the order of the offered rows, so a title's position is the index that Run
// passes to ShowItem; the row number itself can be larger.
QStringList TUpdateDataBase::ItemTitles() const {
    QStringList titles;
    for (int row : offered_.Rows)
        titles << UpdateText(offered_.List301 ? kUpdateSteps301[size_t(row)].Title : kUpdateSteps[size_t(row)].Title);
    return titles;
}

QString TUpdateDataBase::Caption() const {
    return FillFormat(UpdateText("Обновление базы данных от версии %s до версии %s"),
                      {DatabaseVersionText(version_), QStringLiteral("3.1")});
}

// Keeps the text in error_ besides throwing it. If the exception is swallowed on the way, as in
// Ignoring, the text stays, and the later steps and the version write are skipped.
void TUpdateDataBase::Fail(const QString& message) {
    error_ = message;
    throw EMaterialsError(message);
}

// The savepoint confines a failure to this piece of work; on PostgreSQL a failed statement without
// one would block the rest of the run's transaction. Only EMaterialsError is swallowed, other
// exceptions pass through.
void TUpdateDataBase::Ignoring(const std::function<void()>& work) {
    try {
        TSqlTransaction savepoint(schema_.Database());
        work();
        savepoint.Commit();
    } catch (const EMaterialsError&) {
    }
    // What the ignored work changed may not have happened: the schema is read again.
    schema_.Forget();
}

// Run sets view_, possibly to none, and clears it at its end, so each report checks the pointer.
void TUpdateDataBase::Bar(int done, int total) {
    if (view_) view_->SetBar(done, total);
}

void TUpdateDataBase::Inner(int done, int total) {
    if (view_) view_->SetInnerBar(done, total);
}

void TUpdateDataBase::Text(const QString& text) {
    if (view_) {
        view_->ShowProgressText(text);
        view_->ShowBar(true);
        view_->SetBar(0, 1);
    }
}

// Turns an indicator's start, position and end into the window's bar. The total is kept inside the
// handler between calls and is at least 1, so a start with 0 items shows 0 out of 1. The handler
// holds this, so the indicator must not report after the update is gone.
void TUpdateDataBase::BindIndicator(TCustomProgressIndicator& indicator) {
    indicator.SetHandler(true, [this, total = 1](TProgressCode code, int value, const QString&) mutable {
        if (code == pcStart) {
            total = std::max(1, value);
            if (view_) view_->ShowBar(true);
            Bar(0, total);
        } else if (code == pcPosition) {
            Bar(value, total);
        } else if (code == pcEnd) {
            Bar(0, total);
            if (view_) view_->ShowBar(false);
        }
        return true;
    });
}

// Either returns true or throws through Fail. AfterActivate is skipped when Activate fails, and a
// model already active is left as it is.
bool TUpdateDataBase::Load() {
    if (space_.IsActive()) return true;
    // A model that cannot be loaded ends the run: the steps after it would work on a half-updated catalog.
    if (!space_.Activate() || !space_.AfterActivate()) Fail(GetCoreObject().ErrorText());
    return true;
}

void TUpdateDataBase::Unload() {
    if (!space_.IsActive()) return;
    if (view_) view_->ShowProgressText(UpdateText("Выгрузка данных..."));
    space_.Unload();
}

void TUpdateDataBase::Save() { space_.UpdateDatabase(); }

bool TUpdateDataBase::Run(TUpdateDataBaseView* view) {
    view_ = view;
    const auto items = offered_.Rows;
    for (size_t i = 0; i < items.size(); ++i)
        if (view_) view_->ShowItem(int(i), Qt::Unchecked);
    error_.clear();
    start_ = QDateTime::currentDateTime();
    if (view_) view_->ShowBar(true);
    const QSqlDatabase database = space_.Database();
    // One transaction holds the whole run: its rollback puts the catalog back, the changes of the tables' structure
    // included (SQLite and PostgreSQL both roll back DDL), and no other process writes in between.
    std::optional<TSqlTransaction> transaction;
    bool done = false;
    try {
        // Begun inside the try, so a transaction that cannot start is reported like a failed step;
        // the optional is then empty and there is nothing to roll back.
        transaction.emplace(database);
        ReadNextBoldId();
        // ReadNextBoldId stores its failure instead of throwing it, and without the counter no new
        // object could be numbered.
        if (!error_.isEmpty()) Fail(error_);
        for (size_t i = 0; i < items.size(); ++i) {
            const int row = items[i];
            if (view_) {
                view_->ShowItem(int(i), Qt::PartiallyChecked);
                view_->ShowBar(true);
                view_->SetBar(0, 1);
                view_->ShowProgressText(UpdateText(offered_.List301 ? kUpdateSteps301[size_t(row)].Caption
                                                                    : kUpdateSteps[size_t(row)].Caption));
            }
            // Gets the row number in the current step list, not the position in the window.
            if (BeforeStep) BeforeStep(row);
            if (offered_.List301) RunStep301(row);
            else RunStep(row);
            if (view_) {
                view_->ShowItem(int(i), Qt::Checked);
                view_->ShowBar(false);
            }
        }
        // A step can leave a text in error_ without an exception reaching this point, so this is
        // checked before the version is written.
        if (error_.isEmpty()) {
            // The old rows go first, so that one version row remains. It is written in the same
            // transaction as the steps, so the new version is committed together with their
            // changes or not at all.
            schema_.Execute(QStringLiteral("DELETE FROM VERSION"));
            schema_.Execute(QStringLiteral("INSERT INTO VERSION (ID, DATA) VALUES (?, ?)"),
                            {QStringLiteral("VERSION"), QStringLiteral("3.1")});
            // Unloaded before the commit, so that anything written while the model goes is still
            // part of the transaction.
            Unload();
            transaction->Commit();
            end_ = QDateTime::currentDateTime();
            done = true;
        }
    } catch (const std::exception& e) {
        error_ = UpdateMessage(umNotDone) + ErrorMessageOf(e);
    }
    if (!done) {
        if (error_.isEmpty()) error_ = UpdateMessage(umNotDone);
        // The model goes without saving anything more; the transaction's rollback puts the catalog back.
        try {
            // A failure here is dropped so that the rollback below still runs.
            space_.Unload(false);
        } catch (const std::exception&) {
        }
        try {
            if (transaction) transaction->Rollback();
        } catch (const std::exception& e) {
            error_ += u'\n' + ErrorMessageOf(e);
        }
        transaction.reset();
    }
    // After either outcome the kept listings and the type map may no longer match the database;
    // TypeOfClass answers -1 until the map is read again.
    schema_.Forget();
    typeMapRead_ = false;
    view_ = nullptr;
    return done;
}

// ---- the id counter and the type map ----

int TUpdateDataBase::ReadNextBoldId() {
    // The counter is the first column of the first row; an empty table starts at 1. On failure the
    // text goes into error_ and 0 is returned without an exception, so the caller has to look at
    // error_.
    try {
        QSqlQuery query(schema_.Database());
        if (!query.exec(QStringLiteral("SELECT * FROM BOLD_ID"))) throw EMaterialsError(DatabaseErrorText(query.lastError()));
        nextId_ = query.next() ? query.value(0).toInt() : 1;
    } catch (const EMaterialsError& e) {
        error_ = UpdateMessage(umReadBoldId, {e.Message()});
        nextId_ = 0;
    }
    return nextId_;
}

// InsertDescription and CreateDocumentGroups raise nextId_ in memory only. Without this write,
// whoever takes the next id from BOLD_ID would get numbers already used.
void TUpdateDataBase::SaveNextBoldId() {
    if (!error_.isEmpty()) return;
    try {
        schema_.Execute(QStringLiteral("UPDATE BOLD_ID SET BOLD_ID = ?"), {nextId_});
    } catch (const EMaterialsError& e) {
        Fail(UpdateMessage(umSaveBoldId, {e.Message()}));
    }
}

void TUpdateDataBase::ReadTypeMap() {
    try {
        QSqlQuery query(schema_.Database());
        if (!query.exec(QStringLiteral("SELECT BOLD_TYPE, CLASSNAME FROM BOLD_TYPE ORDER BY CLASSNAME")))
            throw EMaterialsError(DatabaseErrorText(query.lastError()));
        typeMap_.clear();
        while (query.next()) {
            // Names are kept in upper case, as TypeOfClass searches them. InsertDescription takes
            // its type from descriptionType_, so this has to run, with DESCRIPTION already in
            // BOLD_TYPE, before descriptions are copied.
            const QString name = query.value(1).toString().toUpper();
            typeMap_.emplace(name, query.value(0).toInt());
            if (name == u"DESCRIPTION") descriptionType_ = query.value(0).toInt();
        }
        typeMapRead_ = true;
    } catch (const EMaterialsError& e) {
        Fail(UpdateMessage(umReadBoldType, {e.Message()}));
    }
}

// The answer -1 stands both for an unknown class and for a map not read yet.
int TUpdateDataBase::TypeOfClass(const QString& className) const {
    if (!typeMapRead_) return -1;
    const auto it = typeMap_.find(className.toUpper());
    return it == typeMap_.end() ? -1 : it->second;
}

QString TUpdateDataBase::ClassOfType(int type) const {
    // Several names may share a number; the first one met in the map is returned.
    for (const auto& [name, t] : typeMap_)
        if (t == type) return name;
    return QString();
}

// Writes to BOLD_TYPE only. The type map in memory does not learn the new names, so ReadTypeMap
// has to run again before TypeOfClass can find them.
void TUpdateDataBase::InsertTypes(const std::vector<std::pair<QString, int>>& types) {
    for (const auto& [name, type] : types) {
        try {
            schema_.Execute(QStringLiteral("INSERT INTO BOLD_TYPE (BOLD_TYPE, CLASSNAME) VALUES (?, ?)"), {type, name});
        } catch (const EMaterialsError&) {
            Fail(UpdateMessage(umWriteBoldType, {name}));
        }
    }
}

void TUpdateDataBase::DeleteTypeOfClass(const QString& className) {
    Ignoring([&] { schema_.Execute(QStringLiteral("DELETE FROM BOLD_TYPE WHERE UPPER(CLASSNAME) = UPPER(?)"), {className}); });
}

void TUpdateDataBase::DeleteObjectsOfType(int type) {
    Ignoring([&] { schema_.Execute(QStringLiteral("DELETE FROM BOLD_OBJECT WHERE BOLD_TYPE = ?"), {type}); });
}

void TUpdateDataBase::DeleteObjectsOfClass(const QString& className) {
    const int type = TypeOfClass(className);
    if (type == -1) return;
    // Two class names may share one type (SORTAMENTPROPDEFS and SORTAMENTPROPDEF, PROPDEFFILTERS and
    // PROPDEFFILTER): the objects stay while another class of the catalog still has their type.
    QSqlQuery others(schema_.Database());
    others.prepare(QStringLiteral("SELECT COUNT(*) FROM BOLD_TYPE WHERE BOLD_TYPE = ? AND UPPER(CLASSNAME) <> UPPER(?)"));
    others.addBindValue(type);
    others.addBindValue(className);
    if (!others.exec() || !others.next()) throw EMaterialsError(DatabaseErrorText(others.lastError()));
    // Say type 40 is held by both PROPDEFFILTERS and PROPDEFFILTER: deleting the first counts one
    // other name and keeps the objects; once its row is gone, deleting the second counts none and
    // removes them.
    if (others.value(0).toInt() == 0) DeleteObjectsOfType(type);
}

// Changes the BOLD_OBJECT rows alone; a BOLD_TYPE column in a class's own table, such as that of
// DESCRIPTION, keeps the old number.
void TUpdateDataBase::RetypeObjects(int oldType, int newType) {
    schema_.Execute(QStringLiteral("UPDATE BOLD_OBJECT SET BOLD_TYPE = ? WHERE (BOLD_TYPE = ?)"), {newType, oldType});
}

void TUpdateDataBase::RenameType(int type, const QString& className) {
    schema_.Execute(QStringLiteral("UPDATE BOLD_TYPE SET CLASSNAME = ? WHERE BOLD_TYPE = ?"), {className, type});
}

// ---- tables ----

void TUpdateDataBase::CreateTables(const QStringList& tables, bool advanceBar) {
    int done = 0;
    for (const QString& name : tables) {
        if (!error_.isEmpty()) return;
        const auto& all = NewTables();
        const auto it = std::find_if(all.begin(), all.end(), [&](const TNewTable& t) { return name == t.Name; });
        try {
            // A name absent from NewTables is raised here and reported as a table that could not
            // be created.
            if (it == all.end()) throw EMaterialsError(name);
            schema_.Execute(QStringLiteral("INSERT INTO BOLD_TABLES (TABLENAME) VALUES (?)"), {name});
            TTable_ table(schema_.Database());
            table.TableName = name;
            table.ResetFields();
            table.ResetIndexes();
            for (const char* column : it->Columns) {
                // "NAME s255" splits into NAME and s255, and mid(1) leaves 255 as the length of
                // the string field. A kind other than i, b or f is read this way.
                const QStringList parts = QString::fromLatin1(column).split(u' ');
                const QString& kind = parts[1];
                if (kind == u"i") table.AddField(parts[0], ftInteger, 0);
                else if (kind == u"b") table.AddField(parts[0], ftBlob, 0);
                else if (kind == u"f") table.AddField(parts[0], ftFloat, 0);
                else table.AddField(parts[0], ftString, kind.mid(1).toInt());
            }
            for (const char* column : it->Indexed) table.AddIndex(name, QString::fromLatin1(column), ixNone);
            table.CreateTable();
            // TTable_ creates the table without going through schema_, whose kept listing would
            // otherwise not know it.
            schema_.Forget();
        } catch (const EMaterialsError& e) {
            Fail(UpdateMessage(umCreateTable, {name, e.Message()}));
        }
        if (advanceBar) Bar(++done, int(tables.size()));
    }
}

void TUpdateDataBase::DropTable(const QString& table, bool withClass) {
    // A table that is not there is no reason to stop, so this failure is ignored and the
    // BOLD_TABLES row is removed either way.
    Ignoring([&] { schema_.DropTable(table); });
    schema_.Execute(QStringLiteral("DELETE FROM BOLD_TABLES WHERE UPPER(TABLENAME) = UPPER(?)"), {table});
    if (withClass) {
        // DeleteObjectsOfClass takes the number from typeMap_, which still knows the class after
        // its BOLD_TYPE row was deleted; a ReadTypeMap between these two calls would leave the
        // objects in place.
        DeleteTypeOfClass(table);
        DeleteObjectsOfClass(table);
    }
}

// ---- columns ----

void TUpdateDataBase::AddColumn(const QString& table, const QString& column, const QString& type) {
    schema_.AddColumn(table, column, type);
}

void TUpdateDataBase::DropColumn(const QString& table, const QString& column) {
    Ignoring([&] { schema_.DropColumn(table, column); });
}

void TUpdateDataBase::SetColumn(const QString& table, const QString& column, const QVariant& value) {
    schema_.Execute(
        QStringLiteral("UPDATE %1 SET %2 = ?").arg(schema_.QuoteTable(table), schema_.QuoteColumn(table, column)),
        {value});
}

void TUpdateDataBase::CopyColumn(const QString& table, const QString& target, const QString& source) {
    schema_.Execute(QStringLiteral("UPDATE %1 SET %2 = %3")
                        .arg(schema_.QuoteTable(table), schema_.QuoteColumn(table, target),
                             schema_.QuoteColumn(table, source)));
}

void TUpdateDataBase::MoveColumn(const QString& table, const QString& oldColumn, bool indexed, const QString& type,
                                 const QString& newColumn) {
    // The values are copied before anything old is removed. Both removals ignore database
    // failures, so the old column may stay beside the filled new one; a failure while adding,
    // indexing or copying is passed on to the caller.
    AddColumn(table, newColumn, type);
    if (indexed) EnsureIndex(table, newColumn);
    CopyColumn(table, newColumn, oldColumn);
    if (indexed) DropIndex(table, oldColumn, false);
    DropColumn(table, oldColumn);
}

void TUpdateDataBase::AlterColumnType(const QString& table, const QString& column, const QString& type) {
    schema_.AlterColumnType(table, column, type);
}

// ---- indexes ----

QString TUpdateDataBase::FindIndexName(const QString& table, const QString& column) {
    // Only an index on this single column counts, so one on (GOST, PARTOF) is passed over for
    // PARTOF; the test in TTestDBIndexes is broader and accepts it.
    for (const TIndexInfo& index : schema_.Indexes(table))
        if (index.Fields.size() == 1 && index.Fields.front().compare(column, Qt::CaseInsensitive) == 0)
            return index.Name;
    return QString();
}

void TUpdateDataBase::EnsureIndex(const QString& table, const QString& column) {
    if (!FindIndexName(table, column).isEmpty()) return;
    schema_.CreateIndexUnderFreeName(table, column, 50);
}

void TUpdateDataBase::DropIndex(const QString& table, const QString& column, bool strict) {
    const QString name = FindIndexName(table, column);
    if (name.isEmpty()) return;
    // Strict lets a failure reach the caller; otherwise it is ignored. A missing index is no
    // failure in either case.
    if (strict) schema_.DropIndex(name);
    else Ignoring([&] { schema_.DropIndex(name); });
}

// ---- descriptions ----

void TUpdateDataBase::InsertDescription(int owner, const QString& text) {
    // Blank text makes no row and uses up no id.
    if (text.trimmed().isEmpty()) return;
    // The text is stored as UTF-8 bytes because STRINGS is a blob column. The counter rises only
    // after the insert succeeded.
    schema_.Execute(QStringLiteral("INSERT INTO DESCRIPTION (BOLD_ID, BOLD_TYPE, STRINGS, OWNER) VALUES (?, ?, ?, ?)"),
                    {nextId_, descriptionType_, text.toUtf8(), owner});
    ++nextId_;
}

void TUpdateDataBase::CopyDescriptions(const QString& table) {
    try {
        const QString description = schema_.FindColumn(table, QStringLiteral("DESCRIPTION"));
        QSqlQuery query(schema_.Database());
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT * FROM %1").arg(schema_.QuoteTable(table))))
            throw EMaterialsError(DatabaseErrorText(query.lastError()));
        const int id = query.record().indexOf(QStringLiteral("BOLD_ID"));
        // Without a DESCRIPTION column the index is -1 and the loop below collects nothing.
        const int text = description.isEmpty() ? -1 : query.record().indexOf(description);
        std::vector<std::pair<int, QString>> rows;
        while (query.next() && text >= 0) rows.emplace_back(query.value(id).toInt(), query.value(text).toString());
        // The rows are in memory and the read is closed before inserting on the same connection,
        // so no open cursor stands in the way of the writes.
        query.finish();
        for (const auto& [owner, value] : rows) {
            if (!error_.isEmpty()) break;
            InsertDescription(owner, value);
        }
    } catch (const EMaterialsError&) {
        Fail(UpdateMessage(umCopyDescription, {table}));
    }
    // Comes after the inserts because the column is the source of the texts; an insert that throws
    // leaves through Fail before this point.
    DropColumn(table, QStringLiteral("DESCRIPTION"));
}

// ---- document groups ----

void TUpdateDataBase::CreateDocumentGroups() {
    try {
        for (const TDocumentGroup& group : kDocumentGroups) {
            // A class missing from the type map gets no group and uses no id. With nextId_ at 500
            // and all classes known, the five groups get 500 to 504 and the counter ends at 505.
            const int type = TypeOfClass(QString::fromLatin1(group.ClassName));
            if (type == -1) continue;
            schema_.Execute(QStringLiteral("INSERT INTO ABSTREENODE (BOLD_ID, BOLD_TYPE, OBJECTID, OPTIONS, NAME, "
                                           "PARTOF, PROPDEFDOMAIN) VALUES (?, ?, ?, ?, ?, -1, -1)"),
                            {nextId_, type, GuidToIdentifier(QUuid::createUuid().toString()), group.Options,
                             UpdateText(group.Name)});
            groupIds_[QString::fromLatin1(group.Key).toUpper()] = nextId_;
            ++nextId_;
        }
    } catch (const EMaterialsError& e) {
        Fail(UpdateMessage(umCreateDocumentGroups, {e.Message()}));
    }
}

// Gives the id of a created group, 0 for a known key whose group was not created, and -1 for a key
// that is not in kDocumentGroups. Case does not matter.
int TUpdateDataBase::GroupIdOf(const QString& key) const {
    for (const TDocumentGroup& group : kDocumentGroups)
        if (key.compare(QString::fromLatin1(group.Key), Qt::CaseInsensitive) == 0) {
            const auto it = groupIds_.find(key.toUpper());
            return it == groupIds_.end() ? 0 : it->second;
        }
    return -1;
}

// ---- dispatch ----

void TUpdateDataBase::RunStep(int row) {
    // The case numbers are row positions in kUpdateSteps, so inserting or moving a row there needs
    // the same change here. A text left in error_ by an earlier step makes each later one do
    // nothing, though Run still sets its mark.
    if (!error_.isEmpty()) return;
    switch (row) {
    case 0: NewTables20(); break;
    case 1: NewTypes20(); break;
    case 2: CopyGroups(); break;
    case 3: Structure20(); break;
    case 4: Properties20(); break;
    case 5: DefinedSizeValues(); break;
    case 6: Documents20(); break;
    case 7: ObjectTypes20(); break;
    case 8: break;  // roles, users and access rights: nothing but the marks
    case 9: NewTables30(false); break;
    case 10: NewTypes30(false); break;
    case 11: Structure30(false); break;
    case 12: ObsoleteData(); break;
    case 13: IndexCheck(); break;
    case 14: Structure31(); break;
    case 15: DataFixes(); break;
    case 16: OrderSizes(); break;
    case 17: Applicability(); break;
    case 18: TUDocuments(); break;
    case 19: Codifier(); break;
    case 20: TypoSizeDesignations(); break;
    default: break;
    }
}

void TUpdateDataBase::RunStep301(int row) {
    if (!error_.isEmpty()) return;
    // Rows here are positions in kUpdateSteps301, a numbering of its own: Structure31 is row 3
    // here and row 14 in RunStep. The shared methods for 3.0 are called with true from this list
    // and with false from the other.
    switch (row) {
    case 0: NewTables30(true); break;
    case 1: NewTypes30(true); break;
    case 2: Structure30(true); break;
    case 3: Structure31(); break;
    case 4: Codifier(); break;
    default: break;
    }
}

}  // namespace materials

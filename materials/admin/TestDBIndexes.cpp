/*
 * Walks the tables of a catalog and makes a one-column index for each expected column that no
 * index contains yet. Run takes tables and columns from TSchemaDialect, asks NeedsIndex about each
 * column, looks at the table's indexes and hands uncovered columns to CreateIndex. Two kinds of
 * failure are kept apart: an index that could not be made adds a line to errors_ and the walk goes
 * on, while a failed schema read lands in failure_ and ends it.
 */
#include "materials/admin/TestDBIndexes.h"

#include "materials/admin/SchemaDialect.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/ProgressIndicator.h"
#include "materials/space/ObjectSpace.h"
#include "materials/sql/CatalogDatabase.h"

#include <algorithm>

namespace materials {

namespace {

constexpr TResourceString rsIndexTest{"Проверка индексации базы данных"};
constexpr TResourceString rsIndexError{"Таблица \"%s\" поле \"%s\" : %s"};
const TResourceStringRegistration testDBIndexesTexts{"TestDBIndexes", {&rsIndexTest, &rsIndexError}};

// Allows the names TABLE_COLUMN and then TABLE_1 to TABLE_9.
constexpr int kIndexAttempts = 10;

}  // namespace

const QStringList& TTestDBIndexes::ExpectedColumns() {
    static const QStringList columns = [] {
        QStringList list{
            "ACCESSOBJECT", "ADMCATEGORY", "ASSEMBLY", "ATTRIBUTE", "ATTRIBUTEITEM", "BASEDON", "BOLD_ID",
            "BOLD_TYPE", "BUSINESSCLASSESROOT", "CODE", "CODIFICATIONCODE", "CODIFICATIONGROUP",
            "CODIFICATIONOBJECT", "CODIFICATIONTABLE", "CODIFICATIONTOPIC", "COMPOSITE", "COMPOSITEMEMBERS",
            "COMPOSITEOWNERS", "CONFIGKEY", "CONTEXT", "DESIGNATIONPATTERN", "ENUMITEM", "EXTAPP", "EXTKEY", "GOST",
            "GOST_MAT", "GOST_SORT", "GOST_TU", "ID", "INTABLE", "ITEM", "ITEMKEY", "MATERIAL", "MEASUREMENTUNIT",
            "NAMEABLEOBJECT", "OBJECTID", "OBJECTS", "OWNER", "OWNERPROPVALUE", "PARTOF", "PROCESSING", "PROPDEF",
            "PROPDEFDOMAIN", "PROPDEFGROUP", "PROPHAVINGOBJECT", "PROPSUBVALUE", "PROTOTYPE", "REFOBJECT", "REFPHO",
            "ROOTKEY", "SHAPE", "SORTAMENT", "SORTAMENTMATERIAL", "SUBSTITUTEDBY", "SUBSTITUTES", "TABLEOWNER",
            "TEMPLATE", "TEMPLATEITEM", "TYPOSIZEVALUE", "USERCONFIG"};
        // NeedsIndex runs a binary search with this same case-insensitive comparison. Sorting here
        // keeps the two in agreement however the literal above is ordered; with a different
        // comparison the search could miss names.
        std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        return list;
    }();
    return columns;
}

bool TTestDBIndexes::NeedsIndex(const QString& table, const QString& column) {
    const QStringList& list = ExpectedColumns();
    const auto it = std::lower_bound(list.begin(), list.end(), column, [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    // lower_bound gives the first name not less than the column, which may be another name or the
    // end, hence both checks. After the exclusions below, PARTOF of SORTAMENT needs an index, ID
    // of SORTAMENT does not, and ID of MEASUREMENTELEMENT does.
    if (it == list.end() || it->compare(column, Qt::CaseInsensitive) != 0) return false;
    const auto is = [](const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; };
    if (is(table, "BOLD_ID") || is(table, "FRIC")) return false;
    if (is(column, "CODE") && (is(table, "PropDefEnumItem") || is(table, "ExtObjectProxy"))) return false;
    if (is(column, "ID") && !is(table, "MEASUREMENTELEMENT")) return false;
    return true;
}

// Copying a QSqlDatabase shares the connection rather than opening another one. The indicator is
// kept as a plain pointer and has to outlive Run.
TTestDBIndexes::TTestDBIndexes(TObjectSpace& space, TCustomProgressIndicator* indicator)
    : database_(space.Database()), indicator_(indicator) {}

TTestDBIndexes::TTestDBIndexes(const QSqlDatabase& database, TCustomProgressIndicator* indicator)
    : database_(database), indicator_(indicator) {}

void TTestDBIndexes::CreateIndex(const QString& table, const QString& column) {
    try {
        // A separate dialect is enough here: a new index changes neither the tables nor the
        // columns that Run's dialect keeps, and Run reads the indexes anew.
        TSchemaDialect(database_).CreateIndexUnderFreeName(table, column, kIndexAttempts);
    } catch (const EMaterialsError& e) {
        errors_ << FillFormat(Tr(rsIndexError), {table, column, e.Message()});
    }
}

bool TTestDBIndexes::Run() {
    errors_.clear();
    failure_.clear();
    TSchemaDialect schema(database_);
    bool result = true;
    try {
        const QStringList tables = schema.Tables();
        if (indicator_) indicator_->Start(int(tables.size()), Tr(rsIndexTest));
        int done = 0;
        for (const QString& table : tables) {
            const QStringList columns = schema.Columns(table);
            std::vector<TIndexInfo> indexes;
            for (const QString& column : columns) {
                if (!NeedsIndex(table, column)) continue;
                // Read once per examined column: an index made for the previous column counts.
                indexes = schema.Indexes(table);
                // An index counts wherever the column stands in it: one on (GOST, PARTOF) covers
                // PARTOF as well.
                const bool covered = std::any_of(indexes.begin(), indexes.end(), [&](const TIndexInfo& index) {
                    return index.Fields.contains(column, Qt::CaseInsensitive);
                });
                if (!covered) CreateIndex(table, column);
            }
            // Asked after a table is finished, so a stop leaves no table half examined; a stop
            // answered after the last table still makes the result false.
            if (indicator_ && !indicator_->Progress(++done)) {
                result = false;
                break;
            }
        }
    } catch (const EMaterialsError& e) {
        failure_ = e.Message();
        if (ShowFailure) ShowErrorMessage(QStringLiteral("Проверка индексации.\n") + failure_);
        result = false;
    }
    // Reached after a full walk, a stop and a caught failure alike, so the indicator is closed in
    // each of these cases.
    if (indicator_) indicator_->Finish();
    return result;
}

}  // namespace materials

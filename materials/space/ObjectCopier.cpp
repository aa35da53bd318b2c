#include "materials/space/ObjectCopier.h"

#include "materials/sql/BoldADOSQL.h"
#include "materials/foundation/CommonDefs.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/ProgressIndicator.h"
#include "materials/services/BoldTools.h"
#include "materials/services/UndoManager.h"
#include "materials/space/ObjectSpace.h"
#include "materials/sql/CatalogDatabase.h"

#include <QHash>

#include <vector>

namespace materials {

namespace {

// The class number of a model class in the catalog database; an unknown class is an error.
int BoldTypeOf(const TObjectSpace& objectSpace, const QString& className) {
    const int type = objectSpace.GetBoldType(className);
    if (type < 0) throw EMaterialsError(QStringLiteral("Класс \"%1\" не найден в базе данных.").arg(className));
    return type;
}

// The stored id of a linked object; -1 for none (the model tables' empty link) and for an object not stored yet.
int LinkBoldId(om::Object* linked) {
    return linked && !linked->isDeleted() && linked->dbId() > 0 ? int(linked->dbId()) : -1;
}

// Starts an indicator, reports positions and always finishes it.
class IndicatorRun {
public:
    IndicatorRun(TCustomProgressIndicator* indicator, int count, const QString& text) : indicator_(indicator) {
        if (indicator_) indicator_->Start(count, text);
    }
    ~IndicatorRun() {
        if (indicator_) indicator_->Finish();
    }
    IndicatorRun(const IndicatorRun&) = delete;
    IndicatorRun& operator=(const IndicatorRun&) = delete;
    void Progress(int position) {
        if (indicator_) indicator_->Progress(position);
    }

private:
    TCustomProgressIndicator* indicator_;
};

constexpr char kPropValueColumns[] = "BU_ORIGIN,BU_MIN,BU_MAX,FORMATTYPE,TEXTVALUE,ENUMITEM,PROPDEF,OPTIONS,CONTEXT";
constexpr int kPropValueFields = 9;

// The prepared insert of property-value rows: the new id, the class number, the nine copied columns, the owner.
void PreparePropValueInsert(TSqlQuery& insert, int boldType) {
    PrepareQuery(insert, QStringLiteral("INSERT INTO PROPVALUE (BOLD_ID,BOLD_TYPE,%1,PROPHAVINGOBJECT) "
                                        "VALUES(:bold_id,:bold_type,:bu_origin,:bu_min,:bu_max,:formattype,"
                                        ":textvalue,:enumitem,:propdef,:options,:context,:owner)")
                             .arg(QLatin1String(kPropValueColumns)));
    AddQueryParam(insert, QStringLiteral("bold_id"), ftInteger, 0);
    AddQueryParamValue(insert, QStringLiteral("bold_type"), ftInteger, boldType);
    AddQueryParam(insert, QStringLiteral("bu_origin"), ftFloat, 0);
    AddQueryParam(insert, QStringLiteral("bu_min"), ftFloat, 0);
    AddQueryParam(insert, QStringLiteral("bu_max"), ftFloat, 0);
    AddQueryParam(insert, QStringLiteral("formattype"), ftInteger, 0);
    AddQueryParam(insert, QStringLiteral("textvalue"), ftString, 255);
    AddQueryParam(insert, QStringLiteral("enumitem"), ftInteger, 0);
    AddQueryParam(insert, QStringLiteral("propdef"), ftInteger, 0);
    AddQueryParam(insert, QStringLiteral("options"), ftInteger, 0);
    AddQueryParam(insert, QStringLiteral("context"), ftInteger, 0);
    AddQueryParam(insert, QStringLiteral("owner"), ftInteger, 0);
}

// Row `row` of a fetch whose fields from `first` on are the nine copied columns, as a new row of `owner`.
void InsertPropValue(TSqlQuery& insert, const TADOSQL& rows, int row, int first, int newId, int owner) {
    insert.Param(0).Value = newId;
    for (int f = 0; f < kPropValueFields; ++f) insert.Param(2 + f).Value = rows.GetValue(row, first + f);
    insert.Param(2 + kPropValueFields).Value = owner;
    insert.ExecSQL();
}

}  // namespace

TBoldObjectCopier::TBoldObjectCopier(TObjectSpace& objectSpace, TCustomProgressIndicator* indicator)
    : sql_(std::make_unique<TBoldADOSQL>(objectSpace.Database(), indicator)), objectSpace_(objectSpace),
      indicator_(indicator) {}

TBoldObjectCopier::~TBoldObjectCopier() = default;

void TBoldObjectCopier::CopyPropValues(int newOwnerId, int oldOwnerId) {
    TSqlTransaction transaction(objectSpace_.Database());
    TADOSQL rows(objectSpace_.Database());
    rows.Execute(QStringLiteral("SELECT BOLD_ID,%1 FROM PROPVALUE WHERE PROPHAVINGOBJECT = ? ORDER BY BOLD_ID")
                     .arg(QLatin1String(kPropValueColumns)),
                 {oldOwnerId});
    const int count = rows.GetRowCount();
    const int type = BoldTypeOf(objectSpace_, QStringLiteral("PropValue"));
    const int first = TBoldADOSQL(objectSpace_.Database()).AllocateIds(type, true, count, QString());
    TSqlQuery insert(objectSpace_.Database());
    PreparePropValueInsert(insert, type);
    for (int i = 0; i < count; ++i) InsertPropValue(insert, rows, i, 1, first + i, newOwnerId);
    transaction.Commit();
}

om::Object* TBoldObjectCopier::CopySortament(om::Object* source, bool copyTypoSizes) {
    TSortamentCopyTarget target;
    if (source && !source->isDeleted() && source->isA(u"Sortament")) {
        target.Name = source->get(u"name").toString();
        target.PartOf = source->get(u"partOf").toObject();
        target.Document = source->get(u"gost_SORT").toObject();
        target.Shape = source->get(u"shape").toObject();
        target.Processing = source->get(u"processing").toObject();
    }
    return CopySortament(source, copyTypoSizes, target);
}

om::Object* TBoldObjectCopier::CopySortament(om::Object* source, bool copyTypoSizes, const TSortamentCopyTarget& target) {
    if (!source || source->isDeleted() || !source->isA(u"Sortament"))
        throw EMaterialsError(QStringLiteral("Копировать можно только сортамент."));
    om::System* system = objectSpace_.GetSystem();
    if (&source->objectSystem() != system) throw EMaterialsError(QStringLiteral("Сортамент другой базы данных."));
    // The copy reads the stored rows: what the user changed in the source is written first.
    objectSpace_.UpdateDatabase();
    if (source->dbId() <= 0)
        throw EMaterialsError(QStringLiteral("Сортамент \"%1\" еще не сохранен в базе данных.")
                                  .arg(source->get(u"name").toString()));
    const int sourceId = int(source->dbId());
    const int sortamentType = BoldTypeOf(objectSpace_, QStringLiteral("Sortament"));
    const QSqlDatabase connection = objectSpace_.Database();

    TSqlTransaction transaction(connection);
    const int newId = sql_->AllocateIds(sortamentType, true, 1, QString());
    ExecuteStatement(connection,
                     QStringLiteral("INSERT INTO SORTAMENT (BOLD_ID,BOLD_TYPE,OBJECTID,NAME,PROCESSING,SHAPE,GOST_SORT,"
                                    "OPTIONS,PARTOF) VALUES(?,?,?,?,?,?,?,?,?)"),
                     {newId, sortamentType, NewGuidIdentifier(), target.Name, LinkBoldId(target.Processing),
                      LinkBoldId(target.Shape), LinkBoldId(target.Document), source->get(u"options").toInt(),
                      LinkBoldId(target.PartOf)});

    if (copyTypoSizes) {
        const int sizeType = BoldTypeOf(objectSpace_, QStringLiteral("TypoSizeValue"));
        const int valueType = BoldTypeOf(objectSpace_, QStringLiteral("PropValue"));
        // The count is that of the rows read: what the copy writes is exactly what it read.
        TADOSQL sizes(connection);
        sizes.Execute(QStringLiteral("SELECT BOLD_ID,ITEMVALUE,OPTIONS,ITEMKEY FROM TYPOSIZEVALUE WHERE SORTAMENT = ? "
                                     "ORDER BY BOLD_ID"),
                      {sourceId});
        const int count = sizes.GetRowCount();
        const int firstSize = sql_->AllocateIds(sizeType, true, count, QStringLiteral("Создание типоразмеров"));
        QHash<int, int> newIdOf;
        newIdOf.reserve(count);
        {
            TSqlQuery insert(connection);
            PrepareQuery(insert, QStringLiteral("INSERT INTO TYPOSIZEVALUE (BOLD_ID,BOLD_TYPE,ITEMVALUE,SORTAMENT,"
                                                "OPTIONS,ITEMKEY) VALUES(:bold_id,:bold_type,:itemvalue,:sortament,"
                                                ":options,:itemkey)"));
            AddQueryParam(insert, QStringLiteral("bold_id"), ftInteger, 0);
            AddQueryParamValue(insert, QStringLiteral("bold_type"), ftInteger, sizeType);
            AddQueryParam(insert, QStringLiteral("itemvalue"), ftString, 80);
            AddQueryParamValue(insert, QStringLiteral("sortament"), ftInteger, newId);
            AddQueryParam(insert, QStringLiteral("options"), ftInteger, 0);
            AddQueryParam(insert, QStringLiteral("itemkey"), ftString, 80);
            IndicatorRun run(indicator_, count, QStringLiteral("Копирование типоразмеров"));
            for (int i = 0; i < count; ++i) {
                insert.Param(0).Value = firstSize + i;
                insert.Param(2).Value = sizes.GetValue(i, 1);
                insert.Param(4).Value = sizes.GetValue(i, 2);
                insert.Param(5).Value = sizes.GetValue(i, 3);
                insert.ExecSQL();
                newIdOf.insert(sizes.GetValue(i, 0).toInt(), firstSize + i);
                run.Progress(i + 1);
            }
        }
        // The values of all typo-sizes in one read and one block of ids, in the order of their typo-sizes.
        TADOSQL values(connection);
        values.Execute(QStringLiteral("SELECT v.PROPHAVINGOBJECT,v.%1 FROM PROPVALUE v, TYPOSIZEVALUE t "
                                      "WHERE t.SORTAMENT = ? AND v.PROPHAVINGOBJECT = t.BOLD_ID "
                                      "ORDER BY v.PROPHAVINGOBJECT, v.BOLD_ID")
                           .arg(QString::fromLatin1(kPropValueColumns).replace(QLatin1Char(','), QStringLiteral(",v."))),
                       {sourceId});
        // A typo-size added by another session between the two reads has no copy: nor have its values.
        std::vector<int> copied;
        copied.reserve(size_t(values.GetRowCount()));
        for (int i = 0; i < values.GetRowCount(); ++i)
            if (newIdOf.contains(values.GetValue(i, 0).toInt())) copied.push_back(i);
        // The values' object rows are written without progress of their own: the values' progress follows.
        const int firstValue = TBoldADOSQL(connection).AllocateIds(valueType, true, int(copied.size()), QString());
        TSqlQuery insert(connection);
        PreparePropValueInsert(insert, valueType);
        IndicatorRun run(indicator_, count, QStringLiteral("Свойства типоразмеров"));
        int owner = -1;
        int done = 0;
        for (size_t k = 0; k < copied.size(); ++k) {
            const int row = copied[k];
            const int oldOwner = values.GetValue(row, 0).toInt();
            if (oldOwner != owner) {
                owner = oldOwner;
                run.Progress(++done);
            }
            InsertPropValue(insert, values, row, 1, firstValue + int(k), newIdOf.value(oldOwner));
        }
    }
    transaction.Commit();
    copyId_ = newId;
    try {
        return LoadCopy(newId);
    } catch (...) {
        TUndoManager* undo = objectSpace_.UndoManager();
        if (!undo || !undo->InTransaction()) RemoveCopy();
        throw;
    }
}

void TBoldObjectCopier::RemoveCopy() {
    if (copyId_ <= 0) return;
    const int id = copyId_;
    om::Object* copy = FetchObjectById(*objectSpace_.GetSystem(), id);
    if (copy) {
        // Its typo-sizes, their values and whatever the model made for it go with it.
        if (!copy->isDeleted()) copy->deleteObject();
        objectSpace_.UpdateDatabase();
    } else {
        // Rows that do not load as an object are deleted as they were written.
        TSqlTransaction transaction(objectSpace_.Database());
        for (const char* statement :
             {"DELETE FROM BOLD_OBJECT WHERE BOLD_ID IN (SELECT v.BOLD_ID FROM PROPVALUE v, TYPOSIZEVALUE t WHERE "
              "v.PROPHAVINGOBJECT = t.BOLD_ID AND t.SORTAMENT = ?)",
              "DELETE FROM PROPVALUE WHERE PROPHAVINGOBJECT IN (SELECT BOLD_ID FROM TYPOSIZEVALUE WHERE SORTAMENT = ?)",
              "DELETE FROM BOLD_OBJECT WHERE BOLD_ID IN (SELECT BOLD_ID FROM TYPOSIZEVALUE WHERE SORTAMENT = ?)",
              "DELETE FROM TYPOSIZEVALUE WHERE SORTAMENT = ?", "DELETE FROM SORTAMENT WHERE BOLD_ID = ?",
              "DELETE FROM BOLD_OBJECT WHERE BOLD_ID = ?"})
            ExecuteStatement(objectSpace_.Database(), QString::fromLatin1(statement), {id});
        transaction.Commit();
    }
    copyId_ = 0;
}

om::Object* TBoldObjectCopier::LoadCopy(int newId) {
    om::System* system = objectSpace_.GetSystem();
    om::Object* copy = FetchObjectById(*system, newId);
    if (!copy) throw EMaterialsError(QStringLiteral("Копия сортамента не найдена в базе данных."));
    // Lists read before the copy existed (its group's parts, its shape's sortaments, ...) take it in on next use.
    for (const om::MemberInfo* member : copy->classInfo().members) {
        if (member->kind != om::MemberKind::SingleLink || !member->persistent || !member->otherEnd) continue;
        if (member->otherEnd->kind != om::MemberKind::MultiLink) continue;
        if (om::Object* linked = copy->get(member->index).toObject())
            system->refetch(linked, *member->otherEnd);
    }
    // Completed as a new sortament (its designation pattern, a placeholder typo-size when it has none); the
    // identity and options written above stay as they are.
    const om::Value objectId = copy->get(u"objectID");
    const om::Value options = copy->get(u"options");
    copy->CompleteCreate();
    if (copy->get(u"objectID") != objectId) copy->set(u"objectID", objectId);
    if (copy->get(u"options") != options) copy->set(u"options", options);
    return copy;
}

}  // namespace materials

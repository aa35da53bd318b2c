// The data doctor's repair actions: applicability, access categories, names of sortament instances, and the two
// hidden ones.

#include "materials/admin/ApplyAbility.h"
#include "materials/foundation/QueryHelper.h"
#include "materials/admin/CompositeTools.h"
#include "materials/admin/DataDoctor.h"
#include "materials/admin/SchemaDialect.h"

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/AdminCategories.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/ModelCast.h"
#include "materials/space/CatalogPersistence.h"
#include "materials/space/ObjectSpace.h"
#include "materials/properties/Designations.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

namespace materials {

namespace dd_actions {

constexpr TResourceString rsPreparing{"Подготовка..."};
// Progress texts are registered under a section for each action, apart from the captions, which
// are translated in the section of the window.
const TResourceStringRegistration abilityTexts{"ToolsDataDoctorAbility", {&rsPreparing}};
constexpr TResourceString rsStep1{"Шаг 1"};
constexpr TResourceString rsStep2{"Шаг 2"};
const TResourceStringRegistration categoriesTexts{"ToolsDataDoctorCategories", {&rsStep1, &rsStep2}};
constexpr TResourceString rsCollecting{"Формирование списка"};
constexpr TResourceString rsNaming{"Формирование обозначений"};
const TResourceStringRegistration namesTexts{"ToolsDataDoctorSortamentExNames", {&rsCollecting, &rsNaming}};
constexpr TResourceString rsRunning{"Выполнение"};
const TResourceStringRegistration accountingTexts{"ToolsDataDoctor1C", {&rsRunning}};

// The result is returned by value, so callers loop over their own list and may delete or change
// objects while doing so.
std::vector<om::Object*> Objects(TObjectSpace& space, const QString& expression) {
    return TCatalogSpace::ObjectsOf(space.Evaluator()->Evaluate(expression));
}

// Forward-only mode has to be set before exec to take effect. The returned query stands before its
// first row, so the caller must call next() first; a failed statement throws with the database's
// error text.
QSqlQuery Select(TObjectSpace& space, const QString& sql) {
    QSqlQuery query(space.Database());
    query.setForwardOnly(true);
    if (!query.exec(sql)) throw EMaterialsError(DatabaseErrorText(query.lastError()));
    return query;
}

}  // namespace dd_actions


// ---- applicability ----

QString TDataDoctorActionAbility::GetCaption() const { return QStringLiteral("Проверка применяемости"); }

// Works in three passes: clear the marks everywhere, set the ability marks again from the
// materials that qualify, then set the composite marks again from the composites. Clearing has to
// come first, or a mark whose reason is gone would survive. The answers of Progress are not read,
// in keeping with stoppable_ staying false for this action.
bool TDataDoctorActionAbility::Execute() {
    TProgressIndicator& indicator = GetProgressIndicator();
    struct TClear {
        const char* cls;
        bool composite;
    };
    // The flag says whether the composite bit is cleared too, which concerns materials and their
    // groups. Progress counts classes, not objects: 13 steps, however many instances each has.
    static const TClear classes[] = {{"SortamentMaterial", false}, {"Material", true},        {"Sortament", false},
                                     {"MaterialGroup", true},      {"SortamentGroup", false}, {"Shape", false},
                                     {"ShapeGroup", false},        {"Processing", false},     {"ProcessingGroup", false},
                                     {"Gost_Mat", false},          {"Gost_Sort", false},      {"Gost_TU", false},
                                     {"GostGroup", false}};
    indicator.Start(int(std::size(classes)), Tr(dd_actions::rsPreparing));
    int done = 0;
    for (const TClear& c : classes) {
        for (om::Object* object : dd_actions::Objects(Space(), QString::fromLatin1(c.cls) + QStringLiteral(".allInstances"))) {
            SetOptionsBit(object, kAbilityBit, false);
            if (c.composite) SetOptionsBit(object, kCompositeBit, false);
        }
        indicator.Progress(++done);
    }
    indicator.Finish();
    TApplyAbilityList& list = GetApplyAbilityList();
    // Two sources feed the list: sortament materials with at least one instance whose options are
    // below 2 (0 and 1 pass, 2 does not), and materials whose ability is 1.
    for (const char* expression : {"SortamentMaterial.allInstances->select(sortamentEx->select(options<2)->notEmpty)",
                                   "Material.allInstances->select(ability=1)"})
        for (om::Object* object : dd_actions::Objects(Space(), QString::fromLatin1(expression))) list.AddMaterial(object, false);
    list.Apply(&indicator, true, false);
    TApplyCompositeVisibleList::MarkCompositeOwners(dd_actions::Objects(Space(), QStringLiteral("Composite.allInstances")));
    // All composites have just been gone through, so objects still waiting in the follow-up list
    // need no separate recomputation.
    GetApplyCompositeList().Clear();
    return true;
}

// ---- access categories ----

QString TDataDoctorActionCategories::GetCaption() const { return QStringLiteral("Проверка категорий"); }

// Deletes all reference objects, then adds them again by calling AddAdmCategoryHaving for each
// category a holder lists directly. The second step only adds, so the old references have to be
// gone before it. With neither references nor holders the progress indicator is not touched.
bool TDataDoctorActionCategories::Execute() {
    const std::vector<om::Object*> references = dd_actions::Objects(Space(), QStringLiteral("AccessCategoryObject.allInstances"));
    const std::vector<om::Object*> holders = dd_actions::Objects(Space(), QStringLiteral("HavingCategoryObject.allInstances"));
    if (references.empty() && holders.empty()) return true;
    TProgressIndicator& indicator = GetProgressIndicator();
    indicator.Start(int(references.size() + holders.size()), Tr(dd_actions::rsStep1));
    int deleted = 0;
    // Goes from the last to the first and checks each object just before deleting it, so one that
    // is already deleted is skipped but still counted as progress.
    for (auto it = references.rbegin(); it != references.rend(); ++it) {
        if (!(*it)->isDeleted()) (*it)->deleteObject();
        indicator.Progress(++deleted);
    }
    indicator.Finish();
    indicator.Start(int(holders.size()), Tr(dd_actions::rsStep2));
    int done = 0;
    for (om::Object* holder : holders) {
        if (!holder->isDeleted()) {
            auto* object = ModelCast<TSelectedAbleObject>(holder->get(u"businessClassesRoot").toObject());
            // The categories are copied before the loop, so additions made by AddAdmCategoryHaving
            // cannot disturb the iteration. A holder whose root is not a TSelectedAbleObject adds
            // nothing.
            const std::vector<om::Object*> categories = holder->list(u"admCategory").items();
            if (object)
                for (om::Object* category : categories)
                    if (auto* c = ModelCast<TAdmCategory>(category)) AddAdmCategoryHaving(object, c, true);
        }
        indicator.Progress(++done);
    }
    indicator.Finish();
    return true;
}

// ---- names of sortament instances ----

TDataDoctorActionSortamentExNames::TDataDoctorActionSortamentExNames(TDataDoctorActions& owner)
    : TDataDoctorAction(owner) {
    // Enables the Stop button while this action runs. Execute keeps its side by reading the answer
    // of Progress in the naming loop.
    stoppable_ = true;
    RefreshMain = [this](bool) {
        if (Space().OnRepaintClient) Space().OnRepaintClient();
    };
}

QString TDataDoctorActionSortamentExNames::GetCaption() const {
    return QStringLiteral("Синхронизация обозначений экземпляров сортаментов");
}

// Collects all ids with plain SQL, loads the objects together, then names them one at a time.
// Nothing is saved here: the new names stay in the model until Run saves after this method
// returns, and that includes the names set before a stop.
bool TDataDoctorActionSortamentExNames::Execute() {
    TProgressIndicator& indicator = GetProgressIndicator();
    TObjectSpace& space = Space();
    // The table and its id column as the database spells them.
    TSchemaDialect dialect(space.Database());
    const QString table = dialect.QuoteTable(QStringLiteral("SORTAMENTEX"));
    const QString id = dialect.QuoteColumn(QStringLiteral("SORTAMENTEX"), QStringLiteral("BOLD_ID"));
    // The count only scales the first progress step and reserves memory. The naming step uses the
    // number of ids really read, so a table that changes between the two queries does no harm.
    int total = 0;
    {
        QSqlQuery count = dd_actions::Select(space, QStringLiteral("select count(*) from %1").arg(table));
        if (count.next()) total = count.value(0).toInt();
    }
    indicator.Start(total, Tr(dd_actions::rsCollecting));
    std::vector<qint64> ids;
    ids.reserve(size_t(total));
    collected_ = 0;
    {
        QSqlQuery query = dd_actions::Select(space, QStringLiteral("select %1 from %2").arg(id, table));
        while (query.next()) {
            ids.push_back(query.value(0).toLongLong());
            indicator.Progress(++collected_);
        }
    }
    indicator.Finish();
    const bool coarse = indicator.Coarse();
    indicator.SetCoarse(false);
    // Puts the shared indicator's setting back if something below throws. The normal path restores
    // it earlier, before the final refresh, and the guard then only repeats the same value.
    const auto restore = qScopeGuard([&] { indicator.SetCoarse(coarse); });
    // The instances are read together before they are named.
    if (space.Persistence()) space.Persistence()->ObjectsByIds(ids);
    indicator.Start(int(ids.size()), Tr(dd_actions::rsNaming));
    bool result = true;
    TDesignationPlanScope plans;
    for (size_t i = 0; i < ids.size(); ++i) {
        // The designation is built before set is called, so a failure while building it leaves the
        // old name in place. An id without a live object is passed over, and both cases still
        // count as progress.
        try {
            if (om::Object* object = LiveObjectById(space, ids[i]))
                object->set(u"name", BuildDesignation(object, dmPlain));
        } catch (const std::exception&) {
            // One instance that cannot be named does not stop the others.
        }
        // The first instance triggers a refresh as well: 5000 ids give quick refreshes at indexes
        // 0, 2000 and 4000, and the full one follows after the loop.
        if (i % 2000 == 0 && RefreshMain) RefreshMain(true);
        // Reports i + 1, so the last instance reaches the full count. A confirmed stop returns
        // false, which ends the run and leaves the action not done; a later start goes through all
        // instances again from the beginning.
        if (!indicator.Progress(int(i) + 1)) {
            result = false;
            break;
        }
    }
    indicator.Finish();
    indicator.SetCoarse(coarse);
    if (RefreshMain) RefreshMain(false);
    return result;
}

// ---- the hidden ones ----

QString TDataDoctorActionLegacyData::GetCaption() const {
    // Returned untranslated like the other captions; Caption() passes it to Tr, so a change of
    // wording here also changes the text that is looked up.
    return QStringLiteral("Внешний классификатор. Проверка и синхронизация");
}

QString TDataDoctorAction1C::GetCaption() const { return QStringLiteral("Интеграция с 1С. Синхронизация"); }

}  // namespace materials

#include "materials/catalog/sortament/RenameSortamentEx.h"

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/forms/FormManager.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/ProgressIndicator.h"
#include "materials/foundation/QueryHelper.h"
#include "materials/sql/CatalogDatabase.h"

#include "platform/objectmodel/System.h"
#include "platform/objectmodel/ocl/Interpreter.h"
#include "platform/objectmodel/ocl/RuntimeModel.h"

#include <QAtomicInt>

#include <algorithm>
#include <optional>

namespace materials {

namespace {

// The domain "Свойства для обозначений".
const QString kDesignationDomainId = QStringLiteral("{6F7EA94B-E080-5541-9B20-000420C60FC3}");

const om::MemberInfo* memberOf(const om::Object* object, QStringView name) {
    return object ? object->classInfo().member(name) : nullptr;
}

bool modified(const om::Object* object, QStringView name) {
    // A member set on a new object, or changed since the object was read or saved.
    const om::MemberInfo* member = memberOf(object, name);
    return member && object->memberState(member->index) == om::PersistenceState::Modified;
}

bool flag(om::Object* object, QStringView name) {
    if (!object || !memberOf(object, name)) return false;
    return object->get(name).toBool();
}

// Without unsaved changes of its own.
bool isClean(const om::Object* object) {
    return object->persistenceState() == om::PersistenceState::Current && !object->isNew();
}

// The stored attributes are read again from the database on their next use (a changed one keeps its value).
void invalidateStored(om::Object* object) {
    om::System& system = object->objectSystem();
    for (const om::MemberInfo* member : object->classInfo().members)
        if (member->persistent && !member->isRole()) system.refetch(object, *member);
}

// The condition of a sortament's or a material's selection from the members that changed, in order.
QString changedCondition(om::Object* object, std::initializer_list<std::pair<const char16_t*, const char*>> parts) {
    QString text;
    for (const auto& [member, condition] : parts)
        if (modified(object, member)) text += QStringLiteral("or(") + QLatin1String(condition) + QLatin1Char(')');
    return text.mid(2);
}

}  // namespace

// Takes deleted instances out of the list before they may be freed.
class TRenameSortamentExList::TDeletionWatch : public om::SystemObserver {
public:
    explicit TDeletionWatch(TRenameSortamentExList& list) : list_(list) {}
    void objectDeleted(om::Object& object) override { list_.Remove(&object); }

private:
    TRenameSortamentExList& list_;
};

TRenameSortamentExList::TRenameSortamentExList() : watch_(std::make_unique<TDeletionWatch>(*this)) {
    static QAtomicInt serial;
    connectionName_ = QStringLiteral("RenameSortamentEx%1").arg(serial.fetchAndAddRelaxed(1));
}

TRenameSortamentExList::~TRenameSortamentExList() {
    // It lets go of the objects without touching them or their system.
    Forget();
    database_ = QSqlDatabase();
    CloseCatalogDatabase(connectionName_);
}

void TRenameSortamentExList::Watch(om::System& system) {
    if (watched_ == &system) return;
    Unwatch();
    system.addObserver(watch_.get());
    watched_ = &system;
}

void TRenameSortamentExList::Unwatch() {
    if (watched_) watched_->removeObserver(watch_.get());
    watched_ = nullptr;
}

void TRenameSortamentExList::Add(om::Object* instance) {
    if (!instance || instance->isDeleted() || !instance->isA(u"SortamentEx") || marked_.count(instance)) return;
    // The list holds the objects of one system: those of another (a reloaded catalog) start it afresh.
    if (watched_ && watched_ != &instance->objectSystem()) Forget();
    Watch(instance->objectSystem());
    marked_.insert(instance);
    items_.push_back(instance);
}

void TRenameSortamentExList::AddByExpression(om::Object* object, const QString& expression) {
    if (!object) return;
    om::ocl::RuntimeModel model(object->objectSystem());
    om::ocl::Interpreter interpreter(model);
    const om::ocl::Value result = interpreter.evaluate(expression, om::ocl::RuntimeModel::value(object));
    for (om::Object* instance : TCatalogSpace::ObjectsOf(result)) Add(instance);
}

void TRenameSortamentExList::CollectAffected(om::Object* object, bool force) {
    if (!object) return;
    const bool configKey = object->isA(u"ConfigKey");
    if (object->isDeleted() && !force && !configKey) return;
    const auto when = [force](bool condition) { return force || condition; };

    if (object->isA(u"SortamentEx")) {
        om::Object* pattern = LinkOf(object, u"dpGost_TU");
        if (when(modified(object, u"code") && pattern && flag(pattern, u"hasSortamentExCode"))) Add(object);
    } else if (object->isA(u"DesignationPattern")) {
        om::Object* owner = LinkOf(object, u"owner");
        if (owner && owner->isA(u"GOST_TU") && when(modified(object, u"options") || modified(object, u"fieldDef")))
            AddByExpression(object, QStringLiteral("owner.safeCast(GOST_TU).sortamentMaterial.sortamentEx"));
    } else if (object->isA(u"FieldDef")) {
        om::Object* pattern = LinkOf(object, u"designationPattern");
        om::Object* owner = LinkOf(pattern, u"owner");
        if (!pattern || !owner || !owner->isA(u"GOST_TU")) return;
        bool changed = false;
        for (const char16_t* member : {u"nativeNumb", u"expression", u"prefix", u"options", u"alignment", u"measurementUnit"})
            changed = changed || modified(object, member);
        if (!when(changed)) return;
        if (!pattern->isNew()) {
            try {
                invalidateStored(pattern);
            } catch (...) {
                // the pattern is then read as it stands
            }
        }
        AddByExpression(object, QStringLiteral("designationPattern.owner.safeCast(GOST_TU).sortamentMaterial.sortamentEx"));
    } else if (object->isA(u"PropValue")) {
        om::Object* owner = LinkOf(object, u"propHavingObject");
        if (owner && owner->isA(u"SortamentEx") && when(!isClean(object))) Add(owner);
    } else if (object->isA(u"TypoSizeValue")) {
        if (when(modified(object, u"itemValue")))
            AddByExpression(object, QStringLiteral("sortamentEx->select(gost_tu.designationPattern.hasTypoSizeValue)"));
    } else if (object->isA(u"Sortament")) {
        // Forced collection has no selection of its own: it follows the changed members too.
        const QString condition = changedCondition(object, {{u"name", "gost_tu.designationPattern.hasSortamentName"},
                                                            {u"gost_SORT", "gost_tu.designationPattern.hasGostSortName"},
                                                            {u"shape", "gost_tu.designationPattern.hasShapeName"}});
        if (!condition.isEmpty())
            AddByExpression(object, QStringLiteral("sortamentMaterial.sortamentEx->select(%1)").arg(condition));
    } else if (object->isA(u"GOST")) {
        if (when(modified(object, u"name")))
            AddByExpression(object, QStringLiteral(
                "(gost_Sort.sortament.sortamentMaterial.sortamentEx->select(gost_TU.designationPattern.hasGostSortName))"
                "->union(gost_Mat.material.sortamentMaterial.sortamentEx->select(gost_TU.designationPattern.hasGostMatName))"
                "->union(if gost_TU.designationPattern.hasGostTUName then gost_TU.sortamentMaterial.sortamentEx "
                "else SortamentEx.emptyList endif)"));
    } else if (object->isA(u"GOST_Proxy")) {
        if (!force) return;
        if (object->isA(u"GOST_SORT"))
            AddByExpression(object, QStringLiteral(
                "sortament.sortamentMaterial.sortamentEx->select(gost_TU.designationPattern.hasGostSortName)"));
        else if (object->isA(u"GOST_Mat"))
            AddByExpression(object, QStringLiteral(
                "material.sortamentMaterial.sortamentEx->select(gost_TU.designationPattern.hasGostMatName)"));
    } else if (object->isA(u"Shape")) {
        if (when(modified(object, u"name")))
            AddByExpression(object, QStringLiteral(
                "sortament.sortamentMaterial.sortamentEx->select(gost_tu.designationPattern.hasShapeName)"));
    } else if (object->isA(u"Material")) {
        const QString condition = changedCondition(object, {{u"name", "gost_tu.designationPattern.hasMatName"},
                                                            {u"gost_Mat", "gost_tu.designationPattern.hasGostMatName"}});
        if (!condition.isEmpty())
            AddByExpression(object, QStringLiteral("sortamentMaterial.sortamentEx->select(%1)").arg(condition));
    } else if (object->isA(u"SortamentMaterial")) {
        if (when(modified(object, u"gost_TU")))
            AddByExpression(object, QStringLiteral("sortamentEx->select(gost_tu.designationPattern.hasGostTUName)"));
    } else if (object->isA(u"PropDefEnumItem")) {
        bool applies = force;
        if (!applies) {
            om::Object* domain = LinkOf(LinkOf(object, u"propDef"), u"propDefDomain");
            applies = domain && TextOf(domain, u"objectID") == kDesignationDomainId;
            if (applies) {
                om::ocl::RuntimeModel model(object->objectSystem());
                om::ocl::Interpreter interpreter(model);
                applies = interpreter.evaluate(QStringLiteral("propValue->notEmpty"), om::ocl::RuntimeModel::value(object)).toBool();
            }
        }
        if (applies)
            AddByExpression(object, QStringLiteral(
                "(propValue.propHavingObject->filterOnType(SortamentEx))->intersection("
                "propDef.fieldDefs.designationPattern.owner->filterOnType(GOST_TU).sortamentMaterial.sortamentEx)"));
    } else if (configKey) {
        if (!WatchMaskKeys) return;
        const bool keyChanged = object->isDeleted() || object->isNew() || modified(object, u"id");
        if (!when(keyChanged && TextOf(object, u"data") == QLatin1String("dpmask"))) return;
        om::ocl::RuntimeModel model(object->objectSystem());
        om::ocl::Interpreter interpreter(model);
        const om::ocl::Value result = interpreter.evaluate(
            QStringLiteral("FieldDef.allInstances->select(masked).designationPattern.owner->filterOnType(Gost_TU).sortamentEx"),
            om::ocl::Value());
        for (om::Object* instance : TCatalogSpace::ObjectsOf(result)) Add(instance);
    }
}

void TRenameSortamentExList::ApplyRenames(TCustomProgressIndicator* indicator) {
    if (items_.empty()) return;
    if (indicator)
        indicator->Start(int(items_.size()), Tr(QStringLiteral("Синхронизация обозначений экземпляров сортаментов..."),
                                                QStringLiteral("TRenameSortamentExList")));
    TCursorScope cursor;
    const bool direct = DirectWrite && OpenConnection();
    std::optional<TSqlQuery> query;
    std::optional<TSqlTransaction> transaction;
    // PostgreSQL ends a transaction at its first failing statement: each instance's statement gets a savepoint.
    const bool savepoints = direct && ProviderKindOf(database_) == pkPostgreSQL;
    if (direct) {
        query.emplace(database_);
        PrepareQuery(*query, QStringLiteral("UPDATE SORTAMENTEX SET NAME = :NAME WHERE BOLD_ID = :BOLD_ID"));
        AddQueryParam(*query, QStringLiteral("NAME"), ftString, 0);
        AddQueryParam(*query, QStringLiteral("BOLD_ID"), ftInteger, 0);
        // One transaction for the run: a statement a transaction is slow on a file catalog.
        transaction.emplace(database_);
    }
    // Written by SQL: read again once the names are committed.
    std::vector<std::pair<om::Object*, QString>> written;
    // Cleared or deleted instances leave the list while it runs: the run goes over a copy and skips them.
    const std::vector<om::Object*> instances = items_;
    int done = 0;
    // The members by index, looked up once for each class met.
    om::MemberIndex derivedNameMember(u"derivedName"), nameMember(u"name");
    for (om::Object* instance : instances) {
        try {
            if (marked_.count(instance) && !instance->isDeleted()) {
                const int derivedNameIndex = derivedNameMember.in(*instance);
                const int nameIndex = nameMember.in(*instance);
                const QString text = StoredNameOf(instance->get(derivedNameIndex).toString());
                const bool clean = isClean(instance);
                bool gone = false;
                if (instance->get(nameIndex).toString() != text) {
                    if (direct && clean) {
                        std::optional<TSqlTransaction> savepoint;
                        if (savepoints) savepoint.emplace(database_);
                        query->Param(0).Value = text;
                        query->Param(1).Value = instance->dbId();
                        const int rows = query->ExecSQL();
                        if (savepoint) savepoint->Commit();
                        // No row: another session deleted the instance meanwhile. It is not renamed, and it keeps
                        // in memory what it holds, there being nothing left to read it from.
                        if (rows == 0) gone = true;
                        else written.emplace_back(instance, text);
                    } else {
                        instance->set(nameIndex, text);
                    }
                }
                // A clean instance leaves memory (its attributes are read again on next use), so that a run over
                // the whole catalog does not hold every instance it handled.
                if (direct && clean && !gone) instance->objectSystem().unloadObject(instance);
            }
        } catch (...) {
            // this instance keeps its name; the others are renamed
        }
        ++done;
        if (indicator) indicator->Progress(done);
    }
    if (transaction) {
        bool committed = true;
        try {
            transaction->Commit();
        } catch (...) {
            committed = false;
        }
        // A commit that failed may still hold the transaction and its locks (SQLite keeps them after a busy
        // commit); they go before the names are set through the model, which reads the rows first.
        if (!committed) {
            try {
                transaction->Rollback();
            } catch (...) {
            }
            transaction.reset();
        }
        for (const auto& [instance, text] : written) {
            if (!marked_.count(instance) || instance->isDeleted()) continue;
            try {
                om::System& system = instance->objectSystem();
                const om::MemberInfo& name = instance->memberInfo(u"name");
                // A name read again before the commit holds the old text: it is read once more.
                if (instance->memberState(name.index) == om::PersistenceState::Current) system.refetch(instance, name);
                // Names the catalog did not take go with the next save instead.
                if (!committed) instance->set(u"name", text);
            } catch (...) {
            }
        }
    }
    if (indicator) indicator->Finish();
}

void TRenameSortamentExList::SetConnection(const TConnectionParams& connection) {
    if (connection.Text == connection_.Text && !openFailed_) return;
    database_ = QSqlDatabase();
    CloseCatalogDatabase(connectionName_);
    connection_ = connection;
    openFailed_ = false;
}

bool TRenameSortamentExList::OpenConnection() {
    if (database_.isOpen()) return true;
    if (connection_.Text.isEmpty() || openFailed_) return false;
    try {
        database_ = OpenCatalogDatabase(connection_, connectionName_);
        return true;
    } catch (const EMaterialsError&) {
        openFailed_ = true;
        return false;
    }
}

void TRenameSortamentExList::Clear() {
    Unwatch();
    items_.clear();
    marked_.clear();
}

void TRenameSortamentExList::Forget() {
    watched_ = nullptr;
    items_.clear();
    marked_.clear();
}

void TRenameSortamentExList::Remove(om::Object* instance) {
    if (!marked_.erase(instance)) return;
    items_.erase(std::remove(items_.begin(), items_.end(), instance), items_.end());
}

TRenameSortamentExList& RenameSortamentExList() {
    // Never destroyed: at the program's exit the database drivers may be gone before any static would be.
    static TRenameSortamentExList* list = new TRenameSortamentExList;
    return *list;
}

}  // namespace materials

#include "materials/space/ObjectSpace.h"

#include "materials/foundation/QueryHelper.h"
#include "materials/foundation/CommonDefs.h"
#include "materials/foundation/ConnectionString.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/Tracer.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/ClassCaptions.h"
#include "materials/services/RegistryConfig.h"
#include "materials/services/UndoManager.h"
#include "materials/services/UserConfig.h"
#include "materials/space/CoreObject.h"
#include "materials/sql/CatalogDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <utility>

namespace materials {

const std::array<TPropDefDomainFix, 5> kPropDefDomains = {{
    {"Общие свойства", "{BD749880-201D-5E53-99D9-F9C7D29DD402}"},
    {"Свойства сортаментов", "{143670E2-D21D-50CB-AF23-8F0684E13AC1}"},
    {"Свойства для обозначений", "{6F7EA94B-E080-5541-9B20-000420C60FC3}"},
    {"Свойства покрытий", "{F65FF51B-C0C5-5066-A08A-ABFAE0FBBF63}"},
    {"Свойства производителей/поставщиков", "{90E2721E-1E07-524D-9EBD-69866602B886}"},
}};

namespace {

std::vector<TObjectSpace*>& Registry() {
    static std::vector<TObjectSpace*> spaces;
    return spaces;
}


}  // namespace

const std::vector<TObjectSpace*>& ObjectSpaces() { return Registry(); }

TObjectSpace* GetObjectSpace(const om::System* system) {
    auto& spaces = Registry();
    if (!system) return spaces.empty() ? nullptr : spaces.front();
    for (TObjectSpace* s : spaces)
        if (s->GetSystem() == system) return s;
    return nullptr;
}

TObjectSpace* GetObjectSpace(const om::Object* object) {
    return object ? GetObjectSpace(&object->objectSystem()) : GetObjectSpace();
}

TUndoManager* GetUndoManager(const om::Object* object) {
    TObjectSpace* space = GetObjectSpace(object);
    return space ? space->UndoManager() : nullptr;
}

TObjectSpace::TObjectSpace()
    : instanceId_(QUuid::createUuid().toString(QUuid::WithBraces).toUpper()),
      treeManager_(this),
      fetcher_(this) {
    connectionName_ = QStringLiteral("objectspace-") + instanceId_;
    RunDatabaseUpdate = [](TObjectSpace& space) {
        const int version = GetDatabaseVersion(space.Database());
        if (version > 132)
            GetCoreObject().SetError(Translate(QStringLiteral("Данная версия базы данных не поддерживается.")), false);
        return false;
    };
    UserAccountName = [] { return GetCurrentUserName().left(128); };
    const QString tool = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("materials-config"));
    if (QCoreApplication::instance() && QFileInfo(tool).isExecutable()) ConfigurationToolPath = tool;
    auto& spaces = Registry();
    if (std::find(spaces.begin(), spaces.end(), this) == spaces.end()) spaces.push_back(this);
}

TObjectSpace::~TObjectSpace() {
    // The program's close path saves while its windows stand (SaveBeforeClose); what is still pending here is
    // saved now, and a failure is told (a box when one can be shown, the trace log always) before it is dropped.
    QString failure;
    try {
        Release(true, !discardOnClose_);
    } catch (const EMaterialsError& e) {
        failure = e.Message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty()) {
        const QString text = Translate(QStringLiteral("Изменения не сохранены в базе данных:")) + u'\n' + failure;
        GetTracer().WriteFailureOrWarn(QStringLiteral("TObjectSpace.Disconnect"), failure);
        GetCoreObject().SetError(text, false);
    }
    Teardown();
    auto& spaces = Registry();
    spaces.erase(std::remove(spaces.begin(), spaces.end(), this), spaces.end());
    // Reports made while the program ran are thrown away with their folder.
    QDir(QDir(QDir::tempPath()).filePath(QStringLiteral("MaterialsReports"))).removeRecursively();
}

QString TObjectSpace::Translate(const QString& text) { return Tr(text, QStringLiteral("_ObjectSpace")); }

void TObjectSpace::ReportConnectionError(const QString& message, int status) {
    TCoreObject& core = GetCoreObject();
    core.SetErrorCode(status);
    // The box names the catalog by its place, never by its string (whose password it would show).
    const QString text = message.startsWith(QString::fromUtf16(kConnectionErrorLead))
                             ? message
                             : ConnectionErrorText(connection_, message);
    core.SetError(Translate(text), true);
}

void TObjectSpace::RefuseWhenActive() const {
    if (IsActive())
        throw EMaterialsError(Translate(QStringLiteral("Объектное пространство уже подключено к базе данных.")));
}

bool TObjectSpace::Connect() {
    // Reconnecting goes through Reload, which makes the windows let go of the objects first.
    RefuseWhenActive();
    ready_ = false;
    if (!connectionSet_) connection_ = ReadConnectionString(GetConnectionString());
    if (connection_.IsEmpty()) {
        TCoreObject& core = GetCoreObject();
        core.SetErrorCode(ceConnection);
        core.SetError(Translate(QStringLiteral(
                          "Не настроено соединение с базой данных.\nОбратитесь к администратору баз данных.")),
                      true);
        return false;
    }
    if (!CheckCatalogFile() || !OpenConnection() || !PrepareCatalog() || !CheckDatabaseVersion()) return false;
    // The connection opened here goes with a failed activation.
    if (!Activate()) {
        Teardown();
        return false;
    }
    // The fixed objects are the first reads of the catalog's tables: one that fails (a damaged catalog) fails the
    // connection like the activation, with the catalog and the reason told, and nothing of the model stays.
    try {
        return AfterActivate();
    } catch (const std::exception& e) {
        Teardown();
        ReportConnectionError(ErrorMessageOf(e), ceActivation);
        return false;
    }
}

void TObjectSpace::SetConnection(TConnectionParams connection) {
    connection_ = std::move(connection);
    connectionSet_ = true;
}

bool TObjectSpace::RefuseCatalog(const EMaterialsError& error) {
    TCoreObject& core = GetCoreObject();
    core.SetErrorCode(ceConnection);
    core.SetError(error.Message(), true);
    return false;
}

bool TObjectSpace::CheckCatalogFile() {
    if (!Preparation) return true;
    try {
        materials::CheckCatalogFile(connection_, *Preparation);
        return true;
    } catch (const EMaterialsError& e) {
        return RefuseCatalog(e);
    }
}

bool TObjectSpace::PrepareCatalog() {
    if (!Preparation) return true;
    try {
        TCatalogPreparation preparation = *Preparation;
        if (!preparation.CreateSchema) {
            if (!mapping_) mapping_ = std::make_shared<TCatalogMapping>(BusinessTypeSystem());
            preparation.CreateSchema = [mapping = mapping_](const QSqlDatabase& database) {
                CreateCatalogSchema(database, *mapping);
            };
        }
        materials::PrepareCatalog(database_, connection_, preparation);
        return true;
    } catch (const EMaterialsError& e) {
        Teardown();
        return RefuseCatalog(e);
    }
}

bool TObjectSpace::OpenConnection() {
    try {
        database_ = OpenCatalogDatabase(connection_, connectionName_);
        return true;
    } catch (const EMaterialsError& e) {
        database_ = QSqlDatabase();
        ReportConnectionError(e.Message(), ceConnection);
        // The configuration program, by its absolute path only; nothing is looked up on the search path.
        if (!GetCoreObject().Automation() && !ConfigurationToolPath.isEmpty() &&
            QFileInfo(ConfigurationToolPath).isAbsolute())
            QProcess::startDetached(ConfigurationToolPath, {});
        return false;
    }
}

bool TObjectSpace::CheckDatabaseVersion() {
    ready_ = false;
    const int version = GetDatabaseVersion(database_);
    // A database newer than the program is refused in every start mode: the program would not know its tables.
    if (version > kCurrentDatabaseVersion) {
        GetCoreObject().SetError(
            Translate(QStringLiteral("Версия базы данных (%1) новее версии программы (%2).\nОбновите программу."))
                .arg(version / 100.0, 0, 'f', 1)
                .arg(kCurrentDatabaseVersion / 100.0, 0, 'f', 1),
            true);
        return false;
    }
    if (GetCoreObject().Automation()) {
        ready_ = true;
        return true;
    }
    bool result = version == kCurrentDatabaseVersion;
    if (!result && CheckWriteAccess()) result = RunDatabaseUpdate && RunDatabaseUpdate(*this);
    if (result) ready_ = true;
    return result;
}

bool TObjectSpace::CheckWriteAccess() {
    QString reason;
    bool rights = false;
    if (ProbeWriteAccess(&reason, &rights)) return true;
    // A full disk is no missing right: the user is told what the database said, and which catalog it is.
    const QString place = CatalogPlace(connection_);
    QString lead = rights ? Translate(QStringLiteral("Отсутствуют права на запись в базу данных."))
                          : Translate(QStringLiteral("Запись в базу данных невозможна."));
    if (!place.isEmpty()) lead.insert(lead.size() - 1, QStringLiteral(" (%1)").arg(place));
    if (database_.isOpen()) GetCoreObject().SetError(lead + u'\n' + reason, false);
    return false;
}

bool TObjectSpace::ProbeWriteAccess(QString* reason, bool* rights) {
    if (rights) *rights = false;
    if (!database_.isOpen()) return false;
    try {
        QSqlQuery probe(database_);
        probe.setForwardOnly(true);
        if (!probe.exec(QStringLiteral("SELECT * FROM VERSION"))) throw EMaterialsError(DatabaseErrorText(probe.lastError()));
        const bool hasId = probe.record().indexOf(QStringLiteral("ID")) >= 0;
        const bool hasType = probe.record().indexOf(QStringLiteral("BOLD_TYPE")) >= 0;
        probe.finish();
        TSqlTransaction transaction(database_);  // never committed: the probe changes nothing
        if (hasId)
            ExecuteStatement(database_, QStringLiteral("INSERT INTO VERSION (ID, DATA) VALUES (?, ?)"),
                             {instanceId_, instanceId_});
        // The older layout is a model table: its class column may not be empty, and its row's id is taken (no
        // object has a negative id).
        else if (hasType)
            ExecuteStatement(database_, QStringLiteral("INSERT INTO VERSION (BOLD_ID, BOLD_TYPE) VALUES (-1, 0)"));
        else
            ExecuteStatement(database_, QStringLiteral("INSERT INTO VERSION (BOLD_ID) VALUES (1)"));
        transaction.Rollback();
        return true;
    } catch (const EDatabaseError& e) {
        if (reason) *reason = e.Message();
        if (rights) *rights = IsWriteRightsRefusal(e.Code());
        return false;
    } catch (const EMaterialsError& e) {
        if (reason) *reason = e.Message();
        return false;
    }
}

bool TObjectSpace::IsCatalogChange(om::Object* object) const {
    if (!readOnly_) return true;
    if (startChanges_.count(object)) return false;
    for (const char16_t* settings : {u"UserConfig", u"ConfigKey", u"SelRoot"})
        if (object->isA(QStringView(settings))) return false;
    return true;
}

bool TObjectSpace::HasCatalogChanges() const {
    if (!system_) return false;
    bool found = false;
    system_->forEachDirty([&](om::Object* object) { found = found || IsCatalogChange(object); });
    return found;
}

bool TObjectSpace::Activate() {
    RefuseWhenActive();
    // After a Disconnect (the database update reactivates this way) the connection opens again first.
    // A failure closes only a connection opened here: an open one may carry its owner's transaction.
    const bool opensConnection = !database_.isOpen();
    if (opensConnection && !OpenConnection()) return false;
    try {
        if (!mapping_) mapping_ = std::make_shared<TCatalogMapping>(BusinessTypeSystem());
        system_ = CreateBusinessSystem();
        persistence_ = std::make_unique<TCatalogPersistence>(*system_, database_, mapping_);
        evaluator_ = std::make_unique<TCatalogEvaluator>(*system_, *persistence_);
        SetObjectFetcher(*system_, this);
        return true;
    } catch (const std::exception& e) {
        const QString message =
            dynamic_cast<const EMaterialsError*>(&e) ? static_cast<const EMaterialsError&>(e).Message()
            : dynamic_cast<const om::Error*>(&e)     ? static_cast<const om::Error&>(e).message()
                                                     : QString::fromUtf8(e.what());
        Teardown(opensConnection);
        ReportConnectionError(message, ceActivation);
        return false;
    }
}

om::Object* TObjectSpace::FindOrCreate(const char16_t* className, const char16_t* attribute, const QString& value) {
    const om::ClassInfo& cls = *system_->typeSystem().classInfo(QStringView(className));
    const std::vector<om::Object*> found =
        persistence_->FindByAttribute(cls, *cls.member(QStringView(attribute)), om::Value(value));
    if (!found.empty()) return found.front();
    om::Object* o = system_->create(cls);
    o->set(QStringView(attribute), value);
    return o;
}

bool TObjectSpace::AfterActivate() {
    // Once per activation: a second run would replace the undo and measurement managers under their users.
    if (undo_) throw EMaterialsError(Translate(QStringLiteral("Объектное пространство уже подключено к базе данных.")));
    // The fixed objects are looked for and, on a new catalog, made and saved by one process at a time: a second
    // program started at the same moment waits here and then finds them.
    // Whether the user may write the catalog, asked before the lock: a probe inside the lock's transaction leaves
    // the page it touched to be written back and synced with the lock's commit at every start, though nothing
    // changed.
    const bool writable = ProbeWriteAccess(nullptr);
    std::optional<TCatalogLock> lock;
    try {
        lock.emplace(database_);
    } catch (const EMaterialsError& e) {
        ReportConnectionError(e.Message(), ceActivation);
        return false;
    }
    // 1-2: the undo manager, writing through this object space.
    undo_ = std::make_unique<TUndoManager>(QStringLiteral("CustomDummy"));
    undo_->SetSystemHandle(system_.get(), this);
    undo_->OnChange = [this](TUndoManager&, quint8 kind) { UndoManagerChanged(kind); };
    undo_->UnsavedChanges = [this] { return PendingChangesText(); };
    // 3: units; a catalogue out of reach is reported once and activation goes on without units.
    measurement_ = std::make_unique<TMeasurementManager>(*system_, persistence_.get(), UnitsCatalogue);
    // A reload (the demo catalog, the update window) activates again: the same failure is not told twice.
    if (!measurement_->IsConnected() && !measurement_->ErrorText().isEmpty() &&
        measurement_->ErrorText() != unitsErrorTold_) {
        unitsErrorTold_ = measurement_->ErrorText();
        GetCoreObject().SetError(unitsErrorTold_, false);
    }
    // The units' objects are stored with the catalog: made now, under the lock, and saved with the fixed objects,
    // so that programs started at once on a new catalog make each of them once.
    if (measurement_->IsConnected()) {
        persistence_->LoadExtent(*system_->typeSystem().classInfo(u"MeasurementEntity"));
        persistence_->LoadExtent(*system_->typeSystem().classInfo(u"MeasurementUnit"));
    }
    // 4: the single classification dispatcher.
    {
        const std::vector<om::Object*> all =
            persistence_->LoadExtent(*system_->typeSystem().classInfo(u"ClassificationDispatcher"));
        dispatcher_ = all.empty() ? system_->create(u"ClassificationDispatcher") : all.front();
        // Its engine, with every enabled library opened.
        classifier_ = std::make_unique<TClassificationEngine>(*system_, persistence_.get(), *dispatcher_);
        if (!ClassifierLibraryFolder.isEmpty()) classifier_->LibraryFolder = ClassifierLibraryFolder;
        classifier_->OpenLibraries();
    }
    // 5, 7: the system-wide and the user's configuration.
    sysConfig_ = materials::GetUserConfig(*system_, QString::fromLatin1(kSysConfigId));
    userName_ = UserAccountName ? UserAccountName() : QString();
    userConfig_ = materials::GetUserConfig(*system_, userName_);
    TRegistryConfigSource source;
    source.System = system_.get();
    source.CurrentUserConfig = [this] { return userConfig_; };
    source.SystemConfig = [this] { return sysConfig_; };
    source.Flush = [this] { UpdateDatabase(); };
    SetRegistryConfigSource(source);
    // 8: the user's status images.
    drawing_.SetConfig(userConfig_);
    try {
        drawing_.LoadFromRegistry(*GetRegistryConfig());
    } catch (const EMaterialsError&) {
        drawing_.ResetToDefaults();
    }
    // 9
    if (const om::MemberInfo* current = userConfig_->classInfo().member(u"isCurrent"))
        userConfig_->set(current->index, true);
    // 10: the fixed property-definition domains.
    for (size_t kind = 0; kind < kPropDefDomains.size(); ++kind) {
        om::Object* domain = FindOrCreate(u"PropDefDomain", u"objectID",
                                          GuidToIdentifier(QString::fromLatin1(kPropDefDomains[kind].Guid)));
        domain->set(u"name", Translate(QString::fromUtf8(kPropDefDomains[kind].Name)));
        domains_[kind] = domain;
    }
    // 11: the designation-pattern masks.
    if (om::Object* masks = GetUserConfigKey(sysConfig_, QStringLiteral("designationPatternMasks"), QString()))
        for (om::Object* part : masks->list(u"parts").items()) part->set(u"data", QStringLiteral("dpmask"));
    // 12: other subsystems.
    if (OnActivate) OnActivate(*this);
    // 13: what the start made is saved; a catalog that refuses writes keeps it in memory (a user it does not know
    // yet reads a shared read-only catalog with his configuration made here, never stored).
    readOnly_ = !writable;
    if (readOnly_) {
        system_->forEachDirty([this](om::Object* object) { startChanges_.insert(object); });
        // Nothing was written: the lock lets go without a commit. A probe refused on a full disk has made the
        // database take the whole transaction back already, and a commit would fail as a save that never was.
        lock.reset();
    } else {
        undo_->UpdateDatabase();
        lock->Commit();
    }
    // 14
    classMap_.clear();
    {
        QSqlQuery query = persistence_->Select(QStringLiteral("SELECT * FROM BOLD_TYPE"));
        const QSqlRecord record = query.record();
        const int name = record.indexOf(QStringLiteral("CLASSNAME"));
        const int code = record.indexOf(QStringLiteral("BOLD_TYPE"));
        while (query.next()) classMap_[query.value(name).toString().toUpper()] = query.value(code).toInt();
    }
    // 15: the catalog's own repair, for a user who may write it.
    if (!readOnly_) DeleteOrphanMaterials();
    return true;
}

void TObjectSpace::UndoManagerChanged(quint8 kind) {
    if (ready_) {
        if (!undo_->InTransaction() && kind != uckRollBack && !undo_->RollingBack() && OnApplyUpdates) OnApplyUpdates();
        try {
            if (OnRepaintClient) OnRepaintClient();
        } catch (...) {
        }
    }
    if (OnResetFastFind) OnResetFastFind();
}

QStringList TObjectSpace::GetDesignationPatternMasks() {
    QStringList ids;
    if (!sysConfig_) return ids;
    om::Object* masks = FindUserConfigKey(sysConfig_, QStringLiteral("designationPatternMasks"));
    if (!masks) return ids;
    const std::vector<om::Object*> parts = masks->list(u"parts").items();
    persistence_->FetchObjects(parts);
    for (om::Object* part : parts) ids << part->get(u"id").toString();
    return ids;
}

om::Object* TObjectSpace::GetPropDefDomain(int kind) const {
    const int k = kind & 0x7F;
    return k < int(domains_.size()) ? domains_[size_t(k)] : nullptr;
}

void TObjectSpace::DeleteOrphanMaterials() {
    if (!persistence_) return;
    std::vector<om::Object*> orphans =
        persistence_->LoadWhere(*system_->typeSystem().classInfo(u"Material"), QStringLiteral("PARTOF=-1"));
    for (auto it = orphans.rbegin(); it != orphans.rend(); ++it)
        if (!(*it)->isDeleted() && !(*it)->get(u"partOf").toObject()) (*it)->deleteObject();
}

int TObjectSpace::GetBoldType(const QString& className) const {
    const auto it = classMap_.find(className.toUpper());
    return it == classMap_.end() ? -1 : it->second;
}

void TObjectSpace::UpdateDatabase() {
    if (undo_) undo_->UpdateDatabase();
    else if (persistence_) WriteDirtyObjects(*system_);
}

void TObjectSpace::WriteDirtyObjects(om::System& system) {
    if (!persistence_ || &system != system_.get()) return;
    // A read-only catalog keeps the user's settings in memory: only a change of the catalog goes to it (and is
    // refused with its reason).
    if (readOnly_ && !HasCatalogChanges()) return;
    saving_ = true;
    try {
        persistence_->Save();
    } catch (const EDatabaseError& e) {
        saving_ = false;
        // A catalog that takes no more writes (read-only, or its disk full) is named, so that the user knows which
        // file or server to see to.
        const QString place = CatalogPlace(connection_);
        if (place.isEmpty() || !(IsWriteRightsRefusal(e.Code()) || IsStorageFull(e.Code()))) throw;
        throw EDatabaseError(e.Message() + u'\n' + Translate(QStringLiteral("Справочник: %1.")).arg(place),
                             e.ConnectionLoss(), e.Code());
    } catch (...) {
        saving_ = false;
        throw;
    }
    saving_ = false;
}

om::Object* TObjectSpace::FetchObjectById(qint64 id) {
    if (!persistence_) return nullptr;
    const std::vector<om::Object*> found = persistence_->ObjectsByIds({id});
    return found.empty() || found.front()->isDeleted() ? nullptr : found.front();
}

void TObjectSpace::EnsureExtent(const om::ClassInfo& cls) {
    if (persistence_) persistence_->LoadExtent(cls);
}

void TObjectSpace::FetchObjects(const std::vector<om::Object*>& objects) {
    if (persistence_) persistence_->FetchObjects(objects);
}

std::optional<std::vector<om::Object*>> TObjectSpace::TextCandidates(const om::ClassInfo& cls,
                                                                     const om::MemberInfo& attribute, TTextMatch match,
                                                                     const QString& text, TTextCase cases) {
    if (!persistence_) return std::nullopt;
    return persistence_->LoadTextCandidates(cls, attribute, match, text, cases);
}

// The objects are grouped by class so that each class's member is loaded by one statement.
void TObjectSpace::FetchAttribute(const std::vector<om::Object*>& objects, const QString& attribute) {
    if (persistence_) persistence_->FetchAttribute(objects, attribute);
}

void TObjectSpace::FetchLink(const std::vector<om::Object*>& objects, const QString& member) {
    if (!persistence_) return;
    std::vector<std::pair<const om::MemberInfo*, std::vector<om::Object*>>> byRole;
    for (om::Object* o : objects) {
        if (!o) continue;
        const om::MemberInfo* role = o->classInfo().member(member);
        if (!role || role->kind == om::MemberKind::Attribute) continue;
        auto it = std::find_if(byRole.begin(), byRole.end(), [&](const auto& p) { return p.first == role; });
        if (it == byRole.end()) byRole.push_back({role, {o}});
        else it->second.push_back(o);
    }
    for (const auto& [role, owners] : byRole) {
        if (role->isMulti() || TCatalogMapping::OtherEndColumnMember(*role)) {
            persistence_->FetchRole(owners, *role);
            continue;
        }
        // A link held in the owner's own column: the owners are read, then the objects they name in one go.
        persistence_->FetchObjects(owners);
        // Many owners may name one object: each is read once.
        std::vector<om::Object*> targets;
        std::unordered_set<om::Object*> seen;
        for (om::Object* o : owners)
            if (om::Object* t = system_->heldValue(o, *role).toObject(); t && seen.insert(t).second) targets.push_back(t);
        persistence_->FetchObjects(targets);
    }
}

std::shared_ptr<void> TObjectSpace::ReadTogether() {
    if (!persistence_ || !database_.isValid()) return nullptr;
    return std::make_shared<TSqlReadTransaction>(database_);
}

void TObjectSpace::Teardown(bool closeConnection) {
    classMap_.clear();
    readOnly_ = false;
    startChanges_.clear();
    if (undo_) undo_->OnChange = nullptr;
    undo_.reset();
    userConfig_ = nullptr;
    sysConfig_ = nullptr;
    classifier_.reset();
    dispatcher_ = nullptr;
    domains_.fill(nullptr);
    drawing_.SetConfig(nullptr);
    measurement_.reset();
    FreeRegistryConfig();
    if (system_) SetRegistryConfigSource({});
    if (system_) SetObjectFetcher(*system_, nullptr);
    evaluator_.reset();
    persistence_.reset();
    system_.reset();
    if (closeConnection) {
        database_ = QSqlDatabase();
        CloseCatalogDatabase(connectionName_);
    }
    ready_ = false;
}

void TObjectSpace::Unload(bool save) { Release(false, save); }

void TObjectSpace::Disconnect() { Release(true, true); }

void TObjectSpace::Release(bool closeConnection, bool save) {
    if (!IsActive()) return;
    if (!save) {
        Teardown(closeConnection);
        return;
    }
    // Pending changes are written before the model goes. A failing save leaves the space connected with the
    // changes in memory, and the error passes on.
    auto onChange = undo_ ? std::exchange(undo_->OnChange, nullptr) : TUndoManager::TChangeEvent();
    try {
        WriteDirtyObjects(*system_);
    } catch (...) {
        if (undo_) undo_->OnChange = std::move(onChange);
        throw;
    }
    Teardown(closeConnection);
}

bool TObjectSpace::SaveBeforeClose() {
    if (!IsActive() || discardOnClose_) return true;
    // What a read-only start and the user's settings hold in memory goes without a question: the user changed
    // nothing he could lose.
    if (readOnly_ && !HasCatalogChanges()) {
        DiscardOnClose();
        return true;
    }
    QString failure;
    try {
        WriteDirtyObjects(*system_);
        if (undo_) undo_->ChangesStored();
        return true;
    } catch (const EMaterialsError& e) {
        failure = e.Message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure.trimmed().isEmpty()) failure = Translate(QStringLiteral("База данных не назвала причину."));
    // A catalog whose connection is gone takes that one road: its box names what goes unsaved, and the program
    // ends. A question would keep, on "No", a program that can save nothing.
    if (GetCoreObject().ConnectionLostOn(failure)) {
        GetCoreObject().ConnectionLost(failure);
        return true;
    }
    const QString question = Translate(QStringLiteral("Изменения не сохранены в базе данных:")) + u'\n' + failure +
                             QStringLiteral("\n\n") + Translate(QStringLiteral("Будут потеряны изменения:")) + u'\n' +
                             PendingChangesText().join(u'\n') + QStringLiteral("\n\n") +
                             Translate(QStringLiteral("Закрыть без сохранения?"));
    if (!AskWarning(question)) return false;
    GetTracer().WriteFailureOrWarn(QStringLiteral("TObjectSpace.SaveBeforeClose"), failure);
    // The windows still hold the objects: they go with the space, unsaved.
    DiscardOnClose();
    return true;
}

QStringList TObjectSpace::PendingChangesText(int limit) const {
    QStringList lines;
    if (!system_) return lines;
    std::vector<om::Object*> dirty = system_->dirtyObjects();
    // A read-only catalog names only the changes of the catalog itself (the user's settings stay in memory).
    std::erase_if(dirty, [this](om::Object* object) { return !IsCatalogChange(object); });
    for (om::Object* object : dirty) {
        if (int(lines.size()) == limit) {
            lines << Translate(QStringLiteral("и ещё %1")).arg(dirty.size() - size_t(limit));
            break;
        }
        // "объект" carries the state's gender: the captions are of every gender ("Группа материалов", "Свойство").
        const QString state = object->isDeleted() ? Translate(QStringLiteral("удалённый объект:"))
                              : object->isNew()   ? Translate(QStringLiteral("новый объект:"))
                                                  : Translate(QStringLiteral("изменённый объект:"));
        // The user reads the class's caption ("Материал"); a class without one is named as the model names it.
        lines << state + u' ' + ObjectCaptionText(object);
    }
    return lines;
}

void TObjectSpace::RequireConnection() const {
    // A catalog is read anew over a new connection only while the old one answers: one that is gone (a server that
    // stopped, maybe started again since) is the lost connection, and what the space holds unsaved goes named with
    // it, not silently with a teardown that could not save it.
    if (IsActive() && !CatalogConnectionAlive(database_))
        throw EDatabaseError(Translate(QStringLiteral("Нет соединения с базой данных.")), true);
}

bool TObjectSpace::Reload() {
    QMutexLocker locker(&lock_);
    RequireConnection();
    Disconnect();
    const bool connected = Connect();
    if (OnRebind) OnRebind(*this);
    return connected;
}

}  // namespace materials

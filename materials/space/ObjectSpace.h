#pragma once
// The object space: everything a running catalog program needs to talk to its catalog. It connects to the
// database named by the connection string, checks the database version (and, for an older database with write
// access, hands it to the administration's update), activates the business model over the persistence, and
// prepares the fixed objects: the classification dispatcher, the system-wide and the user's configuration, the
// five property-definition domains and the designation-pattern masks. One object space per process.
//
// Start-up:
//   TObjectSpace space;                       // registered; GetObjectSpace() finds it
//   space.RunDatabaseUpdate = ...;            // the administration's update (older databases)
//   if (!space.Connect()) return;             // status and message are with GetCoreObject()
//   space.UndoManager()->Start(); ... ; space.UndoManager()->Commit();
// Windows reach it through GetObjectSpace(object) and read objects with space.Persistence() and the tools.

#include "materials/model/ModelServices.h"
#include "materials/services/DatabaseLink.h"
#include "materials/space/ClassificationEngine.h"
#include "materials/space/ExtensionRegistry.h"
#include "materials/space/CatalogEvaluator.h"
#include "materials/space/CatalogPersistence.h"
#include "materials/space/MeasurementManager.h"
#include "materials/space/ObjectSpaceTools.h"
#include "materials/space/SortamentExDrawing.h"
#include "materials/sql/CatalogDatabase.h"

#include <QMutex>
#include <QSqlDatabase>
#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_set>

namespace materials {

class TUndoManager;

// The fixed property-definition domains, by kind: name text and GUID.
struct TPropDefDomainFix {
    const char* Name;
    const char* Guid;
};
extern const std::array<TPropDefDomainFix, 5> kPropDefDomains;
// The system-wide configuration's ID.
inline constexpr const char* kSysConfigId = "{4DBD5118-AFFD-58BC-B5C8-0015BC48A769}";

class TObjectSpace : public IDatabaseWriter, public IObjectFetcher {
public:
    TObjectSpace();
    ~TObjectSpace() override;
    TObjectSpace(const TObjectSpace&) = delete;
    TObjectSpace& operator=(const TObjectSpace&) = delete;

    // ---- Settings that start-up (or a test) fills before Connect ----
    // The catalog connection, taken apart once by whoever read the string (start-up, a test); never set, Connect
    // reads the user's configuration (GetConnectionString).
    void SetConnection(TConnectionParams connection);
    // How the catalog is made where there is none yet (start-up's: the user's own file, the question for an empty
    // server database); none: the catalog must exist. Connect runs it on the connection it opens.
    std::optional<TCatalogPreparation> Preparation;
    // The database update of the administration, for a database older than the program; answers whether the
    // database is current afterwards. The default refuses: "Данная версия базы данных не поддерживается." for
    // versions above 132, silently for older ones.
    std::function<bool(TObjectSpace&)> RunDatabaseUpdate;
    // The user whose configuration is bound ("host\user" by default).
    std::function<QString()> UserAccountName;
    // The units catalogue text (the units server stand-in by default).
    TMeasurementManager::TCatalogueSource UnitsCatalogue;
    // The configuration program started after a failed connection (outside automation): an absolute path; by
    // default "materials-config" beside the program when it is there, else none is started.
    QString ConfigurationToolPath;
    // The folder classification libraries open from; empty: "classifiers" beside the program.
    QString ClassifierLibraryFolder;
    // Steps of other subsystems at activation (codification topics, designation texts, classification engine).
    std::function<void(TObjectSpace&)> OnActivate;
    // After a commit or a save that leaves no undo block open, never after a roll-back (the follow-up of the
    // administration: applicability, composites, renames); main window repaint, fast-find reset.
    std::function<void()> OnApplyUpdates;
    std::function<void()> OnRepaintClient;
    std::function<void()> OnResetFastFind;
    // After Reload: rebind the automation server's request evaluators.
    std::function<void(TObjectSpace&)> OnRebind;

    // ---- Connection and activation ----
    // Connect, Activate and AfterActivate raise EMaterialsError on a space that is connected already:
    // reconnecting is Reload's (or Disconnect's first, as the database update does).
    bool Connect();
    // Saves pending changes and lets the connection go. A failing save raises its error and leaves the space
    // connected with the changes.
    void Disconnect();
    // The same, keeping the connection and its open transaction (the database update unloads the model between its
    // steps inside one transaction); Activate then works on that connection. Without Save the pending changes are
    // dropped (a failed update, whose transaction is rolled back anyway).
    void Unload(bool save = true);
    // The program's close path, while its windows still stand: saves pending changes. A refused save is shown
    // with the changes it would lose and a question: closing without saving drops them (true), otherwise the
    // program stays open with the changes (false).
    bool SaveBeforeClose();
    // The unsaved changes named for the user, one line each ("новый", "изменён", "удалён", the class and the
    // name), at most `limit` lines and one that counts the rest.
    QStringList PendingChangesText(int limit = 10) const;
    // The pending changes go with the space, unsaved (the catalog was lost, or the user chose to close without
    // saving what it refused); SaveBeforeClose then writes nothing.
    void DiscardOnClose() { discardOnClose_ = true; }
    // Disconnect, then Connect, then OnRebind. A connection that no longer answers is raised as lost first
    // (RequireConnection): nothing is let go.
    bool Reload();
    // Raises the lost connection (an EDatabaseError of that kind) when the catalog's connection no longer answers
    // (CatalogConnectionAlive); nothing while the space is not active. What lets go of the objects before a reload
    // asks first.
    void RequireConnection() const;
    bool OpenConnection();
    bool CheckDatabaseVersion();
    bool Activate();
    bool AfterActivate();
    // The write probe: a VERSION row inserted inside a transaction that is always rolled back. A refusal is told
    // with the database's reason, as a lack of rights ("Отсутствуют права на запись в базу данных.") only where the
    // database says so; otherwise (a full disk, a damaged file) as a write the catalog cannot take.
    bool CheckWriteAccess();
    // Whether the catalog refused the write probe when the space was activated (a shared catalog the user may only
    // read: a read-only file, a server role without write rights). The space then keeps in memory what the start
    // made for the user (his configuration, its keys, the favourites root) and the settings he changes, and saves
    // only changes of the catalog itself, which the catalog then refuses with its reason.
    bool ReadOnly() const { return readOnly_; }

    bool IsActive() const { return bool(system_); }
    bool Ready() const { return ready_; }
    const QString& InstanceId() const { return instanceId_; }
    const QString& UserName() const { return userName_; }
    // The catalog connection of the last Connect (its Masked form is the one to show).
    const TConnectionParams& Connection() const { return connection_; }

    om::System* GetSystem() const { return system_.get(); }
    // The services the business model of this space's system calls (ModelServices.h): the model's own until the
    // subsystems above install theirs; they stay with the space across its reloads.
    TModelServices& Services() { return services_; }
    const om::TypeSystem* GetSystemTypeInfo() const { return system_ ? &system_->typeSystem() : nullptr; }
    TCatalogPersistence* Persistence() const { return persistence_.get(); }
    TCatalogEvaluator* Evaluator() const { return evaluator_.get(); }
    QSqlDatabase Database() const { return database_; }
    TUndoManager* UndoManager() const { return undo_.get(); }
    TMeasurementManager* MeasurementManager() const { return measurement_.get(); }
    TAbsTreeManager& TreeManager() { return treeManager_; }
    TOSFetcher& Fetcher() { return fetcher_; }
    TSortamentExDrawing& Drawing() { return drawing_; }
    // The program's registry of the windows other subsystems add to the catalog's windows (Extensions.h).
    TExtensionRegistry& Extensions() { return extensions_; }

    om::Object* GetSysConfig() const { return sysConfig_; }
    om::Object* GetUserConfig() const { return userConfig_; }
    om::Object* ClassificationDispatcher() const { return dispatcher_; }
    // The classification engine of the dispatcher, made at activation (libraries opened); none while not active.
    TClassificationEngine* ClassificationEngine() const { return classifier_.get(); }
    // The ids of the parts of the system configuration's key "designationPatternMasks", in order.
    QStringList GetDesignationPatternMasks();
    // The domain of kind 0-4 (the low seven bits of the kind count); none when not connected.
    om::Object* GetPropDefDomain(int kind) const;
    // Deletes every material of no group; the deletions are written with the next save.
    void DeleteOrphanMaterials();
    // The class code of a model class name (the database's BOLD_TYPE), -1 when unknown.
    int GetBoldType(const QString& className) const;
    static QString Translate(const QString& text);
    // Writes pending changes unless an undo transaction is open.
    void UpdateDatabase();

    // IDatabaseWriter / IObjectFetcher.
    void WriteDirtyObjects(om::System& system) override;
    bool InDatabaseTransaction() const override { return saving_; }
    om::Object* FetchObjectById(qint64 id) override;
    void EnsureExtent(const om::ClassInfo& cls) override;
    void FetchObjects(const std::vector<om::Object*>& objects) override;
    void FetchAttribute(const std::vector<om::Object*>& objects, const QString& attribute) override;
    void FetchLink(const std::vector<om::Object*>& objects, const QString& member) override;
    std::shared_ptr<void> ReadTogether() override;
    std::optional<std::vector<om::Object*>> TextCandidates(const om::ClassInfo& cls, const om::MemberInfo& attribute,
                                                           TTextMatch match, const QString& text,
                                                           TTextCase cases) override;

private:
    void UndoManagerChanged(quint8 kind);
    void RefuseWhenActive() const;
    void Teardown(bool closeConnection = true);
    // The user chose to close without saving what the catalog refused: the end drops the pending changes.
    bool discardOnClose_ = false;
    void Release(bool closeConnection, bool save);
    void ReportConnectionError(const QString& message, int status);
    // A catalog the preparation refused, or failed to make: told as the connection's failure, as it stands.
    bool RefuseCatalog(const EMaterialsError& error);
    // The preparation's check before the open and its work after it.
    bool CheckCatalogFile();
    bool PrepareCatalog();
    om::Object* FindOrCreate(const char16_t* className, const char16_t* attribute, const QString& value);
    // The probe itself; the database's reason of a refusal in `reason`, and in `rights` whether the database refused
    // for want of rights.
    bool ProbeWriteAccess(QString* reason, bool* rights = nullptr);
    // Whether a pending change is one of the catalog's own, not of what a read-only start keeps in memory: the
    // objects the start made or changed, and the user's settings (configurations, their keys, favourites roots).
    bool IsCatalogChange(om::Object* object) const;
    bool HasCatalogChanges() const;

    QMutex lock_;
    QString instanceId_;
    QString connectionName_;
    TConnectionParams connection_;
    bool connectionSet_ = false;
    QString userName_;
    bool ready_ = false;
    bool saving_ = false;
    bool readOnly_ = false;
    // What a read-only start made or changed and could not save.
    std::unordered_set<const om::Object*> startChanges_;
    QSqlDatabase database_;
    std::shared_ptr<const TCatalogMapping> mapping_;
    // Before the system: its objects reach the services until the last one is gone.
    TModelServices services_;
    std::unique_ptr<om::System> system_;
    std::unique_ptr<TCatalogPersistence> persistence_;
    std::unique_ptr<TCatalogEvaluator> evaluator_;
    std::unique_ptr<TUndoManager> undo_;
    std::unique_ptr<TMeasurementManager> measurement_;
    std::unique_ptr<TClassificationEngine> classifier_;
    TAbsTreeManager treeManager_;
    TOSFetcher fetcher_;
    TSortamentExDrawing drawing_;
    TExtensionRegistry extensions_;
    std::map<QString, int> classMap_;
    // The units catalogue's failure already told in this run.
    QString unitsErrorTold_;
    om::Object* dispatcher_ = nullptr;
    om::Object* sysConfig_ = nullptr;
    om::Object* userConfig_ = nullptr;
    std::array<om::Object*, 5> domains_{};
};

// The registry of object spaces, in creation order.
const std::vector<TObjectSpace*>& ObjectSpaces();
// No system: the first object space (none when there is none); a system or an object of one: the object space
// that holds it, none when no registered object space does.
TObjectSpace* GetObjectSpace(const om::System* system = nullptr);
TObjectSpace* GetObjectSpace(const om::Object* object);
TUndoManager* GetUndoManager(const om::Object* object);

}  // namespace materials

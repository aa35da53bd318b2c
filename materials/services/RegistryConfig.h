#pragma once
// The current user's configuration in the catalog database, presented through the registry interface: keys and
// values are ConfigKey objects below the user's UserConfig (a value is a child key whose `data` is its text; a
// blob is the `description` of such a child). Changes are ordinary changes of model objects: they reach the
// database with Flush or any other save of the object system.

#include "materials/foundation/Registry.h"

#include "platform/objectmodel/System.h"

#include <functional>

namespace materials {

class TRegistryConfig : public TCustomRegistry {
public:
    // `root` is a UserConfig of `system`; `flush` writes every pending change of the system (the object space
    // passes its undo manager's UpdateDatabase). Neither is owned.
    TRegistryConfig(om::System& system, om::Object* root, std::function<void()> flush = {});

    QString ReadValue(const QString& name, const QString& defaultValue) override;
    void WriteValue(const QString& name, const QString& text, int valueType) override;
    QString ReadBlob(const QString& name) override;
    void WriteBlob(const QString& name, const QString& text) override;
    void OpenKey(const QString& path) override;
    void ClearKey(const QString& path) override;
    void DeleteKey(const QString& path) override;
    void Flush() override;
    // The keys are read again from the catalog on their next use (those changed here keep their change): another
    // program of the same user may have made some since they were read. Under the catalog's lock, a reading
    // followed by a save makes each missing key once.
    void Reread();

    // The user's unit of a measurement entity, kept below "\properties\bind"; any failure reads as "".
    QString ReadMeasurementBinding(const QString& entityId);
    void WriteMeasurementBinding(const QString& entityId, const QString& unitId);
    // The catalog's unit of an entity: the one its administrator chose for every user who has not chosen one, kept
    // below "\properties\bind" of the system configuration (SetCatalogRoot). Reading creates nothing there (every
    // user reads it, few may write); "" when none is chosen or there is no system configuration.
    QString ReadCatalogBinding(const QString& entityId) const;
    void WriteCatalogBinding(const QString& entityId, const QString& unitId);
    void SetCatalogRoot(om::Object* root) { m_catalog = root; }
    om::Object* CatalogRoot() const { return m_catalog; }
    // Gives every MeasurementEntity its user unit: the user's own binding, else the catalog's, else the entity's
    // basic unit. Only a binding the user chose is stored as his: a user who chose none follows the catalog's
    // choice when its administrator changes it.
    void LoadMeasurementBindings();

    om::Object* Root() const { return m_root; }
    om::Object* CurrentKey() const { return m_current; }
    om::System& System() const { return m_system; }

private:
    om::Object* FindOrCreateKeyPath(om::Object* node, QStringList pieces);
    // The current key, or an error: writing needs a key.
    om::Object* RequireCurrentKey() const;

    om::System& m_system;
    om::Object* m_root;
    om::Object* m_catalog = nullptr;
    om::Object* m_current = nullptr;
    std::function<void()> m_flush;
};

// Where GetRegistryConfig takes its system and root from; the object space installs it when it connects.
struct TRegistryConfigSource {
    om::System* System = nullptr;
    std::function<om::Object*()> CurrentUserConfig;
    // The system configuration, which keeps the catalog's own settings (its display units); may be absent.
    std::function<om::Object*()> SystemConfig;
    std::function<void()> Flush;
};
void SetRegistryConfigSource(TRegistryConfigSource source);

// The one store of the process, made on first use from the installed source; callers never free it. Raises
// EMaterialsError when no object space is connected.
TRegistryConfig* GetRegistryConfig();
// Frees the store; the object space calls it when it disconnects. The next GetRegistryConfig makes a new one.
void FreeRegistryConfig();

}  // namespace materials

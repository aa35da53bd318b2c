/*
 * Maps registry-style paths and values onto a tree of configuration objects, and keeps one such
 * store for the process. OpenKey moves a shared current key, and the value, blob and binding
 * methods of the user's configuration work below it, so the order of calls matters. The catalog's
 * bindings are reached from their own root and leave the current key alone. The store is built on
 * first use from an installed source and lives until it is freed.
 */
#include "materials/services/RegistryConfig.h"

#include "materials/foundation/Exception.h"
#include "materials/services/DatabaseLink.h"
#include "materials/services/UserConfig.h"

#include <memory>

namespace materials {

// No key is open at first, so a path from the root must be opened before anything is written.
TRegistryConfig::TRegistryConfig(om::System& system, om::Object* root, std::function<void()> flush)
    : m_system(system), m_root(root), m_flush(std::move(flush)) {}

om::Object* TRegistryConfig::RequireCurrentKey() const {
    if (!m_current) throw EMaterialsError(QStringLiteral("Не открыт раздел конфигурации"));
    return m_current;
}

// Walks one piece at a time, creating what is missing. The kind of node decides the lookup: a
// UserConfig holds top-level keys, a ConfigKey holds child keys. A null start, an empty list of
// pieces or another kind of node gives nullptr.
om::Object* TRegistryConfig::FindOrCreateKeyPath(om::Object* node, QStringList pieces) {
    while (node && !pieces.isEmpty()) {
        const QString piece = pieces.takeFirst();
        if (node->isA(u"UserConfig")) {
            om::Object* key = FindUserConfigKey(node, piece);
            node = key ? key : CreateUserConfigKey(node, piece, QString());
        } else if (node->isA(u"ConfigKey")) {
            node = OpenChildConfigKey(node, piece);
        } else {
            return nullptr;
        }
        if (pieces.isEmpty()) return node;
    }
    return nullptr;
}

void TRegistryConfig::OpenKey(const QString& path) {
    QStringList pieces = SplitRegistryPath(path);
    if (pieces.isEmpty()) return;
    om::Object* start = m_current;
    // An empty first piece means the path starts at the root: "\properties\bind" finds
    // "properties" under the UserConfig, then "bind" under that key. Without it the walk continues
    // from the current key.
    if (pieces.first().isEmpty()) {
        pieces.removeFirst();
        start = m_root;
    }
    m_current = FindOrCreateKeyPath(start, pieces);
}

QString TRegistryConfig::ReadValue(const QString& name, const QString& defaultValue) {
    if (!m_current) return defaultValue;
    om::Object* child = FindChildConfigKey(m_current, name);
    if (!child) {
        // Reading a missing value stores the default, so a read can leave a change to be saved,
        // and a later read with another default still returns the first one.
        child = CreateChildConfigKey(m_current, name);
        child->set(u"data", defaultValue);
    }
    return child->get(u"data").toString();
}

void TRegistryConfig::WriteValue(const QString& name, const QString& text, int valueType) {
    // The type is dropped because every value is kept as text.
    Q_UNUSED(valueType);
    OpenChildConfigKey(RequireCurrentKey(), name)->set(u"data", text);
}

QString TRegistryConfig::ReadBlob(const QString& name) {
    om::Object* child = FindChildConfigKey(m_current, name);
    if (!child || !child->link(child->memberInfo(u"description").index)) return {};
    return child->get(u"descriptionAsString").toString();
}

void TRegistryConfig::WriteBlob(const QString& name, const QString& text) {
    om::Object* child = OpenChildConfigKey(RequireCurrentKey(), name);
    om::Object* description = child->get(u"description").toObject();
    // An empty blob is kept as no description at all; the child key itself stays.
    if (text.isEmpty()) {
        if (description) description->deleteObject();
        return;
    }
    if (!description) {
        description = m_system.create(u"Description");
        description->set(u"owner", om::Value(child));
    }
    description->set(u"strings", om::Value(text.toUtf8()));
}

void TRegistryConfig::ClearKey(const QString& path) {
    OpenKey(path);
    om::Object* key = RequireCurrentKey();
    // The key stays open and only its parts go. The loop takes the first part each time and relies
    // on a deletion shortening this list.
    om::ObjectList& parts = key->list(u"parts");
    while (!parts.isEmpty()) parts.at(0)->deleteObject();
}

void TRegistryConfig::DeleteKey(const QString& path) {
    OpenKey(path);
    om::Object* key = m_current;
    // The current key is dropped before the deletion so that it never points at a deleted object;
    // another key must be opened before the next write.
    m_current = nullptr;
    if (key) key->deleteObject();
}

void TRegistryConfig::Flush() {
    if (m_flush) m_flush();
}

void TRegistryConfig::Reread() {
    // Objects not yet saved are skipped, as the database has nothing to read for them.
    if (m_root && !m_root->isNew()) m_system.refetch(m_root, m_root->memberInfo(u"configKey"));
    const om::ClassInfo* key = m_system.typeSystem().classInfo(u"ConfigKey");
    if (!key) return;
    const om::MemberInfo& parts = *key->member(u"parts");
    for (om::Object* o : m_system.allInstances(*key))
        if (!o->isNew()) m_system.refetch(o, parts);
}

QString TRegistryConfig::ReadMeasurementBinding(const QString& entityId) {
    try {
        OpenKey(QStringLiteral("\\properties\\bind"));
        // This path is relative, so it depends on the call before it. The entity's key stays
        // current afterwards, and missing keys on the way are created even though this is a read.
        OpenKey(entityId);
        return ReadString(QStringLiteral("unit"), QString());
    } catch (const std::exception&) {
        return {};
    }
}

void TRegistryConfig::WriteMeasurementBinding(const QString& entityId, const QString& unitId) {
    OpenKey(QStringLiteral("\\properties\\bind"));
    OpenKey(entityId);
    WriteString(QStringLiteral("unit"), unitId);
}

QString TRegistryConfig::ReadCatalogBinding(const QString& entityId) const {
    try {
        om::Object* key = m_catalog ? FindUserConfigKey(m_catalog, QStringLiteral("properties")) : nullptr;
        // Uses only lookups that create nothing; once a key is missing, null is carried through
        // the remaining steps and the result is empty.
        for (const QString& id : {QStringLiteral("bind"), entityId, QStringLiteral("unit")})
            key = key ? FindChildConfigKey(key, id) : nullptr;
        return key ? key->get(u"data").toString() : QString();
    } catch (const std::exception&) {
        return {};
    }
}

void TRegistryConfig::WriteCatalogBinding(const QString& entityId, const QString& unitId) {
    if (!m_catalog) throw EMaterialsError(QStringLiteral("Не открыт раздел конфигурации"));
    om::Object* key = GetUserConfigKey(m_catalog, QStringLiteral("properties"), QString());
    // Unlike the reading, this creates each missing key down to "unit".
    for (const QString& id : {QStringLiteral("bind"), entityId, QStringLiteral("unit")}) key = OpenChildConfigKey(key, id);
    key->set(u"data", unitId);
}

void TRegistryConfig::LoadMeasurementBindings() {
    const om::ClassInfo* cls = m_system.typeSystem().classInfo(u"MeasurementEntity");
    if (!cls) return;
    EnsureExtent(m_system, *cls);
    for (om::Object* entity : m_system.allInstances(*cls)) {
        (void)entity->list(u"units");
        const QString entityId = entity->get(u"ID").toString();
        QString unitId = ReadMeasurementBinding(entityId);
        // An empty text counts as no choice. With no user binding, "B" in the catalog and "A" as
        // basic unit, the entity gets "B"; without the catalog's it gets "A". The fallback is not
        // written back to either binding.
        if (unitId.isEmpty()) unitId = ReadCatalogBinding(entityId);
        // A unit-less entity is not expected in the catalogue; it keeps an empty binding.
        om::Object* basicUnit = entity->get(u"basicUnit").toObject();
        if (unitId.isEmpty() && basicUnit) unitId = basicUnit->get(u"ID").toString();
        entity->set(u"userUnitID", unitId);
    }
}

// ---- the store of the process ----

namespace {

TRegistryConfigSource& RegistrySource() {
    static TRegistryConfigSource source;
    return source;
}

std::unique_ptr<TRegistryConfig>& RegistryInstance() {
    static std::unique_ptr<TRegistryConfig> instance;
    return instance;
}

}  // namespace

// A store already made keeps its old system and root; a new source takes effect only after
// FreeRegistryConfig.
void SetRegistryConfigSource(TRegistryConfigSource source) { RegistrySource() = std::move(source); }

TRegistryConfig* GetRegistryConfig() {
    std::unique_ptr<TRegistryConfig>& instance = RegistryInstance();
    if (!instance) {
        const TRegistryConfigSource& source = RegistrySource();
        om::Object* root = source.System && source.CurrentUserConfig ? source.CurrentUserConfig() : nullptr;
        // Nothing is kept on this failure, so a later call tries the source again.
        if (!root) throw EMaterialsError(QStringLiteral("Нет соединения с базой данных"));
        instance = std::make_unique<TRegistryConfig>(*source.System, root, source.Flush);
        if (source.SystemConfig) instance->SetCatalogRoot(source.SystemConfig());
    }
    return instance.get();
}

// Pointers returned earlier by GetRegistryConfig are invalid after this.
void FreeRegistryConfig() { RegistryInstance().reset(); }

}  // namespace materials

#include "quillon/core/SettingsStore.h"

#include "quillon/core/Errors.h"
#include "quillon/core/Localization.h"
#include "quillon/core/SystemLog.h"
#include "platform/files/KeepAside.h"
#include "platform/files/ReplacingFile.h"
#include "platform/files/WriteLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

#include <functional>
#include <utility>
#include <vector>

namespace quillon {

namespace {

struct StoredKey {
    QString path;
    QList<SettingsValue> values;
};

using StoredKeys = std::vector<StoredKey>;

// Calls of one process do not interleave their read-change-write rounds.
QMutex& storeMutex() {
    static QMutex mutex;
    return mutex;
}

QString normalKey(const QString& key) {
    QString path = key;
    while (path.startsWith(QLatin1Char('\\')))
        path.remove(0, 1);
    while (path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    return path;
}

bool sameText(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The keys of the file; a missing file has none. A file that is there and does not read as settings (not JSON, not
// an object) has none either and `damage` says why; one that cannot be read at all raises Error.
StoredKeys loadKeys(const QString& filePath, QString* damage = nullptr) {
    QFile file(filePath);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Can't read settings file \"%1\": %2").arg(filePath, file.errorString()));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        const QString why = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                          : QStringLiteral("no settings object");
        if (damage)
            *damage = why;
        else
            throw Error(QStringLiteral("Settings file \"%1\" is damaged: %2").arg(filePath, why));
        return {};
    }
    StoredKeys keys;
    for (const QJsonValue& keyValue : document.object().value(QLatin1String("keys")).toArray()) {
        const QJsonObject keyObject = keyValue.toObject();
        StoredKey key{keyObject.value(QLatin1String("path")).toString(), {}};
        for (const QJsonValue& item : keyObject.value(QLatin1String("values")).toArray()) {
            const QJsonObject value = item.toObject();
            const QString name = value.value(QLatin1String("name")).toString();
            if (value.contains(QLatin1String("integer")))
                key.values.append({name, QVariant(static_cast<qint32>(value.value(QLatin1String("integer")).toInt()))});
            else
                key.values.append({name, QVariant(value.value(QLatin1String("string")).toString())});
        }
        keys.push_back(std::move(key));
    }
    return keys;
}

// --- Damaged files ---------------------------------------------------------------------------------------------
// A damaged store is told to the user once a run and moved aside whole (the settings may still be read from it by
// hand); the store starts afresh in its place, so that later changes are kept. Until a notice can be shown (the
// component's windows install the teller) it waits.

struct DamageNotices {
    QMutex mutex;
    QSet<QString> told;  // stores told about in this run
    QStringList waiting;
    std::function<void(const QString&)> teller;
};

DamageNotices& damageNotices() {
    static DamageNotices notices;
    return notices;
}

void tellDamage(const QString& filePath, const QString& text) {
    DamageNotices& notices = damageNotices();
    std::function<void(const QString&)> teller;
    {
        QMutexLocker lock(&notices.mutex);
        if (notices.told.contains(filePath))
            return;
        notices.told.insert(filePath);
        if (!notices.teller) {
            notices.waiting.append(text);
            return;
        }
        teller = notices.teller;
    }
    teller(text);
}

// What the user is told of a damaged store: where it was kept, or that the defaults are used.
QString damageText(const QString& filePath, const QString& damage, const QString& kept) {
    if (kept.isEmpty())
        return TranslateInterfaceString(
                   QStringLiteral("Файл настроек \"%1\" поврежден (%2). Используются настройки по умолчанию."))
            .arg(filePath, damage);
    return TranslateInterfaceString(QStringLiteral("Файл настроек \"%1\" поврежден (%2). Он сохранен как \"%3\", "
                                                   "настройки будут записаны заново."))
        .arg(filePath, damage, kept);
}

// Under the store's write lock (`locked`): the damaged file goes aside and is told about; false when it cannot be
// moved (a store the user may not change), and the store is then read as empty and left as it is.
bool setDamagedAside(const QString& filePath, const QString& damage, bool locked) {
    const QString kept = locked ? suite::files::KeepAside(filePath) : QString();
    const QString text = damageText(filePath, damage, kept);
    SystemLogWarning(text);
    tellDamage(filePath, text);
    return !kept.isEmpty();
}

// The keys of the store for a reader: a damaged store is set aside under the write lock (when it still is damaged
// there) and read as empty.
StoredKeys readKeys(const QString& filePath) {
    QString damage;
    StoredKeys keys = loadKeys(filePath, &damage);
    if (damage.isEmpty())
        return keys;
    const suite::files::WriteLock fileLock(filePath);
    QString still;
    keys = loadKeys(filePath, &still);
    if (!still.isEmpty())
        setDamagedAside(filePath, still, fileLock.held());
    return keys;
}

void saveKeys(const QString& filePath, const StoredKeys& keys) {
    QJsonArray keyArray;
    for (const StoredKey& key : keys) {
        QJsonArray values;
        for (const SettingsValue& value : key.values) {
            QJsonObject item{{QStringLiteral("name"), value.name}};
            if (value.data.typeId() == QMetaType::Int)
                item.insert(QStringLiteral("integer"), value.data.toInt());
            else
                item.insert(QStringLiteral("string"), value.data.toString());
            values.append(item);
        }
        keyArray.append(QJsonObject{{QStringLiteral("path"), key.path}, {QStringLiteral("values"), values}});
    }
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    QString error;
    if (!suite::files::WriteFileWhole(
            filePath, QJsonDocument(QJsonObject{{QStringLiteral("keys"), keyArray}}).toJson(QJsonDocument::Indented),
            &error))
        throw Error(QStringLiteral("Can't write settings file \"%1\": %2").arg(filePath, error));
}

StoredKey* findKey(StoredKeys& keys, const QString& key) {
    const QString path = normalKey(key);
    for (StoredKey& stored : keys)
        if (sameText(stored.path, path))
            return &stored;
    return nullptr;
}

const StoredKey* findKey(const StoredKeys& keys, const QString& key) {
    return findKey(const_cast<StoredKeys&>(keys), key);
}

StoredKey& ensureKey(StoredKeys& keys, const QString& key) {
    if (StoredKey* found = findKey(keys, key))
        return *found;
    keys.push_back({normalKey(key), {}});
    return keys.back();
}

const SettingsValue* findValue(const StoredKey* key, const QString& name) {
    if (!key)
        return nullptr;
    for (const SettingsValue& value : key->values)
        if (sameText(value.name, name))
            return &value;
    return nullptr;
}

// One change: the store read afresh under the write lock, changed by `change` (false: nothing to
// write) and written through a temporary file while the lock is still held.
bool modifyStore(const QString& filePath, const std::function<bool(StoredKeys&)>& change) {
    QMutexLocker lock(&storeMutex());
    // Hosts load the component into several processes at once: a change holds the store's write lock for its
    // whole read-change-write round.
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    const suite::files::WriteLock fileLock(filePath);
    if (!fileLock.held())
        throw Error(QStringLiteral("Can't lock settings file \"%1\": %2")
                        .arg(filePath, fileLock.refusal()));
    QString damage;
    StoredKeys keys = loadKeys(filePath, &damage);
    // A damaged store would refuse every change for good: it goes aside, and the change starts a fresh one.
    if (!damage.isEmpty() && !setDamagedAside(filePath, damage, true))
        throw Error(QStringLiteral("Settings file \"%1\" is damaged: %2").arg(filePath, damage));
    if (!change(keys))
        return false;
    saveKeys(filePath, keys);
    return true;
}

}  // namespace

SettingsStore::SettingsStore(QString filePath) : filePath_(std::move(filePath)) {}

void SettingsStore::SetDamageTeller(std::function<void(const QString& text)> teller) {
    DamageNotices& notices = damageNotices();
    QStringList waiting;
    {
        QMutexLocker lock(&notices.mutex);
        notices.teller = teller;
        if (teller)
            waiting = std::exchange(notices.waiting, {});
    }
    for (const QString& text : waiting)
        teller(text);
}

SettingsStore SettingsStore::User() {
    return SettingsStore(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                         + QStringLiteral("/Zorvan/Norvex/settings.json"));
}

SettingsStore SettingsStore::Machine() {
    const QString overridden = qEnvironmentVariable("QUILLON_MACHINE_SETTINGS");
    return SettingsStore(overridden.isEmpty() ? QStringLiteral("/etc/xdg/Zorvan/Norvex/settings.json") : overridden);
}

bool SettingsStore::KeyExists(const QString& key) const {
    QMutexLocker lock(&storeMutex());
    const StoredKeys keys = readKeys(filePath_);
    return findKey(keys, key) != nullptr;
}

void SettingsStore::CreateKey(const QString& key) {
    modifyStore(filePath_, [&](StoredKeys& keys) {
        if (findKey(keys, key))
            return false;
        ensureKey(keys, key);
        return true;
    });
}

bool SettingsStore::DeleteKey(const QString& key) {
    const QString path = normalKey(key);
    const QString below = path + QLatin1Char('\\');
    return modifyStore(filePath_, [&](StoredKeys& keys) {
        return std::erase_if(keys, [&](const StoredKey& stored) {
                   return sameText(stored.path, path) || stored.path.startsWith(below, Qt::CaseInsensitive);
               }) > 0;
    });
}

QStringList SettingsStore::SubKeys(const QString& key) const {
    QMutexLocker lock(&storeMutex());
    const QString below = normalKey(key) + QLatin1Char('\\');
    QStringList names;
    for (const StoredKey& stored : readKeys(filePath_)) {
        if (!stored.path.startsWith(below, Qt::CaseInsensitive))
            continue;
        const QString name = stored.path.mid(below.size()).section(QLatin1Char('\\'), 0, 0);
        if (!names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    }
    return names;
}

std::optional<QString> SettingsStore::ReadString(const QString& key, const QString& name) const {
    QMutexLocker lock(&storeMutex());
    const StoredKeys keys = readKeys(filePath_);
    if (const SettingsValue* value = findValue(findKey(keys, key), name))
        return value->data.toString();
    return std::nullopt;
}

QString SettingsStore::ReadString(const QString& key, const QString& name, const QString& fallback) const {
    return ReadString(key, name).value_or(fallback);
}

std::optional<qint32> SettingsStore::ReadInteger(const QString& key, const QString& name) const {
    QMutexLocker lock(&storeMutex());
    const StoredKeys keys = readKeys(filePath_);
    const SettingsValue* value = findValue(findKey(keys, key), name);
    if (!value)
        return std::nullopt;
    if (value->data.typeId() == QMetaType::Int)
        return value->data.toInt();
    bool ok = false;
    const qint32 number = value->data.toString().trimmed().toInt(&ok);
    return ok ? std::optional<qint32>(number) : std::nullopt;
}

qint32 SettingsStore::ReadInteger(const QString& key, const QString& name, qint32 fallback) const {
    return ReadInteger(key, name).value_or(fallback);
}

void SettingsStore::WriteString(const QString& key, const QString& name, const QString& value) {
    writeValue(key, name, QVariant(value));
}

void SettingsStore::WriteInteger(const QString& key, const QString& name, qint32 value) {
    writeValue(key, name, QVariant(value));
}

void SettingsStore::writeValue(const QString& key, const QString& name, const QVariant& data) {
    modifyStore(filePath_, [&](StoredKeys& keys) {
        StoredKey& stored = ensureKey(keys, key);
        auto it = std::find_if(stored.values.begin(), stored.values.end(),
                               [&](const SettingsValue& value) { return sameText(value.name, name); });
        if (it == stored.values.end())
            stored.values.append({name, data});
        else
            it->data = data;
        return true;
    });
}

bool SettingsStore::DeleteValue(const QString& key, const QString& name) {
    return modifyStore(filePath_, [&](StoredKeys& keys) {
        StoredKey* stored = findKey(keys, key);
        return stored &&
               stored->values.removeIf([&](const SettingsValue& value) { return sameText(value.name, name); }) > 0;
    });
}

QList<SettingsValue> SettingsStore::Values(const QString& key) const {
    QMutexLocker lock(&storeMutex());
    const StoredKeys keys = readKeys(filePath_);
    const StoredKey* stored = findKey(keys, key);
    return stored ? stored->values : QList<SettingsValue>();
}

QStringList SettingsStore::ValueNames(const QString& key) const {
    QStringList names;
    for (const SettingsValue& value : Values(key))
        names.append(value.name);
    return names;
}

void SettingsStore::ReplaceValues(const QString& key, const QList<SettingsValue>& values) {
    modifyStore(filePath_, [&](StoredKeys& keys) {
        ensureKey(keys, key).values = values;
        return true;
    });
}

}  // namespace quillon

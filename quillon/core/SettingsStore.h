#pragma once
// The component's settings: keys of named values, per user and machine-wide, kept in JSON files that several
// processes may change at once.
//
//   SettingsStore::User().WriteString(QLatin1String(kDataLinkKey), QLatin1String(kDataLinkValue), basePath);
//   std::optional<QString> login = SettingsStore::User().ReadString(key, QStringLiteral("Rexnal_Login"));

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace quillon {

// One named value of a settings key: text or 32-bit integer.
struct SettingsValue {
    QString name;
    QVariant data;  // QString or qint32

    bool operator==(const SettingsValue& other) const { return name == other.name && data == other.data; }
};

// The component's settings, kept as keys holding ordered named values, like the registry branches
// "Software\Zorvan\Norvex\..." they stand for. Key paths use "\" between levels and compare without regard
// to case; value names are free text ("/" included) and compare without regard to case too.
//
// Two stores exist: the per-user one (a JSON file in the XDG configuration folder,
// "$XDG_CONFIG_HOME/Zorvan/Norvex/settings.json") and the machine-wide one ("/etc/xdg/Zorvan/Norvex/
// settings.json", or the file named by the environment variable QUILLON_MACHINE_SETTINGS, which tests
// use). Every call reads the file afresh, so that several processes see each other's changes; every
// change holds an exclusive lock on "<store>.lock" beside the file (so changes of several processes
// are all kept), reads the file under it, and writes a temporary file renamed into place. A damaged file (not a
// settings document) is moved aside whole ("settings.json.bak", or the first free "settings.json.bak.N") under the
// lock and read as empty: the next change writes fresh settings in its place, and the user is told once a run
// (SetDamageTeller). A damaged file that cannot be moved is read as empty and refuses changes with Error.
class SettingsStore {
public:
    explicit SettingsStore(QString filePath);

    // The stores at their standard places (the file names are resolved at each call).
    static SettingsStore User();
    static SettingsStore Machine();

    const QString& FilePath() const { return filePath_; }

    // How the user is told that a store was damaged and set aside (the component's windows show a box); notices
    // that came before a teller was installed are told to it at once. None: they wait.
    static void SetDamageTeller(std::function<void(const QString& text)> teller);

    bool KeyExists(const QString& key) const;
    // Creates the key (and nothing else) when missing.
    void CreateKey(const QString& key);
    // Removes the key with its values and every key below it; false when there was none.
    bool DeleteKey(const QString& key);
    // Names of the keys directly below the key, in the order they were created.
    QStringList SubKeys(const QString& key) const;

    std::optional<QString> ReadString(const QString& key, const QString& name) const;
    QString ReadString(const QString& key, const QString& name, const QString& fallback) const;
    // An integer value, or a text value that is a decimal integer.
    std::optional<qint32> ReadInteger(const QString& key, const QString& name) const;
    qint32 ReadInteger(const QString& key, const QString& name, qint32 fallback) const;

    // Writes the value, creating the key when missing; an existing value keeps its place in the order.
    void WriteString(const QString& key, const QString& name, const QString& value);
    void WriteInteger(const QString& key, const QString& name, qint32 value);
    // False when there was no such value.
    bool DeleteValue(const QString& key, const QString& name);

    // All values of the key in their stored order (empty for a missing key).
    QList<SettingsValue> Values(const QString& key) const;
    QStringList ValueNames(const QString& key) const;
    // Replaces all values of the key by the list, in its order; equal names are all kept (lists such as
    // the recently inserted items may repeat a name). Lookups by name find the first.
    void ReplaceValues(const QString& key, const QList<SettingsValue>& values);

private:
    void writeValue(const QString& key, const QString& name, const QVariant& data);

    QString filePath_;
};

}  // namespace quillon

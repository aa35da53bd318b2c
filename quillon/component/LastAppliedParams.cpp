/*
 * Keeps two process-wide memories of the user's picks. The first is a map from document kind and
 * class to a location, filled from a file by GlobalInit, changed by SetLastLocation and written
 * back by GlobalFree. The second is a pair of parallel lists of recent parts, which JustInserted
 * extends and passes to one listener, and which LoadFromReg and Unload exchange with the user's
 * settings. Both loads replace what is in memory, so they belong before the first change.
 */
#include "quillon/component/LastAppliedParams.h"

#include "quillon/component/ServerConnect.h"

#include "quillon/core/ClientFunctions.h"
#include "quillon/core/Errors.h"
#include "quillon/core/SettingsStore.h"
#include "quillon/core/StringUtils.h"
#include "quillon/core/SystemLog.h"
#include "quillon/core/TextFile.h"

#include <QFile>

#include <map>

namespace quillon {

namespace {

constexpr int kRecentItemsLimit = 7;

// The prefix keeps its own case here because the map key is folded, and GlobalFree joins prefix
// and location again into one line.
struct LastLocation {
    QString prefix;  // "2D" or "3D"
    QString location;
};

// Keyed by prefix and class OID, case-folded: the order of the file.
std::map<QString, LastLocation>& lastLocations() {
    static std::map<QString, LastLocation> store;
    return store;
}

// Index i of both lists is one part, so whatever adds to or removes from one list must do the same
// to the other. The changed flag tells Unload whether a save is needed.
struct RecentItems {
    QStringList locations;
    QStringList designations;
    LastInsertedStorage::OnChange listener;
    bool changed = false;
};

RecentItems& recent() {
    static RecentItems items;
    return items;
}

// The OID of a "PART:" or "KTE:" location; false for any other.
bool classOfLocation(const QString& location, QString& oid) {
    return ExtractBetween(QStringLiteral("PART:"), QStringLiteral("["), location, oid) ||
           ExtractBetween(QStringLiteral("KTE:"), QStringLiteral("["), location, oid);
}

}  // namespace

// --- Last applied parameters ---------------------------------------------------------------------------------

QString LastAppliedParams::FileName() {
    return GetAppDataPath() + QStringLiteral("LastLoc.dat");
}

void LastAppliedParams::GlobalInit() {
    lastLocations().clear();
    const QString file = FileName();
    if (!QFile::exists(file)) {
        SystemLogEvent(QStringLiteral("LASTLOCATIONS LOAD...ok(no file)"));
        return;
    }
    for (const QString& line : ReadUnicodeOrAnsiLines(file)) {
        QString mark;
        // The kind is looked for right after the two prefix characters; a line with neither kind
        // there is skipped.
        if (line.mid(2, 4) == QLatin1String("PART"))
            mark = QStringLiteral("PART:");
        else if (line.mid(2, 3) == QLatin1String("KTE"))
            mark = QStringLiteral("KTE:");
        else
            continue;
        QString oid;
        ExtractBetween(mark, QStringLiteral("["), line, oid);
        const qsizetype at = line.indexOf(mark);
        const QString prefix = line.left(at);
        // The line "3DPART:ABC[1;2]" has its mark at 2, which gives the prefix "3D", the key
        // "3dabc" and the location "PART:ABC[1;2]". Of two lines with the same key, try_emplace
        // keeps the first.
        lastLocations().try_emplace((prefix + oid).toCaseFolded(), LastLocation{prefix, mark + line.mid(at + mark.size())});
    }
}

void LastAppliedParams::GlobalFree() {
    QStringList lines;
    for (const auto& [key, entry] : lastLocations())
        lines.append(entry.prefix + entry.location);
    // Cleared after the lines are copied out but before the file is touched, so a failing write
    // can't leave old entries in memory.
    lastLocations().clear();
    const QString file = FileName();
    if (lines.isEmpty()) {
        // A file left behind would bring its old entries back at the next GlobalInit.
        QFile::remove(file);
        return;
    }
    WriteUtf16Lines(file, lines);
}

void LastAppliedParams::SetLastLocation(const QString& location, const QString& docID) {
    QString oid;
    if (!classOfLocation(location, oid))
        return;
    const QString prefix = docID == QLatin1String("3DSolid") ? QStringLiteral("3D") : QStringLiteral("2D");
    // The newest pick replaces the earlier one: "PART:ABC[5]" with "3DSolid" lands under "3dabc",
    // whatever stood there.
    lastLocations()[(prefix + oid).toCaseFolded()] = LastLocation{prefix, location};
}

QString LastAppliedParams::GetLastLocation(const QString& docID, const QString& classOID) {
    const QString prefix = docID == QLatin1String("2D") ? QStringLiteral("2D") : QStringLiteral("3D");
    // A lookup with find adds nothing on a miss, whereas indexing would create an empty entry that
    // GlobalFree then writes out.
    const auto found = lastLocations().find((prefix + classOID).toCaseFolded());
    return found == lastLocations().end() ? QString() : found->second.location;
}

int LastAppliedParams::Count() {
    return int(lastLocations().size());
}

// --- Recently inserted items ---------------------------------------------------------------------------------

QString LastInsertedStorage::SettingsKey() {
    return QLatin1String(kClientSettingsKey) + QStringLiteral("\\RecentItems");
}

void LastInsertedStorage::JustInserted(const QString& location, const QString& designation) {
    RecentItems& items = recent();
    if (items.locations.contains(location, Qt::CaseInsensitive))
        return;
    items.locations.append(location);
    items.designations.append(designation);
    // A loop, since LoadFromReg does not cut a longer list. With seven parts listed, an eighth
    // makes the size 8 and one round drops the oldest from both lists.
    while (items.locations.size() > kRecentItemsLimit) {
        items.locations.removeFirst();
        items.designations.removeFirst();
    }
    items.changed = true;
    CallBack();
}

void LastInsertedStorage::SetCallBackOnChange(OnChange listener) {
    recent().listener = std::move(listener);
}

void LastInsertedStorage::CallBack() {
    if (recent().listener)
        recent().listener(recent().locations, recent().designations);
}

void LastInsertedStorage::LoadFromReg() {
    // The changed flag is left alone, so lists that were merely loaded are not written back by
    // Unload.
    RecentItems& items = recent();
    items.locations.clear();
    items.designations.clear();
    try {
        SettingsStore store = SettingsStore::User();
        store.CreateKey(SettingsKey());
        for (const SettingsValue& value : store.Values(SettingsKey())) {
            // The value's name holds the designation and its data the location, the same pairing
            // SaveToReg writes.
            items.designations.append(value.name);
            items.locations.append(value.data.toString());
        }
    } catch (const std::exception& error) {
        SystemLogWarning(QStringLiteral("Error in TLastInsertedStorage.LoadFromReg: ") + MessageOf(error));
    }
}

void LastInsertedStorage::SaveToReg() {
    const RecentItems& items = recent();
    try {
        QList<SettingsValue> values;
        for (qsizetype i = 0; i < items.locations.size(); ++i)
            values.append(SettingsValue{items.designations.value(i), items.locations[i]});
        SettingsStore::User().ReplaceValues(SettingsKey(), values);
    } catch (const std::exception& error) {
        SystemLogWarning(QStringLiteral("Error in TLastInsertedStorage.SaveToReg: ") + MessageOf(error));
    }
}

void LastInsertedStorage::Unload() {
    if (recent().changed)
        SaveToReg();
    // Must follow the save, because the fresh object has empty lists and a lowered changed flag.
    recent() = RecentItems();
}

const QStringList& LastInsertedStorage::Locations() {
    // This is the live list, not a copy: a later JustInserted, LoadFromReg or Unload changes it
    // for whoever holds the reference.
    return recent().locations;
}

const QStringList& LastInsertedStorage::Designations() {
    return recent().designations;
}

}  // namespace quillon
